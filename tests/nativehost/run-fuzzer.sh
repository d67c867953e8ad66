#!/usr/bin/env bash
# Runs the native host's frame fuzzer for a bounded time on a copy of the seed corpus, so the inputs
# it finds stay in the build folder and the sources stay as they are.
# Usage: run-fuzzer.sh FUZZER SEED_CORPUS WORK_FOLDER SECONDS
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp "$seeds"/* "$work/corpus/"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus"
