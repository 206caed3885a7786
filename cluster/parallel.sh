#!/bin/sh
# A study in SHARDS shards (by default 100) run by GNU parallel over the
# hosts of HOSTS (parallel's --sshlogin list, by default three hosts by
# ssh), one shard at a time on each, every shard on all of its host's
# processors, the files brought back and removed there; then their merge.
# SEEDS and STUDY_OPTIONS as for shard.sh.
set -eu
shards=${SHARDS:-100}
seq 0 $((shards - 1)) |
  parallel --sshlogin "${HOSTS:-1/host1,1/host2,1/host3}" --return 'runs-{}.csv' --cleanup \
    "QuorvaneStudy --seeds ${SEEDS:-1-100000} ${STUDY_OPTIONS:-} --shard {}/$shards \
      --runs-csv runs-{}.csv >/dev/null"
"$(dirname "$0")/merge.sh" "$shards"
