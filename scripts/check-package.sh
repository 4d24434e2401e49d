#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it on this
# machine as a user gets it: lintian finds no error; apt installs it with
# everything it depends on; the installed program alone, outside the build
# tree, prints its version, writes the same pages as the build tree's for a
# JPEG and a PNG, starts its window and keeps it up; its manual page, bash
# completion, desktop entry and AppStream metadata are found and valid; and
# `apt-get purge` leaves none of its files behind. Korina is purged at the
# end however the check ends; an installed korina package is removed first.
#
# Needs root or sudo (it installs a package); without either it says so and
# checks nothing. Needs the tests build (build/) for the fixture pictures
# and the build tree's pages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "SKIPPED package check: installing the package needs root or sudo, and neither is here"
    exit 0
  fi
  sudo="sudo"
fi
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -qq "$@"; }

deb=$(scripts/package.sh | tail -n 1)
[ -f "$deb" ] || { echo "no package: $deb" >&2; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
echo "== $deb"
dpkg-deb -f "$deb" Depends Recommends

echo "== lintian"
lintian --fail-on error "$deb"

[ -x build/tests/app/install_pictures ] || cmake --build build --target install_pictures korina >/dev/null

work=$(mktemp -d)
installed_files=""
finish() {
  local status=$?
  if dpkg-query -W -f='${Status}' korina 2>/dev/null | grep -q installed; then
    apt_get purge korina >/dev/null || status=1
  fi
  rm -rf "$work"
  exit $status
}
trap finish EXIT

echo "== install"
if dpkg-query -W -f='${Status}' korina 2>/dev/null | grep -q "install ok"; then
  echo "removing the korina package installed before"
  apt_get purge korina >/dev/null
fi
apt_get install "./$deb" >/dev/null
# Every dependency and recommendation is there (apt installs recommended
# packages unless told not to).
dpkg-query -W -f='${Status} ${Version}\n' korina | grep -qx "install ok installed $version"
for field in Depends Recommends; do
  IFS=',' read -ra alternatives <<<"$(dpkg-deb -f "$deb" "$field")"
  for alternative in "${alternatives[@]}"; do
    found=""
    IFS='|' read -ra names <<<"$alternative"
    for name in "${names[@]}"; do
      name=$(echo "$name" | sed 's/(.*)//; s/ //g')
      if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then found=$name; fi
    done
    if [ -z "$found" ] && [ "$field" = Depends ]; then
      echo "not installed: $alternative" >&2
      exit 1
    fi
    [ -n "$found" ] || echo "not installed (recommended only, apt is set not to install those): $alternative"
  done
done
installed_files=$(dpkg -L korina)

echo "== the installed program, outside the build tree"
cd "$work"
export PATH=/usr/bin:/bin
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
[ "$(command -v korina)" = /usr/bin/korina ]
got=$(korina --version)
[ "$got" = "korina $version" ] || { echo "korina --version: $got, not korina $version" >&2; exit 1; }
echo "$got"

"$root/build/tests/app/install_pictures" "$work"
mkdir installed built
korina export -q -o installed/ photo.jpg logo.png
"$root/build/app/korina" export -q -o built/ photo.jpg logo.png
for page in photo.html logo.html; do
  cmp "installed/$page" "built/$page"
done
echo "korina export: photo.html and logo.html as the build tree writes them"

status=0
QT_QPA_PLATFORM=offscreen timeout 3 korina photo.jpg 2>window.err || status=$?
if [ "$status" -ne 124 ] || grep -q '^korina:' window.err; then
  echo "the installed window did not stay up (status $status):" >&2
  cat window.err >&2
  exit 1
fi
echo "window: still up after 3 seconds"

man -w korina
bash -c 'source /usr/share/bash-completion/completions/korina && complete -p korina'
desktop-file-validate /usr/share/applications/korina.desktop
appstreamcli validate --no-net /usr/share/metainfo/*korina*.metainfo.xml

echo "== purge"
cd "$root"
apt_get purge korina >/dev/null
left=()
while IFS= read -r path; do
  [ -n "$path" ] && [ "$path" != "/." ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    # A folder stays when another package has it too.
    dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <<<"$installed_files"
if [ ${#left[@]} -ne 0 ]; then
  echo "left behind after the purge:" >&2
  printf '  %s\n' "${left[@]}" >&2
  exit 1
fi
echo "purged: none of its $(echo "$installed_files" | wc -l) paths left"
