#!/usr/bin/env bash
# Runs the tests of the Python package under python/ with Debian's interpreter,
# which carries numpy, xarray, matplotlib and netCDF4. A run that collects no
# test fails. Outside CI, a machine without those modules skips (status 77).
set -u
cd "$(dirname "$0")/../../python"
py=/usr/bin/python3
modules="numpy, xarray, matplotlib, netCDF4, pytest"
if ! "$py" -c "import $modules" 2>/dev/null; then
  echo "$py lacks one of: $modules" >&2
  echo "install: apt-get install python3-numpy python3-xarray python3-matplotlib python3-netcdf4 python3-pytest" >&2
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
fi
export PYTHONDONTWRITEBYTECODE=1 MPLBACKEND=Agg
"$py" -m pytest -q -p no:cacheprovider tests
status=$?
if [ "$status" -eq 5 ]; then
  echo "pytest collected no test" >&2
  exit 1
fi
exit "$status"
