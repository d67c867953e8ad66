#!/usr/bin/env bash
# Installs what is missing, builds Debug with AddressSanitizer and UndefinedBehaviorSanitizer
# into build/, and runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPONDREL_SANITIZE=ON
cmake --build build --parallel "$(nproc)"
exec tests/run-in-session.sh ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
