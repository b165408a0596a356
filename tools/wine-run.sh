#!/usr/bin/env bash
# Runs one Windows program under Wine in a build folder's own prefix (the CTest emulator).
# Usage: tools/wine-run.sh win32|win64 PREFIX PROGRAM [ARG...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

arch=$1 prefix=$2
shift 2
orvane_wine_prefix_setup "$arch" "$prefix"
orvane_wine_exports "$arch" "$prefix"

# The first program of a session also starts Wine's own background processes, which inherit its
# standard streams. Were those a pipe (CTest reads one), the reader would wait for them for ever;
# so the program writes to files, copied out once it has ended.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run_once() {
  set +e
  "$(orvane_wine_loader "$arch")" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  set -e
}
run_once "$@"
# Now and then the host's dynamic loader aborts while the Wine process exits, after the program
# has ended ("Inconsistency detected by ld.so: dl-fini.c", a glibc race in Wine's exit path): the
# program's own exit code is lost with it. Such a run is not a verdict on the program: run it again
# once, saying so.
if [[ $status -ne 0 ]] && grep -q '^Inconsistency detected by ld\.so: dl-fini\.c' "$scratch/err"; then
  echo "wine-run.sh: the host loader failed as Wine exited; running $(basename "$1") once more" >&2
  cat "$scratch/err" >&2
  run_once "$@"
fi
cat "$scratch/out"
cat "$scratch/err" >&2
exit "$status"
