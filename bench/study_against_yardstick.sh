#!/bin/bash
# The processor time (user plus system, as the kernel accounts it for the
# finished processes) of a one-worker study of the seeds FIRST to LAST
# against separate runs of a straightforward build of the same run
# (YARDSTICK SEED runs it) for the same seeds, RUNS pairs run in turn after
# one warm-up each: the median of each and the median of the pairs' ratios,
# which drift less than single figures on a busy machine. ARGS are the
# study's other options.
#   bench/study_against_yardstick.sh YARDSTICK QUORVANESTUDY FIRST LAST RUNS [ARGS...]
# e.g. bench/study_against_yardstick.sh YARDSTICK build/release/study/QuorvaneStudy 1 100 5 \
#        --generality 0
set -eu
yardstick=$1
study=$2
first=$3
last=$4
runs=$5
shift 5
args=("$@")
. "$(dirname "$0")/paired_cpu.sh"

yardstick_cpu() {
  cpu sh -c 'seed=$2; while [ "$seed" -le "$3" ]; do "$1" "$seed"; seed=$((seed + 1)); done' \
    sh "$yardstick" "$first" "$last"
}
study_cpu() { cpu "$study" --seeds "$first-$last" --jobs 1 "${args[@]}"; }

compare_pairs "$runs" yardstick yardstick_cpu study study_cpu
