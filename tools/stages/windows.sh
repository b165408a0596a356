#!/usr/bin/env bash
# Windows build (mingw-w64) and the whole CTest suite run as Windows programs under Wine, in a
# private Wine prefix and a private Xvfb display that this script starts and stops.
#
# Orvane.exe is a 32-bit program. On a machine that cannot run 32-bit code at all (some virtual
# machines run 64-bit code only, so 32-bit Wine cannot start), the 32-bit build is still made and
# its file checked, and the suite runs from the same sources built for 64-bit Windows under wine64.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/wine-env.sh

cleanup() {
  local preset
  for preset in windows windows-x64; do
    if [[ -f build/$preset/wine-prefix/.orvane-ready ]]; then
      WINEPREFIX=$PWD/build/$preset/wine-prefix wineserver -k 2>/dev/null || true
    fi
  done
  orvane_xvfb_stop
}
trap cleanup EXIT

orvane_xvfb_start
echo "Xvfb on $DISPLAY"

# One prefix per build folder, made before the tests so that no test waits for wineboot; a
# persistent wineserver spares each test program Wine's start-up.
prepare_prefix() {
  local arch=$1 preset=$2
  orvane_wine_prefix_setup "$arch" "$PWD/build/$preset/wine-prefix"
  (orvane_wine_exports "$arch" "$PWD/build/$preset/wine-prefix" && wineserver -p)
}

run_suite() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j2
  ctest --preset "$preset"
}

if orvane_host_runs_32bit; then
  prepare_prefix win32 windows
  run_suite windows
else
  echo "This machine cannot run 32-bit programs: building the 32-bit Orvane.exe and checking"
  echo "its file, then running the suite as 64-bit Windows programs under wine64."
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j2 --target Orvane
  ctest --preset windows -L host
  prepare_prefix win64 windows-x64
  run_suite windows-x64
fi
