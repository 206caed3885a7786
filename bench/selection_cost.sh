#!/bin/bash
# The processor time (user plus system, as the kernel accounts it for the
# finished process) of a study under lexicase selection against the same
# study under tournament selection, RUNS pairs run in turn after one warm-up
# each: the median of each and the median of the pairs' ratios, which drift
# less than single figures on a busy machine. ARGS are the study's other
# options, given to both.
#   bench/selection_cost.sh QUORVANESTUDY RUNS ARGS...
set -eu
study=$1
runs=$2
shift 2
args=("$@")
. "$(dirname "$0")/paired_cpu.sh"

tournament_cpu() { cpu "$study" --selection tournament "${args[@]}"; }
lexicase_cpu() { cpu "$study" --selection lexicase "${args[@]}"; }

compare_pairs "$runs" tournament tournament_cpu lexicase lexicase_cpu
