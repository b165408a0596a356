#!/usr/bin/env bash
# The whole CTest suite built with AddressSanitizer and UndefinedBehaviorSanitizer (clang), then
# the test programs that run threads built with ThreadSanitizer; any report fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j2
ctest --preset sanitize -j2

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j2
ctest --preset tsan -j2
