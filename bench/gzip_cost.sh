#!/bin/bash
# What writing the per-run file gzip-compressed costs against writing it
# plain, as /usr/bin/time reports it (processor time is user plus system
# time, the workers' included), in two commands:
#   1. writing alone: a study run again on its full checkpoint of SEEDS,
#      which makes no run and writes the per-run file from the checkpoint;
#   2. the default study of seeds 1 to 100, which writes the file as its
#      runs finish.
# Each command runs TIMES times (after one warm-up) with `--runs-csv
# DIR/runs.csv` and with `--runs-csv DIR/runs.csv.gz` in turn; the script
# prints the medians of both, the median of the ratios compressed / plain
# pair by pair, and the files' sizes.
#   bench/gzip_cost.sh QUORVANESTUDY DIR SEEDS TIMES [ARGS...]
# e.g. bench/gzip_cost.sh build/release/study/QuorvaneStudy scratch 1-4000 7 \
#        --population 100 --jobs 8
set -euf
study=$1
dir=$2
seeds=$3
count=$4
shift 4
mkdir -p "$dir"
times=$(mktemp)
trap 'rm -f "$times"' EXIT

# Runs the command given and prints its processor seconds.
timed() {
  /usr/bin/time -f '%U %S' -o "$times" "$@" >/dev/null
  awk '{ printf "%.3f\n", $1 + $2 }' "$times"
}

# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Times the command given with either per-run file, in turn, and prints
# one line of figures under the name $1.
compare() {
  local name=$1 plain packed ratios=()
  shift
  local plains=() packeds=() i
  "$@" --runs-csv "$dir/runs.csv" >/dev/null
  for ((i = 0; i < count; i++)); do
    plain=$(timed "$@" --runs-csv "$dir/runs.csv")
    packed=$(timed "$@" --runs-csv "$dir/runs.csv.gz")
    plains+=("$plain")
    packeds+=("$packed")
    ratios+=("$(awk -v a="$packed" -v b="$plain" 'BEGIN { printf "%.4f", a / b }')")
  done
  printf '%s: plain %.3f s, compressed %.3f s, ratio %.3f (from %s to %s); %d bytes, %d compressed (%.1f times smaller)\n' \
    "$name" "$(printf '%s\n' "${plains[@]}" | median)" "$(printf '%s\n' "${packeds[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | sort -g | head -n 1)" \
    "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n 1)" "$(stat -c %s "$dir/runs.csv")" \
    "$(stat -c %s "$dir/runs.csv.gz")" \
    "$(awk -v a="$(stat -c %s "$dir/runs.csv")" -v b="$(stat -c %s "$dir/runs.csv.gz")" 'BEGIN { print a / b }')"
}

checkpoint="$dir/checkpoint.csv"
"$study" --seeds "$seeds" "$@" --checkpoint "$checkpoint" >/dev/null
compare "writing alone, seeds $seeds" "$study" --seeds "$seeds" "$@" --checkpoint "$checkpoint"
compare "the default study, seeds 1-100" "$study" --seeds 1-100
