#!/usr/bin/env bash
# convert-one killed (SIGKILL) before each rename, unlink and rmdir of a rerun
# that makes another pair (another window, new values) over a good one: the
# case folder holds the earlier pair with its manifest, the new pair with its
# own, or a set without its work file or without its manifest, never a work
# file beside another run's grid description; the next run, a failing one,
# completes what the kill left and its manifest names the pair on disk; a
# good rerun after that leaves the new pair whole and no work folder.
# Usage: commit_test.sh BINDIR SCRIPTS SAMPLES. Exit 77: skipped.
set -u
bin=$1 scripts=$2 samples=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
command -v strace > /dev/null || { echo "skipped: strace not installed (apt-get install strace)"; exit 77; }
strace -qq -o /dev/null true 2> /dev/null || { echo "skipped: strace cannot trace here"; exit 77; }
cm=$scripts/convert-many t=2011101100 case=out/2011101100
calls=rename,renameat,renameat2,unlink,unlinkat,rmdir

cp "$gfs" a.grb
"$cm" -q -b "$bin" -o out a.grb -- "${fe[@]}" > /dev/null
expect_status 0 $? "the first conversion"
hashes() { echo "$(sha256sum < $case/fields_$t.bin.MULwrk | cut -d' ' -f1) $(sha256sum < $case/fields_$t.bin.MULwrk.gdsinfo | cut -d' ' -f1)"; }
earlier=$(hashes)
# The file delivered again with other temperatures, the case prepared again with one column more.
grib_set -w shortName=t -s offsetValuesBy=0.5 a.grb a2.grb && mv a2.grb a.grb
python3 - $case/case.json out/batch.json <<'EOF'
import json, sys
for path in sys.argv[1:]:
    d = json.load(open(path))
    options = (d["times"]["2011101100"] if "times" in d else d)["options"]
    options[options.index("-w") + 1] = "20,60,-30,42.5"
    json.dump(d, open(path, "w"), indent=1, sort_keys=True)
EOF
cp -a out before
strace -qq -o trace.txt -e trace=$calls "$scripts/convert-one" $case > /dev/null
expect_status 0 $? "the rerun, traced"
new=$(hashes)
[[ $new != "$earlier" && ${new#* } != "${earlier#* }" ]] || fail "the rerun made the same pair"
mapfile -t seq < <(sed -n 's/^\([a-z0-9]*\)(.*/\1/p' trace.txt)
((${#seq[@]} >= 8)) || fail "only ${#seq[@]} calls traced: $(cat trace.txt)"

mkdir broken
printf '#!/bin/sh\necho "grib2input: cannot read the files" >&2\nexit 2\n' > broken/grib2input
chmod +x broken/grib2input
ln -s "$bin/Input2ModelData" "$bin/inspect_work_file" broken/
declare -A seen
for ((k = 0; k < ${#seq[@]}; k++)); do
  call=${seq[k]} n=0
  for ((i = 0; i <= k; i++)); do [[ ${seq[i]} == "$call" ]] && n=$((n + 1)); done
  rm -rf out && cp -a before out
  # In a subshell, whose report of the kill goes where its output goes.
  (strace -qq -o /dev/null -e trace=$call -e inject=$call:signal=SIGKILL:when=$n "$scripts/convert-one" $case) \
    > /dev/null 2>&1
  expect_status 137 $? "convert-one killed at call $((k + 1)) ($call #$n)"
  state=$(python3 "$here/pair_state.py" $case $t $earlier $new) || fail "killed at call $((k + 1)) ($call #$n): $state"
  seen[$state]=1
  "$cm" -q -b broken -o out --rerun $t > /dev/null 2>&1
  after=$(python3 "$here/pair_state.py" $case $t $earlier $new)
  [[ $after == earlier || $after == new ]] ||
    fail "killed at call $((k + 1)) ($call #$n), then a failing rerun: $after: $(cat $case/manifest.json)"
  [[ $state != new || $after == new ]] || fail "a failing rerun put the earlier pair back"
done
[[ ${seen[earlier]-} && ${seen[new]-} && ${seen[incomplete]-} ]] || fail "the kills did not reach every state: ${!seen[*]}"
# After the last kill's failing rerun, a good rerun: the new pair, whole.
"$cm" -q -b "$bin" -o out --rerun $t > /dev/null 2>&1
[[ $(python3 "$here/pair_state.py" $case $t $earlier $new) == new && ! -e $case/work ]] ||
  fail "the good rerun: $(ls $case)"
finish
