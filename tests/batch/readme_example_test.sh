#!/usr/bin/env bash
# The convert-many example of docs/batch.md, run exactly as printed from a folder laid
# out as the source folder (scripts/, share/, build/release/), so that its
# relative paths mean what they mean there; the output matches the printed one
# but for the seconds and the rate.
# Usage: readme_example_test.sh SOURCE BINDIR. Exit 77: skipped.
set -u
src=$1 bin=$2
for tool in parallel grib_get; do
  command -v $tool > /dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
[[ -r /usr/share/doc/python-grib-doc/examples/gfs.grb ]] || { echo "skipped: python-grib-doc not installed"; exit 77; }

# The command (a '$ scripts/convert-many' line and its continuations) and the
# lines printed under it, up to the blank line.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
awk '/^    \$ scripts\/convert-many /, /^$/' "$src/docs/batch.md" > "$tmp/example.txt" ||
  { echo "FAIL: cannot read $src/docs/batch.md"; exit 1; }
command=$(awk 'NR == 1 || cont { sub(/^ *(\$ )?/, ""); print; cont = /\\$/; next } { exit }' "$tmp/example.txt")
printed=$(awk 'done { print } !/\\$/ && !done { done = 1 }' "$tmp/example.txt" | sed '/^$/d; s/^    //')
[[ -n $command && -n $printed ]] || { echo "FAIL: no convert-many example in docs/batch.md"; exit 1; }

cd "$tmp"
ln -s "$src/scripts" scripts
ln -s "$src/share" share
mkdir build
ln -s "$bin" build/release
got=$(bash -c "$command" 2> err.txt)
status=$?
# The seconds of each time, and the wall time and rate of the count line, differ from run to run.
columns() {
  awk '{ if (NF == 4) print $1, $2, $4; else print }' | sed -E 's/in [0-9:]+ of wall time, [0-9]+ an hour$/in - of wall time, - an hour/'
}
if ((status != 0)) || [[ $(columns <<< "$got") != $(columns <<< "$printed") ]]; then
  echo "FAIL: the docs/batch.md example, status $status"
  echo "--- command:"; echo "$command"
  echo "--- printed:"; echo "$printed"
  echo "--- got:"; echo "$got"; cat err.txt
  exit 1
fi
echo "the docs/batch.md example runs as printed"
