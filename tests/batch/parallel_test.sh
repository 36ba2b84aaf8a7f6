#!/usr/bin/env bash
# convert-many with GNU parallel on real GFS times: bad files refused while
# the rest converts, each state with its reason, the record and manifests
# across reruns, busy folders, and usage errors.
# Usage: parallel_test.sh BINDIR SCRIPTS SAMPLES. Exit 77: skipped.
set -u
bin=$1 scripts=$2 samples=$3
. "$(dirname "$0")/common.sh"
cm=$scripts/convert-many

# A batch of good times (06 UTC among them, in a file of two times), a time
# grib2input refuses, a time whose file is cut short after 89 messages, a
# folder of links, and files that cannot be used: cut short in its first
# message, no GRIB, the same file twice.
make_times in
cat in/gfs_06.grb in/gfs_12.grb > in/season.grb
head -c 1000 "$gfs" > in/broken.grb
head -c 1000000 in/gfs_18.grb > in/cut18.grb
echo "not grib" > in/notes.grb
mkdir links
ln -s "$gfs" links/a.grb
ln -s "$tmp/in/season.grb" links/b.grb
ln -s "$tmp/in/gone.grb" links/c.grb
mkdir links/d.grb
mkfifo links/e.grb
"$cm" -j 2 -b "$bin" -o out -d links -p '*.grb' "$gfs2" "$tigge" in/broken.grb in/notes.grb "$gfs" in/cut18.grb \
  -- "${fe[@]}" > sum.txt 2> log.txt
expect_status 1 $? "a batch with a failed time and refused files"
head -1 sum.txt | grep -q '^time  *state  *seconds  *bytes$' || fail "summary header: $(head -1 sum.txt)"
[[ $(awk 'NR > 1 && NF == 4 { printf "%s %s ", $1, $2 }' sum.txt) == \
   "2007051000 failed 2011011512 ok 2011101100 ok 2011101106 ok 2011101112 ok 2011101118 failed " ]] ||
  fail "times and states: $(cat sum.txt)"
grep -qx '2007051000: failed: grib2input status 2: .*ecmwf_tigge.grb: message 6: grid type reduced_gg; .*' sum.txt ||
  fail "reason of the failed time: $(cat sum.txt)"
grep -qx "2011101118: failed: grib2input status 2: $tmp/in/cut18.grb: message 90: End of resource reached when reading message" sum.txt ||
  fail "a file cut short does not fail its time, naming the file and the message: $(cat sum.txt)"
for f in in/broken.grb in/notes.grb links/c.grb; do
  grep -q "^refused: $tmp/$f: " sum.txt || fail "$f not named as refused: $(cat sum.txt)"
done
for f in links/d.grb links/e.grb; do
  grep -qx "refused: $tmp/$f: not a regular file" sum.txt || fail "$f not named as refused: $(cat sum.txt)"
done
grep -q "^refused: $tmp/links/a.grb: the same file as $gfs$" sum.txt || fail "duplicate: $(cat sum.txt)"
tail -1 sum.txt | grep -qx '4 of 6 times ok; 2 failed, 0 stopped, 0 implausible, 0 interrupted, 0 running, 0 pending, 0 absent; 6 file(s) refused; 25 levels; 6 time(s) in [0-9:]* of wall time, [0-9]* an hour' ||
  fail "count line: $(tail -1 sum.txt)"
# The 06 UTC time from start to end: its piece of the split file, its folder,
# the case grib2input wrote, the pair, the record.
[[ $(json out/2011101106/manifest.json 'd["pair"]["files"][1]["name"]') == fields_2011101106.bin.MULwrk ]] ||
  fail "06 UTC pair: $(ls out/2011101106)"
[[ -s out/2011101106/fields_2011101106.bin.MULwrk && -s out/2011101106/fields_2011101106.bin.MULwrk.gdsinfo ]] ||
  fail "06 UTC pair missing: $(ls out/2011101106)"
