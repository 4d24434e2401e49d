#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) twice, the second time
# from a copy of the source in another folder, later, with other file
# times, and checks that the two are the same bytes; then checks it on
# this machine as a user gets it: lintian finds no tag at any level; apt
# installs it with everything it depends on; the installed program alone,
# outside the build tree, prints its version, writes the same pages as the
# build tree's for a JPEG and a PNG, starts its window and keeps it up, and
# without a display says so in one line and ends with status 1; its
# manual page, bash completion, desktop entry (in Japanese too) and
# AppStream metadata are found and valid; its document folder holds the
# user's README, the copyright and the changelog; and `apt-get purge`
# leaves none of its files behind. Korina is purged at the end however the
# check ends; an installed korina package is removed first.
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

# Both builds name the same commit: the copy is no git checkout.
KORINA_COMMIT=$(git describe --always --dirty --abbrev=12 --exclude='*' 2>/dev/null || echo unknown)
export KORINA_COMMIT
deb=$(scripts/package.sh | tail -n 1)
[ -f "$deb" ] || { echo "no package: $deb" >&2; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
echo "== $deb"
dpkg-deb -f "$deb" Depends Recommends Suggests

echo "== reproducible: a second build, elsewhere and later"
# A copy of the source (what git has and what it would add), its files
# written now: other times, another folder, no build trees.
mkdir "$work/second"
git ls-files -z --cached --others --exclude-standard |
  (while IFS= read -r -d '' file; do [ -f "$file" ] && printf '%s\0' "$file"; done) |
  xargs -0 cp --parents -t "$work/second"
# Compiled afresh, not from the first build's objects in ccache.
second=$(CCACHE_DISABLE=1 "$work/second/scripts/package.sh" | tail -n 1)
if ! cmp "$deb" "$work/second/$second"; then
  echo "two builds of one source differ: $deb and a copy's $second" >&2
  diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$work/second/$second") >&2 || true
  exit 1
fi
rm -rf "$work/second"
echo "the same bytes: $(sha256sum "$deb" | cut -c1-16)…"

echo "== lintian"
# Every level, the experimental tags too; none may be left.
tags=$(lintian --info --pedantic --display-experimental --fail-on error,warning,info,pedantic,experimental "$deb" 2>&1 |
  grep -v '^running with root privileges' || true)
if [ -n "$tags" ]; then
  echo "$tags" >&2
  exit 1
fi
echo "no tags"

[ -x build/tests/app/install_pictures ] || cmake --build build --target install_pictures korina >/dev/null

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
# The program's version is the package's without its Debian revision.
got=$(korina --version)
[ "$got" = "korina ${version%-*}" ] || { echo "korina --version: $got, not korina ${version%-*}" >&2; exit 1; }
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

# No display, and a Wayland display named with no compositor behind it:
# one line that names korina export, status 1, no abort.
mkdir "$work/runtime"
for display in "" wayland-0; do
  status=0
  env ${display:+WAYLAND_DISPLAY=$display XDG_RUNTIME_DIR=$work/runtime} korina photo.jpg 2>nodisplay.err || status=$?
  if [ "$status" -ne 1 ] || [ "$(wc -l <nodisplay.err)" -ne 1 ] || ! grep -q "'korina export'" nodisplay.err; then
    echo "without a display (WAYLAND_DISPLAY='$display'), status $status and not one line naming korina export:" >&2
    cat nodisplay.err >&2
    exit 1
  fi
done
echo "no display: $(cat nodisplay.err) (status 1)"

man -w korina
bash -c 'source /usr/share/bash-completion/completions/korina && complete -p korina'
desktop-file-validate /usr/share/applications/korina.desktop
for key in 'Name[ja]' 'GenericName[ja]' 'Comment[ja]' 'Keywords[ja]'; do
  grep -qF "$key=" /usr/share/applications/korina.desktop || { echo "the desktop entry lacks $key" >&2; exit 1; }
done
appstreamcli validate --no-net /usr/share/metainfo/*korina*.metainfo.xml

# The documents: a user's README (under 4 KB, so not compressed, and no
# pictures to link), the licence notice, the changelog as Debian has them.
docs=/usr/share/doc/korina
[ "$(ls "$docs" | tr '\n' ' ')" = "README changelog.Debian.gz copyright " ] ||
  { echo "$docs holds: $(ls "$docs" | tr '\n' ' ')" >&2; exit 1; }
[ "$(stat -c %s "$docs/README")" -le 4096 ] || { echo "$docs/README is over 4 KB and not compressed" >&2; exit 1; }
# A picture is linked by Markdown or HTML; a .png output name in an example is not one.
if grep -nE '!\[|\]\([^)]*\.(png|svg)\)|<img' "$docs/README"; then echo "$docs/README links pictures" >&2; exit 1; fi
grep -q '^License: Expat$' "$docs/copyright"
zcat "$docs/changelog.Debian.gz" | head -n 1 | grep -q "^korina ($version) "
echo "documents: $(ls "$docs" | tr '\n' ' ')"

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
