#!/bin/sh
# helpers_answer_help.sh VERSION NAME=PATH...: each helper of the build and
# source trees answers -h and --help with its usage ("usage: NAME ...") and
# --version with "NAME VERSION..." on standard output with status 0, and
# takes neither for a file or folder to write.
set -u
version=$1
shift
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
for helper in "$@"; do
  name=${helper%%=*}
  path=${helper#*=}
  for arg in -h --help --version; do
    out=$("$path" "$arg" 2>err)
    status=$?
    case $arg in
      --version) want="$name $version" ;;
      *) want="usage: $name" ;;
    esac
    case $out in
      "$want"*) ;;
      *) echo "$name $arg: standard output does not begin with '$want': $out"; failed=1 ;;
    esac
    if [ "$status" -ne 0 ] || [ -s err ]; then
      echo "$name $arg: status $status, standard error: $(cat err)"
      failed=1
    fi
    rm -f err
    if [ -n "$(ls -A)" ]; then
      echo "$name $arg: wrote $(ls -A)"
      failed=1
      rm -rf ./* ./.[!.]*
    fi
  done
done
exit $failed
