#!/usr/bin/env bash
# Plants each forbidden include once in a copy of the tree and checks that the layering script fails
# on it, naming the planted file and line: one include from each floor of the table into the floor
# above it, the rules the floors hold by name, includes between folders of one floor that the table
# does not allow, folders the table does not name and a folder it names that is gone. The unplanted
# copy must pass.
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

failed=0
# plant <file> <include> <what it shows>: "<...>" for a system header.
plant() {
  local file=$1 include=$2 what=$3 target=$copy/$1 line out
  if [[ ! -f $target ]]; then
    echo "FAIL: $file is not in the tree: update the plants"; failed=1; return
  fi
  cp "$target" "$target.orig"
  if [[ $include == \<* ]]; then
    printf '\n#include %s\n' "$include" >>"$target"
  else
    printf '\n#include "%s"\n' "$include" >>"$target"
  fi
  line=$(grep -c '' "$target")
  if out=$("$script" "$copy" 2>&1); then
    echo "FAIL: $what: $file including $include passes the layering"; failed=1
  elif ! grep -qF "$file:$line:" <<<"$out"; then
    echo "FAIL: $what: $file including $include fails the layering without naming $file:$line:"
    echo "$out"; failed=1
  else
    echo "ok: $what: $(head -1 <<<"$out")"
  fi
  mv "$target.orig" "$target"
}

