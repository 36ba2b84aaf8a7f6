#!/usr/bin/env bash
# Slurm job array for many analysis times: task N converts the N-th case of
# OUTDIR/cases.txt. Prepare the cases, submit, then read the summary:
#
#   scripts/convert-many --prepare -o OUTDIR -b BINDIR FILES... -- -t TABLE ...
#   sbatch --array=1-N%50 scripts/slurm/convert-array.sbatch OUTDIR
#   scripts/convert-many --summary -o OUTDIR
#
# N is the number of lines of OUTDIR/cases.txt (--prepare prints it); %50
# caps the tasks running at once. OUTDIR must be on a file system that every
# node sees. Each time needs one core and little memory; adjust the limits
# below to your site.
#SBATCH --job-name=convert-array
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --mem=2G
#SBATCH --time=00:15:00
#SBATCH --output=convert-array-%A_%a.log
set -u

out=${1:?usage: sbatch --array=1-N convert-array.sbatch OUTDIR}
task=${SLURM_ARRAY_TASK_ID:?not run as a Slurm array task}
# Slurm runs a copy of this script, so the paths come from the prepared
# OUTDIR/batch.conf (convert_one, bin), not from this script's location.
# shellcheck source=/dev/null
. "$out/batch.conf" || exit 2
case=$(sed -n "${task}p" "$out/cases.txt")
if [[ -z $case ]]; then
  echo "convert-array: no case $task in $out/cases.txt" >&2
  exit 2
fi
exec "$convert_one" "$bin" "$case"
