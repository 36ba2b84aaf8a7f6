#!/usr/bin/env bash
# A batch that gives a regional model a whole forecast, on real GFS times:
# one vertical grid (a time that lacks rh at 500 hPa fails, named, and the
# others are the pairs they would be without it, with no layout difference
# between times; a later preparation with other levels is refused unless
# --levels names the batch's, and --fill then fills the gap); an expected
# series with a time absent, one whose file is cut short (failed, then ok
# once mended) and a file outside it refused; the times beside each pair,
# which the viewer reads; the docs/python.md example as printed, whose
# exports CDO and NCO join keeping each time's reference time; the
# manifest's table, levels and stages.
# Usage: forecast_test.sh BINDIR SCRIPTS SAMPLES. Exit 77: skipped.
set -u
bin=$1 scripts=$2 samples=$3
src=$(cd "$scripts/.." && pwd)
. "$(dirname "$0")/common.sh"
for tool in cdo ncrcat grib_filter; do
  command -v $tool > /dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
cm=$scripts/convert-many
export PATH=$bin/staged/bin:$bin:$PATH MPLBACKEND=Agg PYTHONDONTWRITEBYTECODE=1
make_times in
echo 'if (!(shortName is "r" && level == 500)) { write; }' > no_rh500.rules
grib_filter -o in/no_rh500_12.grb no_rh500.rules in/gfs_12.grb
sha() { sha256sum < "$1" | cut -d' ' -f1; }
pair() { echo "cases/$1/fields_$1.bin.MULwrk"; }

# One vertical grid: 12 UTC lacks rh at 500 hPa.
"$cm" -b "$bin" -o cases "$gfs" "$gfs2" in/gfs_06.grb in/no_rh500_12.grb -- "${fe[@]}" > sum.txt 2> log.txt
expect_status 1 $? "a batch with a time that lacks a level"
[[ $(awk 'NR > 1 && NF == 4 { printf "%s %s ", $1, $2 }' sum.txt) == \
   "2011011512 ok 2011101100 ok 2011101106 ok 2011101112 failed " ]] || fail "states: $(cat sum.txt)"
grep -qx '2011101112: failed: grib2input status 2: rh at 500 hPa (table line 8: rh r isobaricInhPa pl percent -)' sum.txt ||
  fail "the reason names neither field nor level: $(cat sum.txt)"
tail -1 sum.txt | grep -q '; 25 levels; 4 time(s) in [0-9:]* of wall time, [0-9]* an hour$' || fail "count line: $(tail -1 sum.txt)"
grep -q '2011101112: rh at 500 hPa missing: the time fails unless --fill fills it' log.txt || fail "no word at preparation: $(cat log.txt)"
"$cm" -q -b "$bin" -o alone "$gfs" in/gfs_06.grb -- "${fe[@]}" > /dev/null
for t in 2011101100 2011101106; do
  [[ $(sha "$(pair $t)") == $(sha "alone/$t/fields_$t.bin.MULwrk") ]] || fail "$t is not the pair it is without 12 UTC"
done
"$bin/inspect_work_file" --compare --json "$(pair 2011101100)" "$(pair 2011011512)" > compare.json
[[ $(json compare.json 'd["layout"], d["values_compared"]') == "[] True" ]] || fail "layouts differ: $(cat compare.json)"
levels=$(json cases/batch.json '",".join(str(p) for p in d["levels"])')
[[ $levels == 1000,975,950,925,900,850,800,750,700,650,600,550,500,450,400,350,300,250,200,150,100,70,50,30,10 ]] ||
  fail "the batch's levels: $levels"
# A later preparation of 12 UTC alone, whose levels are other: refused, one line, nothing changed.
cp cases/batch.json before.json
"$cm" -q -b "$bin" -o cases in/no_rh500_12.grb -- "${fe[@]}" > out.txt 2> err.txt
expect_status 2 $? "a later preparation with other levels"
[[ $(wc -l < err.txt) == 1 && $(cat err.txt) == "convert-many: $tmp/cases: these times give 24 levels, 1000 to 10 hPa (without 500 hPa), not the batch's 25 levels, 1000 to 10 hPa; give -- --levels $levels to convert them on the batch's levels" ]] ||
  fail "other levels: $(cat err.txt out.txt)"
cmp -s before.json cases/batch.json || fail "a refused preparation changed the record"
"$cm" -q -b "$bin" -o cases in/no_rh500_12.grb -- "${fe[@]}" --levels "$levels" --fill interpolate > sum.txt
[[ $(state_of sum.txt 2011101112) == ok ]] || fail "--levels and --fill: $(cat sum.txt)"
"$bin/inspect_work_file" --compare --json "$(pair 2011101100)" "$(pair 2011101112)" > compare.json
[[ $(json compare.json 'd["layout"]') == "[]" ]] || fail "12 UTC filled is on another grid: $(cat compare.json)"

# The times beside each pair, from the GRIB headers; the viewer knows them.
[[ $(cat cases/2011101106/adate.txt cases/2011101106/reftime.txt) == $'2011101106\n2011100806' ]] ||
  fail "time files: $(ls cases/2011101106)"
