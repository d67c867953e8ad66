#!/usr/bin/env bash
# Fails when an include runs against the floors, lowest first: Platform; core; store and services;
# capture, transcript, analysis, mentor and the feature logic; ui; shell. Platform knows nothing of the
# application; the core stands on Platform alone (and telemetry's vocabulary); the store stands below
# capture, the lab, analysis and the service clients; capture and transcript stand below analysis;
# the store, the service clients, capture and analysis stand below the mentor; only the shell and ui/
# itself include ui/; nothing includes the shell.
# Usage: check-layering.sh [root]   (root: a folder holding Platform/ and VelmorApp/; the checkout's own
# by default)
set -uo pipefail
root=${1:-"$(dirname "${BASH_SOURCE[0]}")/.."}
cd "$root" || exit 2
subsystems='core|shell|store|capture|transcript|services|analysis|mentor|recaps|lab|sharing|telemetry|ui'
failed=0
report() { # $1 = rule, rest = offending lines
  local rule=$1; shift
  [[ $# -eq 0 || -z "$1" ]] && return
  echo "layering: $rule"; printf '  %s\n' "$@"; failed=1
}
sources() { # $1 = folder, rest = folders below it to leave out (optional)
  local folder=$1; shift
  [[ -d $folder ]] || return 0
  local skip=()
  for below in "$@"; do skip+=(-not -path "$below/*"); done
  find "$folder" \( -name '*.h' -o -name '*.cpp' -o -name '*.cxx' \) "${skip[@]}" | sort
}
grep_includes() { # $1 = pattern, rest = files
  local pattern=$1; shift
  [[ $# -eq 0 ]] && return
  grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"($pattern)/" "$@" || true
}
mapfile -t hits < <(grep_includes shell $(sources VelmorApp VelmorApp/shell))
report "only VelmorApp/shell/ may include shell/" "${hits[@]}"
mapfile -t hits < <(grep_includes ui $(sources VelmorApp VelmorApp/ui VelmorApp/shell))
report "only VelmorApp/ui/ and VelmorApp/shell/ may include ui/" "${hits[@]}"
# The build already refuses <QWidget> below ui/ (only velmor_ui and the shell see the Widgets headers);
# the module path would slip past it.
mapfile -t hits < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<QtWidgets/' \
  $(sources VelmorApp VelmorApp/ui VelmorApp/shell) $(sources Platform) /dev/null || true)
report "only VelmorApp/ui/ and VelmorApp/shell/ may include <QtWidgets/...>" "${hits[@]}"
mapfile -t hits < <(grep_includes "VelmorApp|$subsystems" $(sources Platform))
report "Platform/ includes nothing of VelmorApp/" "${hits[@]}"
mapfile -t hits < <(grep_includes "${subsystems/core|/}" $(sources VelmorApp/core) | grep -v '"telemetry/')
report "core/ includes only Platform/, core/ and telemetry/" "${hits[@]}"
mapfile -t hits < <(grep_includes 'capture|lab|analysis|services' $(sources VelmorApp/store))
report "store/ does not include capture/, lab/, analysis/ or services/" "${hits[@]}"
mapfile -t hits < <(grep_includes analysis $(sources VelmorApp/services))
report "services/ does not include analysis/" "${hits[@]}"
mapfile -t hits < <(grep_includes analysis $(sources VelmorApp/capture) $(sources VelmorApp/transcript))
report "capture/ and transcript/ do not include analysis/" "${hits[@]}"
mapfile -t hits < <(grep_includes mentor $(sources VelmorApp/store) $(sources VelmorApp/services) \
  $(sources VelmorApp/capture) $(sources VelmorApp/analysis))
report "store/, services/, capture/ and analysis/ do not include mentor/" "${hits[@]}"
exit $failed
