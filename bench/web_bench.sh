#!/usr/bin/env bash
# The WebAssembly build against the native orvane: the page's goals (opening, ZIP and folder of
# 20,000 small entries, opening 1 GB of 205), Node (list of 100,000 entries, reading 1 GiB)
# and Chromium (unpacking into the private file system against file.stream(), WebAssembly
# memory with an archive file past 4 GiB). The archives (about 3 GiB of disk, the 4.5 GiB one
# sparse) stay in build/web-bench for the next run.
# Usage: bench/web_bench.sh [NATIVE_ORVANE [REPORT.md]]   (tools/bench.sh passes its own orvane
#        and docs/performance.md, which gets a section of the figures; ORVANE_WEB_BENCH=page
#        measures only the page's goals and the list of 20,000 entries)
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
native=${1:-}
if [[ -z $native ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target orvane
  native=build/release/cli/orvane
fi
cmake --preset wasm >/dev/null
cmake --build --preset wasm
node bench/web_bench.mjs "$native" build/wasm/web build/web-bench ${2:+"$2"}
