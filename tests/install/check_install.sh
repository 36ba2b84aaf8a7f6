#!/usr/bin/env bash
# The installed tree, as an operator gets it: builds the Debian package of
# BUILD, lists its contents and has lintian check it, installs BUILD into a
# scratch prefix and runs the installed tools from an unrelated folder, on a
# synthetic sample case and on a real GFS sample (python-grib-doc).
# Usage: check_install.sh BUILD. Exit 77: skipped (the packaging tools are
# missing outside CI).
set -euo pipefail
for tool in cpack dpkg-deb lintian; do
  if ! command -v "$tool" > /dev/null; then
    echo "check_install: $tool is not installed (apt-get install cmake dpkg-dev lintian)" >&2
    [[ ${CI:-} == true ]] && exit 1
    exit 77
  fi
done
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$tmp/deb" > /dev/null)
deb=$(ls "$tmp"/deb/*.deb)
dpkg-deb -c "$deb" | awk '{ print $6 }' > "$tmp/contents.txt"
for f in bin/Input2ModelData bin/grib2input bin/inspect_work_file bin/convert-many bin/convert-one \
         bin/i2m-view share/input2modeldata/tables/gfs.table share/input2modeldata/tables/ecmwf.table \
         share/input2modeldata/tables/era5.table share/input2modeldata/tables/ifs-open.table \
         lib/python3/dist-packages/i2m_view/__main__.py lib/python3/dist-packages/i2m_common/_version.py \
         lib/python3/dist-packages/i2m_batch/convert_many.py \
         share/input2modeldata/slurm/convert-array.sbatch share/doc/input2modeldata/README.md \
         share/doc/input2modeldata/docs/formats.md share/doc/input2modeldata/docs/img/inspect_map_uw.png \
         share/doc/input2modeldata/copyright share/doc/input2modeldata/changelog.Debian.gz \
         share/man/man1/Input2ModelData.1.gz share/man/man1/grib2input.1.gz \
         share/man/man1/inspect_work_file.1.gz share/man/man1/convert-many.1.gz \
         share/man/man1/convert-one.1.gz share/man/man1/i2m-view.1.gz \
         share/man/man1/convert-array.sbatch.1.gz; do
  grep -qx "./usr/$f" "$tmp/contents.txt" || fail "$deb lacks /usr/$f"
done
# The package's xarray engine, registered where Debian's python3 looks.
grep -qx './usr/lib/python3/dist-packages/input2modeldata-[^/]*\.dist-info/entry_points.txt' "$tmp/contents.txt" ||
  fail "$deb lacks the metadata of the Python package"
/usr/bin/python3 -c 'import sys; assert "/usr/lib/python3/dist-packages" in sys.path, sys.path'
dpkg-deb -x "$deb" "$tmp/root"
PYTHONPATH=$tmp/root/usr/lib/python3/dist-packages /usr/bin/python3 -c \
  'import xarray; assert "i2m" in xarray.backends.list_engines()' || fail "$deb does not register its xarray engine"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libeccodes0 python3-numpy python3-xarray python3-matplotlib python3-netcdf4 gmt-gshhg-low libeccodes-tools; do
  [[ $depends == *"$d"* ]] || fail "$deb does not depend on $d: $depends"
done
# The package carries the programs' version, so that a later build upgrades it.
version=$(dpkg-deb -f "$deb" Version)
[[ $version == "$("$build/Input2ModelData" --version | cut -d' ' -f2)-1" ]] ||
  fail "$deb is version $version, its converter $("$build/Input2ModelData" --version)"
entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/input2modeldata/changelog.Debian.gz | gzip -d |
  sed -n 1p)
[[ $entry == "input2modeldata ($version) "* ]] || fail "the changelog's first entry is not $version: $entry"
lintian --fail-on error "$deb" > "$tmp/lintian.txt" 2>&1 || fail "lintian finds errors: $(cat "$tmp/lintian.txt")"

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null
export PATH=$prefix/bin:$PATH MPLBACKEND=Agg PYTHONDONTWRITEBYTECODE=1
for tool in Input2ModelData grib2input inspect_work_file convert-many convert-one i2m-view; do
  [[ $(command -v "$tool") == "$prefix/bin/$tool" ]] || fail "$tool is not installed in $prefix/bin"
  "$tool" --version | grep -qx "$tool [0-9][^ ]*" || fail "$tool --version: $("$tool" --version)"
  "$tool" --help > /dev/null || fail "$tool --help failed"
  MANPATH=$prefix/share/man man -w "$tool" > /dev/null || fail "no man page for $tool"
done
# The Slurm script, where convert-many finds it, answers as the programs do.
sbatch_script=$prefix/share/input2modeldata/slurm/convert-array.sbatch
"$sbatch_script" --version | grep -qx "convert-array.sbatch $("$build/Input2ModelData" --version | cut -d' ' -f2)" ||
  fail "convert-array.sbatch --version: $("$sbatch_script" --version)"
# The text whole before grep reads it: grep -q ends at its match, and under
# pipefail a writer cut short by that would fail the check.
help=$("$sbatch_script" --help)
grep -q '^Usage: sbatch --array=1-N convert-array.sbatch ' <<< "$help" || fail "convert-array.sbatch --help"
MANPATH=$prefix/share/man man -w convert-array.sbatch > /dev/null || fail "no man page for convert-array.sbatch"

# The synthetic sample: the installed converter writes what the build's does.
"$build/tools/make_sample_case" "$tmp/sample" > /dev/null
cp -r "$tmp/sample" "$tmp/sample-build"
(cd "$tmp/sample" && Input2ModelData < stdin.txt > console.txt)
(cd "$tmp/sample-build" && "$build/Input2ModelData" < stdin.txt > console.txt)
for f in console.txt anl.bin.MULwrk anl.bin.MULwrk.gdsinfo; do
  cmp "$tmp/sample/$f" "$tmp/sample-build/$f" || fail "the installed converter's $f differs"
done
inspect_work_file --check "$tmp/sample/anl.bin.MULwrk"

# A real GFS sample: a table by name, from a folder far from both trees.
gfs=/usr/share/doc/python-grib-doc/examples/gfs.grb
mkdir "$tmp/gfs" && cd "$tmp/gfs"
grib2input --table gfs --window 20,60,-30,40 --output europe "$gfs" > /dev/null
(cd europe && Input2ModelData < stdin.txt > console.txt)
inspect_work_file --check europe/fields_2011101100.bin.MULwrk
i2m-view map europe/fields_2011101100.bin.MULwrk tp --level 850 -o tp.png > /dev/null
[[ -s tp.png ]] || fail "i2m-view wrote no picture"
convert-many -o cases "$gfs" -- --table gfs --window 20,60,-30,40 > summary.txt 2> /dev/null ||
  fail "installed convert-many: $(cat summary.txt)"
# grep reads it all: grep -q would stop at the line, and the lines after it
# end convert-many with a broken pipe whenever it has not written them yet.
convert-many --prepare -o prepared "$gfs" -- --table gfs |
  grep "$prefix/share/input2modeldata/slurm/convert-array.sbatch" > /dev/null ||
  fail "convert-many --prepare does not name the installed Slurm script"
echo "check_install: $deb and the installed tools work"
