#!/usr/bin/env bash
# The WebAssembly build (preset wasm): the npm package's commands and JS API against the native
# orvane, and the single-file web page in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/../.."
ORVANE_STAGE=${ORVANE_STAGE:-web}
source tools/stages/phases.sh
source tools/utf8-locale.sh
# Debian's emscripten finds its JavaScript tools (acorn) through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

# The native orvane the package is compared with: the native stage's own (a tree of its own
# would compile every source once more).
orvane_phase set-up
cmake --preset debug >/dev/null
cmake --preset wasm -DORVANE_NATIVE_ORVANE="$PWD/build/debug/cli/orvane" >/dev/null
orvane_phase build
cmake --build --preset debug --target orvane
cmake --build --preset wasm
orvane_phase tests
ctest --test-dir build/wasm --output-on-failure
orvane_phase done
