#!/usr/bin/env bash
#SBATCH --job-name=convert-array
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --mem=256M
#SBATCH --time=00:05:00
# Slurm job array for many analysis times: task T converts the case folders
# of lines (T-1)*K+1 to T*K of LIST (K = 1 unless --times-per-task K), one
# after another, so that conversions of a second or less do not flood the
# scheduler. convert-many --prepare writes LIST and prints the sbatch lines;
# the #SBATCH lines above are defaults for a submission without them. Slurm
# runs a copy of this script: convert-one's path comes from the prepared
# OUTDIR/batch.conf, not from this script's location.
set -u

# The build writes its version here; a copy in the source tree asks the
# source tree's Python package, as the Python programs do.
version=@I2M_VERSION@
if [[ $version == @*@ ]]; then
  version=$(/usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1])
from i2m_common.version import version; print(version())' "$(dirname "$0")/../../python" 2> /dev/null) ||
    version=unknown
fi

usage_text="Usage: sbatch --array=1-N convert-array.sbatch [--times-per-task K] LIST
Convert the case folders that convert-many --prepare listed in LIST
(OUTDIR/lists/N.txt), as a Slurm job array: task T converts line T of LIST,
or with --times-per-task K lines (T-1)*K+1 to T*K, one after another, with
the convert-one that OUTDIR/batch.conf names. Each line the task writes to its
log (OUTDIR/logs/JOBID_TASK.log) begins with its UTC time.

      --times-per-task K  convert K cases per task (default 1)
  -h, --help              show this help and exit
      --version           show the version and exit

convert-many --prepare prints the sbatch line of the array, with its memory,
time limit, cores and log folder, and that of a job that prints the summary
once the array has ended.

Exit status: 0 every case of the task converted, 1 one failed, stopped or was
implausible, 2 bad usage (no list, a bad --times-per-task, no such task line,
not run as an array task) or a case that is not prepared or busy; ended by
signal N (scancel), it ends by that signal (128+N), its case interrupted."

stamp() { date -u +%Y-%m-%dT%H:%M:%S.%3NZ; }
usage() {
  echo "$(stamp) convert-array: $1 (usage: sbatch --array=1-N convert-array.sbatch [--times-per-task K] LIST)" >&2
  exit 2
}
case ${1-} in
  -h | --help) echo "$usage_text"; exit 0 ;;
  --version) echo "convert-array.sbatch $version"; exit 0 ;;
esac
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
# Regular files only: a FIFO under either name would hold the task for ever.
[[ -f $list && -r $list ]] || usage "$list: cannot read the case list"
conf=$(dirname "$(dirname "$list")")/batch.conf
[[ -f $conf && -r $conf ]] || usage "$conf: cannot read"
# shellcheck source=/dev/null
. "$conf"
first=$(((task - 1) * per_task + 1))
mapfile -t cases < <(sed -n "${first},$((first + per_task - 1))p" "$list")
((${#cases[@]})) || usage "no case $first in $list"
echo "$(stamp) convert-array.sbatch $version: task $task of job ${SLURM_ARRAY_JOB_ID-?}: ${#cases[@]} case(s) from line $first of $list"
exec "$convert_one" --stamp "${cases[@]}"
