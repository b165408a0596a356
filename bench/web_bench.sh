#!/usr/bin/env bash
# The WebAssembly build against the native orvane: Node (list of 100,000 entries, reading 1 GiB)
# and Chromium (unpacking into the private file system against file.stream(), WebAssembly
# memory with an archive file past 4 GiB). The archives (about 2 GiB of disk, the 4.5 GiB one
# sparse) stay in build/web-bench for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
cmake --preset release >/dev/null
cmake --build --preset release --target orvane
cmake --preset wasm >/dev/null
cmake --build --preset wasm
node bench/web_bench.mjs build/release/cli/orvane build/wasm/web build/web-bench
