# Shared by the batch tests: the checks' bookkeeping, the real GFS samples and
# GRIB files of further valid times made from them. Source it after setting
# bin, scripts and samples; it skips (exit 77) where a tool or sample is missing.
for tool in parallel grib_copy grib_set grib_get python3; do
  command -v $tool > /dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
gfs=$samples/gfs.grb gfs2=$samples/gfs.t12z.pgrbf120.2p5deg.grib2 tigge=$samples/ecmwf_tigge.grb
for f in "$gfs" "$gfs2" "$tigge"; do
  [[ -r $f ]] || { echo "skipped: $f not installed"; exit 77; }
done
fe=(-t gfs -w 20,60,-30,40)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
fails=0
fail() {
  echo "FAIL: $*"
  fails=$((fails + 1))
}
expect_status() {  # WANT GOT WHAT
  [[ $1 == "$2" ]] || fail "$3: exit status $2, want $1"
}
finish() {
  ((fails == 0)) && echo "all $(basename "$0" .sh) checks passed"
  exit $((fails > 0))
}
# The state of TIME in summary output FILE.
state_of() { awk -v t="$2" '$1 == t { print $2 }' "$1"; }
# A member of a JSON file: json FILE EXPRESSION (Python, on the document d).
json() { python3 -c "import json, sys; d = json.load(open(sys.argv[1])); print($2)" "$1"; }

# GFS sample times at 06, 12 and 18 UTC: only the instantaneous messages, as
# those of a time range keep their own valid time when the date changes.
make_times() {  # FOLDER
  mkdir -p "$1"
  grib_copy -w productDefinitionTemplateNumber=0 "$gfs" "$1/instant.grb"
  for hh in 06 12 18; do
    grib_set -s dataTime=${hh}00 "$1/instant.grb" "$1/gfs_$hh.grb"
  done
  rm "$1/instant.grb"
}
