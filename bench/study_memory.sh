#!/bin/sh
# Peak resident memory of a study's parent and of a merge, as /usr/bin/time
# reports it, at two sizes each, and the growth per run and generation
# between them.
#   bench/study_memory.sh QUORVANESTUDY SCRATCH_DIR [SMALL LARGE]
# The study runs SMALL and LARGE seeds (default 50000 and 200000) at
# population 20, generations 20, generality 0; the merge reads per-run files
# of SMALL/2 and LARGE/2 runs (21 generations, generality 1000) made as five
# shards each. Workers are separate processes, so the study's figure is its
# parent's alone.
set -eu
study=$1
dir=$2
small=${3:-50000}
large=${4:-200000}
mkdir -p "$dir"

# Peak resident kilobytes of the command's own process.
peak_kb() {
  /usr/bin/time -f '%M' -o "$dir/time.txt" "$@" >/dev/null
  cat "$dir/time.txt"
}

report() {
  echo "$1: $2 runs peak $3 kB, $4 runs peak $5 kB," \
    "growth $(( ($5 - $3) * 1024 / (($4 - $2) * 21) )) bytes per run and generation"
}

s1=$(peak_kb "$study" --seeds "1-$small" --population 20 --generations 20 --generality 0)
s2=$(peak_kb "$study" --seeds "1-$large" --population 20 --generations 20 --generality 0)
report "study (parent)" "$small" "$s1" "$large" "$s2"

merge_peak() {
  runs=$1
  files=""
  for k in 0 1 2 3 4; do
    file="$dir/merge-$runs-$k.csv"
    [ -s "$file" ] || "$study" --seeds "1-$runs" --shard "$k/5" --population 20 \
      --generations 20 --generality 1000 --runs-csv "$file" >/dev/null
    files="$files $file"
  done
  # shellcheck disable=SC2086
  peak_kb "$study" --merge $files --summary-csv "$dir/merged.csv"
}
m1=$(merge_peak $((small / 2)))
m2=$(merge_peak $((large / 2)))
report "merge" $((small / 2)) "$m1" $((large / 2)) "$m2"
