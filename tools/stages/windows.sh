#!/usr/bin/env bash
# Windows build (mingw-w64) and the whole CTest suite run as Windows programs under Wine, in a
# private Wine prefix and a private Xvfb display that this script starts and stops.
#
# Orvane.exe is a 32-bit program. On a machine that cannot run 32-bit code at all (some virtual
# machines run 64-bit code only, so 32-bit Wine cannot start), the shipped 32-bit programs and the
# installer are built and their files checked, every other 32-bit source is compiled, the suite
# runs from the same sources built for 64-bit Windows under wine64, and two tests run the 32-bit
# programs themselves under qemu-i386 user-mode emulation. ORVANE_WINE32=emulated takes that way
# on a machine that runs 32-bit code too.
#
# Usage: windows.sh            the stage
#        windows.sh --prefix   only the Wine prefix the stage will use (test-all.sh makes it while
#                              other stages build)
#        windows.sh --emulates succeeds when this machine needs --emulated (it cannot run
#                              32-bit code, or ORVANE_WINE32=emulated)
#        windows.sh --emulated after the stage, on a machine that cannot run 32-bit code: the
#                              emulated 32-bit tests, beside the compile check of the 32-bit
#                              sources (test-all.sh runs this beside the web stage: emulation
#                              keeps one core busy for minutes)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/wine-env.sh
ORVANE_STAGE=${ORVANE_STAGE:-windows}
source tools/stages/phases.sh

if [[ ${ORVANE_WINE32:-} != emulated ]] && orvane_host_runs_32bit; then
  runs_32bit=true
else
  runs_32bit=false
fi

if [[ ${1:-} == --emulates ]]; then
  ! $runs_32bit
  exit
fi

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

# One prefix per build folder, made before the tests so that no test waits for wineboot; a
# persistent wineserver spares each test program Wine's start-up.
prepare_prefix() {
  local arch=$1 preset=$2
  orvane_wine_prefix_setup "$arch" "$PWD/build/$preset/wine-prefix"
  # A server still running for this prefix (an earlier run was interrupted) serves as well.
  (orvane_wine_exports "$arch" "$PWD/build/$preset/wine-prefix" && { wineserver -p 2>/dev/null || true; })
}

if [[ ${1:-} == --prefix ]]; then
  orvane_phase prefix
  # On a private display as in the stage itself, never on the desktop of whoever runs it.
  orvane_xvfb_start
  if $runs_32bit; then
    orvane_wine_prefix_setup win32 "$PWD/build/windows/wine-prefix"
  else
    orvane_wine_prefix_setup win64 "$PWD/build/windows-x64/wine-prefix"
  fi
  orvane_phase done
  exit 0
fi

# Every 32-bit object file of the tree: a 32-bit-only compile error or warning in a test program
# still fails here. Only the test programs' links (and GoogleTest's own build for them) are left
# out.
compile_check_32bit() {
  local objects
  mapfile -t objects < <(ninja -C build/windows -t targets all |
    awk -F': ' '$2 ~ /^(CXX|RC)_COMPILER__/ && $1 !~ /^googletest\// { print $1 }')
  cmake --build --preset windows -j1 --target "${objects[@]}"
}

if [[ ${1:-} == --emulated ]]; then
  if $runs_32bit; then
    exit 0  # the stage ran the 32-bit suite itself
  fi
  orvane_phase set-up
  orvane_xvfb_start
  prepare_prefix win64 windows-x64
  orvane_phase tests
  compile_check_32bit >"build/windows/compile-check.log" 2>&1 &
  compile_pid=$!
  status=0
  ctest --preset windows-x64 -L emulated || status=$?
  if ! wait "$compile_pid"; then
    cat build/windows/compile-check.log
    status=1
  fi
  orvane_phase done
  exit "$status"
fi

orvane_phase set-up
orvane_xvfb_start
echo "Xvfb on $DISPLAY"

# Every target of a preset whose programs run here: test programs and all.
run_suite() {
  local preset=$1
  shift
  orvane_phase set-up
  cmake --preset "$preset" -DORVANE_RUN_PROGRAM_TESTS=ON >/dev/null
  orvane_phase build
  cmake --build --preset "$preset" -j2
  orvane_phase tests
  ctest --preset "$preset" "$@"
}

if $runs_32bit; then
  prepare_prefix win32 windows
  run_suite windows
else
  if [[ ${ORVANE_WINE32:-} == emulated ]]; then
    echo "ORVANE_WINE32=emulated: as on a machine that cannot run 32-bit programs,"
  else
    echo "This machine cannot run 32-bit programs:"
  fi
  echo "building the shipped 32-bit programs, then running the suite as 64-bit Windows programs"
  echo "under wine64; windows.sh --emulated then runs the 32-bit programs themselves under"
  echo "user-mode emulation and compiles every other 32-bit source."
  cmake --preset windows -DORVANE_RUN_PROGRAM_TESTS=OFF >/dev/null
  orvane_phase build
  # The programs that ship (and that the host checks and the emulated tests use).
  cmake --build --preset windows -j2 --target Orvane orvane installer
  orvane_phase tests
  ctest --preset windows -L host
  orvane_phase set-up
  prepare_prefix win64 windows-x64
  run_suite windows-x64 -LE emulated
fi
orvane_phase done
