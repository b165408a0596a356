#!/usr/bin/env bash
# Native debug build and its whole CTest suite.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug -j2
