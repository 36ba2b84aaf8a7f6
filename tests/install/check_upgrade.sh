#!/usr/bin/env bash
# An upgrade as an operator makes it: packages two successive commits of this
# source tree (a copy with a history of its own), installs the earlier package
# with apt-get, then the later over it, and checks that dpkg and every program
# report the later version, that the files are the later package's and that a
# file only the earlier package held is gone. It installs into the system, so
# it needs root; it removes the package again at the end.
# Usage: check_upgrade.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "check_upgrade: $*" >&2; exit 1; }

if ((EUID != 0)); then
  echo "check_upgrade: skipped: installing a package needs root (CI runs as root)"
  exit 0
fi
if dpkg-query -W -f='${Status}' input2modeldata 2>/dev/null | grep -q 'install ok installed'; then
  echo "check_upgrade: skipped: input2modeldata is installed here, and the test would replace it"
  exit 0
fi
tmp=$(mktemp -d)
trap 'dpkg --purge input2modeldata > /dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
export DEBIAN_FRONTEND=noninteractive PYTHONDONTWRITEBYTECODE=1 MPLBACKEND=Agg

# The tree as it is, tracked files and new ones, committed twice: the later
# commit drops a page that only the earlier package installs.
src=$tmp/src
mkdir "$src"
git -C "$root" ls-files -z --cached --others --exclude-standard |
  (cd "$root" && tar --null -T - --ignore-failed-read -cf -) | tar -xf - -C "$src"
dropped=docs/dropped-by-the-upgrade.md
echo "# A page the later package no longer has" > "$src/$dropped"
commit() { git -C "$src" -c user.name=check_upgrade -c user.email=check_upgrade@input2modeldata.invalid "$@"; }
git -C "$src" init -q
git -C "$src" add -A
commit commit -q -m earlier

package() {
  cmake --build "$tmp/build" -j4 > "$tmp/build.log" 2>&1 || fail "the build failed: $(tail -20 "$tmp/build.log")"
  (cd "$tmp/build" && cpack -G DEB -B "$tmp/$1" > /dev/null)
  ls "$tmp/$1"/*.deb
}
cmake -S "$src" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF > "$tmp/configure.log" 2>&1 ||
  fail "the configure step failed: $(tail -20 "$tmp/configure.log")"
earlier=$(package earlier)
git -C "$src" rm -q "$dropped"
commit commit -q -m later
later=$(package later)
earlier_version=$(dpkg-deb -f "$earlier" Version)
later_version=$(dpkg-deb -f "$later" Version)
dpkg --compare-versions "$later_version" gt "$earlier_version" ||
  fail "the later package's version $later_version does not sort after $earlier_version"

# The installed package, its programs and its files are those of VERSION.
check_installed() {
  local version=$1 deb=$2 installed tool
  installed=$(dpkg-query -W -f='${Version}' input2modeldata)
  [[ $installed == "$version" ]] || fail "dpkg reports $installed after installing $version"
  dpkg --verify input2modeldata || fail "installed files differ from the package $version"
  for tool in $(dpkg -L input2modeldata | grep '^/usr/bin/'); do
    [[ $("$tool" --version) == "$(basename "$tool") ${version%-1}" ]] ||
      fail "$tool --version: $("$tool" --version), the package is $version"
    man -w "$(basename "$tool")" > /dev/null || fail "no man page for $tool"
  done
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print substr($6, 2) }' | while read -r f; do
    [[ -e $f ]] || fail "$deb's $f is not installed"
  done
}
apt-get install -y -qq --no-install-recommends "$earlier" > "$tmp/apt.log" 2>&1 ||
  fail "apt-get install $earlier: $(cat "$tmp/apt.log")"
check_installed "$earlier_version" "$earlier"
[[ -e /usr/share/doc/input2modeldata/$dropped ]] || fail "the earlier package lacks $dropped"
apt-get install -y -qq --no-install-recommends "$later" > "$tmp/apt.log" 2>&1 ||
  fail "apt-get install $later: $(cat "$tmp/apt.log")"
check_installed "$later_version" "$later"
[[ ! -e /usr/share/doc/input2modeldata/$dropped ]] || fail "the upgrade leaves $dropped behind"
echo "check_upgrade: apt-get upgrades $earlier_version to $later_version"
