#!/bin/bash
# Instructions executed, as callgrind counts them (the same for the same
# binary and inputs however busy the machine is), by a straightforward build
# of the whole run (YARDSTICK SEED runs it), by Quorvane with its clock fixed
# to the seed, and by a one-run study of the seed with its workers, each
# with its ratio to the yardstick; then the sums over the seeds.
#   bench/instructions.sh YARDSTICK QUORVANE LIBFIXEDCLOCK QUORVANESTUDY SEED...
set -eu
yardstick=$1
quorvane=$2
clock_library=$3
study=$4
shift 4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The instructions of every process callgrind wrote a file for under $1.
instructions() {
  cat "$1".* | awk '/^summary:/ { total += $2 } END { printf "%.0f\n", total }'
}

# callgrind OUTPUT COMMAND...: counts COMMAND, its children included.
callgrind() {
  local name=$1
  shift
  valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$out/$name.%p" \
    "$@" </dev/null >/dev/null 2>&1
  instructions "$out/$name"
}

printf '%-8s %15s %15s %6s %15s %6s\n' seed yardstick Quorvane ratio study ratio
sums="0 0 0"
for seed in "$@"; do
  plain=$(callgrind "plain-$seed" "$yardstick" "$seed")
  run=$(QUORVANE_TEST_CLOCK=$seed LD_PRELOAD=$clock_library callgrind "quorvane-$seed" "$quorvane")
  one=$(callgrind "study-$seed" "$study" --seeds "$seed" --jobs 1)
  awk -v s="$seed" -v p="$plain" -v q="$run" -v t="$one" \
    'BEGIN { printf "%-8s %15.0f %15.0f %6.3f %15.0f %6.3f\n", s, p, q, q / p, t, t / p }'
  sums=$(echo "$sums" | awk -v p="$plain" -v q="$run" -v t="$one" '{ print $1 + p, $2 + q, $3 + t }')
done
echo "$sums" | awk '{ printf "%-8s %15.0f %15.0f %6.3f %15.0f %6.3f\n", "sum", $1, $2, $2 / $1, $3, $3 / $1 }'
