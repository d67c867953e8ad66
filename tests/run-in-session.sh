#!/usr/bin/env bash
# Runs a command (the test suite) inside a private desktop session: its own session bus and its own
# home, configuration, data and runtime folders, so no test touches the developer's desktop or files.
set -euo pipefail
if [[ -z "${PONDREL_TEST_SESSION:-}" ]]; then
  root=$(mktemp -d /tmp/pondrel-test-session.XXXXXX)
  trap 'rm -rf "$root"' EXIT
  export PONDREL_TEST_SESSION=$root
  export HOME=$root/home XDG_RUNTIME_DIR=$root/run XDG_CONFIG_HOME=$root/config \
         XDG_DATA_HOME=$root/data XDG_CACHE_HOME=$root/cache
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  export QT_QPA_PLATFORM=offscreen
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  exit $status
fi

# Inside the private session: start the desktop services the tests need, and stop them afterwards.
service_pids=()
stop_services() {
  local pid
  for pid in "${service_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${service_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_services EXIT
wait_for_bus_name() {
  for _ in $(seq 1 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      "string:$1" 2>/dev/null | grep -q true && return 0
    sleep 0.05
  done
  return 1
}

# Secret Service with an unlocked "login" collection, for the keyring tests. When it does not come up,
# those tests fail and say so.
if command -v gnome-keyring-daemon >/dev/null; then
  printf '%s' pondrel-test | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >/dev/null 2>"$PONDREL_TEST_SESSION/keyring.log" &
  service_pids+=($!)
  wait_for_bus_name org.freedesktop.secrets || echo "run-in-session: the Secret Service did not start" >&2
else
  echo "run-in-session: gnome-keyring-daemon is not installed; the keyring tests will fail" >&2
fi

# An X server and a notification daemon of the session's own, for the hot-key, input and notification
# tests. Xvfb picks a free display itself, so sessions running side by side never share one. Tests
# that need them skip and say so when they are not installed.
start_input_desktop() {
  unset DISPLAY WAYLAND_DISPLAY # never the developer's own desktop
  if command -v Xvfb >/dev/null; then
    local fifo=$PONDREL_TEST_SESSION/xvfb-display
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>"$PONDREL_TEST_SESSION/xvfb.log" &
    service_pids+=($!)
    local display
    read -r -t 10 display <"$fifo" || display=
    rm -f "$fifo"
    if [[ -n "$display" ]]; then
      # Not handed to bus-activated services: a keyring prompt shown on this display would grab the
      # keyboard from the tests.
      export DISPLAY=:$display
    else
      echo "run-in-session: Xvfb did not start" >&2
    fi
  fi
  if command -v dunst >/dev/null && [[ -n "${DISPLAY:-}" ]]; then
    local d=$PONDREL_TEST_SESSION/dunst
    mkdir -p "$d"
    printf '[global]\n markup = full\n mouse_left_click = do_action, close_current\n' >"$d/dunstrc"
    dunst -config "$d/dunstrc" >/dev/null 2>"$PONDREL_TEST_SESSION/dunst.log" &
    service_pids+=($!)
    wait_for_bus_name org.freedesktop.Notifications || echo "run-in-session: dunst did not start" >&2
  fi
}
start_input_desktop

status=0
"$@" || status=$?
exit $status
