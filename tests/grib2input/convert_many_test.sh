#!/usr/bin/env bash
# scripts/convert-many with GNU parallel on the GFS sample files, and the
# Slurm array script run as Slurm would run one task.
# Usage: convert_many_test.sh BINDIR SCRIPTS TABLES SAMPLES CHAIN
# CHAIN=1 also requires Input2ModelData's output files. Exit 77: skipped.
set -u
bin=$1 scripts=$2 tables=$3 samples=$4 chain=$5
for tool in parallel grib_get grib_copy; do
  command -v $tool > /dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
gfs=$samples/gfs.grb gfs2=$samples/gfs.t12z.pgrbf120.2p5deg.grib2 tigge=$samples/ecmwf_tigge.grb
for f in "$gfs" "$gfs2" "$tigge"; do
  [[ -r $f ]] || { echo "skipped: $f not installed"; exit 77; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
fails=0
fail() {
  echo "FAIL: $*"
  fails=$((fails + 1))
}
expect_status() {  # WANT GOT WHAT
  [[ $1 == "$2" ]] || fail "$3: exit status $2, want $1"
}
# The status word of TIME in summary output FILE.
status_of() { awk -v t="$2" '$1 == t { print $2 }' "$1"; }
fe=(-t "$tables/gfs.table" -w 20,60,-30,40)

# Three files, three times; the ECMWF file is on a reduced Gaussian grid and
# fails in the front end. Two jobs at a time.
"$scripts/convert-many" -j 2 -b "$bin" -o out "$gfs" "$gfs2" "$tigge" -- "${fe[@]}" > sum.txt 2> err.txt
expect_status 1 $? "a failing time"
head -1 sum.txt | grep -q '^time  *status  *seconds  *bytes$' || fail "summary header: $(head -1 sum.txt)"
[[ $(sed -n 2,4p sum.txt | awk '{ print $1 }' | tr '\n' ' ') == "2007051000 2011011512 2011101100 " ]] ||
  fail "times not in order: $(cat sum.txt)"
[[ $(status_of sum.txt 2007051000) == grib2input:2 ]] || fail "non-lat-lon time: $(cat sum.txt)"
grep -q 'grid type reduced_gg' out/2007051000/grib2input.log || fail "front end log lacks the reason"
grep -q '^2007051000: grib2input: .*reduced_gg' sum.txt || fail "summary lacks the reason: $(cat sum.txt)"
for t in 2011011512 2011101100; do
  [[ $(status_of sum.txt $t) == ok ]] || fail "$t not ok: $(cat sum.txt)"
  [[ $(stat -c %s out/$t/fields_$t.bin) == 312840 ]] || fail "$t: input field file of the wrong size"
  grep -q 'window 20 to 60 N, -30 to 40 E' out/$t/grib2input.log || fail "$t: front end log"
  bytes=$(awk -v t=$t '$1 == t { print $4 }' sum.txt)
  if ((chain)); then
    want=$(cat out/$t/*.MULwrk out/$t/*.MULwrk.gdsinfo | wc -c)
    ((bytes > 0 && bytes == want)) || fail "$t: $bytes output bytes, files hold $want"
  fi
done
tail -1 sum.txt | grep -qx '2 of 3 times converted; 1 failed, 0 stopped, 0 implausible, 0 did not finish' ||
  fail "summary line: $(tail -1 sum.txt)"

# One file holding two times is split; a directory and a pattern select it.
mkdir in
cat "$gfs" "$gfs2" > in/season.grb
cp "$gfs" in/skip.grib2
"$scripts/convert-many" -b "$bin" -o out2 -d in -p '*.grb' -- "${fe[@]}" > sum2.txt 2> /dev/null
expect_status 0 $? "a file of two times"
[[ $(grep -c ' ok ' sum2.txt) == 2 ]] || fail "split file: $(cat sum2.txt)"
"$scripts/convert-many" --summary -o out2 > again.txt
expect_status 0 $? "--summary"
cmp -s sum2.txt again.txt || fail "--summary differs from the run's summary"

# Input2ModelData's data stop (status 3) is a stopped time.
mkdir fake
ln -s "$bin/grib2input" fake/grib2input
printf '#!/bin/sh\nexit 3\n' > fake/Input2ModelData
chmod +x fake/Input2ModelData
"$scripts/convert-many" -b fake -o out3 "$gfs" -- "${fe[@]}" > sum3.txt 2> /dev/null
expect_status 1 $? "a stopped time"
[[ $(status_of sum3.txt 2011101100) == stopped ]] || fail "data stop: $(cat sum3.txt)"

# A conversion that the check refuses (a control file with one column too
# few) is an implausible time.
mkdir fake2
ln -s "$bin/grib2input" fake2/grib2input
ln -s "$bin/inspect_work_file" fake2/inspect_work_file
printf '#!/bin/sh\nsed -i "2s/^29 /28 /" InputModelInf.txt\nexec %q\n' "$bin/Input2ModelData" > fake2/Input2ModelData
chmod +x fake2/Input2ModelData
"$scripts/convert-many" -b fake2 -o out6 "$gfs" -- "${fe[@]}" > sum6.txt 2> /dev/null
expect_status 1 $? "an implausible time"
[[ $(status_of sum6.txt 2011101100) == implausible ]] || fail "implausible: $(cat sum6.txt)"
grep -q '^grid: last grid point: kgds(8)' out6/2011101100/inspect_work_file.log || fail "check log: $(cat out6/2011101100/inspect_work_file.log)"
tail -1 sum6.txt | grep -qx '0 of 1 times converted; 0 failed, 0 stopped, 1 implausible, 0 did not finish' ||
  fail "summary line: $(tail -1 sum6.txt)"

# Slurm: prepare, run task 2 as Slurm would, and summarise: task 1 never ran.
"$scripts/convert-many" --prepare -b "$bin" -o out4 "$gfs" "$gfs2" -- "${fe[@]}" > prep.txt
expect_status 0 $? "--prepare"
grep -q "sbatch --array=1-2%50 .*convert-array.sbatch $tmp/out4\$" prep.txt || fail "prepare: $(cat prep.txt)"
mkdir spool
cp "$scripts/slurm/convert-array.sbatch" spool/  # Slurm runs a copy
SLURM_ARRAY_TASK_ID=2 bash spool/convert-array.sbatch "$tmp/out4" > task.txt
expect_status 0 $? "array task 2"
"$scripts/convert-many" --summary -o out4 > sum4.txt
expect_status 1 $? "summary with a task that never ran"
[[ $(status_of sum4.txt 2011011512) == lost && $(status_of sum4.txt 2011101100) == ok ]] ||
  fail "array summary: $(cat sum4.txt)"

# Two times in one array task.
"$scripts/convert-many" --prepare --times-per-task 2 -b "$bin" -o out6 "$gfs" "$gfs2" -- "${fe[@]}" > prep6.txt
grep -q "sbatch --array=1-1%50 .*convert-array.sbatch --times-per-task 2 $tmp/out6\$" prep6.txt ||
  fail "prepare, two per task: $(cat prep6.txt)"
SLURM_ARRAY_TASK_ID=1 bash spool/convert-array.sbatch --times-per-task 2 "$tmp/out6" > task6.txt
expect_status 0 $? "array task of two times"
"$scripts/convert-many" --summary -o out6 > sum6.txt
expect_status 0 $? "summary of two times in one task"

# A case that another batch is converting is neither prepared again nor run.
exec {held}>> out6/2011101100/.lock
flock -n "$held" || fail "cannot take the case lock"
"$scripts/convert-many" --prepare -b "$bin" -o out6 "$gfs" -- "${fe[@]}" > /dev/null 2> busy.txt
expect_status 2 $? "preparing a busy case"
grep -q "2011101100: another batch is converting this case" busy.txt || fail "busy case: $(cat busy.txt)"
"$scripts/convert-one" "$bin" out6/2011101100 > /dev/null 2> busy1.txt
expect_status 2 $? "converting a busy case"
[[ $(awk '{ print $2 }' out6/2011101100/result.txt) == ok ]] || fail "a busy case's result was touched"
[[ $(wc -l < out6/cases.txt) == 2 ]] || fail "a refused preparation replaced the case list"
exec {held}>&-
exec {held}>> out6/.lock
flock -n "$held" || fail "cannot take the batch lock"
"$scripts/convert-many" -b "$bin" -o out6 "$gfs" -- "${fe[@]}" > /dev/null 2> busy2.txt
expect_status 2 $? "a second batch on one output directory"
grep -q "out6: another convert-many is working on it" busy2.txt || fail "busy batch: $(cat busy2.txt)"
exec {held}>&-

# Options grib2input refuses, and missing programs, stop the batch before it
# starts, with grib2input's own message.
"$scripts/convert-many" -b "$bin" -o out7 "$gfs" -- -t "$tables/gfs.table" -w 1,2,3 > /dev/null 2> bad.txt
expect_status 2 $? "options grib2input refuses"
grep -q '^grib2input: --window: give four numbers S,N,W,E$' bad.txt || fail "option check: $(cat bad.txt)"
[[ ! -e out7/cases.txt ]] || fail "cases prepared despite bad options"
"$scripts/convert-many" -b "$tmp" -o out7 "$gfs" -- "${fe[@]}" > /dev/null 2> nobin.txt
expect_status 2 $? "no programs in -b"
grep -q "$tmp/grib2input: no such program" nobin.txt || fail "missing program: $(cat nobin.txt)"

# Usage errors.
"$scripts/convert-many" -o out5 -- "${fe[@]}" 2> /dev/null
expect_status 2 $? "no GRIB file"
"$scripts/convert-many" -o out5 "$gfs" 2> /dev/null
expect_status 2 $? "no front-end options"
"$scripts/convert-many" --bogus 2> /dev/null
expect_status 2 $? "unknown option"

((fails == 0)) && echo "all convert-many checks passed"
exit $((fails > 0))
