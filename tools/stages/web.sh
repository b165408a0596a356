#!/usr/bin/env bash
# The WebAssembly build (preset wasm): the npm package's commands and JS API against the native
# orvane, and the single-file web page in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Debian's emscripten finds its JavaScript tools (acorn) through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
cmake --preset release >/dev/null
cmake --build --preset release --target orvane
cmake --preset wasm -DORVANE_NATIVE_ORVANE="$PWD/build/release/cli/orvane" >/dev/null
cmake --build --preset wasm
ctest --test-dir build/wasm --output-on-failure
