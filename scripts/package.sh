#!/usr/bin/env bash
# Builds the Debian package build/korina_<version>_<arch>.deb: the program
# built in build-package/ with Debian's build flags (the hardening every
# Debian package gets), installed under /usr and packed by CPack.
#
#   scripts/package.sh      then: sudo apt-get install ./build/korina_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake --preset package -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build --preset package --parallel "$(nproc)"

rm -f build-package/korina_*.deb
(cd build-package && cpack >/dev/null)
mkdir -p build
deb=$(cd build-package && ls korina_*.deb)
rm -f build/korina_*.deb
mv "build-package/$deb" "build/$deb"
echo "build/$deb"
