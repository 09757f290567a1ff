#!/usr/bin/env bash
# Fuzzes the PPPoE discovery frame checks and tag walk with libFuzzer (clang 19); see ../net_common/fuzz_target.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../net_common/fuzz_target.sh" pppoe_discovery "$here/pppoe_discovery_fuzz.cpp" net/ppp/pppoe_frame.cpp
