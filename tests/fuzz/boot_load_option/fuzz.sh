#!/usr/bin/env bash
# Fuzzes the load_option reader with libFuzzer (clang 19) for FUZZ_SECONDS (default 60) from a copy of
# the corpus. New findings stay in build/fuzz/boot_load_option/corpus; crashes are written next to it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
out="$root/build/fuzz/boot_load_option"
seconds="${FUZZ_SECONDS:-60}"
mkdir -p "$out/corpus"
cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true
clang++-19 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-exceptions \
  -fno-rtti -I"$root" -I"$root/include" "$here/load_option_fuzzer.cpp" "$root/engine/core/boot/boot_parse.cpp" -o "$out/load_option_fuzzer"
cd "$out"
./load_option_fuzzer -max_total_time="$seconds" -max_len=4096 corpus
