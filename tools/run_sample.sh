#!/usr/bin/env bash
# Writes a tiny case into DIR and converts it there.
set -eu
bin=$1 dir=$2
mkdir -p "$dir"
cd "$dir"
printf 'Tiny case\n4 3 2\n0\n10000\n-20000\n12000\n-17000\n1000\n1000\n1000\n850\n' > InputModelInf.txt
printf '2024010112\n' > adate.txt
printf 'anl.bin\nunused\n' > stdin.txt
echo "--- converting in $dir"
"$bin" < stdin.txt
