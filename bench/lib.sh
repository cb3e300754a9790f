# Shared by the benchmark scripts (sourced): the Release tree they build in,
# and an X server of their own.
#
#   BENCH_BUILD_DIR  the build tree (default build/bench)
#   BENCH_DISPLAY    an X display number to use (":16"); default: the first free one

cd "$(dirname "${BASH_SOURCE[0]}")/.."
bench_build_dir=${BENCH_BUILD_DIR:-build/bench}

# Installs what is missing, then configures and builds the given targets.
bench_build() {
  scripts/install-deps --bench
  cmake -S . -B "$bench_build_dir" -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF \
    -DTAVREL_BENCH=ON >/dev/null
  cmake --build "$bench_build_dir" -j"$(nproc)" --target "$@" >/dev/null
}

bench_pids=()
bench_tmp=$(mktemp -d)
bench_cleanup() {
  local p
  for p in "${bench_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${bench_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$bench_tmp"
}
trap bench_cleanup EXIT

# Starts Xvfb and sets DISPLAY; returns once the server takes connections.
bench_start_xvfb() {
  local n
  if [[ -n "${BENCH_DISPLAY:-}" ]]; then
    n=${BENCH_DISPLAY#:}
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    bench_pids+=($!)
    for _ in $(seq 100); do [[ -S /tmp/.X11-unix/X$n ]] && break; sleep 0.05; done
    [[ -S /tmp/.X11-unix/X$n ]] || { echo "Xvfb did not start on :$n" >&2; exit 1; }
  else
    # Xvfb picks a free display and writes its number once it is ready.
    mkfifo "$bench_tmp/displayfd"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$bench_tmp/displayfd" >/dev/null 2>&1 &
    bench_pids+=($!)
    read -r -t 10 n <"$bench_tmp/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
  fi
  export DISPLAY=":$n"
}

# Run as root, the programs are started as an ordinary user (nobody) would
# start them, from here on through "${bench_desktop_user[@]}" (empty
# otherwise). Call it before bench_user_environment.
bench_desktop_user=()
bench_as_desktop_user() {
  [[ $(id -u) -eq 0 ]] || return 0
  bench_desktop_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all)
  chmod 755 "$bench_tmp"
}

# The window's program and its raw-ICMP helper in the package's layout
# under $bench_tmp/usr, the helper (alone) with cap_net_raw where that can
# be given, as the package's post-install step does. Prints the program.
bench_package_layout() {
  local usr=$bench_tmp/usr
  install -D -m 755 "$bench_build_dir/app/tavrel" "$usr/bin/tavrel"
  install -D -m 755 "$bench_build_dir/app/tavrel-icmp" "$usr/libexec/tavrel/tavrel-icmp"
  chmod 755 "$usr" "$usr/bin" "$usr/libexec" "$usr/libexec/tavrel"
  setcap cap_net_raw+ep "$usr/libexec/tavrel/tavrel-icmp" 2>/dev/null ||
    echo "note: the helper got no capability here; the window pings the other way" >&2
  echo "$usr/bin/tavrel"
}

# The environment a desktop user starts a program in: the X platform, a
# runtime directory of their own, no accessibility bridge asked for, and
# nothing of the test suite's settings.
bench_user_environment() {
  unset QT_QPA_PLATFORM QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY QT_LOGGING_RULES
  export XDG_RUNTIME_DIR="$bench_tmp/runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  if [[ ${#bench_desktop_user[@]} -gt 0 ]]; then chown nobody:nogroup "$XDG_RUNTIME_DIR"; fi
  export NO_AT_BRIDGE=1 # the same for GTK programs
}

# A session bus of its own, as a desktop session has one (with no
# accessibility bus on it): from here on the programs started share it.
bench_session_bus() {
  if ! command -v dbus-daemon >/dev/null; then
    export DBUS_SESSION_BUS_ADDRESS=disabled:
    return
  fi
  local out
  out=$("${bench_desktop_user[@]}" dbus-daemon --session --fork --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS=${out%%$'\n'*}
  bench_pids+=("${out##*$'\n'}")
}

# Per thread "tid:CPU ns:context switches" (/proc/PID/task/TID), for the
# threads there are; one may end between the list and its files.
sample() {
  local pid=$1 t run v out=()
  for t in /proc/"$pid"/task/*; do
    { read -r run _ <"$t/schedstat" &&
      v=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status"); } 2>/dev/null || continue
    out+=("${t##*/}:$run:$v")
  done
  echo "${out[*]}"
}

# "<CPU ns> <main thread's switches> <all switches>" between two samples of
# window PID. A thread that ended in between is left out (Qt's pool threads
# end after 30 s asleep, with next to nothing run); one started in between
# counts whole.
delta() {
  awk -v pid="$1" -v before="$2" -v after="$3" 'BEGIN {
    n = split(before, b, " ")
    for (i = 1; i <= n; i++) { split(b[i], f, ":"); c[f[1]] = f[2]; w[f[1]] = f[3] }
    n = split(after, a, " ")
    for (i = 1; i <= n; i++) {
      split(a[i], f, ":"); dw = f[3] - w[f[1]]
      cpu += f[2] - c[f[1]]; all += dw
      if (f[1] == pid) main = dw
    }
    printf "%.0f %.0f %.0f\n", cpu, main, all
  }'
}
