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
times=$(mktemp)
trap 'rm -f "$times"' EXIT

# The processor seconds of one run of the command.
cpu() {
  /usr/bin/time -f '%U %S' -o "$times" "$@" </dev/null >/dev/null
  awk '{ print $1 + $2 }' "$times"
}
quorvane_cpu() { QUORVANE_TEST_CLOCK=$seed LD_PRELOAD=$clock_library cpu "$quorvane"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

cpu "$yardstick" "$seed" >/dev/null
quorvane_cpu >/dev/null
pairs=()
for _ in $(seq "$runs"); do
  plain=$(cpu "$yardstick" "$seed")
  run=$(quorvane_cpu)
  pairs+=("$plain $run")
done
printf '%s\n' "${pairs[@]}" | awk '{ print $1 }' | median | xargs printf 'yardstick: %.3f s\n'
printf '%s\n' "${pairs[@]}" | awk '{ print $2 }' | median | xargs printf 'Quorvane:  %.3f s\n'
printf '%s\n' "${pairs[@]}" | awk '$1 > 0 { print $2 / $1 }' | median | xargs printf 'ratio:     %.3f\n'
