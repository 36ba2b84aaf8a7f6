#!/usr/bin/env bash
# The installed tree as a Python user meets it: installs BUILD into a scratch
# prefix and, in a new process far from both trees, opens a work file with
# xarray through the engine that the installed metadata registers, and
# compares it with the installed i2m-view's NetCDF export; every installed
# Python program prints the installed converter's version.
# Usage: installed_engine_test.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
golden=$(cd "$(dirname "$0")/i2m_view/golden/marked_4x3x3" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" > /dev/null
mkdir "$tmp/work" && cd "$tmp/work"
converter=$("$tmp/prefix/bin/Input2ModelData" --version | cut -d' ' -f2)
for tool in convert-many convert-one i2m-view; do
  got=$("$tmp/prefix/bin/$tool" --version)
  [[ $got == "$tool $converter" ]] || { echo "FAIL: $tool --version: $got, the converter's is $converter"; exit 1; }
done
cp "$golden"/fx.MULwrk "$golden"/fx.MULwrk.gdsinfo .
echo 2011101106 > adate.txt
export MPLBACKEND=Agg PYTHONDONTWRITEBYTECODE=1
"$tmp/prefix/bin/i2m-view" export fx.MULwrk -o fx.nc > /dev/null
PYTHONPATH=$tmp/prefix/lib/python3/dist-packages /usr/bin/python3 -c '
import sys
import xarray as xr
import i2m_view
assert i2m_view.__file__.startswith(sys.argv[1]), i2m_view.__file__
assert "i2m" in xr.backends.list_engines(), sorted(xr.backends.list_engines())
with xr.open_dataset("fx.MULwrk", engine="i2m") as ds, xr.open_dataset("fx.MULwrk") as guessed, \
        xr.open_dataset("fx.nc") as back:
    del back.attrs["history"]
    xr.testing.assert_identical(ds, back)
    xr.testing.assert_identical(guessed, back)
' "$tmp/prefix/lib/python3/dist-packages"
echo "installed_engine_test: the installed engine opens what the installed export writes"