grep -q 'valid time: 2011101106$' out/2011101106/grib2input.log || fail "06 UTC front end log"
[[ $(json out/batch.json 'd["times"]["2011101106"]["files"]') == "['$tmp/out/2011101106/split/1-1.grib']" ]] ||
  fail "06 UTC record: $(cat out/batch.json)"
# A log: the command line and version first, then a timestamped line per time.
head -1 log.txt | grep -q '^20[0-9-]*T[0-9:.]*Z convert-many [0-9][^ ]*: convert-many -j 2 ' || fail "log header: $(head -1 log.txt)"
[[ $(grep -c '^20[0-9-]*T[0-9:.]*Z [1-6]/6 20[0-9]* [a-z]* ' log.txt) == 6 ]] || fail "log lines: $(cat log.txt)"
grep -q '^20[0-9-]*T[0-9:.]*Z convert-one [0-9][^ ]*: .*/grib2input ' out/2011101100/grib2input.log ||
  fail "case log header: $(head -1 out/2011101100/grib2input.log)"
grep -vq '^20[0-9-]*T[0-9:.]*Z ' out/2011101100/grib2input.log && fail "a case log line without its time"
# The manifest proves what went in and came out.
m=out/2011101100/manifest.json
[[ $(json $m 'd["attempt"]["inputs"][0]["sha256"]') == $(sha256sum < "$gfs" | cut -d' ' -f1) ]] ||
  fail "input hash in the manifest"
[[ $(json $m 'd["pair"]["files"][1]["sha256"]') == $(sha256sum < out/2011101100/fields_2011101100.bin.MULwrk | cut -d' ' -f1) ]] ||
  fail "output hash in the manifest"
[[ $(json $m 'd["attempt"]["programs"]["Input2ModelData"]["path"]') == "$bin/Input2ModelData" ]] ||
  fail "program path in the manifest"
[[ $(json $m 'd["attempt"]["programs"]["grib2input"]["version"]') == "$("$bin/grib2input" --version)" ]] ||
  fail "program version in the manifest"
[[ $(json $m 'd["attempt"]["check"]["passed"], d["attempt"]["host"] != ""') == "True True" ]] ||
  fail "check and host in the manifest"
# Two times at a time share the cores this batch may use: grib2input's threads given last, 2 x them at most the cores.
threads=$(json $m 'd["attempt"]["options"][-1] if d["attempt"]["options"][-2] == "--threads" else 0')
((threads >= 1 && 2 * threads <= $(nproc))) || fail "grib2input's threads: $(json $m 'd["attempt"]["options"]')"
"$cm" --summary -o out > again.txt
expect_status 1 $? "--summary"
cmp -s sum.txt again.txt || fail "--summary differs from the run's summary: $(diff sum.txt again.txt)"

# Each state's reason names the cause: grib2input's missing field (not the
# line that introduces the list), a data stop, the failed check (not a
# warning before it).
grib_copy -w shortName!=r "$gfs" in/no_rh.grb
mkdir stop implausible
printf '#!/bin/sh\necho "Input2ModelData: fields_2011101100.bin: level 850 hPa: rh missing at every point" >&2\nexit 3\n' > stop/Input2ModelData
cat > implausible/Input2ModelData <<EOF
#!/bin/sh
# The real conversion, then one missing point (a warning) and a wind of 500 m/s (a failed check).
"$bin/Input2ModelData" || exit
python3 -c "import struct; f = open('fields_2011101100.bin.MULwrk', 'r+b'); f.write(struct.pack('<2f', -99999.0, 500.0))"
EOF
for d in stop implausible; do
  chmod +x $d/Input2ModelData
  ln -s "$bin/grib2input" "$bin/inspect_work_file" $d/
