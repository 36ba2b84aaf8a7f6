#!/usr/bin/env bash
# A signal to any process of a batch while two of four times convert: SIGTERM,
# SIGINT and SIGHUP to convert-many's pid, SIGTERM to GNU parallel's and to a
# convert-one's. Each ends the batch: the running times end interrupted (in
# the record too), the others stay pending, no lock, work folder, temporary
# or process is left, even of a conversion whose program started a child of
# its own, the summary is printed and convert-many dies by the signal (by
# SIGTERM when it reached a conversion through GNU parallel); no time starts
# after a conversion's signal, even while the driver has not heard of it. SIGHUP to GNU
# parallel lets the running times finish and starts no other; SIGTERM to a
# convert-one run alone ends it at once, by the signal, with its line.
# Usage: signals_test.sh BINDIR SCRIPTS SAMPLES. Exit 77: skipped.
set -u
bin=$1 scripts=$2 samples=$3
. "$(dirname "$0")/common.sh"
command -v flock > /dev/null || { echo "skipped: flock not installed"; exit 77; }
make_times in
# A conversion that waits for the file go, through a child of its own, so that
# ending only the program would leave that child holding its output.
mkdir slow
ln -s "$bin/grib2input" "$bin/inspect_work_file" slow/
cat > slow/Input2ModelData <<EOF
#!/bin/sh
[ "\$1" = --version ] && exec echo "Input2ModelData slow"
(while [ ! -e "$tmp/go" ]; do sleep 0.1; done) &
wait
exec "$bin/Input2ModelData"
EOF
chmod +x slow/Input2ModelData

# Runs a command in the background; its exit, as Python sees it (-N for a death by signal N), goes to NAME.rc.
launch() {  # NAME COMMAND...
  local name=$1
  shift
  python3 -c 'import subprocess, sys
p = subprocess.Popen(sys.argv[2:], stdout=open(sys.argv[1] + ".out", "w"), stderr=open(sys.argv[1] + ".err", "w"))
open(sys.argv[1] + ".pid", "w").write(str(p.pid))
print(p.wait())' "$name" "$@" > "$name.rc" &
  for _ in $(seq 100); do [[ -s $name.pid ]] && break; sleep 0.1; done
}
# Waits for the background command of NAME; false when it still runs after a very long time.
ended() {  # NAME
  for _ in $(seq 1200); do [[ -s $1.rc ]] && return 0; sleep 0.1; done
  return 1
}
running_times() { ls "$1"/*/Input2ModelData.log 2> /dev/null | wc -l; }

while read -r target sig want; do
  out=out_${target}_$sig
  rm -f "$tmp/go"
  launch $out "$scripts/convert-many" -j 2 -b slow -o $out "$gfs" in/gfs_06.grb in/gfs_12.grb in/gfs_18.grb \
    -- "${fe[@]}"
  for _ in $(seq 300); do (($(running_times $out) == 2)) && break; sleep 0.1; done
  (($(running_times $out) == 2)) || fail "$out: two times never ran"
  case $target in
    driver) pid=$(cat $out.pid) ;;
    parallel) pid=$(pgrep -o -f "bin/parallel .*$tmp/$out/lists/1.txt") ;;
    convert-one) pid=$(pgrep -f "convert-one $tmp/$out/20" | head -1) ;;
  esac
  if [[ $target == convert-one ]]; then
    # The driver held still while the conversion ends: GNU parallel goes on to the next times before
    # the driver hears of the signal, and they must not start.
    kill -STOP "$(cat $out.pid)"
    kill -$sig $pid
    for _ in $(seq 300); do
      (($(grep -c "not started" $out.err) == 2 || $(ls $out/*/attempt.json | wc -l) > 2)) && break
      sleep 0.1
    done
    kill -CONT "$(cat $out.pid)"
  else
    kill -$sig $pid
  fi
  ended $out || { fail "$out: the batch does not end"; touch "$tmp/go"; ended $out; }
  [[ $(cat $out.rc) == "$want" ]] || fail "$out: convert-many ended with $(cat $out.rc), want $want"
  [[ $(awk 'NR > 1 && NF == 4 { print $2 }' $out.out | sort | uniq -c | awk '{ printf "%s %s ", $1, $2 }') == \
     "2 interrupted 2 pending " ]] || fail "$out: summary: $(cat $out.out $out.err)"
  [[ $(json $out/batch.json '" ".join(sorted(e["state"] for e in d["times"].values()))') == \
     "interrupted interrupted pending pending" ]] || fail "$out: the record: $(cat $out/batch.json)"
  for lock in $out/.lock $out/*/.lock; do
    flock -n "$lock" true || fail "$out: $lock still held"
  done
  leftovers=$(find $out \( -name work -o -name '.split.*' -o -name '*.new.*' \) -print)
  [[ -z $leftovers ]] || fail "$out: left behind: $leftovers"
  pgrep -f "$tmp/slow/Input2ModelData" > /dev/null && fail "$out: a conversion still runs"
  pgrep -f "$tmp/$out/" > /dev/null && fail "$out: GNU parallel or convert-one still runs"
  [[ $(ls $out/*/attempt.json | wc -l) == 2 ]] || fail "$out: a time started after the signal"
done <<'EOF'
driver TERM -15
driver INT -2
driver HUP -1
parallel TERM -15
convert-one TERM -15
EOF

# SIGHUP to GNU parallel: the two running times finish, the others never start.
out=out_parallel_HUP
rm -f "$tmp/go"
launch $out "$scripts/convert-many" -j 2 -b slow -o $out "$gfs" in/gfs_06.grb in/gfs_12.grb in/gfs_18.grb -- "${fe[@]}"
for _ in $(seq 300); do (($(running_times $out) == 2)) && break; sleep 0.1; done
kill -HUP "$(pgrep -o -f "bin/parallel .*$tmp/$out/lists/1.txt")"
touch "$tmp/go"
ended $out || fail "$out: the batch does not end"
[[ $(cat $out.rc) == -1 ]] || fail "$out: convert-many ended with $(cat $out.rc), want -1"
[[ $(awk 'NR > 1 && NF == 4 { print $2 }' $out.out | sort | uniq -c | awk '{ printf "%s %s ", $1, $2 }') == \
   "2 ok 2 pending " ]] || fail "$out: summary: $(cat $out.out $out.err)"

# SIGTERM to convert-one run alone: its case interrupted at once, its own line, a death by the signal.
rm -f "$tmp/go"
"$scripts/convert-many" --prepare -b slow -o alone "$gfs" -- "${fe[@]}" > /dev/null
launch one "$scripts/convert-one" alone/2011101100
for _ in $(seq 300); do pgrep -f "$tmp/slow/Input2ModelData" > /dev/null && break; sleep 0.1; done
kill -TERM "$(cat one.pid)"
ended one || { fail "convert-one does not end on SIGTERM"; touch "$tmp/go"; ended one; }
[[ $(cat one.rc) == -15 ]] || fail "convert-one ended with $(cat one.rc), want -15"
grep -qx '2011101100 interrupted [0-9.]* 0 SIGTERM' one.out || fail "convert-one's line: $(cat one.out one.err)"
[[ ! -e alone/2011101100/work ]] || fail "convert-one left its work folder"
pgrep -f "$tmp/slow/Input2ModelData" > /dev/null && fail "convert-one left its program running"
"$scripts/convert-many" --summary -o alone > alone.txt
[[ $(state_of alone.txt 2011101100) == interrupted ]] || fail "the case is not interrupted: $(cat alone.txt)"
touch "$tmp/go"
finish
