#!/usr/bin/env bash
# Builds one network fuzz target with libFuzzer (clang 19) into build/fuzz/<name> and runs it for FUZZ_SECONDS
# (default 60) from a copy of its corpus. Usage: fuzz_target.sh <name> <target source> <sources under the root>...
# New findings stay in build/fuzz/<name>/corpus; a crash is written next to it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
name=$1
target=$2
shift 2
out="$root/build/fuzz/$name"
seconds="${FUZZ_SECONDS:-60}"
mkdir -p "$out/corpus"
cp -n "$root/tests/fuzz/$name"/corpus/* "$out/corpus/" 2>/dev/null || true

# The parsers trace through DebugPrint, which formats the line and, with no boot services, reports nothing.
support=(engine/core/base/debug_print.cpp engine/core/base/format.cpp engine/core/base/print.cpp runtime/services.cpp)
sources=()
for source in "$@" "${support[@]}"; do sources+=("$root/$source"); done
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-exceptions -fno-rtti -DVORN_HOST=1 -I"$root" -I"$root/include")
clang++-19 "${flags[@]}" "$target" "${sources[@]}" -o "$out/fuzz_$name"
cd "$out"
"./fuzz_$name" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 corpus
