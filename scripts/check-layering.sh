#!/usr/bin/env bash
# Fails when an include runs against the layering: the shell stands on every subsystem and nothing
# includes it; the core stands on Platform alone (and telemetry's vocabulary); the store and the service
# clients stand below analysis; Platform knows nothing of the application.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
subsystems='core|shell|store|capture|transcript|services|analysis|design|menubar|mentor|recaps|mainwindow|reports|lab|sharing|panels|telemetry'
failed=0
report() { # $1 = rule, rest = offending lines
  local rule=$1; shift
  [[ $# -eq 0 || -z "$1" ]] && return
  echo "layering: $rule"; printf '  %s\n' "$@"; failed=1
}
sources() { # $1 = folder, $2 = a folder below it to leave out (optional)
  find "$1" \( -name '*.h' -o -name '*.cpp' -o -name '*.cxx' \) ${2:+-not -path "$2/*"} | sort
}
grep_includes() { # $1 = pattern, rest = files
  local pattern=$1; shift
  [[ $# -eq 0 ]] && return
  grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"($pattern)/" "$@" || true
}
mapfile -t hits < <(grep_includes shell $(sources VelmorApp VelmorApp/shell))
report "only VelmorApp/shell/ may include shell/" "${hits[@]}"
mapfile -t hits < <(grep_includes "VelmorApp|$subsystems" $(sources Platform))
report "Platform/ includes nothing of VelmorApp/" "${hits[@]}"
mapfile -t hits < <(grep_includes analysis $(sources VelmorApp/store) $(sources VelmorApp/services))
report "store/ and services/ do not include analysis/" "${hits[@]}"
mapfile -t hits < <(grep_includes "${subsystems/core|/}" $(sources VelmorApp/core) | grep -v '"telemetry/')
report "core/ includes only Platform/, core/ and telemetry/" "${hits[@]}"
exit $failed
