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
times=$(mktemp)
trap 'rm -f "$times"' EXIT

# The processor seconds of one study under the selection $1.
cpu() {
  /usr/bin/time -f '%U %S' -o "$times" "$study" --selection "$1" "${@:2}" </dev/null >/dev/null 2>&1
  awk '{ print $1 + $2 }' "$times"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

cpu tournament "$@" >/dev/null
cpu lexicase "$@" >/dev/null
pairs=()
for _ in $(seq "$runs"); do
  tournament=$(cpu tournament "$@")
  lexicase=$(cpu lexicase "$@")
  pairs+=("$tournament $lexicase")
done
printf '%s\n' "${pairs[@]}" | awk '{ print $1 }' | median | xargs printf 'tournament: %.3f s\n'
printf '%s\n' "${pairs[@]}" | awk '{ print $2 }' | median | xargs printf 'lexicase:   %.3f s\n'
printf '%s\n' "${pairs[@]}" | awk '$1 > 0 { print $2 / $1 }' | median | xargs printf 'ratio:      %.3f\n'
