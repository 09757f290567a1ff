#!/usr/bin/env bash
# Builds every fuzz target of tests/fuzz/ with clang and libFuzzer into build/fuzz and runs each one for
# FUZZ_SECONDS (default 60) over a working copy of its seeds, FUZZ_JOBS targets at a time (default 1; the
# release run is FUZZ_SECONDS=600 FUZZ_JOBS=4). Names on the command line run only those targets.
# A crash leaves its input in build/fuzz/crashes/<name>/; once fixed, copy it into the target's corpus/, so the
# replay tests of `make test` keep it. Each target's log is build/fuzz/<name>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
out=build/fuzz
CC=${FUZZ_CC:-clang-19} CXX=${FUZZ_CXX:-clang++-19} \
  cmake -S tests/fuzz -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j "${FUZZ_BUILD_JOBS:-3}"

# One target: libFuzzer's own binary, or a folder's fuzz.sh for targets that build themselves (against the
# forms libraries and the fake UEFI, in a clang tree of their own).
fuzz_one() {
  local name=$1 folder=tests/fuzz/$1 log=$out/$1.log
  local binary=$out/$name/fuzz_$name corpus=$out/corpus/$name crashes=$out/crashes/$name
  local started=$SECONDS
  if [ -x "$folder/fuzz.sh" ]; then
    FUZZ_SECONDS=$seconds "$folder/fuzz.sh" >"$log" 2>&1 || {
      echo "fuzz: $name FAILED, see $log"
      return 1
    }
  else
    mkdir -p "$corpus" "$crashes"
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$crashes/" \
      "$corpus" "$folder/corpus" >"$log" 2>&1 || {
      echo "fuzz: $name FAILED, see $log and $crashes/"
      return 1
    }
  fi
  echo "fuzz: $name clean after $((SECONDS - started)) s: $(grep -a -E '^#[0-9]+' "$log" | tail -n 1)"
}
export -f fuzz_one
export out seconds

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for folder in tests/fuzz/*/; do
    name=$(basename "$folder")
    if [ -x "$out/$name/fuzz_$name" ] || [ -x "$folder/fuzz.sh" ]; then targets+=("$name"); fi
  done
fi
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, ${jobs} at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}
