# shellcheck shell=bash disable=SC2034,SC2154  # sets and reads the caller's variables
# Steps shared by tools/demo and tools/screenshot: building, the example page server,
# an example folder, and running tarvo.exe under Wine in a virtual desktop of its own.
# Sourced, not run; expects $root (the source folder) and `set -euo pipefail`.
#
# TARVO_BUILD_DIR=DIR builds the native program into DIR instead of build/native;
# TARVO_WINDOWS_BUILD_DIR=DIR the Windows programs into DIR instead of build/windows.

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

# Build jobs: the machine's cores, never more than CMAKE_BUILD_PARALLEL_LEVEL when that
# is set (Ninja alone would take two more than the cores).
demo_jobs() {
  local jobs limit=${CMAKE_BUILD_PARALLEL_LEVEL:-}
  jobs=$(nproc 2>/dev/null || echo 2)
  if [[ "$limit" =~ ^[1-9][0-9]*$ ]] && [ "$limit" -lt "$jobs" ]; then jobs=$limit; fi
  echo "$jobs"
}

# Sets $tarvo to the native headless command.
demo_build_native() {
  if [ -n "${TARVO_BUILD_DIR:-}" ]; then
    echo "== Building in $TARVO_BUILD_DIR"
    cmake -S "$root" -B "$TARVO_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$TARVO_BUILD_DIR" -j "$(demo_jobs)" >/dev/null
    tarvo=$(cd "$TARVO_BUILD_DIR" && pwd)/tarvo
  else
    echo "== Building the native preset"
    (cd "$root" && cmake --preset native >/dev/null && cmake --build --preset native -j "$(demo_jobs)" >/dev/null)
    tarvo=$root/build/native/tarvo
  fi
}

# Serves examples/pages on 127.0.0.1 with its log in $1; sets $server (its process),
# $port and $base.
demo_serve_pages() {
  local log=$1
  # Port 0: the system picks a free port, which the server prints on its first line.
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$root/examples/pages" >"$log" 2>&1 &
  server=$!
  port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/^Serving HTTP on .* port \([0-9]*\) .*/\1/p' "$log")
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "${0##*/}: the example page server did not start:" >&2
    cat "$log" >&2
    return 1
  fi
  base=http://127.0.0.1:$port
}

demo_stop_server() {
  [ -n "${server:-}" ] || return 0
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
}

# The requests the page server has answered so far.
demo_request_count() {
  grep -c '"GET ' "$1" || true
}

# An empty example folder $1.
demo_new_folder() {
  rm -rf "$1"
  mkdir -p "$1/items" "$1/config"
}

# Fills example folder $1 from the example item files for the sites at $2: four sites,
# the three document templates and the output files news.html, news.xml and news.atom.
demo_prepare() {
  local folder=$1 at=$2
  python3 "$root/examples/items/make_items.py" --base-url "$at" --out "$folder/items"
  (
    cd "$folder" || exit 1
    # Options of our own, so that a user's stored Execute command is not started.
    export XDG_CONFIG_HOME=$folder/config
    "$tarvo" import items/document-templates.tvo
    "$tarvo" import items/output-files.tvo
    "$tarvo" import items/example-sites.tvo
  )
}

# Builds tarvo.exe, its help file and the window driver; sets $windows_build, $tarvo_exe
# and $driver_exe.
demo_build_windows() {
  if [ -n "${TARVO_WINDOWS_BUILD_DIR:-}" ]; then
    windows_build=$(mkdir -p "$TARVO_WINDOWS_BUILD_DIR" && cd "$TARVO_WINDOWS_BUILD_DIR" && pwd)
    cmake -S "$root" -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
    cmake --build "$windows_build" -j "$(demo_jobs)" --target tarvo_program tarvo_help tarvo_driver >/dev/null
  else
    windows_build=$root/build/windows
    (cd "$root" && cmake --preset windows >/dev/null &&
      cmake --build --preset windows -j "$(demo_jobs)" --target tarvo_program tarvo_help tarvo_driver >/dev/null)
  fi
  tarvo_exe=$windows_build/tarvo.exe
  driver_exe=$windows_build/tarvo_driver.exe
}