done
"$cm" -q -b "$bin" -o reasons in/no_rh.grb -- "${fe[@]}" > r1.txt 2> /dev/null
"$cm" -q -b stop -o reasons-stop "$gfs" -- "${fe[@]}" > r2.txt 2> /dev/null
"$cm" -q -b implausible -o reasons-impl "$gfs" -- "${fe[@]}" > r3.txt 2> /dev/null
expect_status 1 $? "an implausible time"
while IFS='|' read -r file want; do
  grep -qx "$want" $file || fail "reason in $file, want $want: $(cat $file)"
done <<'EOF'
r1.txt|2011101100: failed: grib2input status 2: rh: no message (table line 8: rh r isobaricInhPa pl percent -)
r2.txt|2011101100: stopped: fields_2011101100.bin: level 850 hPa: rh missing at every point
r3.txt|2011101100: implausible: range: record 1, Zonal wind, 1000 hPa: 1 of 492 points, worst 500 m/s at (2, 1); limit -200 to 200 m/s
EOF
[[ $(json reasons-impl/batch.json 'd["times"]["2011101100"]["reason"]') == range:* ]] || fail "reason in the record"

# --summary right after --prepare: pending, not lost.
"$cm" --prepare -b "$bin" -o prep "$gfs" in/gfs_06.grb -- "${fe[@]}" > prep.txt
expect_status 0 $? "--prepare"
"$cm" --summary -o prep > prepsum.txt
expect_status 1 $? "--summary of prepared times"
[[ $(state_of prepsum.txt 2011101100) == pending && $(state_of prepsum.txt 2011101106) == pending ]] ||
  fail "prepared times are not pending: $(cat prepsum.txt)"

# Reruns: --rerun failed converts only the times not ok, the file cut short
# once it is mended; a rerun that fails keeps the good pair, and says that it
# comes from the earlier attempt.
sha() { sha256sum < out/2011101100/fields_2011101100.bin.MULwrk; }
good=$(sha)
ok_result=$(cat out/2011011512/result.json)
cp in/gfs_18.grb in/cut18.grb
"$cm" -q -b "$bin" -o out --rerun failed > rerun.txt 2> /dev/null
expect_status 1 $? "rerun of the failed time"
[[ $(json out/2007051000/result.json 'd["attempt"]') == 2 ]] || fail "the failed time was not rerun"
[[ $(state_of rerun.txt 2011101118) == ok ]] || fail "the mended file's time: $(cat rerun.txt)"
[[ $(cat out/2011011512/result.json) == "$ok_result" ]] || fail "an ok time was rerun"
grep -q '^refused:' rerun.txt && fail "a rerun repeats the refused files of an earlier preparation"
[[ -r out/2007051000/previous/grib2input.log ]] || fail "earlier logs not set aside: $(ls out/2007051000)"
mkdir broken
printf '#!/bin/sh\necho "grib2input: cannot read the files" >&2\nexit 2\n' > broken/grib2input
chmod +x broken/grib2input
ln -s "$bin/Input2ModelData" "$bin/inspect_work_file" broken/
"$cm" -q -b broken -o out --rerun 2011101100 > rerun2.txt 2> /dev/null
expect_status 1 $? "a failing rerun"
[[ $(state_of rerun2.txt 2011101100) == failed ]] || fail "failing rerun: $(cat rerun2.txt)"
[[ $(sha) == "$good" ]] || fail "a failed rerun changed the good pair"
[[ $(json $m 'd["attempt"]["attempt"], d["attempt"]["state"], d["pair_from_this_attempt"], d["pair"]["made_by"]["attempt"], d["pair"]["made_by"]["inputs"][0]["path"]') == \
   "2 failed False 1 $gfs" ]] || fail "the manifest does not say the pair is the earlier attempt's: $(cat $m)"
