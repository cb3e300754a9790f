# Shared by the Windows benchmark scripts (sourced after bench/lib.sh): the
# program as scripts/build-windows staged it, the bare window beside the
# same DLLs, and a Wine prefix of their own whose server stays up between
# starts, so that Wine's own start-up is the same for both programs.
#
#   BENCH_WINDOWS_DIR  where scripts/build-windows put its output (default build/windows)
#   TAVREL_WINDOWS_QT  the Windows Qt (default: the one built in the cache)

wine=/usr/lib/wine/wine64
bench_windows_dir=${BENCH_WINDOWS_DIR:-build/windows}

# The staged program; fails unless scripts/build-windows has run.
bench_windows_program() {
  local exe=$bench_windows_dir/Tavrel/tavrel.exe
  [[ -f $exe ]] || { echo "no $exe: run scripts/build-windows first" >&2; exit 1; }
  [[ -x $wine ]] || { echo "no Wine: scripts/install-deps --windows-tests" >&2; exit 1; }
  realpath "$exe"
}

# Builds the bare window with the program's Qt and options and stages it
# beside copies of the program's DLLs, plugins and qt.conf. Prints its .exe.
bench_windows_bare() {
  local qt=${TAVREL_WINDOWS_QT:-} build=build/bench-windows stage=$bench_tmp/bare
  if [[ -z $qt ]]; then
    # scripts/build-windows marks a finished Qt with .complete; the newest.
    qt=$(ls -dt "${XDG_CACHE_HOME:-$HOME/.cache}"/tavrel/qt6-windows-*/.complete 2>/dev/null | head -1)
    qt=${qt%/.complete}
  fi
  [[ -n $qt && -d $qt ]] || { echo "no Windows Qt: run scripts/build-windows first" >&2; exit 1; }
  cmake -S bench/windows -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/windows/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 >/dev/null
  mkdir -p "$stage"
  cp -r "$bench_windows_dir/Tavrel/." "$stage/"
  rm "$stage/tavrel.exe"
  # Stripped as the program is.
  x86_64-w64-mingw32-strip -o "$stage/bare_timers.exe" "$build/bare_timers.exe"
  echo "$stage/bare_timers.exe"
}

# A new prefix with the Linux stand-ins for Windows' fonts (as the Windows
# tests' prefix has them), its server kept running until the script ends.
# Call after bench_start_xvfb: the prefix's desktop process is on that display.
bench_wine_prefix() {
  export WINEPREFIX=$bench_tmp/wineprefix WINEDEBUG=-all LANG=C.UTF-8
  export WINEDLLOVERRIDES=mscoree,mshtml= # no Mono or Gecko prompts
  "$wine" wineboot -i >/dev/null 2>&1
  # wineboot's server ends a few seconds after its last client; then ours.
  /usr/lib/wine/wineserver -w
  /usr/lib/wine/wineserver -p
  trap 'bench_wine_stop; bench_cleanup' EXIT
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"Arial"="Liberation Sans"' '"Tahoma"="Tahoma"' '"MS Sans Serif"="Tahoma"' \
    '"Verdana"="DejaVu Sans"' >"$WINEPREFIX/drive_c/windows/temp/fonts.reg"
  "$wine" reg import 'C:\windows\temp\fonts.reg' >/dev/null 2>&1
}

bench_wine_stop() { /usr/lib/wine/wineserver -k 2>/dev/null || true; }

# "<pid> <name>" of each process of this prefix (the server, Wine's services
# and desktop process, the programs).
bench_wine_processes() {
  local p name
  for p in /proc/[0-9]*; do
    grep -qzx "WINEPREFIX=$WINEPREFIX" "$p/environ" 2>/dev/null || continue
    name=$(cat "$p/comm" 2>/dev/null) || continue
    echo "${p#/proc/} $name"
  done
}

# Moves the X pointer to the screen's bottom right corner, where neither
# window lies: under the pointer, Wine tracks it for the window under it
# (Qt asks to hear when it leaves) every 400 ms, whichever window that is.
bench_park_pointer() { xdotool mousemove 1023 767; }
