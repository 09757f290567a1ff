#!/usr/bin/env bash
# Builds every fuzz target of tests/fuzz/ with clang and libFuzzer into build/fuzz and runs each one for
# FUZZ_SECONDS (default 60) over a working copy of its seeds. A crash leaves its input in build/fuzz/crashes/<name>/;
# copy it into the target's corpus/ once fixed, so the replay tests of `make test` keep it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
out=build/fuzz
CC=${FUZZ_CC:-clang-19} CXX=${FUZZ_CXX:-clang++-19} \
  cmake -S tests/fuzz -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out"

status=0
for folder in tests/fuzz/*/; do
  name=$(basename "$folder")
  binary="$out/$name/fuzz_$name"
  [ -x "$binary" ] || continue
  corpus="$out/corpus/$name"
  crashes="$out/crashes/$name"
  mkdir -p "$corpus" "$crashes"
  echo "fuzz: $name for ${seconds}s"
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$crashes/" \
    "$corpus" "$folder/corpus" 2>"$out/$name.log"; then
    echo "fuzz: $name failed, see $out/$name.log and $crashes/" >&2
    status=1
  fi
  tail -n 1 "$out/$name.log"
done

# Targets that build themselves (against the distribution's libraries, for speed) bring their own script.
for script in tests/fuzz/*/fuzz.sh; do
  [ -x "$script" ] || continue
  echo "fuzz: $script for ${seconds}s"
  FUZZ_SECONDS=$seconds "$script" >"$out/$(basename "$(dirname "$script")").log" 2>&1 || {
    echo "fuzz: $script failed" >&2
    status=1
  }
done
exit $status
