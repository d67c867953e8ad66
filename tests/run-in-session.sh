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
exec "$@"
