#!/usr/bin/env bash
# Fuzzes the USB pointer's report descriptor and report parsing with libFuzzer (clang 19) for FUZZ_SECONDS
# (default 60) from a copy of the corpus. New findings stay in build/fuzz/board_hid/corpus; crashes beside it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
out="$root/build/fuzz/board_hid"
seconds="${FUZZ_SECONDS:-60}"
mkdir -p "$out/corpus"
cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true
clang++-19 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-exceptions \
  -fno-rtti -DVORN_HOST=1 -I"$root" -I"$root/include" "$here/hid_fuzzer.cpp" "$root/board/base/pointer/hid_report.cpp" \
  -o "$out/hid_fuzzer"
cd "$out"
./hid_fuzzer -max_total_time="$seconds" -max_len=4096 corpus
