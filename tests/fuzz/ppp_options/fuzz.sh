#!/usr/bin/env bash
# Fuzzes the LCP and IPCP option judgements with libFuzzer (clang 19); see ../net_common/fuzz_target.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../net_common/fuzz_target.sh" ppp_options "$here/ppp_options_fuzz.cpp" net/ppp/ppp_options.cpp
