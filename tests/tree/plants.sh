#!/usr/bin/env bash
# Plants each forbidden include once in a copy of the tree and checks that the layering script fails
# on it, naming the planted file; the unplanted copy must pass.
# Usage: plants.sh <checkout>
set -uo pipefail
checkout=$(cd "${1:?usage: plants.sh <checkout>}" && pwd)
script=$checkout/scripts/check-layering.sh
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$checkout/Platform" "$checkout/VelmorApp" "$copy/"

if ! out=$("$script" "$copy" 2>&1); then
  echo "the unplanted copy fails the layering:"; echo "$out"; exit 1
fi

# file to plant in | include it must not have ("<...>" for a system header)
plants=(
  'VelmorApp/store/Database.cpp|capture/AXCapture.h'
  'VelmorApp/store/DatabasePrompts.cpp|lab/ThinkingLabComputer.h'
  'VelmorApp/store/Database.h|analysis/Analyzer.h'
  'VelmorApp/store/DatabaseHistorySync.cpp|services/HistoryClient.h'
  'VelmorApp/capture/CapturePersistence.cpp|analysis/InstantScorer.h'
  'VelmorApp/transcript/CaptureWatchdog.cpp|analysis/Analyzer.h'
  'VelmorApp/services/PondrelLlmClient.cpp|analysis/Analyzer.h'
  'VelmorApp/store/DatabaseExamples.cpp|mentor/MentorScorer.h'
  'VelmorApp/services/PondrelLlmClient.h|mentor/MentorCoordinator.h'
  'VelmorApp/capture/CapturePersistence.cpp|mentor/MentorCoordinator.h'
  'VelmorApp/analysis/DayPicks.cpp|mentor/MentorScorer.h'
  'VelmorApp/analysis/Analyzer.cpp|ui/design/QuorrinBrand.h'
  'VelmorApp/mentor/MentorCoordinator.h|ui/design/Layer.h'
  'VelmorApp/capture/PromptFieldGeometry.cpp|ui/design/Layer.h'
  'VelmorApp/store/Database.cpp|ui/design/BrandColor.h'
  'VelmorApp/core/Config.cpp|ui/design/QuorrinBrand.h'
  'VelmorApp/core/Config.cpp|store/Database.h'
  'VelmorApp/ui/design/Layer.cpp|shell/AppDelegate.h'
  'VelmorApp/analysis/Scheduler.cpp|shell/AppDelegate.h'
  'Platform/foundation/Paths.cpp|core/Config.h'
  'Platform/foundation/Paths.cpp|ui/design/Layer.h'
  'VelmorApp/recaps/RecapTexts.cpp|<QtWidgets/QWidget>'
)
failed=0
for plant in "${plants[@]}"; do
  file=${plant%%|*}
  include=${plant#*|}
  target=$copy/$file
  if [[ ! -f $target ]]; then
    echo "FAIL: $file is not in the tree: update the plants"; failed=1; continue
  fi
  cp "$target" "$target.orig"
  if [[ $include == \<* ]]; then
    printf '\n#include %s\n' "$include" >>"$target"
  else
    printf '\n#include "%s"\n' "$include" >>"$target"
  fi
  if out=$("$script" "$copy" 2>&1); then
    echo "FAIL: $file including $include passes the layering"; failed=1
  elif ! grep -qF "$file:" <<<"$out"; then
    echo "FAIL: $file including $include fails the layering without naming it:"; echo "$out"; failed=1
  else
    echo "ok: $file including $include: $(head -1 <<<"$out")"
  fi
  mv "$target.orig" "$target"
done
exit $failed
