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
set +e
"$(orvane_wine_loader "$arch")" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
set -e
cat "$scratch/out"
cat "$scratch/err" >&2
exit "$status"
