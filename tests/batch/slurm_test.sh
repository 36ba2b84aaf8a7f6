#!/usr/bin/env bash
# convert-many --prepare on a real one-node Slurm cluster: a batch of real GFS
# times (one that grib2input refuses, a file refused before) through the job
# array and its summary job, checked for states, reasons, manifests, the
# tasks' exit codes, the %N throttle and --times-per-task; then scancel of a
# running task. Needs root and Debian's slurmctld, slurmd, slurm-client and
# munge; skips with the reason where the cluster cannot start.
# Usage: slurm_test.sh BINDIR SCRIPTS SAMPLES. Exit 77: skipped.
set -u
bin=$1 scripts=$2 samples=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
for tool in slurmctld slurmd sbatch squeue scancel munged; do
  command -v $tool > /dev/null || { echo "skipped: $tool not installed (apt-get install slurmctld slurmd slurm-client munge)"; exit 77; }
done
((EUID == 0)) || { echo "skipped: a Slurm cluster of its own needs root"; exit 77; }
. "$here/slurm_cluster.sh"
trap 'cluster_stop; rm -rf "$tmp"' EXIT
# A site's array limit of 4 tasks: six times need two per task.
cluster_start "$tmp/cluster" 5 || { echo "skipped: Slurm cannot start here"; exit 77; }
cm=$scripts/convert-many

# Each conversion takes two seconds more, so that the throttle shows.
make_times in
head -c 1000 "$gfs" > in/broken.grb
mkdir slow
ln -s "$bin/grib2input" "$bin/inspect_work_file" slow/
printf '#!/bin/sh\n[ "$1" = --version ] || sleep 2\nexec %q "$@"\n' "$bin/Input2ModelData" > slow/Input2ModelData
chmod +x slow/Input2ModelData
"$cm" --prepare -j 2 -b slow -o out "$gfs" "$gfs2" "$tigge" in/gfs_{06,12,18}.grb in/broken.grb \
  -- "${fe[@]}" > prep.txt 2> prep.err
expect_status 0 $? "--prepare"
grep -q 'MaxArraySize 5 allows: 2 times per task$' prep.err || fail "no word of the times per task: $(cat prep.err)"
grep -q "^refused: $tmp/in/broken.grb: " prep.txt || fail "the broken file is not named: $(cat prep.txt)"
grep -q -- "--array=1-3%2 --cpus-per-task=1 --mem=[0-9]*M --time=10 .*convert-array.sbatch --times-per-task 2 $tmp/out/lists/1.txt)\$" prep.txt ||
  fail "the array line: $(cat prep.txt)"
# Submitted as printed, from a folder the tasks never need.
mkdir elsewhere
(cd elsewhere && bash -c "$(grep '^  ' ../prep.txt); echo \${jobid%%;*}") > jobid.txt 2> submit.err ||
  fail "submit: $(cat submit.err)"
job=$(tail -1 jobid.txt)
wait_job "$job" 120 || fail "the array did not end"
for _ in $(seq 100); do compgen -G "out/logs/summary-*.log" > /dev/null && [[ -z $(squeue -h) ]] && break; sleep 0.2; done
summary=$(ls out/logs/summary-*.log)
[[ $(awk 'NR > 1 && NF == 4 { printf "%s %s ", $1, $2 }' "$summary") == \
   "2007051000 failed 2011011512 ok 2011101100 ok 2011101106 ok 2011101112 ok 2011101118 ok " ]] ||
  fail "summary job: $(cat "$summary")"
grep -q '^2007051000: failed: grib2input status 2: .*grid type reduced_gg' "$summary" || fail "reason: $(cat "$summary")"
grep -q "^refused: $tmp/in/broken.grb: " "$summary" || fail "summary lacks the refused file"
[[ $(ls out/logs/"${job}"_*.log | wc -l) == 3 && -z $(ls elsewhere) ]] || fail "task logs: $(ls out/logs elsewhere)"
for log in out/logs/"${job}"_*.log; do
  [[ $(grep -c '^20[0-9-]*T[0-9:.]*Z ' "$log") == 3 && $(wc -l < "$log") == 3 ]] ||
    fail "a task log: the start and a line per time, each with its time: $(cat "$log")"
