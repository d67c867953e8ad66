#!/usr/bin/env bash
# Installs what is missing, builds Release into build-release/, and runs Pondrel with the given arguments.
# The build stays quiet when it succeeds; when it fails, its output is shown.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-packages.sh

build=build-release
stamp=$build/.configured-by-run-sh
log=$build/run-sh.log
mkdir -p "$build"
: >"$log"

# Runs a command with its output going to the log; on failure shows the log and stops.
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "run.sh: '$*' failed (output above, also in $log)" >&2
    exit 1
  fi
}

# CMake runs again only for a new build folder or when a build file changed since the last time.
needs_configure() {
  [[ ! -f $stamp || ! -f $build/build.ninja ]] && return 0
  # Someone configured the folder by hand (with the tests, say): take it back to what this script builds.
  grep -qx 'PONDREL_BUILD_TESTS:BOOL=OFF' "$build/CMakeCache.txt" || return 0
  [[ -n $(find . \( -path "./build*" -o -path ./.git \) -prune -o \
    \( -name CMakeLists.txt -o -name '*.cmake' -o -name debian-packages.txt \) -newer "$stamp" -print -quit) ]]
}

if needs_configure; then
  quietly cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPONDREL_BUILD_TESTS=OFF
  touch "$stamp"
fi
quietly cmake --build "$build" --parallel "$(nproc)"
exec "$build/VelmorApp/Pondrel" "$@"
