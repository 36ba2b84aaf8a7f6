#!/usr/bin/env bash
# Compares ListLine's float output with a Fortran compiler's list-directed
# write on 200 000 values. Skips (77) without gfortran, except in CI.
set -eu
checker=$1 source=$2
if ! command -v gfortran > /dev/null; then
  [[ ${CI:-} == true ]] && { echo "gfortran missing in CI"; exit 1; }
  echo "gfortran not installed: skipped"; exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gfortran -O0 -o "$tmp/reference" "$source"
"$tmp/reference" > "$tmp/reference.txt"
"$checker" < "$tmp/reference.txt"
