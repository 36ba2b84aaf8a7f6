#!/usr/bin/env bash
# An upgrade as an operator makes it: commits to a copy of this source tree
# (with a history of its own) and packages each commit in one build tree, as
# a developer does, then installs the packages one after the other with
# apt-get. Each package must be named after its commit, and carry that
# version in its Version and in every program: the first after a plain
# commit is made by cpack alone (which rebuilds the tree), the next after a
# commit that stages nothing. dpkg and every program must report the version
# installed last, the files must be its package's, and a file only an earlier
# package held must be gone. It installs into the system, so it needs root;
# it removes the package again at the end.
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

# The tree as it is, tracked files and new ones, committed three times: the
# second commit drops a page that only the earliest package installs.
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

# The README's commands as it prints them, run from the source folder (the
# build tree is build/release): the package, then apt-get install of the
# file its programs' version names.
cpack_line=$(sed -n 's/^    \((cd build\/release && cpack .*)\)$/\1/p' "$src/README.md")
install_line=$(sed -n 's/^    \(apt-get install \.\/build\/release\/.*\.deb\)$/\1/p' "$src/README.md")
[[ -n $cpack_line && -n $install_line ]] || fail "README.md shows no cpack line or no apt-get install of its package"
package() {
  (cd "$src" && bash -c "$cpack_line" > "$tmp/cpack.log" 2>&1) || fail "$cpack_line: $(tail -20 "$tmp/cpack.log")"
  local deb wrote
  deb=$(cd "$src" && bash -c "printf '%s\n' ${install_line#apt-get install }")
  wrote=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$tmp/cpack.log")
  [[ $wrote == "$src/${deb#./}" ]] || fail "cpack wrote $wrote, README.md's apt-get install names $deb"
  echo "$deb"
}
# The package's file name, its Version and the commit agree.
check_names_commit() {
  local deb=$1 version commit
  version=$(dpkg-deb -f "$src/$deb" Version)
  commit=+git$(git -C "$src" rev-list --count HEAD).$(git -C "$src" rev-parse --short HEAD)-1
  [[ $(basename "$deb") == "input2modeldata_${version}_amd64.deb" ]] || fail "$deb holds version $version"
  [[ $version == *"$commit" ]] || fail "$deb is version $version, the commit $commit"
}
cmake -S "$src" -B "$src/build/release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF > "$tmp/configure.log" 2>&1 ||
  fail "the configure step failed: $(tail -20 "$tmp/configure.log")"
cmake --build "$src/build/release" -j4 > "$tmp/build.log" 2>&1 || fail "the build failed: $(tail -20 "$tmp/build.log")"
earlier=$(package)
check_names_commit "$earlier"
mv "$src/$earlier" "$tmp/"
earlier=$tmp/$(basename "$earlier")
git -C "$src" rm -q "$dropped"
commit commit -q -m later
later=$(package)
check_names_commit "$later"
mv "$src/$later" "$tmp/"
later=$tmp/$(basename "$later")
commit commit -q --allow-empty -m last
cmake --build "$src/build/release" -j4 > "$tmp/build.log" 2>&1 || fail "the build failed: $(tail -20 "$tmp/build.log")"
last=$(package)
check_names_commit "$last"
earlier_version=$(dpkg-deb -f "$earlier" Version)
later_version=$(dpkg-deb -f "$later" Version)
last_version=$(dpkg-deb -f "$src/$last" Version)
dpkg --compare-versions "$later_version" gt "$earlier_version" ||
  fail "the later package's version $later_version does not sort after $earlier_version"
dpkg --compare-versions "$last_version" gt "$later_version" ||
  fail "the last package's version $last_version does not sort after $later_version"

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
# The last as the README installs it, from the source folder.
(cd "$src" && bash -c "$install_line -y -qq --no-install-recommends") > "$tmp/apt.log" 2>&1 ||
  fail "$install_line: $(cat "$tmp/apt.log")"
check_installed "$last_version" "$src/$last"
echo "check_upgrade: apt-get upgrades $earlier_version to $later_version to $last_version"
