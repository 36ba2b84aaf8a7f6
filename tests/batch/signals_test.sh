#!/usr/bin/env bash
# SIGTERM and SIGINT to convert-many's own pid while times run: the running
# times end interrupted, the rest stay pending, GNU parallel starts no more,
# and no lock, work folder, temporary or process is left; the summary is
# printed and the status is 128 + the signal.
# Usage: signals_test.sh BINDIR SCRIPTS SAMPLES. Exit 77: skipped.
set -u
bin=$1 scripts=$2 samples=$3
. "$(dirname "$0")/common.sh"
command -v flock > /dev/null || { echo "skipped: flock not installed"; exit 77; }
make_times in
# A conversion that takes its time: an Input2ModelData that only sleeps.
mkdir slow
ln -s "$bin/grib2input" "$bin/inspect_work_file" slow/
printf '#!/bin/sh\n[ "$1" = --version ] && exec echo "Input2ModelData slow"\nexec sleep 41.5\n' > slow/Input2ModelData
chmod +x slow/Input2ModelData

for sig in TERM INT; do
  out=out_$sig
  "$scripts/convert-many" -j 2 -b slow -o $out "$gfs" in/gfs_06.grb in/gfs_12.grb in/gfs_18.grb \
    -- "${fe[@]}" > sum_$sig.txt 2> log_$sig.txt &
  pid=$!
  for _ in $(seq 300); do
    (($(ls $out/*/Input2ModelData.log 2> /dev/null | wc -l) == 2)) && break
    sleep 0.1
  done
  (($(ls $out/*/Input2ModelData.log 2> /dev/null | wc -l) == 2)) || fail "$sig: two times never ran"
  kill -$sig $pid
  wait $pid
  status=$?
  expect_status $((128 + $(kill -l $sig))) $status "SIG$sig to the driver"
  sleep 1
  [[ $(awk 'NR > 1 && NF == 4 { print $2 }' sum_$sig.txt | sort | uniq -c | awk '{ printf "%s %s ", $1, $2 }') == \
     "2 interrupted 2 pending " ]] || fail "$sig: summary: $(cat sum_$sig.txt)"
  for lock in $out/.lock $out/*/.lock; do
    flock -n "$lock" true || fail "$sig: $lock still held"
  done
  leftovers=$(find $out \( -name work -o -name '.split.*' -o -name '*.new.*' \) -print)
  [[ -z $leftovers ]] || fail "$sig: left behind: $leftovers"
  pgrep -f "sleep 41.5" > /dev/null && fail "$sig: a conversion still runs"
  pgrep -f "$tmp/$out/lists" > /dev/null && fail "$sig: GNU parallel still runs"
  [[ $(ls $out/*/attempt.json | wc -l) == 2 ]] || fail "$sig: a time started after the signal"
done
finish
