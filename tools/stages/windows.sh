#!/usr/bin/env bash
# Windows build (mingw-w64) and the whole CTest suite run as Windows programs under Wine, in a
# private Wine prefix and a private Xvfb display that this script starts and stops.
#
# Orvane.exe is a 32-bit program. On a machine that cannot run 32-bit code at all (some virtual
# machines run 64-bit code only, so 32-bit Wine cannot start), the whole 32-bit build is still made
# and its files checked, the suite runs from the same sources built for 64-bit Windows under
# wine64, and one test runs the 32-bit Orvane.exe itself under qemu-i386 user-mode emulation.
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
  # A server still running for this prefix (an earlier run was interrupted) serves as well.
  (orvane_wine_exports "$arch" "$PWD/build/$preset/wine-prefix" && { wineserver -p 2>/dev/null || true; })
}

# Every target of the preset, always: test programs that are not run here are still compiled, so
# code that only one of the two Windows targets rejects cannot hide.
run_suite() {
  local preset=$1 runnable=$2
  cmake --preset "$preset" -DORVANE_RUN_PROGRAM_TESTS="$runnable" >/dev/null
  cmake --build --preset "$preset" -j2
  if [[ $runnable == ON ]]; then
    ctest --preset "$preset"
  else
    ctest --preset "$preset" -L host
  fi
}

if orvane_host_runs_32bit; then
  prepare_prefix win32 windows
  run_suite windows ON
else
  echo "This machine cannot run 32-bit programs: building every 32-bit target and checking its"
  echo "files, then running the suite as 64-bit Windows programs under wine64, and the 32-bit"
  echo "programs themselves under user-mode emulation."
  run_suite windows OFF
  prepare_prefix win64 windows-x64
  run_suite windows-x64 ON
fi
