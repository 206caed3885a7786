#!/bin/bash
# The parent's share of a study's processor time and the study's wall time,
# from /proc and /usr/bin/time: the parent's own user and system time is
# read from /proc every tenth of a second until it ends; the study's total,
# workers included, is what /usr/bin/time reports.
#   bench/study_cpu.sh QUORVANESTUDY JOBS STUDY_ARGS...
# e.g. bench/study_cpu.sh build/release/study/QuorvaneStudy 8 --seeds 1-200000 \
#        --population 20 --generations 20 --generality 0
set -eu
study=$1
jobs=$2
shift 2
times=$(mktemp)
/usr/bin/time -f '%e %U %S' -o "$times" "$study" "$@" --jobs "$jobs" >/dev/null &
sleep 0.2
parent=$(pgrep -P $! -f "$study" | head -n 1)
ticks=0
while fields=$(cat "/proc/$parent/stat" 2>/dev/null); do
  set -- ${fields#*) }
  ticks=$((${12} + ${13}))
  sleep 0.1
done
wait
read -r wall user system <"$times"
rm -f "$times"
hz=$(getconf CLK_TCK)
awk -v t="$ticks" -v hz="$hz" -v wall="$wall" -v u="$user" -v s="$system" -v j="$jobs" 'BEGIN {
  total = u + s; parent = t / hz
  printf "jobs %d: wall %.1f s, processor time %.1f s, parent %.2f s (%.2f%%)\n",
    j, wall, total, parent, 100 * parent / total }'
