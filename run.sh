#!/usr/bin/env bash
# Installs what is missing, builds Release into build-release/, and runs Pondrel with the given arguments.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-packages.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPONDREL_BUILD_TESTS=OFF >&2
cmake --build build-release --parallel "$(nproc)" >&2
exec build-release/VelmorApp/Pondrel "$@"