grep -q "$tmp/broken/grib2input" out/2011101100/grib2input.log || fail "the log is not this attempt's"
grep -q "$bin/grib2input" out/2011101100/previous/grib2input.log || fail "the earlier log is not in previous/"
"$cm" -q -o out --rerun 2011101100 > rerun3.txt 2> /dev/null
[[ $(state_of rerun3.txt 2011101100) == failed ]] || fail "a rerun without -b runs other programs than recorded"
"$cm" -q -b "$bin" -o out --rerun 2011101100 > rerun4.txt 2> /dev/null
[[ $(state_of rerun4.txt 2011101100) == ok && $(json $m 'd["pair_from_this_attempt"]') == True ]] ||
  fail "a good rerun: $(cat rerun4.txt)"
[[ -e out/2011101100/work ]] && fail "an ok attempt left its work folder"

# A case another batch is converting: the whole preparation is refused and
# changes nothing; a second batch on one OUTDIR is refused.
cp out/batch.json batch-before.json
exec {held}>> out/2011101106/.lock
flock -n "$held" || fail "cannot take the case lock"
"$cm" -b "$bin" -o out "$gfs" "$gfs2" in/gfs_06.grb -- "${fe[@]}" > /dev/null 2> busy.txt
expect_status 2 $? "preparing a busy case"
grep -qx "convert-many: $tmp/out/2011101106: another batch is converting this case" busy.txt || fail "busy case: $(cat busy.txt)"
cmp -s batch-before.json out/batch.json || fail "a refused preparation changed the record"
[[ $(json out/2011011512/result.json 'd["state"]') == ok ]] || fail "a refused preparation reset another case"
"$scripts/convert-one" out/2011101106 > /dev/null 2> busy1.txt
expect_status 2 $? "converting a busy case"
"$cm" --summary -o out > busysum.txt
[[ $(state_of busysum.txt 2011101106) == running ]] || fail "a held case is not running: $(cat busysum.txt)"
exec {held}>&-
exec {held}>> out/.lock
flock -n "$held" || fail "cannot take the batch lock"
"$cm" -b "$bin" -o out "$gfs" -- "${fe[@]}" > /dev/null 2> busy2.txt
expect_status 2 $? "a second batch on one output folder"
grep -qx "convert-many: $tmp/out: another convert-many is working on it" busy2.txt || fail "busy batch: $(cat busy2.txt)"
exec {held}>&-

# The Slurm array script as Slurm runs it: a copy, task 2 of two times per
# task converts the third time only.
"$cm" --prepare --times-per-task 2 -b "$bin" -o arr "$gfs" "$gfs2" in/gfs_06.grb -- "${fe[@]}" > arr.txt
grep -q -- "--array=1-2%50 --cpus-per-task=1 .* $scripts/slurm/convert-array.sbatch --times-per-task 2 $tmp/arr/lists/1.txt)\$" arr.txt ||
  fail "prepare, two per task: $(cat arr.txt)"
grep -q -- "--dependency=afterany:\${jobid%%;\*} .* '--wrap=$scripts/convert-many --summary -o $tmp/arr'\$" arr.txt ||
  fail "no summary job line: $(cat arr.txt)"
mkdir spool && cp "$scripts/slurm/convert-array.sbatch" spool/
(cd / && SLURM_ARRAY_TASK_ID=2 bash "$tmp/spool/convert-array.sbatch" --times-per-task 2 "$tmp/arr/lists/1.txt") > task.txt
expect_status 0 $? "array task 2"
"$cm" --summary -o arr > arrsum.txt
[[ $(awk 'NR > 1 && NF == 4 { printf "%s ", $2 }' arrsum.txt) == "pending pending ok " ]] || fail "array task 2: $(cat arrsum.txt)"
[[ $(grep -c '^20[0-9-]*T[0-9:.]*Z ' task.txt) == 2 && $(wc -l < task.txt) == 2 ]] ||
  fail "the task's log: its start and its time, each with its time stamp: $(cat task.txt)"
"$scripts/slurm/convert-array.sbatch" --help | head -1 | grep -q '^Usage: sbatch --array=1-N convert-array.sbatch ' ||
  fail "convert-array.sbatch --help"
