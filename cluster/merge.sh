#!/bin/sh
# Merges the per-run files runs-0.csv to runs-(N-1).csv of the N shards of a
# study into its summary, plot and graph, and prints its tables.
#   cluster/merge.sh N
set -eu
QuorvaneStudy --merge $(seq -f 'runs-%g.csv' 0 $(($1 - 1))) --summary-csv summary.csv \
  --plot study.svg --dot best.dot
