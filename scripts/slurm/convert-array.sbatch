#!/usr/bin/env bash
# Slurm job array for many analysis times: task T converts the case folders of
# lines (T-1)*K+1 to T*K of LIST (K = 1 unless --times-per-task K), one after
# another, so that conversions of a second or less do not flood the scheduler.
# convert-many --prepare writes LIST (OUTDIR/lists/N.txt) and prints the sbatch
# line, with the memory, time limit, log folder OUTDIR/logs and array size
# fitted to the times, and the line of a job that writes the summary after it:
#
#   convert-many --prepare -o OUTDIR -b BINDIR FILES... -- -t TABLE ...
#   jobid=$(sbatch --parsable --array=1-N%50 --mem=... --time=... ... convert-array.sbatch OUTDIR/lists/1.txt)
#   sbatch --dependency=afterany:$jobid ... --wrap="convert-many --summary -o OUTDIR"
#
# OUTDIR must be on a file system that every node sees. The lines below are
# defaults for a submission without them.
#SBATCH --job-name=convert-array
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --mem=256M
#SBATCH --time=00:05:00
set -u

usage() {
  echo "convert-array: $1 (usage: sbatch --array=1-N convert-array.sbatch [--times-per-task K] LIST)" >&2
  exit 2
}
per_task=1
if [[ ${1-} == --times-per-task ]]; then
  (($# >= 2)) || usage "--times-per-task needs a value"
  per_task=$2
  shift 2
fi
[[ $per_task =~ ^[1-9][0-9]*$ ]] || usage "--times-per-task: need a whole number from 1, not '$per_task'"
(($# == 1)) || usage "need one case list"
list=$1
task=${SLURM_ARRAY_TASK_ID-}
[[ $task =~ ^[0-9]+$ ]] || usage "not run as a Slurm array task (no SLURM_ARRAY_TASK_ID)"
[[ -r $list ]] || usage "$list: cannot read the case list"
# Slurm runs a copy of this script: convert-one's path comes from the
# prepared OUTDIR/batch.conf, not from this script's location.
conf=$(dirname "$(dirname "$list")")/batch.conf
[[ -r $conf ]] || usage "$conf: cannot read"
# shellcheck source=/dev/null
. "$conf"
first=$(((task - 1) * per_task + 1))
mapfile -t cases < <(sed -n "${first},$((first + per_task - 1))p" "$list")
((${#cases[@]})) || usage "no case $first in $list"
exec "$convert_one" "${cases[@]}"
