#!/usr/bin/env bash
# The shipped 32-bit orvane.exe run for real on a host whose kernel runs 64-bit code only: the
# 32-bit Wine loader under qemu-i386 user-mode emulation (see wine32-emulated.sh), one emulated
# process to list the sample and one to unpack it, each checked against what the sample holds.
# Usage: tools/wine32-emulated-cli.sh PREFIX ORVANE.exe SAMPLE.hv3
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

prefix=$1 program=$2 sample=$3
[[ -f $program ]] || { echo "missing: $program (build the windows preset)" >&2; exit 1; }
orvane_wine32_emulation_setup "$prefix"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$sample" "$scratch/sample.hv3"
# Wine's drive Z: is the host's root; orvane.exe takes '/' as a separator too.
windows_scratch="Z:$scratch"

# Output to files: Wine's background processes would hold a pipe open.
run_emulated() {
  local name=$1 started=$SECONDS status=0
  shift
  orvane_wine32_run "$program" "$@" \
    >"$scratch/$name.out" 2>"$scratch/$name.err" </dev/null || status=$?
  echo "emulated orvane.exe $1: status $status, $((SECONDS - started)) s"
  cat "$scratch/$name.err" >&2
  return "$status"
}

failed=0
run_emulated list list "$windows_scratch/sample.hv3" || failed=1
cat "$scratch/list.out"
grep -q '봄날의 노래.txt$' "$scratch/list.out" || { echo "list: no Korean name" >&2; failed=1; }
grep -qx '5 files, 9627 bytes' "$scratch/list.out" || { echo "list: wrong totals" >&2; failed=1; }

mkdir "$scratch/out"
run_emulated unpack unpack -q -o "$windows_scratch/out" "$windows_scratch/sample.hv3" || failed=1
count=$(find "$scratch/out/sample" -type f 2>/dev/null | wc -l)
[[ $count -eq 5 ]] || { echo "unpack: $count files, not 5" >&2; failed=1; }
size=$(stat -c %s "$scratch/out/sample/봄날의 노래.txt" 2>/dev/null || echo missing)
[[ $size == 9440 ]] || { echo "unpack: 봄날의 노래.txt is $size bytes, not 9440" >&2; failed=1; }
exit "$failed"
