#!/bin/bash
# The processor time (user plus system, as the kernel accounts it for the
# finished process) of Quorvane, its clock fixed to SEED, against a
# straightforward build of the same run (YARDSTICK SEED runs it), RUNS pairs
# run in turn after one warm-up each: the median of each and the median of
# the pairs' ratios, which drift less than single figures on a busy machine.
#   bench/cpu_time.sh YARDSTICK QUORVANE LIBFIXEDCLOCK SEED RUNS
set -eu
yardstick=$1
quorvane=$2
clock_library=$3
seed=$4
runs=$5
. "$(dirname "$0")/paired_cpu.sh"

yardstick_cpu() { cpu "$yardstick" "$seed"; }
quorvane_cpu() { QUORVANE_TEST_CLOCK=$seed LD_PRELOAD=$clock_library cpu "$quorvane"; }

compare_pairs "$runs" yardstick yardstick_cpu Quorvane quorvane_cpu
