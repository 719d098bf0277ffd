# Shared by scripts/test and scripts/demo: installs what is missing, builds,
# and starts (and later stops) Xvfb and a persistent wineserver.
# Sourced, not run.

VX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VX_BUILD_DIR=${VX_BUILD_DIR:-$VX_ROOT/build}
export VX_BUILD_DIR

VX_PACKAGES="g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 wine xvfb xauth x11-utils googletest cmake make
  ninja-build ccache unixodbc libsqliteodbc odbc-postgresql postgresql python3 python3-pyftpdlib python3-aiosmtpd libstb-dev chromium
  imagemagick curl cups printer-driver-cups-pdf poppler-utils squid calamaris snmp snmpd snmptrapd nginx tinyproxy sox socat dnsmasq-base"

vx_install() {
  # One query for the whole list: a dpkg-query per package took seconds.
  local installed missing=""
  # shellcheck disable=SC2086
  # dpkg-query fails when any package is unknown to it: under the callers'
  # pipefail and errexit that ended the script before anything was installed.
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' $VX_PACKAGES 2>/dev/null | awk '/ install ok installed$/ {print $1}' || true)
  for p in $VX_PACKAGES; do
    grep -qx "$p" <<<"$installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # Packages with daemons (squid, snmptrapd, nginx, tinyproxy, postgresql,
  # cups) must not start them:
  # the tests start their own, in the foreground, on ports of their own. A
  # policy that denies every start holds for the install when the machine
  # has none of its own.
  local policy=/usr/sbin/policy-rc.d own_policy=""
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null && $sudo chmod 755 "$policy" && own_policy=1
  fi
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
  local status=$?
  [ -n "$own_policy" ] && $sudo rm -f "$policy"
  return $status
}

vx_build() {
  # A compiler cache, where one is installed. It lives in the build folder,
  # so a clean clone stays clean; a CCACHE_DIR already set (work trees of
  # one machine sharing a cache) is kept. Nothing depends on it.
  local configure=()
  if command -v ccache >/dev/null 2>&1; then
    configure+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_DIR=${CCACHE_DIR:-$VX_BUILD_DIR/ccache}
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$VX_ROOT")} CCACHE_NOHASHDIR=1
  fi
  # Configured when the folder has no build files yet: afterwards the build
  # itself runs CMake again when a CMake file changed. A new folder gets
  # Ninja where it is installed; one made with make keeps make.
  if [ ! -f "$VX_BUILD_DIR/build.ninja" ] && [ ! -f "$VX_BUILD_DIR/Makefile" ]; then
    if [ ! -f "$VX_BUILD_DIR/CMakeCache.txt" ] && [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null 2>&1; then
      configure+=(-G Ninja)
    fi
    cmake -S "$VX_ROOT" -B "$VX_BUILD_DIR" "${configure[@]}" \
      -DCMAKE_TOOLCHAIN_FILE="$VX_ROOT/cmake/mingw-w64-x86_64.cmake" >/dev/null
  fi
  # Given target names, only those are built (the demo needs no tests or
  # benchmarks).
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$VX_BUILD_DIR" -j"${VX_JOBS:-$(nproc)}" "${targets[@]}"
}

# The printing tests print on CUPS's PDF printer, which Wine lists as its
# default printer. The CUPS daemon serves the whole machine: it is started
# when it does not run, and left running for the other builds on it. A
# second daemon started beside a running one fails to listen and, as it
# ends, removes the first one's socket, so starts are made one at a time
# under a lock, and only when no daemon runs; one that runs but no longer
# answers is ended first.
VX_PRINTER=VexPDF
# lpstat -r answers 0 whether or not the scheduler runs; only its words tell.
vx_cups_answers() { [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ]; }

vx_start_printer() {
  command -v cupsd >/dev/null 2>&1 || return 0
  (
    command -v flock >/dev/null 2>&1 && flock -w 60 9
    if ! vx_cups_answers; then
      if pgrep -x cupsd >/dev/null 2>&1; then
        pkill -x cupsd 2>/dev/null || true
        for _ in $(seq 100); do pgrep -x cupsd >/dev/null 2>&1 || break; sleep 0.1; done
      fi
      cupsd >/dev/null 2>&1 || true
      for _ in $(seq 100); do vx_cups_answers && break; sleep 0.1; done
    fi
    if ! lpstat -p "$VX_PRINTER" >/dev/null 2>&1 && [ -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ]; then
      lpadmin -p "$VX_PRINTER" -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >/dev/null 2>&1 || true
      lpoptions -d "$VX_PRINTER" >/dev/null 2>&1 || true
    fi
  ) 9>"${TMPDIR:-/tmp}/vexlane-cups.lock"
}

VX_STARTED_XVFB=""
vx_start_runtime() {
  export WINEPREFIX="$VX_BUILD_DIR/wineprefix"
  export WINEDEBUG=-all
  # Our SNMP manager libraries in place of Wine's stubs (libs/snmp_mgr).
  export WINEDLLOVERRIDES="mscoree,mshtml=;mgmtapi,snmpapi=n,b"
  export WINEARCH=win64
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    local d=99
    while [ -e "/tmp/.X11-unix/X$d" ] || [ -e "/tmp/.X$d-lock" ]; do d=$((d + 1)); done
    Xvfb ":$d" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    VX_STARTED_XVFB=$!
    export DISPLAY=":$d"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$d" ] && break; sleep 0.1; done
  fi
  vx_start_printer
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  wineserver -p >/dev/null 2>&1 || true
  vx_install_snmp_mgr
  # The first program in a new prefix finishes setting it up; doing that
  # once here keeps parallel tests from racing through it.
  timeout 300 wine cmd /c exit >/dev/null 2>&1 || true
  # Our display has no window manager, and Wine waits about two seconds for
  # one to withdraw each window it hides (a splash, a dialog, the panel at
  # exit), which a desktop never does. Windows that Wine does not hand to a
  # window manager are hidden at once.
  if ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    timeout 120 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
  fi
  # The desktop process lives as long as the wineserver and keeps the
  # output handles of the program that started it. Started by a test, it
  # would hold that test's output pipe open and the test would never end.
  timeout 120 wine rundll32.exe user32.dll,GetDesktopWindow >/dev/null 2>&1 || true
  # Wine closes the desktop a moment after its last program ends: a program
  # of ours holds it open until the wineserver ends (see desktop_keeper.cpp).
  local keeper="$VX_BUILD_DIR/test-bin/desktop_keeper.exe"
  if [ -f "$keeper" ]; then
    (setsid wine "$keeper" </dev/null >/dev/null 2>&1 &)
  fi
  trap vx_stop_runtime EXIT
}

# MGMTAPI.DLL and SNMPAPI.DLL of the build into the prefix's system folder,
# where the alerting module binds them (with the override above).
vx_install_snmp_mgr() {
  local from="$VX_BUILD_DIR/Vexlane/wine" to="$WINEPREFIX/drive_c/windows/system32" f
  [ -d "$from" ] && [ -d "$to" ] || return 0
  for f in MGMTAPI SNMPAPI; do
    local lower
    lower=$(echo "$f" | tr 'A-Z' 'a-z')
    [ -f "$from/$f.DLL" ] || continue
    cmp -s "$from/$f.DLL" "$to/$lower.dll" || cp "$from/$f.DLL" "$to/$lower.dll"
  done
}

vx_stop_runtime() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$VX_STARTED_XVFB" ] && kill "$VX_STARTED_XVFB" 2>/dev/null || true
}
