#!/usr/bin/env bash
# The shipped 32-bit Orvane.exe run for real on a host whose kernel runs 64-bit code only (see
# wine32-emulated.sh), given two archives on its command line as Explorer's "open" gives one: it
# must unpack both, record the two folders it would open in Explorer, and end by itself.
# Usage: tools/wine32-emulated-open.sh PREFIX ORVANE.exe SAMPLE.hv3
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

prefix=$1 program=$2 sample=$3
[[ -f $program ]] || { echo "missing: $program (build the windows preset)" >&2; exit 1; }
orvane_wine32_emulation_setup "$prefix"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$sample" "$scratch/first.hv3"
cp "$sample" "$scratch/둘째.hv3"
windows_scratch="Z:${scratch//\//\\}"

started=$SECONDS
status=0
# Output to files: Wine's background processes would hold a pipe open. The log stands in for the
# Explorer windows (ORVANE_TEST_FOLDER_LOG); timeout: a dialog left open would wait for ever.
# A UTF-8 locale, so Wine reads the Korean name of the command line as UTF-8.
LANG=C.UTF-8 ORVANE_TEST_FOLDER_LOG="$windows_scratch\\shown.txt" timeout 1500 \
  env -u WINELOADER WINELOADERNOEXEC=1 "$ORVANE_QEMU_I386" "$ORVANE_WINE32_LOADER" "$program" \
  "$windows_scratch\\first.hv3" "$windows_scratch\\둘째.hv3" \
  >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
echo "emulated Orvane.exe with two archives: status $status, $((SECONDS - started)) s"

failed=0
[[ $status -eq 0 ]] || { echo "did not end by itself (status $status)" >&2; cat "$scratch/err" >&2; failed=1; }
for folder in first 둘째; do
  count=$(find "$scratch/$folder" -type f 2>/dev/null | wc -l)
  [[ $count -eq 5 ]] || { echo "$folder: $count files, not 5" >&2; failed=1; }
done
expected=$(printf '%s\n' "$windows_scratch\\first" "$windows_scratch\\둘째")
shown=$(tr -d '\r' <"$scratch/shown.txt" 2>/dev/null || true)
[[ $shown == "$expected" ]] || { printf 'folders shown:\n%s\nexpected:\n%s\n' "$shown" "$expected" >&2; failed=1; }
exit "$failed"
