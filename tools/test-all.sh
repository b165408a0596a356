#!/usr/bin/env bash
# The test command: installs what is missing, then runs every test suite, native and under Wine,
# and closes with each stage's wall time (set-up, build and tests apart), the ten slowest tests
# and one total line over every CTest run.
#
# Native and sanitize run in one lane; beside them, a second lane makes the Wine prefix and runs
# the package stage (apt, dpkg and lintian, mostly waiting). Windows then runs alone, and web and
# fuzz beside the emulated 32-bit tests where there are any.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVANE_TIMES=$work/times
: >"$ORVANE_TIMES"
started=$EPOCHREALTIME
source tools/stages/phases.sh

# What the native build needs first; the rest of the packages come in beside it (the second lane
# below), and the native tests wait for them.
ORVANE_STAGE=set-up
orvane_phase packages
tools/install-deps.sh suite-build
orvane_phase done
ORVANE_STAGE=
export ORVANE_PACKAGES_PENDING=$work/packages-pending
: >"$ORVANE_PACKAGES_PENDING"

# run_stage NAME [ARG...]: tools/stages/NAME.sh, its output into $work/NAME.log, its wall time and
# status into $work/NAME.stage; ORVANE_STAGE=LABEL before it files both under LABEL instead.
run_stage() {
  local script=$1 name=${ORVANE_STAGE:-$1} start=$EPOCHREALTIME status=0
  shift
  ORVANE_STAGE=$name tools/stages/$script.sh "$@" >>"$work/$name.log" 2>&1 || status=$?
  printf '%s %s\n' "$(_orvane_seconds_since "$start")" "$status" >>"$work/$name.stage"
  return 0
}

# A stage of the main lane, shown as it runs.
run_shown() {
  local name=$1
  echo "=== $name ==="
  : >"$work/$name.log"
  tail -n +1 -f "$work/$name.log" &
  local tail_pid=$!
  run_stage "$@"
  sleep 0.2
  kill "$tail_pid" 2>/dev/null || true
  wait "$tail_pid" 2>/dev/null || true
}

# The second lane: the test packages, then the Wine prefix (wineboot) while the package stage
# builds and runs apt, dpkg and lintian, beside native and sanitize.
(
  status=0 lane_start=$EPOCHREALTIME
  (
    ORVANE_STAGE=test-packages
    orvane_phase set-up
    tools/install-deps.sh all
    orvane_phase done
  ) >"$work/test-packages.log" 2>&1 || status=$?
  printf '%s %s\n' "$(_orvane_seconds_since "$lane_start")" "$status" >"$work/test-packages.stage"
  rm -f "$ORVANE_PACKAGES_PENDING"
  [[ $status == 0 ]] || exit 0  # the stages that need them fail, and say so
  ORVANE_STAGE=windows-prefix run_stage windows --prefix &
  run_stage package
  wait
) &
side_lane=$!

run_shown native
run_shown sanitize

wait "$side_lane" || true
for name in test-packages windows-prefix package; do
  echo "=== $name (beside native and sanitize) ==="
  cat "$work/$name.log"
done

run_shown windows
# Where this machine cannot run 32-bit code, the emulated 32-bit programs keep one core busy for
# minutes: beside them, the compile check of the 32-bit sources, the web stage and the fuzz stage
# use the other. The fuzzers run for a fixed time, so beside the emulated programs they run twice
# as long, for as many executions as alone; where nothing is emulated they run alone.
if tools/stages/windows.sh --emulates; then
  ORVANE_STAGE=windows-emulated run_stage windows --emulated &
  emulated_lane=$!
  run_shown web
  FUZZ_SECONDS=$((2 * ${FUZZ_SECONDS:-45})) run_shown fuzz
  wait "$emulated_lane" || true
  echo "=== windows-emulated (beside web and fuzz) ==="
  cat "$work/windows-emulated.log"
else
  run_shown fuzz
  run_shown web
fi

# The closing notes.
echo
echo "=== wall times (seconds)"
printf '%-16s %9s %9s %9s %9s\n' stage set-up build tests whole
failed_stages=()
for name in set-up test-packages windows-prefix package native sanitize tsan windows fuzz windows-emulated web; do
  setup=$(awk -F'\t' -v s="$name" '$1 == s && $2 != "build" && $2 != "tests" { t += $3; seen = 1 } END { if (seen) printf "%.1f", t }' "$ORVANE_TIMES")
  build=$(awk -F'\t' -v s="$name" '$1 == s && $2 == "build" { t += $3; seen = 1 } END { if (seen) printf "%.1f", t }' "$ORVANE_TIMES")
  tests=$(awk -F'\t' -v s="$name" '$1 == s && $2 == "tests" { t += $3; seen = 1 } END { if (seen) printf "%.1f", t }' "$ORVANE_TIMES")
  whole=
  if [[ -f $work/$name.stage ]]; then
    read -r whole status <"$work/$name.stage"
    [[ $status == 0 ]] || failed_stages+=("$name")
  fi
  [[ -n $setup$build$tests$whole ]] || continue
  printf '%-16s %9s %9s %9s %9s\n' "$name" "${setup:--}" "${build:--}" "${tests:--}" "${whole:--}"
done
echo "(sanitize includes tsan; test-packages, windows-prefix and package ran beside native and sanitize,"
echo " windows-emulated beside web and fuzz)"
echo "whole command: $(_orvane_seconds_since "$started") s"

# CTest's line per test: "12/345 Test  #12: name ....   Passed    1.23 sec".
echo
echo "=== the ten slowest tests (seconds, stage, test)"
for name in package native sanitize windows fuzz windows-emulated web; do
  [[ -f $work/$name.log ]] || continue
  sed -n -E "s/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2 $name \1/p" \
    "$work/$name.log"
done | sort -k1,1 -g -r | awk 'NR <= 10 { printf "%9.2f  %-9s %s\n", $1, $2, $3 }'  # no head: its early exit would end sort by SIGPIPE, and pipefail the script

# One line per CTest run ("100% tests passed, 0 tests failed out of 345"), then the total.
echo
echo "=== tests per CTest run"
passed=0
failed=0
pattern='tests passed, ([0-9]+) tests? failed out of ([0-9]+)'
for name in package native sanitize windows fuzz windows-emulated web; do
  [[ -f $work/$name.log ]] || continue
  while IFS= read -r line; do
    if [[ $line =~ $pattern ]]; then
      echo "$name: ${BASH_REMATCH[2]} tests, ${BASH_REMATCH[1]} failed"
      failed=$((failed + BASH_REMATCH[1]))
      passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
    fi
  done <"$work/$name.log"
done
if [[ ${#failed_stages[@]} -gt 0 ]]; then
  echo "failed stages: ${failed_stages[*]}"
fi
echo "total: $passed passed, $failed failed"
[[ ${#failed_stages[@]} -eq 0 && $failed -eq 0 ]]
