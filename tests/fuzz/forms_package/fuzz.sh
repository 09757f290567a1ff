#!/usr/bin/env bash
# Fuzzes the forms-package road with libFuzzer (clang 19) for FUZZ_SECONDS (default 60) from a copy
# of its corpus. The harness needs the forms libraries and the fake UEFI, so CMake builds it in a
# clang tree of its own, every library instrumented; new findings stay in
# build/fuzz/forms_package/corpus and a crash is written next to it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
out="$root/build/fuzz/forms_package"
tree="$out/tree"
seconds="${FUZZ_SECONDS:-60}"
if [ ! -f "$tree/build.ninja" ]; then
  CC=clang-19 CXX=clang++-19 cmake -S "$root" -B "$tree" -G Ninja -DVORN_TARGET=host -DVORN_FUZZ=ON \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
fi
cmake --build "$tree" --target forms_package_fuzz -j "${FUZZ_BUILD_JOBS:-3}"
mkdir -p "$out/corpus"
cp -n "$root/tests/fuzz/forms_package"/corpus/* "$out/corpus/" 2>/dev/null || true
cd "$out"
"$tree/tests/fuzz/forms_package/forms_package_fuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 corpus
