#!/bin/sh
# The yardstick for a study's overhead: separate Quorvane runs for the seeds
# FIRST to LAST, each with its clock fixed to the seed by the test library
# that replaces time(), output discarded and no wait at the prompt.
#   bench/quorvane_runs.sh QUORVANE LIBFIXEDCLOCK FIRST LAST
set -eu
quorvane=$1
clock_library=$2
seed=$3
while [ "$seed" -le "$4" ]; do
  QUORVANE_TEST_CLOCK=$seed LD_PRELOAD=$clock_library "$quorvane" </dev/null >/dev/null
  seed=$((seed + 1))
done
