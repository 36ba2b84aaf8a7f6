#!/usr/bin/env bash
# Writes the sample case into DIR and converts it there.
set -eu
make_case=$1 bin=$2 dir=$3
"$make_case" "$dir"
cd "$dir"
echo "--- converting in $dir"
"$bin" < stdin.txt
