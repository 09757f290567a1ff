#!/usr/bin/env bash
# Unpacks the Debian sources of the libraries the driver is built with into .deps/src/, once; quiet when all is
# there. apt runs with a private source list and private state under .deps/apt, derived from the machine's own
# sources, so the machine's apt configuration stays as it is. apt checks every downloaded file against the
# signed archive index; nothing unchecked is unpacked.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian source package -> folder under .deps/src that third_party/ builds from.
declare -A folder=([freetype]=freetype [libpng1.6]=libpng [zlib]=zlib [xz-utils]=xz [bearssl]=bearssl)
packages=(freetype libpng1.6 zlib xz-utils bearssl)

deps=$PWD/.deps
src=$deps/src
aptdir=$deps/apt

fail() {
  echo "fetch_sources: $*" >&2
  exit 1
}

missing=()
for p in "${packages[@]}"; do
  [ -f "$src/${folder[$p]}/.vorn-source" ] || missing+=("$p")
done

# uthash is headers only; the distribution's package is used as it stands.
if ! dpkg-query -W -f='${Status}' uthash-dev 2>/dev/null | grep -q "install ok installed"; then
  fail "uthash-dev is not installed (tools/deps.sh installs it; or: apt-get install uthash-dev)"
fi
[ ${#missing[@]} -gt 0 ] || exit 0

command -v apt-get >/dev/null || fail "apt-get not found: the library sources come from Debian's archive"
command -v dpkg-source >/dev/null || fail "dpkg-source not found (package dpkg-dev): it unpacks the sources"

# apt keeps its own lists and caches here. As root it downloads as the _apt user, which needs these folders.
mkdir -p "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$src"
sudo=""
if [ "$(id -u)" -eq 0 ]; then
  if id _apt >/dev/null 2>&1; then chown -R _apt:root "$aptdir/lists/partial" "$aptdir/cache/archives/partial"; fi
elif ! touch "$aptdir/lists/.writable" 2>/dev/null; then
  command -v sudo >/dev/null || fail "cannot write $aptdir and sudo is not available"
  sudo="sudo"
fi

# The machine's binary sources, turned into source entries: one-line lists and deb822 files alike.
eval "$(apt-config shell sourcelist Dir::Etc::sourcelist/f sourceparts Dir::Etc::sourceparts/d)"
derive_list() {
  sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$@"
}
derive_deb822() {
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       {
         n = split($0, line, "\n"); types = ""; enabled = 1; out = ""
         for (i = 1; i <= n; i++) {
           if (line[i] ~ /^[[:space:]]*#/) continue
           if (tolower(line[i]) ~ /^types:/) { types = line[i]; continue }
           if (tolower(line[i]) ~ /^enabled:[[:space:]]*no/) enabled = 0
           out = out line[i] "\n"
         }
         if (enabled && types ~ /[[:space:]]deb([[:space:]]|$)/) printf "Types: deb-src\n%s\n", out
       }' "$@"
}
lists=()
[ -f "$sourcelist" ] && lists+=("$sourcelist")
shopt -s nullglob
lists+=("$sourceparts"/*.list)
deb822=("$sourceparts"/*.sources)
shopt -u nullglob
{ [ ${#lists[@]} -eq 0 ] || derive_list "${lists[@]}"; } >"$aptdir/sources.list"
{ [ ${#deb822[@]} -eq 0 ] || derive_deb822 "${deb822[@]}"; } >"$aptdir/sources.list.d/machine.sources"
if ! grep -q . "$aptdir/sources.list" "$aptdir/sources.list.d/machine.sources"; then
  fail "the machine's apt sources list no Debian archive to take source packages from"
fi

apt_opts=(
  -o "Dir::Etc::SourceList=$aptdir/sources.list"
  -o "Dir::Etc::SourceParts=$aptdir/sources.list.d"
  -o "Dir::State::Lists=$aptdir/lists"
  -o "Dir::Cache=$aptdir/cache"
  -o "Dir::Cache::pkgcache="
  -o "Dir::Cache::srcpkgcache="
)
apt() { $sudo apt-get -q "${apt_opts[@]}" "$@"; }

log=$deps/fetch_sources.log
: >"$log"
echo "fetch_sources: unpacking ${missing[*]} into .deps/src"
# A source that cannot be reached (a third-party repository without sources) does not stop the others.
apt update -qq >>"$log" 2>&1 || echo "fetch_sources: apt-get update reported errors (see .deps/fetch_sources.log)" >&2

release=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
release=${release:-bookworm}

# Unpacks one package into a scratch folder, then moves it into place, so a half-done unpack is never used.
fetch() {
  local package=$1 target=$src/${folder[$1]} scratch=$src/.unpack-${folder[$1]}
  rm -rf "$scratch"
  mkdir -p "$scratch"
  [ "$(id -u)" -ne 0 ] || ! id _apt >/dev/null 2>&1 || chown _apt:root "$scratch"
  local spec
  # The newest version first; some security uploads have no source to be had, so the release suite follows.
  for spec in "$package" "$package/$release"; do
    if (cd "$scratch" && apt source "$spec") >>"$log" 2>&1; then
      local dir
      dir=$(find "$scratch" -mindepth 1 -maxdepth 1 -type d | head -n 1)
      if [ -n "$dir" ]; then
        local version
        version=$(sed -n 's/^Version: //p' "$scratch"/*.dsc | head -n 1)
        $sudo rm -rf "$target"
        $sudo mv "$dir" "$target"
        echo "$package $version" | $sudo tee "$target/.vorn-source" >/dev/null
        [ -z "$sudo" ] || sudo chown -R "$(id -u):$(id -g)" "$target"
        $sudo rm -rf "$scratch"
        return 0
      fi
    fi
    $sudo rm -rf "${scratch:?}"/*
  done
  $sudo rm -rf "$scratch"
  return 1
}

failed=()
for p in "${missing[@]}"; do
  fetch "$p" || failed+=("$p")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fetch_sources: could not get the Debian sources of: ${failed[*]}" >&2
  echo "fetch_sources: apt's output is in .deps/fetch_sources.log; the archive must be reachable" >&2
  exit 1
fi
