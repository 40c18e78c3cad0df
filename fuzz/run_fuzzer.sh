#!/usr/bin/env bash
# Runs one harness on its seed corpus without writing into the source tree.
# Usage: fuzz/run_fuzzer.sh HARNESS SEEDS WORKDIR [libFuzzer options...]
#   SEEDS    the committed seed corpus (read only)
#   WORKDIR  gets corpus/ (the inputs the runs found, kept from run to run),
#            artifacts/ (a crashing input, if any) and tmp/
# Exits with libFuzzer's status: 0 when nothing was found.
set -euo pipefail
harness=$1 seeds=$2 work=$3
shift 3
mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
export TMPDIR="$work/tmp"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$harness" -timeout=10 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$@" \
  "$work/corpus" "$seeds"
