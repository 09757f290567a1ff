#!/usr/bin/env bash
# Runs every fuzz target for a while: each tests/fuzz/<target>/fuzz.sh builds and runs its own
# (FUZZ_SECONDS each, default 60). Stops at the first target that finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
for script in tests/fuzz/*/fuzz.sh; do
  [ -x "$script" ] || continue
  echo "fuzz: $script"
  "$script"
done
