#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, once; quiet when all is there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build ccache git python3 python3-pytest python3-pytest-xdist python3-pil
  python3-fonttools googletest libgtest-dev libgmock-dev clang-format clang-tidy
  qemu-system-x86 ovmf qemu-utils mtools dosfstools
  fonts-wqy-microhei fonts-roboto-unhinted fonts-unifont unifont librsvg2-bin uthash-dev
  dpkg-dev
)
# Packages each later feature brings in add themselves to this file, one line each.
if [ -f tools/deps.d/packages.txt ]; then
  while read -r line; do
    [[ -z "$line" || "$line" == \#* ]] || packages+=("$line")
  done < tools/deps.d/packages.txt
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null; }; then
    echo "deps: could not install: ${missing[*]}" >&2
    echo "deps: install them with apt-get and run make again" >&2
    exit 1
  fi
fi

# Library sources (not committed) are unpacked under .deps/.
if [ -x tools/fetch_sources.sh ]; then
  tools/fetch_sources.sh
fi
