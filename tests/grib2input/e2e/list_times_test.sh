#!/usr/bin/env bash
# grib2input --list-times against ecCodes read message by message (grib_get,
# one field per message): the same times, message counts, grid sizes and
# reference times for every sample file of python-grib-doc, GRIB 1 and 2, a
# file of two times and one whose time-range messages keep their own time; a
# line for each file that cannot be read, after the times of the messages
# before the fault, and status 2 then; a FIFO that no one writes is read as
# empty at once, never waited on.
# Usage: list_times_test.sh GRIB2INPUT SAMPLES. Exit 77: skipped.
set -u
g2i=$1 samples=$2
command -v grib_get > /dev/null || { echo "skipped: grib_get not installed"; exit 77; }
[[ -r $samples/gfs.grb ]] || { echo "skipped: python-grib-doc not installed"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
grib_set -s dataDate=20111013,dataTime=0600 "$samples/gfs.grb" "$tmp/mixed.grb"
cat "$samples/gfs.grb" "$tmp/mixed.grb" > "$tmp/two.grb"
files=("$samples"/*.grb* "$samples"/*.grib* "$tmp/mixed.grb" "$tmp/two.grb")
for f in "${files[@]}"; do
  got=$("$g2i" --list-times "$f" | awk -F'\t' '
    $1 == "time" { print $2, $3, $4 } $1 == "reference" { print $2, "from", $3 }' | sort)
  want=$(grib_get -M -p validityDate,validityTime,numberOfDataPoints,dataDate,dataTime "$f" | awk '
    function name(d, hhmm,  t) { t = sprintf("%04d", hhmm); return substr(t, 3) == "00" ? d substr(t, 1, 2) : d t }
    { k = name($1, $2); n[k]++; if ($3 > p[k]) p[k] = $3; r[k " from " name($4, $5)] = 1 }
    END { for (k in n) print k, n[k], p[k]; for (k in r) print k }' | sort)
  [[ -n $got && $got == "$want" ]] || { echo "FAIL: $f: [$got], ecCodes [$want]"; fails=$((fails + 1)); }
done
head -c 100000 "$samples/gfs.grb" > "$tmp/cut.grb"
mkfifo "$tmp/fifo"
timeout 30 "$g2i" --list-times "$samples/gfs.grb" "$tmp/cut.grb" /dev/null "$tmp/fifo" "$tmp/none" > "$tmp/out.txt"
status=$?
printf 'time\t2011101100\t308\t10512\t%s\nreference\t2011101100\t2011100800\t%s\ntime\t2011101100\t8\t10512\t%s\nreference\t2011101100\t2011100800\t%s\nerror\t%s\t%s\nerror\t%s\t%s\nerror\t%s\t%s\nerror\t%s\t%s\n' \
  "$samples/gfs.grb" "$samples/gfs.grb" "$tmp/cut.grb" "$tmp/cut.grb" \
  "$tmp/cut.grb: message 9: End of resource reached when reading message" "$tmp/cut.grb" \
  "/dev/null: is a device, not a GRIB file" /dev/null \
  "$tmp/fifo: holds no GRIB message" "$tmp/fifo" \
  "$tmp/none: cannot open for reading: No such file or directory" "$tmp/none" > "$tmp/want.txt"
[[ $status == 2 ]] && cmp -s "$tmp/want.txt" "$tmp/out.txt" ||
  { echo "FAIL: files that cannot be listed: status $status"; diff "$tmp/want.txt" "$tmp/out.txt"; fails=$((fails + 1)); }
((fails == 0)) && echo "grib2input --list-times agrees with ecCodes on ${#files[@]} files"
exit $((fails > 0))
