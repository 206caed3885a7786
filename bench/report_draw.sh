#!/usr/bin/env bash
# How soon the default study's report first draws: the page opened TIMES
# times in headless chromium, each with a fresh profile, and the
# minimum, median and maximum of the milliseconds from the start of its
# loading to its first draw, as the page's script records them in
# data-first-draw-ms. The page is made once, with the study's defaults, in
# a scratch directory. As root chromium runs only without its sandbox.
#   bench/report_draw.sh QUORVANESTUDY TIMES
# e.g. bench/report_draw.sh build/release/study/QuorvaneStudy 9
set -euo pipefail
study=$1
times=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$study" --report "$scratch/default.html" >/dev/null
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --dump-dom)
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
for _ in $(seq "$times"); do
  rm -rf "$scratch/profile"
  chromium "${flags[@]}" --user-data-dir="$scratch/profile" "file://$scratch/default.html" \
    2>/dev/null | sed -n 's/.*<body data-first-draw-ms="\([0-9][0-9]*\)".*/\1/p'
done | sort -n | awk -v times="$times" '
  { drawn[NR] = $1 }
  END {
    if (NR != times) { print "report_draw: " NR " of " times " openings recorded a first draw"; exit 1 }
    median = NR % 2 ? drawn[(NR + 1) / 2] : (drawn[NR / 2] + drawn[NR / 2 + 1]) / 2
    printf "first draw of the default report, %d openings: min %d ms, median %g ms, max %d ms\n",
      NR, drawn[1], median, drawn[NR]
  }'
