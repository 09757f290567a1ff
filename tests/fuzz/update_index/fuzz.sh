#!/usr/bin/env bash
# Fuzzes the update index parser with libFuzzer (clang 19); see ../net_common/fuzz_target.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../net_common/fuzz_target.sh" update_index "$here/update_index_fuzz.cpp" net/index_parser.cpp
