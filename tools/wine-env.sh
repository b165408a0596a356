# Wine helpers shared by the windows stage, the CTest emulator and anyone running Orvane.exe by hand.
# Source it (bash); nothing runs on sourcing. A prefix made here is private to one build folder:
# window manager off, Korean fonts linked, serial and printer ports pointed at plain files.

# The Wine loader for a prefix kind: win32 runs 32-bit programs, win64 runs 64-bit ones.
orvane_wine_loader() {
  local arch=$1 candidate
  if [[ $arch == win64 ]]; then
    for candidate in "$(command -v wine64 || true)" /usr/lib/wine/wine64 /usr/lib/wine64/wine64; do
      [[ -n $candidate && -x $candidate ]] && { echo "$candidate"; return 0; }
    done
  else
    for candidate in /usr/lib/wine/wine "$(command -v wine || true)"; do
      [[ -n $candidate && -x $candidate ]] && { echo "$candidate"; return 0; }
    done
  fi
  echo "no Wine loader for $arch (install wine32:i386 for win32, wine64 for win64)" >&2
  return 1
}

# True when this machine can run 32-bit programs at all. Some virtual machines run 64-bit code
# only: their kernel refuses every 32-bit ELF, 32-bit Wine included.
orvane_host_runs_32bit() {
  local loader
  loader=$(orvane_wine_loader win32 2>/dev/null) || return 1
  "$loader" --version >/dev/null 2>&1
}

# The environment every Wine call of ours uses: quiet, no offer to install Mono or Gecko, and a
# UTF-8 locale.
orvane_wine_exports() {
  export WINEARCH=$1 WINEPREFIX=$2
  export WINEDEBUG=${ORVANE_WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml="
  source "$(dirname "${BASH_SOURCE[0]}")/utf8-locale.sh"
  if [[ $1 == win64 ]]; then
    WINELOADER=$(orvane_wine_loader win64) && export WINELOADER
  fi
}

# Creates and configures the prefix once; later calls return at once. Safe to race: a lock file
# beside the prefix lets one caller build it while the others wait.
orvane_wine_prefix_setup() {
  local arch=$1 prefix=$2 loader
  [[ -f $prefix/.orvane-ready ]] && return 0
  mkdir -p "$(dirname "$prefix")"
  exec {lock_fd}>"$prefix.lock"
  flock "$lock_fd"
  if [[ ! -f $prefix/.orvane-ready ]]; then
    loader=$(orvane_wine_loader "$arch") || { flock -u "$lock_fd"; return 1; }
    (
      orvane_wine_exports "$arch" "$prefix"
      "$loader" wineboot -i >/dev/null 2>&1 || true
      _orvane_wine_ports "$prefix"
      local reg="$loader reg add"
      $reg 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
      local face
      for face in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2' 'Microsoft Sans Serif'; do
        $reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
          /v "$face" /t REG_MULTI_SZ /d 'NanumGothic.ttf,NanumGothic' /f >/dev/null 2>&1
      done
      "$(dirname "$loader")/wineserver" -w 2>/dev/null || wineserver -w 2>/dev/null || true
    )
    [[ -f $prefix/system.reg ]] || { flock -u "$lock_fd"; echo "wineboot failed for $prefix" >&2; return 1; }
    touch "$prefix/.orvane-ready"
  fi
  flock -u "$lock_fd"
}

# A prefix made by wine64 runs 32-bit programs once its syswow64 holds the 32-bit Windows DLLs;
# Debian's layout leaves it empty, so link each of wine32's there (files already present stay).
# Under the prefix's lock: the emulated tests run side by side and link at the same time.
orvane_wine_link_syswow64() {
  local prefix=$1 dll link lock_fd
  local syswow64=$prefix/drive_c/windows/syswow64
  mkdir -p "$syswow64"
  exec {lock_fd}>"$prefix.lock"
  flock "$lock_fd"
  for dll in /usr/lib/i386-linux-gnu/wine/i386-windows/*; do
    link=$syswow64/${dll##*/}
    [[ -e $link || -L $link ]] || ln -s "$dll" "$link"
  done
  exec {lock_fd}>&-
}

# What a 32-bit program run under qemu-i386 user-mode emulation needs on a host that runs 64-bit
# code only: the emulator and the 32-bit loader (ORVANE_QEMU_I386, ORVANE_WINE32_LOADER), the
# wine64-made prefix with wine32's DLLs in its syswow64, its exports, and its server running (a
# server already running serves). Then run the program with orvane_wine32_run.
orvane_wine32_emulation_setup() {
  local prefix=$1
  ORVANE_QEMU_I386=$(command -v qemu-i386-static) ||
    { echo "qemu-i386-static is missing (qemu-user-static)" >&2; return 1; }
  ORVANE_WINE32_LOADER=/usr/lib/wine/wine
  [[ -x $ORVANE_WINE32_LOADER ]] || { echo "the 32-bit Wine loader is missing (wine32:i386)" >&2; return 1; }
  orvane_wine_prefix_setup win64 "$prefix"
  orvane_wine_link_syswow64 "$prefix"
  orvane_wine_exports win64 "$prefix"
  "$(dirname "$WINELOADER")/wineserver" -p >/dev/null 2>&1 </dev/null || true
}

# Runs a 32-bit Windows program under emulation (after orvane_wine32_emulation_setup): PROGRAM.exe
# ARGUMENTS... The 32-bit loader must not re-exec itself, which the kernel would refuse, nor start
# helpers with the 64-bit loader.
orvane_wine32_run() {
  env -u WINELOADER WINELOADERNOEXEC=1 "$ORVANE_QEMU_I386" "$ORVANE_WINE32_LOADER" "$@"
}

# Wine maps COM1..9 and LPT1..9 to the host's devices on first use; point them at plain files
# inside the prefix first, so no test (or hostile entry name) can ever reach a real port.
_orvane_wine_ports() {
  local prefix=$1 port n
  mkdir -p "$prefix/dosdevices" "$prefix/ports"
  for port in com lpt; do
    for n in 1 2 3 4 5 6 7 8 9; do
      : >"$prefix/ports/$port$n"
      ln -sfn "../ports/$port$n" "$prefix/dosdevices/$port$n"
    done
  done
}

# Starts a private Xvfb and exports DISPLAY and ORVANE_XVFB_PID. With -displayfd the server itself
# takes a display no other server holds (lock files in /tmp say nothing of a server in another root,
# whose abstract socket is shared) and writes its number only once it accepts clients, so DISPLAY
# names this server and no other.
orvane_xvfb_start() {
  local fifo_dir display=
  fifo_dir=$(mktemp -d)
  mkfifo "$fifo_dir/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo_dir/display" >/dev/null 2>&1 &
  ORVANE_XVFB_PID=$!
  export ORVANE_XVFB_PID
  # A server that dies before it is ready closes the pipe, and the read ends at once.
  read -r -t 30 display <"$fifo_dir/display" || true
  rm -rf "$fifo_dir"
  if [[ ! $display =~ ^[0-9]+$ ]]; then
    echo "Xvfb did not start" >&2
    orvane_xvfb_stop
    return 1
  fi
  export DISPLAY=":$display"
}

orvane_xvfb_stop() {
  if [[ -n ${ORVANE_XVFB_PID:-} ]]; then
    kill "$ORVANE_XVFB_PID" 2>/dev/null || true
    wait "$ORVANE_XVFB_PID" 2>/dev/null || true
    ORVANE_XVFB_PID=
  fi
}
