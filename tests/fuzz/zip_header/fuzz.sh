#!/usr/bin/env bash
# Fuzzes the ZIP local header parser with libFuzzer (clang 19); see ../net_common/fuzz_target.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../net_common/fuzz_target.sh" zip_header "$here/zip_header_fuzz.cpp" net/zip_member.cpp
