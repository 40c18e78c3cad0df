#!/usr/bin/env bash
# Replays crash artefacts and counts them by what they broke.
# Usage: fuzz/triage.sh HARNESS ARTEFACT...
# Prints, for each kind of failure, the number of artefacts and one of them.
set -uo pipefail
harness=$1
shift
for f in "$@"; do
  reason=$("$harness" "$f" 2>&1 | grep -m1 -E "broken promise|runtime error|ERROR: AddressSanitizer|ERROR: LeakSanitizer|uncaught|terminate called|ERROR: libFuzzer" |
           sed -E 's/0x[0-9a-f]+//g; s/pid=[0-9]+//; s/==[0-9]+==//g')
  echo "${reason:-no failure on replay}	$f"
done | awk -F'\t' '{count[$1]++; example[$1]=$2} END {for (r in count) printf "%6d  %s\n        e.g. %s\n", count[r], r, example[r]}'