folder_path() { [[ $1 == Platform/* ]] && echo "$1" || echo "VelmorApp/$1"; }

# One include from each floor into the one above it, from the table itself: the first source of the
# floor's first folder that has one includes the first header of the next floor's first folder.
mapfile -t floors < <("$script" --floors | grep -v '>')
for ((k = 0; k + 1 < ${#floors[@]}; k++)); do
  read -r -a below <<<"${floors[k]}"
  read -r -a above <<<"${floors[k + 1]}"
  source=
  for folder in "${below[@]:1}"; do
    source=$(cd "$copy" && find "$(folder_path "$folder")" -type f \( -name '*.cpp' -o -name '*.h' \) | sort | head -1)
    [[ -n $source ]] && break
  done
  if [[ -z $source ]]; then
    echo "FAIL: floor ${below[0]} has no source to plant in"; failed=1; continue
  fi
  header=$(cd "$copy" && find "$(folder_path "${above[1]}")" -type f -name '*.h' | sort | head -1)
  plant "$source" "${above[1]}/$(basename "${header:-Planted.h}")" "floor ${below[0]} into floor ${above[0]}"
done

# file to plant in | include it must not have | what it shows
plants=(
  'VelmorApp/store/Database.cpp|capture/AXCapture.h|store below capture'
  'VelmorApp/store/DatabasePrompts.cpp|lab/ThinkingLabComputer.h|store below the lab'
  'VelmorApp/store/Database.h|analysis/Analyzer.h|store below analysis'
  'VelmorApp/store/DatabaseHistorySync.cpp|services/HistoryClient.h|store below the service clients'
  'VelmorApp/capture/CapturePersistence.cpp|analysis/InstantScorer.h|capture beside analysis'
  'VelmorApp/transcript/CaptureWatchdog.cpp|analysis/Analyzer.h|transcript below analysis'
  'VelmorApp/transcript/CaptureWatchdog.cpp|capture/AXCapture.h|transcript below capture'
  'VelmorApp/services/PondrelLlmClient.cpp|analysis/Analyzer.h|the service clients below analysis'
  'VelmorApp/store/DatabaseExamples.cpp|mentor/MentorScorer.h|store below the mentor'
  'VelmorApp/services/PondrelLlmClient.h|mentor/MentorCoordinator.h|the service clients below the mentor'
  'VelmorApp/capture/CapturePersistence.cpp|mentor/MentorCoordinator.h|capture below the mentor'
  'VelmorApp/analysis/DayPicks.cpp|mentor/MentorScorer.h|analysis below the mentor'
  'VelmorApp/analysis/DayPicks.cpp|sharing/ShareLandingClient.h|analysis below sharing'
  'VelmorApp/analysis/DayPicks.cpp|recaps/RecapInsights.h|analysis below the recaps'
  'VelmorApp/recaps/RecapInsights.h|sharing/ShareCaption.h|the recaps below sharing'
  'VelmorApp/telemetry/Funnel.cpp|recaps/MilestoneStore.h|telemetry below the recaps'
  'VelmorApp/telemetry/Funnel.cpp|transcript/CaptureWatchdog.h|telemetry below transcript'
  'VelmorApp/core/Analytics.cpp|telemetry/Funnel.h|core below telemetry'
  'VelmorApp/core/Config.cpp|store/Database.h|core below the store'
  'VelmorApp/analysis/Analyzer.cpp|ui/design/QuorrinBrand.h|logic below ui'
  'VelmorApp/mentor/MentorCoordinator.h|ui/design/Layer.h|logic below ui'
  'VelmorApp/capture/PromptFieldGeometry.cpp|ui/design/Layer.h|logic below ui'
  'VelmorApp/store/Database.cpp|ui/design/BrandColor.h|logic below ui'
  'VelmorApp/core/Config.cpp|ui/design/QuorrinBrand.h|logic below ui'
  'VelmorApp/ui/design/Layer.cpp|ui/mainwindow/MainWindowPage.h|ui/design below the other areas'
  'VelmorApp/ui/design/Layer.cpp|shell/AppDelegate.h|nothing includes the shell'
  'VelmorApp/analysis/Scheduler.cpp|shell/AppDelegate.h|nothing includes the shell'
  'Platform/foundation/Paths.cpp|core/Config.h|Platform below the application'
  'Platform/foundation/Paths.cpp|ui/design/Layer.h|Platform below the application'
  'Platform/foundation/Paths.cpp|Platform/http/HttpTransport.h|the foundation below the facilities'
  'VelmorApp/recaps/RecapTexts.cpp|<QtWidgets/QWidget>|Qt Widgets only in ui and the shell'
  'Platform/tray/X11TrayPanel.cpp|<QtWidgets/QWidget>|Qt Widgets only in ui and the shell'
  'VelmorApp/analysis/Analyzer.cpp|lab/ThinkingLabState.h|one floor, not allowed'
  'VelmorApp/recaps/RecapInsights.h|mentor/MentorScorer.h|one floor, not allowed'
  'Platform/http/HttpTransport.cpp|Platform/keychain/KeychainItems.h|one floor, not allowed'
  'Platform/accessibility/ScreenGeometry.cpp|Platform/hotkeys/KeyTable.h|one floor, not allowed'
  'VelmorApp/ui/mainwindow/TodayLogView.cpp|ui/menubar/PopoverController.h|one floor, not allowed'
  'VelmorApp/ui/lab/ThinkingLabPage.h|ui/onboarding/DemoScreen.h|one floor, not allowed'
)
for entry in "${plants[@]}"; do
  IFS='|' read -r file include what <<<"$entry"
  plant "$file" "$include" "$what"
done

# A folder the table does not name fails, however empty; so does one it names that is gone.
for folder in VelmorApp/gadgets VelmorApp/ui/gadgets Platform/gadgets; do
  mkdir "$copy/$folder"
  if out=$("$script" "$copy" 2>&1); then
    echo "FAIL: $folder, a folder the table lacks, passes the layering"; failed=1
  elif ! grep -qF "$folder/:" <<<"$out"; then
    echo "FAIL: $folder, a folder the table lacks, fails without naming it:"; echo "$out"; failed=1
  else
    echo "ok: a folder the table lacks: $(head -1 <<<"$out")"
  fi
  rmdir "$copy/$folder"
done
mv "$copy/VelmorApp/lab" "$copy/lab-gone"
if out=$("$script" "$copy" 2>&1) || ! grep -qF "names lab, which is not in the tree" <<<"$out"; then
  echo "FAIL: the table names lab/, gone from the tree, and the layering does not say so:"; echo "$out"
  failed=1
else
  echo "ok: a folder the table names is gone: $(head -1 <<<"$out")"
fi
mv "$copy/lab-gone" "$copy/VelmorApp/lab"
exit $failed
