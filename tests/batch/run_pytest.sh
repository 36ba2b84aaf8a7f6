#!/usr/bin/env bash
# The batch driver's unit tests (python/i2m_batch/tests) with Debian's
# interpreter. Outside CI, a machine without pytest skips (status 77).
set -u
cd "$(dirname "$0")/../../python/i2m_batch" || exit 1
py=/usr/bin/python3
if ! "$py" -c "import pytest" 2> /dev/null; then
  echo "$py lacks pytest (apt-get install python3-pytest)" >&2
  [[ ${CI:-} == true ]] && exit 1
  exit 77
fi
PYTHONDONTWRITEBYTECODE=1 "$py" -m pytest -q -p no:cacheprovider tests
