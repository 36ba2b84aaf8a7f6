#!/usr/bin/env bash
# grib2input --plan on the real GFS samples against ecCodes read message by
# message: the table's file, the valid time, the window's size, the levels
# common to every 3D field and the pressure levels of each, GRIB 1 and 2; a
# file without rh at 500 hPa shows rh without it, and --levels all or a list
# choose what they choose, in forms that read back the same; the plan writes
# no case, and a file that cannot be read to its end fails with the file and
# the message named.
# Usage: plan_test.sh GRIB2INPUT SAMPLES TABLES. Exit 77: skipped.
set -u
g2i=$1 samples=$2 tables=$3
command -v grib_filter > /dev/null || { echo "skipped: grib_filter not installed"; exit 77; }
[[ -r $samples/gfs.grb ]] || { echo "skipped: python-grib-doc not installed"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# The levels of one shortName on pressure levels, bottom up, as ecCodes reads them.
levels() { grib_get -w shortName="$2",typeOfLevel=isobaricInhPa -p level "$1" | sort -rn -u | paste -sd' '; }
echo 'if (!(shortName is "r" && level == 500)) { write; }' > no_rh500.rules
grib_filter -o no_rh500.grb no_rh500.rules "$samples/gfs.grb"
for f in "$samples/gfs.grb" "$samples/gfs.t12z.pgrbf120.2p5deg.grib2" no_rh500.grb; do
  got=$("$g2i" -t gfs -w 20,60,-30,40 -o case --plan "$f")
  status=$?
  time=$(grib_get -p validityDate,validityTime "$f" | head -1 | awk '{ printf "%s%02d", $1, $2 / 100 }')
  common=$(for n in u v gh t r; do levels "$f" $n | tr ' ' '\n'; done | sort -n | uniq -c | awk '$1 == 5 { print $2 }' |
           sort -rn | paste -sd' ')
  want=$(printf 'table\t%s\ntime\t%s\ngrid\t29\t17\nlevels\t%s\n' "$tables/gfs.table" "$time" "$common"
         for pair in u:u v:v z:gh t:t rh:r; do printf 'field\t%s\t%s\n' "${pair%%:*}" "$(levels "$f" "${pair#*:}")"; done)
  [[ $status == 0 && $got == "$want" ]] || fail "$f: status $status"$'\n'"$(diff <(echo "$want") <(echo "$got"))"
done
grep -q $'^field\trh\t.* 550 450 ' <("$g2i" -t gfs --plan no_rh500.grb) || fail "rh at 500 hPa is not left out"
# The levels --levels chooses, each given back as it came.
while read -r choice want; do
  got=$("$g2i" -t gfs --levels "$choice" --plan no_rh500.grb | sed -n 's/^levels\t//p')
  [[ $got == "$want" ]] || fail "--levels $choice: $got"
done <<'EOF'
all 1000 975 950 925 900 850 800 750 700 650 600 550 500 450 400 350 300 250 200 150 100 70 50 30 20 10
500,1000,0.4,612.25,1e-3 1000 612.25 500 0.4 0.001
EOF
[[ ! -e case ]] || fail "--plan wrote a case: $(ls case)"
head -c 1000000 "$samples/gfs.grb" > cut.grb
"$g2i" -t gfs --plan cut.grb > out.txt 2> err.txt
status=$?
[[ $status == 2 && ! -s out.txt && $(cat err.txt) == "grib2input: cut.grb: message 90: End of resource reached when reading message" ]] ||
  fail "a file cut short: status $status, $(cat out.txt err.txt)"
((fails == 0)) && echo "grib2input --plan agrees with ecCodes"
exit $((fails > 0))
