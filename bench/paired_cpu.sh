# shellcheck shell=bash
# Sourced by the scripts that time two commands against each other by
# processor time (user plus system, as the kernel accounts it for the
# finished processes), pair by pair: the medians of each and of the pairs'
# ratios drift less than single figures on a busy machine.
times=$(mktemp)
trap 'rm -f "$times"' EXIT

# The processor seconds of one run of the command, its output discarded.
cpu() {
  /usr/bin/time -f '%U %S' -o "$times" "$@" </dev/null >/dev/null 2>&1
  awk '{ print $1 + $2 }' "$times"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# compare_pairs RUNS NAME_A A NAME_B B: runs the commands A and B (each
# printing its processor seconds) once each as a warm-up, then RUNS pairs
# A B in turn, and prints the median of each under its name and the median
# of the ratios B / A.
compare_pairs() {
  local runs=$1 name_a=$2 a=$3 name_b=$4 b=$5 pairs=() run_a run_b width
  "$a" >/dev/null
  "$b" >/dev/null
  for _ in $(seq "$runs"); do
    run_a=$("$a")
    run_b=$("$b")
    pairs+=("$run_a $run_b")
  done
  width=$(printf '%s\n' "$name_a" "$name_b" ratio | awk '{ w = length > w ? length : w } END { print w + 2 }')
  printf '%s\n' "${pairs[@]}" | awk '{ print $1 }' | median | xargs printf "%-${width}s%.3f s\n" "$name_a:"
  printf '%s\n' "${pairs[@]}" | awk '{ print $2 }' | median | xargs printf "%-${width}s%.3f s\n" "$name_b:"
  printf '%s\n' "${pairs[@]}" | awk '$1 > 0 { print $2 / $1 }' | median | xargs printf "%-${width}s%.3f\n" ratio:
}
