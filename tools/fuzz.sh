#!/usr/bin/env bash
# Runs every fuzz target for a while (FUZZ_SECONDS each, default 60). A target folder with its own fuzz.sh builds
# and runs itself; the others are built with clang in build/fuzz (the whole host tree with VORN_FUZZ) and run over
# a copy of their seed corpus. New inputs stay in build/fuzz/corpus/<target>; the seeds in the tree are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET="${FUZZ_SECONDS:-60}"
BUILD=build/fuzz

for script in tests/fuzz/*/fuzz.sh; do
  [ -x "$script" ] || continue
  echo "fuzz: $script"
  "$script"
done

if [ ! -f "$BUILD/build.ninja" ]; then
  CC=clang-19 CXX=clang++-19 cmake -S . -B "$BUILD" -G Ninja -DVORN_TARGET=host -DVORN_FUZZ=ON \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
fi
mapfile -t targets < <(find tests/fuzz -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
for target in "${targets[@]}"; do
  [ -f "tests/fuzz/$target/CMakeLists.txt" ] || continue
  [ -x "tests/fuzz/$target/fuzz.sh" ] && continue
  binary="${target}_fuzz"
  cmake --build "$BUILD" --target "$binary"
  corpus="$BUILD/corpus/$target"
  mkdir -p "$corpus"
  cp -n "tests/fuzz/$target/corpus/"* "$corpus/" 2>/dev/null || true
  echo "fuzz: $binary for ${SECONDS_PER_TARGET}s"
  "$BUILD/tests/fuzz/$target/$binary" -max_total_time="$SECONDS_PER_TARGET" -max_len=4096 "$corpus"
done