done
for t in 2011011512 2011101112; do
  [[ $(json out/$t/manifest.json 'd["attempt"]["state"], d["attempt"]["programs"]["Input2ModelData"]["path"]') == \
     "ok $tmp/slow/Input2ModelData" ]] || fail "$t manifest: $(cat out/$t/manifest.json)"
done
# Task 1 holds the failed time: exit 1; the others 0 (jobcomp names each task by its own job id). The
# summary job ends as convert-many --summary does: FAILED, exit 1, since a time failed.
for task in 1 2 3; do
  want=0:0
  ((task == 1)) && want=1:0
  id=$(scontrol -o show job "$job" | sed -n "s/^JobId=\([0-9]*\) ArrayJobId=$job ArrayTaskId=$task .*/\1/p")
  grep -q "^JobId=$id .*ExitCode=$want" "$tmp/cluster/log/jobcomp.txt" || fail "task $task (job $id): want exit $want"
done
summary_job=${summary##*summary-}
summary_job=${summary_job%.log}
grep -q "^JobId=$summary_job .*JobState=FAILED .*ExitCode=1:0" "$tmp/cluster/log/jobcomp.txt" ||
  fail "the summary job $summary_job: $(grep "^JobId=$summary_job " "$tmp/cluster/log/jobcomp.txt")"
# The throttle: never more than two times converting at once.
most=$(python3 - out/*/manifest.json <<'EOF'
import json, sys
spans = [(m["attempt"]["started"], m["attempt"]["ended"]) for m in map(lambda p: json.load(open(p)), sys.argv[1:])]
print(max(sum(s <= t < e for s, e in spans) for t, _ in spans))
EOF
)
((most <= 2)) || fail "$most times converted at once under %2"
((most == 2)) || echo "note: the tasks ran one after another, so the throttle was not put to the test"

# scancel of a running task: its time is interrupted and leaves no work
# folder and no lock; the other time of the task never starts.
mkdir hang
ln -s "$bin/grib2input" "$bin/inspect_work_file" hang/
printf '#!/bin/sh\n[ "$1" = --version ] && exec echo "Input2ModelData hang"\nexec sleep 300.5\n' > hang/Input2ModelData
chmod +x hang/Input2ModelData
"$cm" --prepare --times-per-task 2 -b hang -o out --rerun 2011101100,2011101106 > prep2.txt 2> /dev/null
grep -q -- "--array=1-1%50 .* --times-per-task 2 $tmp/out/lists/2.txt)\$" prep2.txt || fail "rerun array: $(cat prep2.txt)"
job2=$(bash -c "$(grep '^  jobid=' prep2.txt); echo \${jobid%%;*}")
for _ in $(seq 300); do grep -qs "$tmp/hang/Input2ModelData" out/2011101100/Input2ModelData.log && break; sleep 0.2; done
"$cm" --summary -o out > running.txt
[[ $(state_of running.txt 2011101100) == running && $(state_of running.txt 2011101106) == pending ]] ||
  fail "while the task runs: $(cat running.txt)"
scancel "$job2"
wait_job "$job2" 60 || fail "the cancelled task did not end"
"$cm" --summary -o out > cancelled.txt
expect_status 1 $? "summary after scancel"
[[ $(state_of cancelled.txt 2011101100) == interrupted && $(state_of cancelled.txt 2011101106) == pending ]] ||
  fail "after scancel: $(cat cancelled.txt)"
[[ ! -e out/2011101100/work ]] || fail "scancel left the work folder"
flock -n out/2011101100/.lock true || fail "scancel left the lock held"
pgrep -f "sleep 300.5" > /dev/null && fail "scancel left the conversion running"
[[ $(json out/2011101100/manifest.json 'd["pair"]["made_by"]["state"]') == ok ]] ||
  fail "the earlier pair's manifest went with the interrupted attempt"
finish
