#!/usr/bin/env bash
# Format check (clang-format) and static checks (clang-tidy) over our own C++ sources.
# --fix rewrites the files in place instead of failing.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' ':!:third_party/**' ':!:**/generated/**')
[ ${#files[@]} -gt 0 ] || exit 0
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
echo "lint: format ok (${#files[@]} files)"
if [ -f build/host/compile_commands.json ] && [ -f .clang-tidy ]; then
  # Only sources the host build compiles have flags to check with (firmware-only files are left to the compiler).
  mapfile -t sources < <(printf '%s\n' "${files[@]}" | grep '\.cpp$' | grep -v '^tests/' |
    while read -r f; do grep -q "\"file\": \"$PWD/$f\"" build/host/compile_commands.json && echo "$f"; done)
  if [ ${#sources[@]} -gt 0 ]; then
    printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 8 clang-tidy -p build/host --quiet --warnings-as-errors='*' 2>/dev/null
    echo "lint: tidy ok (${#sources[@]} files)"
  fi
fi
