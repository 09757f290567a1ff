#!/usr/bin/env bash
# Builds every fuzz target with clang-19 and libFuzzer (build/fuzz) and runs each for FUZZ_SECONDS (60 by
# default), starting from its seeds; a crash leaves its input in build/fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
dir=build/fuzz
cmake -S . -B "$dir" -G Ninja -DVORN_TARGET=host -DVORN_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 > "$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
mapfile -t targets < <(ninja -C "$dir" -t targets all | sed -n 's/^\(fuzz_[a-z0-9_]*\): .*/\1/p' | sort -u)
ninja -C "$dir" "${targets[@]}" logo_fixtures
for target in "${targets[@]}"; do
  binary=$(find "$dir/tests/fuzz" -type f -name "$target" | head -n 1)
  corpus=$dir/corpus/$target
  findings=$dir/findings/$target
  mkdir -p "$corpus" "$findings"
  # The replay test's arguments are the target's seed folders.
  mapfile -t seed_dirs < <(ctest --test-dir build/host -N -V -R "^${target}_replay\$" 2>/dev/null |
    sed -n 's/.*Test command: [^ ]* //p' | tr ' ' '\n' | grep -v '^$' || true)
  echo "fuzz: $target for ${seconds}s"
  "$binary" -max_total_time="$seconds" -artifact_prefix="$findings/" "$corpus" "${seed_dirs[@]}"
done