# Starts an Xvfb of 1024 x 768 on a free display; sets $xvfb and DISPLAY. $1 is a
# scratch file for the display number.
demo_start_xvfb() {
  local number_file=$1
  : >"$number_file"
  Xvfb -displayfd 1 -nolisten tcp -screen 0 1024x768x24 >"$number_file" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  if ! [ -s "$number_file" ]; then
    echo "${0##*/}: Xvfb did not start" >&2
    return 1
  fi
  DISPLAY=":$(head -n1 "$number_file")"
  export DISPLAY
}

demo_stop_xvfb() {
  [ -n "${xvfb:-}" ] || return 0
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
}

# Makes a fresh Wine prefix in $1, a copy of the template that tools/wine-run keeps for
# the Windows build, set to a 1024 x 768 virtual desktop with a taskbar, so that the tray
# icon shows. Starts the prefix's wineserver, which demo_stop_wine ends. Needs DISPLAY.
demo_make_prefix() {
  local dest=$1 state=$windows_build/wine
  # wine-run makes the template the first time it runs a program of this build; the
  # driver without arguments only prints its usage.
  [ -f "$state/prefix/.ready" ] || "$root/tools/wine-run" "$driver_exe" >/dev/null 2>&1 || true
  if ! [ -f "$state/prefix/.ready" ]; then
    echo "${0##*/}: tools/wine-run made no Wine prefix in $state" >&2
    return 1
  fi
  rm -rf "$dest"
  mkdir -p "$(dirname "$dest")"
  flock "$state/lock" cp -a "$state/template" "$dest"
  # Wine here does not load its own fonts from /usr/share/wine/fonts: without Marlett
  # the caption buttons are letters and "MS Sans Serif" falls back to DejaVu Sans.
  if [ -d /usr/share/wine/fonts ]; then
    mkdir -p "$dest/drive_c/windows/Fonts"
    cp -n /usr/share/wine/fonts/* "$dest/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
  wine_prefix=$dest
  export WINEPREFIX=$dest WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  # A persistent server, which must be the prefix's first Wine process.
  "$WINESERVER" -p </dev/null >/dev/null 2>&1
  "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f </dev/null >/dev/null 2>&1
  "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
  # TARVO_DPI=192 shows the program as on a screen of 200 %.
  if [ -n "${TARVO_DPI:-}" ]; then
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$TARVO_DPI" /f </dev/null >/dev/null 2>&1
  fi
  # reg itself made a plain desktop, which the server would keep for every program.
  demo_restart_wine
}

# Ends every Wine process of the prefix that demo_make_prefix made, and only those.
demo_stop_wine() {
  [ -n "${wine_prefix:-}" ] || return 0
  WINEPREFIX=$wine_prefix "$WINESERVER" -k 2>/dev/null || true
  WINEPREFIX=$wine_prefix "$WINESERVER" -w 2>/dev/null || true
  wine_prefix=""
}

# A new server for the prefix, after its programs have ended: the virtual desktop of a
# server that outlived them stays without a window for the next program.
demo_restart_wine() {
  WINEPREFIX=$wine_prefix "$WINESERVER" -k 2>/dev/null || true
  WINEPREFIX=$wine_prefix "$WINESERVER" -w 2>/dev/null || true
  WINEPREFIX=$wine_prefix "$WINESERVER" -p </dev/null >/dev/null 2>&1
}

# Starts tarvo.exe in folder $1 with its output in $2; sets $program.
demo_start_program() {
  local folder=$1 log=$2
  (cd "$folder" && exec "$WINE" "$tarvo_exe" </dev/null >>"$log" 2>&1) &
  program=$!
}

# Waits up to $1 seconds for the program to end; false when it did not.
demo_wait_program() {
  local seconds=$1
  [ -n "${program:-}" ] || return 0
  for _ in $(seq $((seconds * 10))); do
    if ! kill -0 "$program" 2>/dev/null; then
      wait "$program" 2>/dev/null || true
      program=""
      return 0
    fi
    sleep 0.1
  done
  return 1
}

demo_stop_program() {
  [ -n "${program:-}" ] || return 0
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  program=""
}

# Runs the window driver with the arguments given; its output without Windows line ends.
demo_driver() {
  local rc=0
  "$WINE" "$driver_exe" "$@" </dev/null | tr -d '\r' || rc=$?
  return $rc
}
