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
times=$(mktemp)
trap 'rm -f "$times"' EXIT

# The processor seconds of one command, its children included.
cpu() {
  /usr/bin/time -f '%U %S' -o "$times" "$@" </dev/null >/dev/null 2>&1
  awk '{ print $1 + $2 }' "$times"
}
yardstick_cpu() {
  cpu sh -c 'seed=$2; while [ "$seed" -le "$3" ]; do "$1" "$seed"; seed=$((seed + 1)); done' \
    sh "$yardstick" "$first" "$last"
}
study_cpu() { cpu "$study" --seeds "$first-$last" --jobs 1 "$@"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

yardstick_cpu >/dev/null
study_cpu "$@" >/dev/null
pairs=()
for _ in $(seq "$runs"); do
  plain=$(yardstick_cpu)
  run=$(study_cpu "$@")
  pairs+=("$plain $run")
done
printf '%s\n' "${pairs[@]}" | awk '{ print $1 }' | median | xargs printf 'yardstick: %.3f s\n'
printf '%s\n' "${pairs[@]}" | awk '{ print $2 }' | median | xargs printf 'study:     %.3f s\n'
printf '%s\n' "${pairs[@]}" | awk '$1 > 0 { print $2 / $1 }' | median | xargs printf 'ratio:     %.3f\n'
