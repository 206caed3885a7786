#!/bin/sh
#SBATCH --job-name=quorvane-study
#SBATCH --array=0-99
#SBATCH --cpus-per-task=16
# One shard of a study as a task of a Slurm job array: task T of an array
# of N runs part T of N of the seed list, on the processors Slurm gave it,
# and writes runs-T.csv. Its checkpoint lets a task that was requeued or
# cut off go on where it stopped. SEEDS (by default 1-100000) and
# STUDY_OPTIONS (the settings, by default none) come from the environment,
# which sbatch passes on. QuorvaneStudy must be in the PATH of every node.
set -eu
task=$SLURM_ARRAY_TASK_ID
QuorvaneStudy --seeds "${SEEDS:-1-100000}" ${STUDY_OPTIONS:-} \
  --shard "$task/$SLURM_ARRAY_TASK_COUNT" --jobs "$SLURM_CPUS_PER_TASK" \
  --checkpoint "runs-$task.checkpoint" --runs-csv "runs-$task.csv" >/dev/null
