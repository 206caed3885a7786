#!/bin/bash
# What an experiment costs against the separate studies of its setups, and
# how its wall time scales with workers, as /usr/bin/time reports them
# (processor time is user plus system time, the workers' included):
#   1. the experiment of SETUPS on SEEDS with one worker;
#   2. each setup's own study on the same seeds with one worker, in turn;
#   3. the experiment with JOBS workers.
# Every command also takes ARGS; what they print is discarded.
#   bench/experiment_cost.sh QUORVANESTUDY SETUPS SEEDS JOBS [ARGS...]
# e.g. bench/experiment_cost.sh build/release/study/QuorvaneStudy \
#        docs/setups-500.txt 1-16 8
set -euf
study=$1
setups=$2
seeds=$3
jobs=$4
shift 4
times=$(mktemp)
trap 'rm -f "$times"' EXIT

# Runs the command given and prints its wall and processor seconds.
timed() {
  /usr/bin/time -f '%e %U %S' -o "$times" "$@" >/dev/null
  awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$times"
}

# Prints each setup of the file as NAME, a tab and its options.
setup_lines() {
  sed -e 's/#.*//' -e '/^[[:space:]]*$/d' \
    -e 's/^[[:space:]]*\([^:[:space:]]*\)[[:space:]]*:[[:space:]]*/\1\t/' "$setups"
}

read -r experiment_wall experiment_cpu < <(timed "$study" --seeds "$seeds" \
  --experiment "$setups" --jobs 1 "$@")
printf 'experiment, 1 worker: wall %.2f s, processor %.2f s\n' \
  "$experiment_wall" "$experiment_cpu"

separate_cpu=0
while IFS=$'\t' read -r name options; do
  # The options are words, split as the experiment's reader splits them.
  # shellcheck disable=SC2086
  read -r wall cpu < <(timed "$study" --seeds "$seeds" $options --jobs 1 "$@")
  printf 'study %s, 1 worker: wall %.2f s, processor %.2f s\n' "$name" "$wall" "$cpu"
  separate_cpu=$(awk -v a="$separate_cpu" -v b="$cpu" 'BEGIN { print a + b }')
done < <(setup_lines)

read -r parallel_wall parallel_cpu < <(timed "$study" --seeds "$seeds" \
  --experiment "$setups" --jobs "$jobs" "$@")
printf 'experiment, %d workers: wall %.2f s, processor %.2f s\n' \
  "$jobs" "$parallel_wall" "$parallel_cpu"

awk -v e="$experiment_cpu" -v s="$separate_cpu" -v p="$parallel_wall" \
  -v w="$experiment_wall" -v j="$jobs" 'BEGIN {
  printf "processor time, experiment / separate studies: %.3f\n", e / s
  printf "wall time, %d workers / 1 worker: %.3f\n", j, p / w }'
