#!/usr/bin/env bash
# Names and files a batch meets: an OUTDIR and a GRIB file whose names are not
# UTF-8 convert, through GNU parallel and as a Slurm array task; an OUTDIR
# with a line break is refused in one line before anything is made; a batch
# whose times all convert but which refused a file ends with 1; a program
# gone before a rerun is named and nothing changes, and convert-one run
# alone fails the time with that reason and leaves no work folder; a
# recorded GRIB file, or a case's lock, that became a FIFO is refused at once,
# not waited on.
# Usage: names_test.sh BINDIR SCRIPTS SAMPLES. Exit 77: skipped.
set -u
bin=$1 scripts=$2 samples=$3
. "$(dirname "$0")/common.sh"
cm=$scripts/convert-many

# Names that are not UTF-8.
odd=out$'\xff' grib=in$'\xfe'.grb
cp "$gfs" "$grib"
"$cm" -q -b "$bin" -o "$odd" "$grib" -- "${fe[@]}" > sum.txt 2> err.txt
expect_status 0 $? "a batch of names that are not UTF-8"
[[ $(state_of sum.txt 2011101100) == ok && ! -s err.txt ]] || fail "names not UTF-8: $(cat sum.txt err.txt)"
python3 -c 'import json, os, sys
sys.exit(json.load(open(sys.argv[1]))["times"]["2011101100"]["files"] != [os.path.abspath(sys.argv[2])])' \
  "$odd/batch.json" "$grib" || fail "the record does not name the GRIB file as it is: $(cat "$odd/batch.json")"
"$cm" --prepare -b "$bin" -o "prep$odd" "$grib" -- "${fe[@]}" > prep.txt 2> /dev/null
expect_status 0 $? "--prepare into a folder not named in UTF-8"
cmp -s "prep$odd/lists/1.txt" <(printf '%s\n' "$tmp/prep$odd/2011101100") || fail "the list file: $(od -c "prep$odd/lists/1.txt")"
(cd / && SLURM_ARRAY_TASK_ID=1 bash "$scripts/slurm/convert-array.sbatch" "$tmp/prep$odd/lists/1.txt") > task.txt
expect_status 0 $? "the array task of a folder not named in UTF-8"
grep -q ' 2011101100 ok ' task.txt || fail "the array task: $(cat task.txt)"
grep -vq '^20[0-9-]*T[0-9:.]*Z ' task.txt && fail "a task log line without its time: $(cat task.txt)"

# A line break in OUTDIR: one line, nothing made.
"$cm" -b "$bin" -o $'new\nline' "$gfs" -- "${fe[@]}" > out.txt 2> err.txt
expect_status 2 $? "an OUTDIR with a line break"
[[ $(wc -l < err.txt) == 1 && ! -s out.txt && ! -e $'new\nline' ]] || fail "OUTDIR with a line break: $(cat err.txt out.txt; ls)"

# Every time ok, one file refused: status 1, and the summary says so again.
echo "not grib" > notes.grb
"$cm" -q -b "$bin" -o refused "$gfs" notes.grb -- "${fe[@]}" > sum.txt
expect_status 1 $? "all times ok and a file refused"
[[ $(state_of sum.txt 2011101100) == ok ]] && grep -q "^refused: $tmp/notes.grb: " sum.txt || fail "refused: $(cat sum.txt)"
"$cm" --summary -o refused > /dev/null
expect_status 1 $? "--summary after a refused file"

# A program gone before a rerun.
mkdir progs
ln -s "$bin/grib2input" "$bin/Input2ModelData" "$bin/inspect_work_file" progs/
cp "$gfs" g.grb
"$cm" -q -b progs -o gone g.grb -- "${fe[@]}" > /dev/null
rm progs/Input2ModelData
cp gone/batch.json before.json
"$cm" -o gone --rerun 2011101100 > out.txt 2> err.txt
expect_status 2 $? "a rerun whose program is gone"
[[ $(tail -1 err.txt) == "convert-many: $tmp/progs/Input2ModelData: no such program (Input2ModelData of 2011101100; give its folder with -b)" ]] ||
  fail "the missing program: $(cat err.txt)"
cmp -s before.json gone/batch.json || fail "a refused rerun changed the record"
"$scripts/convert-one" gone/2011101100 > one.txt 2> err.txt
expect_status 1 $? "convert-one whose program is gone"
"$cm" --summary -o gone > sum.txt
grep -qx "2011101100: failed: Input2ModelData status 127: cannot run $tmp/progs/Input2ModelData: No such file or directory" sum.txt ||
  fail "the reason of a missing program: $(cat sum.txt one.txt err.txt)"
[[ ! -e gone/2011101100/work ]] || fail "a missing program left the work folder"

# A recorded GRIB file that became a FIFO: refused at once.
ln -s "$bin/Input2ModelData" progs/
rm g.grb && mkfifo g.grb
timeout -k 5 60 "$cm" -q -o gone --rerun 2011101100 > sum.txt 2> err.txt
expect_status 1 $? "a rerun whose GRIB file is a FIFO"
grep -qx "2011101100: failed: convert-one status 2: $tmp/g.grb: cannot read: not a regular file" sum.txt ||
  fail "a FIFO for a GRIB file: $(cat sum.txt err.txt)"

# A case lock that is a FIFO: named, never waited on.
"$cm" --prepare -b "$bin" -o fifolock "$gfs" -- "${fe[@]}" > /dev/null 2>&1
rm fifolock/2011101100/.lock && mkfifo fifolock/2011101100/.lock
timeout -k 5 60 "$scripts/convert-one" fifolock/2011101100 > out.txt 2> err.txt
expect_status 2 $? "convert-one on a case whose lock is a FIFO"
[[ $(cat err.txt) == "convert-one: $tmp/fifolock/2011101100: cannot take its lock: not a regular file" ]] ||
  fail "a FIFO for a lock: $(cat err.txt)"
timeout -k 5 60 "$cm" --summary -o fifolock > out.txt 2> err.txt
expect_status 2 $? "--summary of a case whose lock is a FIFO"
[[ $(cat err.txt) == "convert-many: $tmp/fifolock/2011101100/.lock: not a regular file" ]] || fail "--summary: $(cat err.txt)"
finish
