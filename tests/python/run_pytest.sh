#!/usr/bin/env bash
# Runs the one pytest tree of the Python distribution, tests/python/<package>/,
# with Debian's interpreter, which carries numpy, xarray, matplotlib and
# netCDF4; pyproject.toml holds the configuration. A run that collects no
# test fails. Outside CI, a machine without those modules skips (status 77).
# Usage: run_pytest.sh [BUILD]: with a build tree, its programs are tested too.
set -u
cd "$(dirname "$0")/../.." || exit 1
py=/usr/bin/python3
modules="numpy, xarray, matplotlib, netCDF4, pytest"
if ! "$py" -c "import $modules" 2>/dev/null; then
  echo "$py lacks one of: $modules" >&2
  echo "install: apt-get install python3-numpy python3-xarray python3-matplotlib python3-netcdf4 python3-pytest" >&2
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
fi
export PYTHONDONTWRITEBYTECODE=1 MPLBACKEND=Agg
if [ $# -gt 0 ]; then
  I2M_BUILD_DIR=$(cd "$1" && pwd) || exit 1
  export I2M_BUILD_DIR
fi
"$py" -m pytest -q
status=$?
if [ "$status" -eq 5 ]; then
  echo "pytest collected no test" >&2
  exit 1
fi
exit "$status"
