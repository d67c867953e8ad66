#!/usr/bin/env bash
# Runs a command (the test suite) inside a private desktop session: its own session bus and its own
# home, configuration, data and runtime folders, so no test touches the developer's desktop or files.
set -euo pipefail
if [[ -z "${PONDREL_TEST_SESSION:-}" ]]; then
  root=$(mktemp -d /tmp/pondrel-test-session.XXXXXX)
  # Chromium may start the document portal, which leaves a FUSE mount in the runtime folder.
  trap 'fusermount -uz "$root/run/doc" 2>/dev/null || true; rm -rf "$root"' EXIT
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

# The test desktop: an X server of its own (Xvfb picks a free display and reports it), a window
# manager, and the accessibility bus with accessibility enabled before any application starts
# (applications started earlier never appear on it). Without Xvfb the desktop tests skip and say so.
start_display() {
  command -v Xvfb >/dev/null || { echo "run-in-session: Xvfb is not installed; the desktop tests will skip" >&2; return 1; }
  local displayfile=$PONDREL_TEST_SESSION/display
  : >"$displayfile"
  Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$displayfile" 2>"$PONDREL_TEST_SESSION/xvfb.log" &
  service_pids+=($!)
  for _ in $(seq 1 200); do [[ -s "$displayfile" ]] && break; sleep 0.05; done
  [[ -s "$displayfile" ]] || { echo "run-in-session: Xvfb did not start" >&2; return 1; }
  # Only the desktop tests use the display (they take DISPLAY from here): other tests and the
  # services they start (a keyring's unlock prompt, say) keep running without one.
  export PONDREL_TEST_DISPLAY=:$(head -n1 "$displayfile")
}
start_window_manager() {
  command -v openbox >/dev/null || { echo "run-in-session: openbox is not installed" >&2; return 1; }
  DISPLAY=$PONDREL_TEST_DISPLAY openbox --sm-disable >/dev/null 2>"$PONDREL_TEST_SESSION/openbox.log" &
  service_pids+=($!)
  for _ in $(seq 1 100); do
    DISPLAY=$PONDREL_TEST_DISPLAY xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && return 0
    sleep 0.05
  done
  echo "run-in-session: openbox did not come up" >&2
}
start_accessibility() {
  local flag launcher=/usr/libexec/at-spi-bus-launcher
  # Started here rather than by bus activation, so that it (and the accessibility bus it runs)
  # knows the display while the session's other services do not.
  if [[ -x $launcher ]]; then
    DISPLAY=$PONDREL_TEST_DISPLAY "$launcher" >/dev/null 2>"$PONDREL_TEST_SESSION/at-spi.log" &
    service_pids+=($!)
    wait_for_bus_name org.a11y.Bus || { echo "run-in-session: the accessibility bus launcher did not start" >&2; return 1; }
  fi
  for flag in IsEnabled ScreenReaderEnabled; do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
      string:org.a11y.Status "string:$flag" variant:boolean:true >/dev/null 2>&1 ||
      { echo "run-in-session: the accessibility bus did not answer" >&2; return 1; }
  done
}
# A notification daemon on the test display, for the notification tests; dunst with markup on, as
# users often have it, so that bodies must arrive escaped.
start_notifications() {
  command -v dunst >/dev/null || { echo "run-in-session: dunst is not installed; its tests will skip" >&2; return 1; }
  local d=$PONDREL_TEST_SESSION/dunst
  mkdir -p "$d"
  printf '[global]\n markup = full\n mouse_left_click = do_action, close_current\n' >"$d/dunstrc"
  # Started again when it dies (it has crashed under a loaded suite), so that one crash fails at most
  # the test it met and the later ones still find a daemon.
  (
    trap 'kill "$child" 2>/dev/null; wait "$child" 2>/dev/null; exit 0' TERM
    while :; do
      DISPLAY=$PONDREL_TEST_DISPLAY dunst -config "$d/dunstrc" >/dev/null 2>>"$PONDREL_TEST_SESSION/dunst.log" &
      child=$!
      wait "$child"
      echo "run-in-session: dunst ended (status $?); starting it again" >>"$PONDREL_TEST_SESSION/dunst.log"
      sleep 0.2
    done
  ) &
  service_pids+=($!)
  wait_for_bus_name org.freedesktop.Notifications || { echo "run-in-session: dunst did not start" >&2; return 1; }
}
if start_display; then
  start_window_manager || true
  start_accessibility || true
  start_notifications || true
fi

status=0
"$@" || status=$?
exit $status
