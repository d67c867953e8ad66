#!/usr/bin/env bash
# Installs what is missing, builds Debug with AddressSanitizer and UndefinedBehaviorSanitizer
# into build/, and runs every test (ctest's arguments may follow). Skipped tests are listed at the
# end; under CI (CI=true) a skipped test fails the run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPONDREL_SANITIZE=ON
cmake --build build --parallel "$(nproc)"
results=$PWD/build/Testing/ctest-results.xml
rm -f "$results"
status=0
tests/run-in-session.sh ctest --test-dir build --output-on-failure --parallel "$(nproc)" \
  --output-junit "$results" "$@" || status=$?
skips=0
if [[ -f $results ]]; then
  scripts/report-skips.py "$results" || skips=$?
fi
if [[ $status -eq 0 && $skips -ne 0 ]]; then
  status=1
fi
exit $status
