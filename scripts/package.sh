#!/usr/bin/env bash
# Builds the Debian package build/korina_<version>_<arch>.deb as a Debian
# package's build does: the program built in build-package/ with Debian's
# build flags (the hardening every Debian package gets), installed under
# /usr and stripped, its dependencies found by dpkg-shlibdeps, its control
# file written by dpkg-gencontrol, packed by dpkg-deb. Two builds of one
# commit give the same bytes: every time in it is the release's
# (SOURCE_DATE_EPOCH, dist/changelog's newest date).
#
#   scripts/package.sh      then: sudo apt-get install ./build/korina_*.deb
#
# Installs only the packages the package's build needs. KORINA_COMMIT names
# the commit where the source is no git checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022
scripts/install-deps.sh --package-build

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake --preset package -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" ${KORINA_COMMIT:+-DKORINA_COMMIT="$KORINA_COMMIT"} >/dev/null
cmake --build --preset package --parallel "$(nproc)"

build=build-package
SOURCE_DATE_EPOCH=$(cat "$build/debian/source-date-epoch")
export SOURCE_DATE_EPOCH
stage="$build/debian/korina"
rm -rf "$stage"
DESTDIR="$PWD/$stage" cmake --install "$build" --strip >/dev/null
# strip keeps the compiler's identification; Debian's builds cut it too.
while IFS= read -r -d '' elf; do
  objcopy --remove-section=.comment "$elf"
done < <(find "$stage" -type f \( -path '*/bin/*' -o -name '*.so' \) -print0)

mkdir -p "$stage/DEBIAN"
(
  cd "$build"
  rm -f debian/substvars
  mapfile -t binaries < <(find debian/korina -type f \( -path '*/bin/*' -o -name '*.so' \) | LC_ALL=C sort)
  dpkg-shlibdeps -Tdebian/substvars "${binaries[@]/#/-e}"
  dpkg-gencontrol -pkorina -Pdebian/korina -cdebian/control -ldebian/changelog -Tdebian/substvars
)
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z |
  xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p build
version=$(sed -n 's/^Version: //p' "$stage/DEBIAN/control")
arch=$(sed -n 's/^Architecture: //p' "$stage/DEBIAN/control")
deb="build/korina_${version}_${arch}.deb"
rm -f build/korina_*.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
