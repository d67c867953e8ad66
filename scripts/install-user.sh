#!/usr/bin/env bash
# Installs a Release build for the current user in the layout the updater can switch:
#   ~/.local/lib/pondrel/versions/<build number>/bin/{Pondrel,PondrelNativeHost}
#   ~/.local/lib/pondrel/current -> versions/<build number>
# Usage: scripts/install-user.sh [build folder, default build-release]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build-release}
[[ -x "$build/VelmorApp/Pondrel" ]] || { echo "no Pondrel in $build: run ./run.sh --build-identity first" >&2; exit 1; }
version=$(sed -n 's/^PONDREL_BUILD_NUMBER:STRING=//p' "$build/CMakeCache.txt")
[[ "$version" =~ ^[0-9]+(\.[0-9]+)*$ ]] || { echo "unusable build number '$version'" >&2; exit 1; }
root=${PONDREL_INSTALL_ROOT:-$HOME/.local/lib/pondrel}
target=$root/versions/$version
mkdir -p "$root/versions"
rm -rf "$target.incoming"
mkdir -p "$target.incoming/bin"
install -m 0755 "$build/VelmorApp/Pondrel" "$target.incoming/bin/Pondrel"
[[ -x "$build/PondrelNativeHost/PondrelNativeHost" ]] &&
  install -m 0755 "$build/PondrelNativeHost/PondrelNativeHost" "$target.incoming/bin/PondrelNativeHost"
rm -rf "$target"
mv "$target.incoming" "$target"
# One rename of a new link over "current": a start always finds a whole version.
ln -sfn "versions/$version" "$root/.current-new"
mv -T "$root/.current-new" "$root/current"
echo "installed $version -> $root/current/bin/Pondrel"