PYTHONPATH=$bin/staged/python /usr/bin/python3 - "$(pair 2011101106)" <<'EOF' || fail "the viewer does not know the pair's times"
import sys
import i2m_view
from i2m_view.plot import map_figure
ds = i2m_view.open_work_file(sys.argv[1])
assert str(ds["forecast_reference_time"].values[0])[:13] == "2011-10-08T06", ds
assert ds["forecast_period"].values[0].astype("m8[h]").astype(int) == 72, ds
assert "valid 2011-10-11 06 UTC" in map_figure(ds, "tp", 850)[0]._suptitle.get_text()
EOF
i2m-view profile "$(pair 2011101106)" -p 3,3 -o profile.png > /dev/null 2> err.txt
expect_status 0 $? "i2m-view profile on a batch's pair"
[[ ! -s err.txt ]] || fail "i2m-view profile: $(cat err.txt)"

# The docs/python.md example as printed: the two GFS samples, their exports joined by CDO and NCO.
awk '/^    convert-many -q -o cases -d /, /^$/' "$src/docs/python.md" | sed 's/^    //' > example.sh
[[ -s example.sh ]] || fail "no example in docs/python.md"
mkdir example
(cd example && bash -e ../example.sh > ../example.txt 2>&1)
expect_status 0 $? "the docs/python.md example: $(cat example.txt)"
grep -q Warning example.txt && fail "CDO or NCO warned: $(cat example.txt)"
(cd example && PYTHONPATH=$bin/staged/python /usr/bin/python3 - <<'EOF') || fail "the merged files do not keep each time's reference time"
import numpy as np, xarray as xr
references = [np.datetime64("2011-01-10T12", "ns"), np.datetime64("2011-10-08T00", "ns")]
periods = [np.timedelta64(120, "h"), np.timedelta64(72, "h")]
for name, period in (("cdo_fields.nc", "leadtime"), ("nco_fields.nc", "forecast_period")):
    with xr.open_dataset(name) as ds:
        np.testing.assert_array_equal(ds["forecast_reference_time"].values, references, name)
        np.testing.assert_array_equal(ds[period].values, periods, name)
with xr.open_mfdataset("fields_*.nc") as ds:
    assert {"forecast_reference_time", "forecast_period"} <= set(ds.coords), ds
EOF

# Provenance: the table, the levels, each stage.
m=cases/2011101100/manifest.json
[[ $(json $m 'd["attempt"]["table"]["path"], d["attempt"]["table"]["size"], d["attempt"]["table"]["sha256"]') == \
   "$src/share/tables/gfs.table $(stat -c %s "$src/share/tables/gfs.table") $(sha "$src/share/tables/gfs.table")" ]] ||
  fail "the manifest's table: $(json $m 'd["attempt"].get("table")')"
[[ $(json $m '",".join(str(p) for p in d["attempt"]["levels_hpa"])') == "$levels" ]] || fail "the manifest's levels"
[[ $(json $m 'all(r["seconds"] >= 0 and r["peak_memory"] > 0 for r in d["attempt"]["programs"].values())') == True ]] ||
  fail "the manifest's stages: $(json $m 'd["attempt"]["programs"]')"

# An expected series: 12 and 18 UTC of the 12th absent, 18 UTC of the 11th cut short, a file outside.
head -c 1000000 in/gfs_18.grb > cut18.grb
"$cm" -q -b "$bin" -o series --times 2011101100/2011101218/6h "$gfs" in/gfs_06.grb cut18.grb "$gfs2" \
  -- "${fe[@]}" > sum.txt
expect_status 1 $? "a series with absent times"
[[ $(awk 'NR > 1 && NF == 4 { printf "%s %s ", $1, $2 }' sum.txt) == \
   "2011101100 ok 2011101106 ok 2011101112 absent 2011101118 failed 2011101200 absent 2011101206 absent 2011101212 absent 2011101218 absent " ]] ||
  fail "the series: $(cat sum.txt)"
grep -qx "2011101118: failed: grib2input status 2: $tmp/cut18.grb: message 90: End of resource reached when reading message" sum.txt ||
  fail "the file cut short: $(cat sum.txt)"
grep -qx "refused: $gfs2: valid time 2011011512 lies outside --times 2011101100/2011101218/6h" sum.txt ||
  fail "the file outside the series: $(cat sum.txt)"
tail -1 sum.txt | grep -q '^2 of 8 times ok; 1 failed, .* 5 absent; 1 file(s) refused; ' || fail "count line: $(tail -1 sum.txt)"
cp in/gfs_18.grb cut18.grb
"$cm" -q -b "$bin" -o series --rerun failed > sum.txt
[[ $(state_of sum.txt 2011101118) == ok ]] || fail "the mended file's time: $(cat sum.txt)"
"$cm" -q -b "$bin" -o whole --times 2011101100/2011101106/6h "$gfs" in/gfs_06.grb -- "${fe[@]}" > sum.txt
expect_status 0 $? "a series with every time ok"
finish