"$scripts/slurm/convert-array.sbatch" --version | grep -qx "convert-array.sbatch $("$cm" --version | cut -d' ' -f2)" ||
  fail "convert-array.sbatch --version: $("$scripts/slurm/convert-array.sbatch" --version)"
while IFS='|' read -r args want; do
  # shellcheck disable=SC2086
  SLURM_ARRAY_TASK_ID=$want bash spool/convert-array.sbatch $args > /dev/null 2> err.txt
  status=$?
  [[ $status == 2 && $(wc -l < err.txt) == 1 ]] || fail "convert-array.sbatch $args: status $status, $(cat err.txt)"
done <<EOF
--times-per-task|1
--times-per-task x $tmp/arr/lists/1.txt|1
$tmp/arr/lists/1.txt extra|1
$tmp/arr/lists/9.txt|1
$tmp/arr/lists/1.txt|7
EOF

# Refusals before any time starts, and usage errors: status 2, one line.
"$cm" -b "$bin" -o out7 "$gfs" -- -t gfs -w 1,2,3 > /dev/null 2> bad.txt
expect_status 2 $? "options grib2input refuses"
grep -qx 'convert-many: grib2input: --window: give four numbers S,N,W,E' bad.txt || fail "option check: $(cat bad.txt)"
[[ ! -e out7/batch.json ]] || fail "times prepared despite bad options"
"$cm" -b "$tmp" -o out7 "$gfs" -- "${fe[@]}" > /dev/null 2> nobin.txt
expect_status 2 $? "no programs in -b"
grep -qx "convert-many: $tmp/grib2input: no such program" nobin.txt || fail "missing program: $(cat nobin.txt)"
"$cm" -b "$bin" -o out7 in/broken.grb in/notes.grb -- "${fe[@]}" > /dev/null 2> none.txt
expect_status 2 $? "no usable time"
tail -1 none.txt | grep -qx 'convert-many: no usable GRIB file: no time to convert' || fail "no usable time: $(cat none.txt)"
while read -r args; do
  # shellcheck disable=SC2086
  "$cm" $args > out.txt 2> err.txt
  status=$?
  [[ $status == 2 && $(wc -l < err.txt) == 1 && ! -s out.txt ]] && grep -q '^convert-many: ' err.txt ||
    fail "convert-many $args: status $status, $(cat err.txt out.txt)"
done <<EOF
-o o5 -- ${fe[*]}
-o o5 $gfs
--bogus
-o o5 -j abc $gfs -- ${fe[*]}
-o o5 -j 0 $gfs -- ${fe[*]}
-o o5 $gfs -j
-o o5 --times-per-task 2 $gfs -- ${fe[*]}
-o o5 -q -v $gfs -- ${fe[*]}
-o o5 --rerun 2011 
-o o5 --rerun failed $gfs -- ${fe[*]}
-o o5 --summary $gfs
--summary -o nowhere
$gfs -- ${fe[*]}
-o o5 -d nowhere -- ${fe[*]}
EOF
# A record that is not the batch's own: named, never a traceback.
mkdir spoilt && echo '{"times":' > spoilt/batch.json
"$cm" --summary -o spoilt > /dev/null 2> err.txt
expect_status 2 $? "a broken record"
grep -qx "convert-many: $tmp/spoilt/batch.json: not a record of the batch (.*)" err.txt || fail "broken record: $(cat err.txt)"
"$scripts/convert-one" > /dev/null 2> err.txt
expect_status 2 $? "convert-one without a case"
"$scripts/convert-one" "$tmp" > /dev/null 2> err.txt
expect_status 2 $? "convert-one on a folder that is no case"
for tool in convert-many convert-one; do
  for h in -h --help; do
    "$scripts/$tool" $h | head -1 | grep -q "^Usage: $tool " || fail "$tool $h"
  done
done
finish
