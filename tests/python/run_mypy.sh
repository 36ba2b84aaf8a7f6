#!/usr/bin/env bash
# Checks the type hints of the Python distribution with Debian's mypy, as
# pyproject.toml configures it (strict for i2m_common and i2m_batch), against
# the modules of Debian's interpreter. Outside CI, a machine without mypy
# skips (status 77).
# Usage: run_mypy.sh [BUILD]: the build tree keeps mypy's cache.
set -u
cd "$(dirname "$0")/../.." || exit 1
if ! command -v mypy > /dev/null; then
  echo "mypy is not installed (apt-get install mypy)" >&2
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
fi
cache=/dev/null
if [ $# -gt 0 ]; then cache=$1/mypy-cache; fi
exec mypy --python-executable /usr/bin/python3 --cache-dir="$cache"
