#!/usr/bin/env bash
# The Python module against the native orvane (bench/python_bench.py), from a build folder that
# has both. The archives (about 1.5 GiB of disk at the default scale) stay in build/python-bench.
# Usage: bench/python_bench.sh [BUILD_DIR [REPORT.md [default|small]]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
cmake --build "$build" -j2 --target orvane orvane_python orvane_python_files
/usr/bin/python3 bench/python_bench.py "$build/cli/orvane" "$build/python" build/python-bench ${2:+"$2"} --scale "${3:-default}"
