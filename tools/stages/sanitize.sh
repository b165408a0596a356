#!/usr/bin/env bash
# The whole CTest suite built with AddressSanitizer and UndefinedBehaviorSanitizer (clang), then
# the test programs that run threads built with ThreadSanitizer; any report fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
ORVANE_STAGE=${ORVANE_STAGE:-sanitize}
source tools/stages/phases.sh

orvane_phase set-up
cmake --preset sanitize >/dev/null
orvane_phase build
cmake --build --preset sanitize -j2
orvane_phase tests
ctest --preset sanitize -j2
orvane_phase done

ORVANE_STAGE=tsan
orvane_phase set-up
cmake --preset tsan >/dev/null
orvane_phase build
cmake --build --preset tsan -j2
orvane_phase tests
ctest --preset tsan -j2
orvane_phase done
