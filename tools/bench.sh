#!/usr/bin/env bash
# The benchmark command: builds orvane and the benchmarks in build/bench (optimised), times
# `orvane unpack`, `orvane pack`, `orvane list` and `orvane repair` against bsdtar, GNU tar, cp and the floor
# program (bench/floor_main.cpp) on the same generated files, `orvane convert` (to tar and ZIP) and
# `orvane pack @in.tar` against bsdtar writing the same from the tar, reading through `orvane mount`
# against archivemount and the unpacked folder, `orvane info` on the listing's archive, runs the Open
# probe (on three huge entries, and on the table of (b)) and the micro-benchmarks, and writes
# docs/performance.md from the figures.
# Usage: tools/bench.sh [--scale default|small] [--runs N]
#   default: the full workloads (a few GiB of scratch space under build/bench, about 11 minutes)
#   small:   the same shapes at about a tenth of the data, in about 3 minutes (most of it the
#            fixed part: the WebAssembly build and the mount and web measurements)
set -euo pipefail
cd "$(dirname "$0")/.."

scale=default
runs=
while [[ $# -gt 0 ]]; do
  case "$1" in
    --scale) scale=${2:?}; shift 2 ;;
    --runs) runs=${2:?}; shift 2 ;;
    *) echo "usage: tools/bench.sh [--scale default|small] [--runs N]" >&2; exit 2 ;;
  esac
done
case "$scale" in
  default) runs=${runs:-5} ;;
  small) runs=${runs:-3} ;;
  *) echo "tools/bench.sh: the scale is default or small" >&2; exit 2 ;;
esac

tools/install-deps.sh build
for tool in bsdtar tar cp archivemount fusermount3 timeout; do
  command -v "$tool" >/dev/null || { echo "tools/bench.sh: $tool is missing; run tools/install-deps.sh all" >&2; exit 1; }
done
if [[ ! -e /usr/include/benchmark/benchmark.h ]]; then
  echo "tools/bench.sh: Google Benchmark is missing; run tools/install-deps.sh all" >&2
  exit 1
fi

# -O2, as Debian builds its packages (GCC 12's -O3 also raises a false -Wrestrict in std::string).
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DORVANE_BUILD_BENCH=ON -DORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j2 --target orvane orvane_bench_generate orvane_bench_open orvane_bench_run \
  orvane_bench_micro orvane_bench_floor orvane_bench_name_step

df -h build/bench | tail -1 | awk '{print "scratch space free under build/bench: " $4}'
mkdir -p docs
build/bench/bench/orvane_bench_run --orvane build/bench/cli/orvane --tools build/bench/bench \
  --work build/bench/data --report docs/performance.md --scale "$scale" --runs "$runs"

# What giving a small file its name in one step costs by itself, beside the floor's calls.
case "$scale" in default) files=20000 ;; small) files=2000 ;; esac
{
  echo
  echo "## Giving each small file its name in one step"
  echo
  echo "$files files of 4 KiB written into one fresh folder on the workloads' file system by two"
  echo "processes side by side, each every other file (the two-core floor's shape), with nothing but"
  echo "these calls; $runs runs after one warm-up (bench/name_step_main.cpp). On ext4 an unnamed file"
  echo "goes on the orphan list and comes off it again, both journalled, under the folder's lock, so"
  echo "a second core does not hide the cost: this ratio is the least that whole-or-absent files"
  echo "put on the two-core floor of (b)."
  echo
  build/bench/bench/orvane_bench_name_step build/bench/data "$files" "$runs"
} >>docs/performance.md

# The Python module against the same orvane: a section at the end of docs/performance.md.
cmake -S . -B build/bench -DORVANE_WITH_PYTHON=ON >/dev/null
bench/python_bench.sh build/bench docs/performance.md "$scale"

# The WebAssembly build against the same orvane, where emscripten and Chromium are installed: a
# section at the end of docs/performance.md.
if command -v emcc >/dev/null && [[ -x /usr/lib/chromium/chromium ]]; then
  bench/web_bench.sh build/bench/cli/orvane docs/performance.md
else
  echo "tools/bench.sh: emscripten or chromium is missing, so the WebAssembly figures are left out (tools/install-deps.sh all)" >&2
fi
