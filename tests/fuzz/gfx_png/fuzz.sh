#!/usr/bin/env bash
# Fuzzes PNG decoding with libFuzzer (clang 19). Builds the target and the parts of gfx it needs
# into build/fuzz/gfx_png, then runs for FUZZ_SECONDS (default 60) from a copy of the corpus.
# New findings stay in build/fuzz/gfx_png/corpus; crashes are written next to it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
out="$root/build/fuzz/gfx_png"
seconds="${FUZZ_SECONDS:-60}"
mkdir -p "$out/corpus"
cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true

flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-exceptions -fno-rtti -fno-math-errno -I"$root" $(pkg-config --cflags freetype2 libpng))
clang++-19 "${flags[@]}" "$here/png_fuzzer.cpp" \
  "$root/gfx/png_decoder.cpp" "$root/gfx/bitmap.cpp" "$root/gfx/canvas.cpp" "$root/gfx/blitter.cpp" \
  "$root/gfx/raster.cpp" "$root/gfx/geometry.cpp" "$root/gfx/paint.cpp" "$root/gfx/path.cpp" \
  "$root/gfx/shader.cpp" "$root/gfx/color_filter.cpp" "$root/gfx/mask_filter.cpp" "$root/gfx/glyph_cache.cpp" \
  "$root/gfx/typeface.cpp" "$root/gfx/stream.cpp" \
  $(pkg-config --libs freetype2 libpng) -o "$out/png_fuzzer"
cd "$out"
./png_fuzzer -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 corpus
