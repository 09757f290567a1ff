#!/usr/bin/env bash
# Builds every libFuzzer target with clang (build/fuzz) and runs each for a while over a copy of
# its seed corpus. FUZZ_SECONDS sets the time per target (default 60); new inputs stay in
# build/fuzz/corpus/<target>, the seeds in the source tree are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET="${FUZZ_SECONDS:-60}"
BUILD=build/fuzz
if [ ! -f "$BUILD/build.ninja" ]; then
  CC=clang-19 CXX=clang++-19 cmake -S . -B "$BUILD" -G Ninja -DVORN_TARGET=host -DVORN_FUZZ=ON \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
fi
mapfile -t targets < <(find tests/fuzz -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
for target in "${targets[@]}"; do
  [ -f "tests/fuzz/$target/CMakeLists.txt" ] || continue
  binary="${target}_fuzz"
  cmake --build "$BUILD" --target "$binary"
  corpus="$BUILD/corpus/$target"
  mkdir -p "$corpus"
  cp -n "tests/fuzz/$target/corpus/"* "$corpus/" 2>/dev/null || true
  echo "fuzz: $binary for ${SECONDS_PER_TARGET}s"
  "$BUILD/tests/fuzz/$target/$binary" -max_total_time="$SECONDS_PER_TARGET" -max_len=4096 "$corpus"
done
