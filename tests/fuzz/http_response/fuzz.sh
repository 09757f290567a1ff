#!/usr/bin/env bash
# Fuzzes the HTTP response header parser with libFuzzer (clang 19); see ../net_common/fuzz_target.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../net_common/fuzz_target.sh" http_response "$here/http_response_fuzz.cpp" net/http_message.cpp
