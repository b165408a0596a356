#!/usr/bin/env bash
# Runs a 32-bit Windows program for real on a host whose kernel runs 64-bit code only: the 32-bit
# Wine loader under qemu-i386 user-mode emulation, in a prefix made by wine64, while a 64-bit probe
# program looks at it from the same Wine session. The probe's verdict is this script's; the
# program must end by itself once the probe is done with it.
# Usage: tools/wine32-emulated.sh PREFIX PROBE.exe PROGRAM.exe [ARG...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

prefix=$1 probe=$2
shift 2
for file in "$probe" "$1"; do
  [[ -f $file ]] || { echo "missing: $file (build the windows and windows-x64 presets)" >&2; exit 1; }
done
orvane_wine32_emulation_setup "$prefix"
loader64=$WINELOADER

# Output to files, as in wine-run.sh: Wine's background processes would hold a pipe open.
scratch=$(mktemp -d)
program_pid=
finish() {
  if [[ -n $program_pid ]] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap finish EXIT

started=$SECONDS
orvane_wine32_run "$@" \
  >"$scratch/program.out" 2>"$scratch/program.err" </dev/null &
program_pid=$!

set +e
"$loader64" "$probe" >"$scratch/probe.out" 2>&1 </dev/null
probe_status=$?
set -e
cat "$scratch/probe.out"

# Ended by the probe's click; given five minutes to wind down under emulation (beside compiles).
for _ in $(seq 300); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 1
done
if kill -0 "$program_pid" 2>/dev/null; then
  echo "the emulated program did not end after the probe closed it" >&2
  cat "$scratch/program.err" >&2
  exit 1
fi
wait "$program_pid" || true
program_pid=
echo "emulated 32-bit run: $((SECONDS - started)) s"
if [[ $probe_status -ne 0 ]]; then
  cat "$scratch/program.err" >&2
fi
exit "$probe_status"
