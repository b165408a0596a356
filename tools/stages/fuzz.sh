#!/usr/bin/env bash
# A short libFuzzer run of every fuzz target (clang, AddressSanitizer + UndefinedBehaviorSanitizer).
# Fails on any crash, leak, input slower than 1 s, or allocation above the limit.
# FUZZ_SECONDS sets the length of each run (default 45); the targets run side by side.
set -euo pipefail
cd "$(dirname "$0")/../.."
ORVANE_STAGE=${ORVANE_STAGE:-fuzz}
source tools/stages/phases.sh
seconds="${FUZZ_SECONDS:-45}"
build=build/fuzz
targets=(reader unpack salvage)

orvane_phase set-up
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_FUZZ=ON -DORVANE_BUILD_TESTS=OFF >/dev/null
orvane_phase build
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

# Inputs of at most 4 KiB may not make the reader allocate 1 MiB at once: every allocation must
# follow from the input's size.
orvane_phase tests
pids=()
for target in "${targets[@]}"; do
  work="$build/ci-$target"
  rm -rf "$work" && mkdir -p "$work/corpus"
  "$build/fuzz/fuzz_$target" -dict=fuzz/hv3.dict -max_len=4096 -max_total_time="$seconds" \
    -timeout=1 -rss_limit_mb=1024 -malloc_limit_mb=1 -print_final_stats=1 \
    -artifact_prefix="$work/crash-" "$work/corpus" "fuzz/corpus/$target" >"$work/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    grep -E 'stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb|slowest_unit)' \
      "$build/ci-$target/log" | sed "s/^/$target: /"
  else
    echo "fuzz_$target failed; its log and the crashing input are in $build/ci-$target" >&2
    tail -n 40 "$build/ci-$target/log" >&2
    status=1
  fi
done
orvane_phase done
exit $status
