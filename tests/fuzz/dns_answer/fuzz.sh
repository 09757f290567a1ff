#!/usr/bin/env bash
# Fuzzes the DNS answer parser with libFuzzer (clang 19); see ../net_common/fuzz_target.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../net_common/fuzz_target.sh" dns_answer "$here/dns_answer_fuzz.cpp" net/dns_message.cpp
