#!/usr/bin/env bash
# Slurm job array for many analysis times: task T converts cases of
# OUTDIR/cases.txt, one by default, K with --times-per-task K (cases
# (T-1)*K+1 to T*K, one after another), so that conversions of a second or
# less do not flood the scheduler. Prepare the cases, submit, then read the
# summary:
#
#   scripts/convert-many --prepare [--times-per-task K] -o OUTDIR -b BINDIR FILES... -- -t TABLE ...
#   sbatch --array=1-N%50 scripts/slurm/convert-array.sbatch [--times-per-task K] OUTDIR
#   scripts/convert-many --summary -o OUTDIR
#
# --prepare prints the sbatch line with N filled in; %50 caps the tasks
# running at once. OUTDIR must be on a file system that every node sees. Each
# time needs one core and little memory; adjust the limits below to your site
# (the time limit to K times).
#SBATCH --job-name=convert-array
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --mem=2G
#SBATCH --time=00:15:00
#SBATCH --output=convert-array-%A_%a.log
set -u

usage="usage: sbatch --array=1-N convert-array.sbatch [--times-per-task K] OUTDIR"
per_task=1
if [[ ${1-} == --times-per-task ]]; then
  per_task=${2-}
  shift 2 || true
fi
[[ $per_task =~ ^[1-9][0-9]*$ ]] || { echo "convert-array: --times-per-task needs a whole number from 1" >&2; exit 2; }
out=${1:?$usage}
task=${SLURM_ARRAY_TASK_ID:?not run as a Slurm array task}
# Slurm runs a copy of this script, so the paths come from the prepared
# OUTDIR/batch.conf (convert_one, bin), not from this script's location.
# shellcheck source=/dev/null
. "$out/batch.conf" || exit 2
first=$(((task - 1) * per_task + 1))
mapfile -t cases < <(sed -n "${first},$((first + per_task - 1))p" "$out/cases.txt")
if ((${#cases[@]} == 0)); then
  echo "convert-array: no case $first in $out/cases.txt" >&2
  exit 2
fi
status=0
for case in "${cases[@]}"; do
  "$convert_one" "$bin" "$case" || status=1
done
exit $status
