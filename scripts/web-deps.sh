#!/usr/bin/env bash
# Builds the C libraries of the web build with emscripten from Debian's own
# source of the versions the desktop program links, into DEPS (default
# build-web/deps): libjpeg (libjpeg62-turbo), libexif, zlib, libpng and libwebp. A library whose
# build is already there is neither fetched nor compiled again.
#
# The sources come through apt-get source with a deb-src list, a package
# state and a cache of this build's own (scripts/web-sources.py), so the
# system's apt configuration is left as it is.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
root=$PWD
deps=$(realpath -m "${1:-build-web/deps}")
mkdir -p "$deps"

# The libraries' licence notices for the page's folder (LICENSES.txt),
# taken from the same Debian sources, after the program's own licence.
write_licences() {
  local jpeg_src=$deps/src/$(basename "$1") exif_src=$deps/src/$(basename "$2") zlib_src=$deps/src/$(basename "$3")
  local png_src=$deps/src/$(basename "$4") webp_src=$deps/src/$(basename "$5")
  local exif_version=${2##*/libexif-}
  section() { printf '\n\n%s\n%s\n\n' "$1" "$(printf '%*s' "${#1}" '' | tr ' ' '=')"; }
  {
    cat <<TEXT
ＫＯＲＩＮＡ's web page: its licences
=====================================

This folder (index.html, page.js, page.css, engine.js, glyph-maps.js) is ＫＯＲＩＮＡ, under
the MIT licence (1, below). Its engine, the WebAssembly inside engine.js,
also holds these libraries, compiled from Debian 12's source packages
(the versions are Debian's), each under its own licence, whose text
follows:

  2. libjpeg-turbo $(basename "$1" | sed 's/^libjpeg-turbo-//'): the IJG licence and the Modified (3-clause) BSD
     licence:
     This software is based in part on the work of the Independent JPEG Group.
  3. libpng $(basename "$4" | sed 's/^libpng-//'): the PNG Reference Library licence.
  4. zlib $(basename "$3" | sed 's/^zlib-//'): the zlib licence.
  5. libwebp $(basename "$5" | sed 's/^libwebp-//'): the BSD 3-clause licence, with its patent grant.
  6. libexif $exif_version: the GNU Lesser General Public License 2.1 or
     later.

libexif is linked statically into the engine. To relink the engine with a
changed libexif (LGPL 2.1, section 6), take ＫＯＲＩＮＡ's source, which this
folder is built from and which is published with the program: its build
script scripts/web-deps.sh fetches libexif $exif_version from Debian's
archive (apt-get source libexif=$exif_version; every Debian version is also
kept at https://snapshot.debian.org/package/libexif/) into
build-web/deps/src/libexif-$exif_version and compiles it, and scripts/web.sh
--build-only links the engine and writes this folder. Change the library's
source there, remove build-web/deps/libexif-$exif_version, and run
scripts/web.sh --build-only again.
TEXT
    section "1. ＫＯＲＩＮＡ (LICENSE)"
    cat "$root/LICENSE"
    section "2. libjpeg-turbo (LICENSE.md and README.ijg of Debian's source package libjpeg-turbo)"
    cat "$jpeg_src/LICENSE.md"
    printf '\n\n'
    cat "$jpeg_src/README.ijg"
    section "3. libpng (LICENSE of Debian's source package libpng1.6)"
    cat "$png_src/LICENSE"
    section "4. zlib (LICENSE of Debian's source package zlib)"
    cat "$zlib_src/LICENSE"
    section "5. libwebp (COPYING and PATENTS of Debian's source package libwebp)"
    cat "$webp_src/COPYING"
    printf '\n'
    cat "$webp_src/PATENTS"
    section "6. libexif (debian/copyright and COPYING of Debian's source package libexif)"
    # The notice of the library's own files, then the licence.
    awk 'BEGIN { RS = ""; ORS = "\n\n" } /^Files: \*\n/ { print }' "$exif_src/debian/copyright"
    cat "$exif_src/COPYING"
  } >"$deps/LICENSES.txt.part"
  mv "$deps/LICENSES.txt.part" "$deps/LICENSES.txt"
}

# "source-package version" of the package the desktop build links.
source_of() { dpkg-query -W -f='${source:Package} ${source:Version}\n' "$1"; }

apt_dir=$deps/apt
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::State::status=/var/lib/dpkg/status"
  -o "APT::Sandbox::User=root"
)
apt_ready=0
prepare_apt() {
  [ "$apt_ready" = 1 ] && return
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  python3 "$root/scripts/web-sources.py" > "$apt_dir/sources.list"
  apt-get "${apt_options[@]}" -qq update
  apt_ready=1
}

# Unpacks the Debian source of package $1 (with Debian's patches applied)
# into $2 unless it is there.
fetch_source() {
  local package=$1 into=$2
  [ -f "$into/.unpacked" ] && return
  read -r src version < <(source_of "$package")
  prepare_apt
  rm -rf "$into" "$into.fetch"
  mkdir -p "$into.fetch"
  if ! (cd "$into.fetch" && apt-get "${apt_options[@]}" -qq source "$src=$version" >/dev/null 2>&1); then
    # An installed version that the archive no longer holds (a security
    # update replaced it): the archive's newest of the same upstream release.
    local upstream=${version%-*} candidate fetched=0
    for candidate in $(apt-cache "${apt_options[@]}" showsrc "$src" 2>/dev/null | sed -n 's/^Version: //p' |
      grep -F "$upstream-" | sort -rV); do
      if (cd "$into.fetch" && apt-get "${apt_options[@]}" -qq source "$src=$candidate" >/dev/null 2>&1); then
        echo "$src $version is no longer in the archive; built $candidate of the same release" >&2
        fetched=1
        break
      fi
    done
    [ "$fetched" = 1 ] || { echo "no source of $src $upstream in the archive" >&2; return 1; }
  fi
  local unpacked
  unpacked=$(find "$into.fetch" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  mv "$unpacked" "$into"
  rm -rf "$into.fetch"
  touch "$into/.unpacked"
}

jobs=$(nproc)

# libjpeg62-turbo: the 6.2 programming interface, as the desktop's, built
# without the SIMD code (which gives the same pixels) and without TurboJPEG.
# CMake's size probe misreads wasm32's sizes, so they are given.
build_libjpeg() {
  read -r src version < <(source_of libjpeg62-turbo-dev)
  local name=libjpeg-turbo-${version#*:}
  local prefix=$deps/$name
  [ -f "$prefix/lib/libjpeg.a" ] && { echo "$prefix"; return; }
  fetch_source libjpeg62-turbo-dev "$deps/src/$name" >&2
  emcmake cmake -S "$deps/src/$name" -B "$deps/build/$name" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF \
    -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4 >&2
  cmake --build "$deps/build/$name" --target jpeg-static -j "$jobs" >&2
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$deps/build/$name/libjpeg.a" "$prefix/lib/"
  cp "$deps/build/$name/jconfig.h" "$deps/src/$name/jpeglib.h" "$deps/src/$name/jmorecfg.h" \
    "$deps/src/$name/jerror.h" "$prefix/include/"
  echo "$prefix"
}

# A plain C library compiled file by file into lib<name>.a under the
# prefix: its name, the prefix, the source and build folders, and the C
# files (relative to the source; an object is named after its path, as two
# folders may hold files of one name). CFLAGS_EXTRA adds include folders.
build_plain_c() {
  local name=$1 prefix=$2 source=$3 build=$4
  shift 4
  mkdir -p "$build/obj" "$prefix/lib" "$prefix/include"
  local c objects=()
  for c in "$@"; do
    local o=$build/obj/${c//\//-}
    o=${o%.c}.o
    emcc -O2 -I"$source" ${CFLAGS_EXTRA:-} -c "$source/$c" -o "$o" >&2
    objects+=("$o")
  done
  emar rcs "$prefix/lib/lib$name.a" "${objects[@]}" >&2
}

# libexif: Debian's source comes without a configure script, and the
# library is plain C with two generated headers, so it is compiled here
# directly: without translations, as the desktop reads only the orientation.
build_libexif() {
  read -r src version < <(source_of libexif-dev)
  local name=libexif-$version
  local prefix=$deps/$name
  [ -f "$prefix/lib/libexif.a" ] && { echo "$prefix"; return; }
  fetch_source libexif-dev "$deps/src/$name" >&2
  local build=$deps/build/$name
  rm -rf "$build"
  mkdir -p "$build/gen/libexif" "$prefix/include/libexif"
  printf '#define GETTEXT_PACKAGE "libexif-12"\n#define LOCALEDIR "/usr/share/locale"\n#define HAVE_LOCALTIME_R 1\n' \
    > "$build/gen/config.h"
  printf '#include <stdint.h>\n' > "$build/gen/libexif/_stdint.h"
  local c files=()
  for c in "$deps/src/$name"/libexif/*.c "$deps/src/$name"/libexif/*/*.c; do
    files+=("${c#"$deps/src/$name"/}")
  done
  CFLAGS_EXTRA="-I$build/gen" build_plain_c exif "$prefix" "$deps/src/$name" "$build" "${files[@]}" >&2
  cp "$deps/src/$name"/libexif/*.h "$prefix/include/libexif/"
  cp "$build/gen/libexif/_stdint.h" "$prefix/include/libexif/"
  echo "$prefix"
}

# zlib and libpng, which the desktop's Qt reads PNG pictures with.
build_zlib() {
  read -r src version < <(source_of zlib1g-dev)
  local name=zlib-${version#*:}
  local prefix=$deps/$name
  [ -f "$prefix/lib/libz.a" ] && { echo "$prefix"; return; }
  fetch_source zlib1g-dev "$deps/src/$name" >&2
  build_plain_c z "$prefix" "$deps/src/$name" "$deps/build/$name" \
    adler32.c crc32.c inffast.c inflate.c inftrees.c zutil.c uncompr.c >&2
  cp "$deps/src/$name"/zlib.h "$deps/src/$name"/zconf.h "$prefix/include/"
  echo "$prefix"
}

build_libpng() {
  read -r src version < <(source_of libpng-dev)
  local name=libpng-$version
  local prefix=$deps/$name
  [ -f "$prefix/lib/libpng.a" ] && { echo "$prefix"; return; }
  fetch_source libpng-dev "$deps/src/$name" >&2
  cp "$deps/src/$name/scripts/pnglibconf.h.prebuilt" "$deps/src/$name/pnglibconf.h"
  local zlib=$1
  CFLAGS_EXTRA="-I$zlib/include" build_plain_c png "$prefix" "$deps/src/$name" "$deps/build/$name" \
    png.c pngerror.c pngget.c pngmem.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c >&2
  cp "$deps/src/$name"/png.h "$deps/src/$name"/pngconf.h "$deps/src/$name"/pnglibconf.h "$prefix/include/"
  echo "$prefix"
}

# libwebp's decoder, which the desktop's Qt reads WebP pictures with (its
# plugin links libwebp7): the generic C code; the SIMD files compile to
# nothing without the instruction sets. And its demuxer with the animation
# decoder (libwebpdemux2 on the desktop), for an animated WebP's frames.
build_libwebp() {
  read -r src version < <(source_of libwebp7)
  local name=libwebp-$version
  local prefix=$deps/$name
  [ -f "$prefix/lib/libwebp.a" ] && [ -f "$prefix/lib/libwebpdemux.a" ] && { echo "$prefix"; return; }
  [ -d "$deps/src/$name" ] || fetch_source libwebp7 "$deps/src/$name" >&2
  local c files=()
  for c in "$deps/src/$name"/src/dec/*.c "$deps/src/$name"/src/dsp/*.c "$deps/src/$name"/src/utils/*.c; do
    files+=("${c#"$deps/src/$name"/}")
  done
  build_plain_c webp "$prefix" "$deps/src/$name" "$deps/build/$name" "${files[@]}" >&2
  build_plain_c webpdemux "$prefix" "$deps/src/$name" "$deps/build/$name" src/demux/demux.c \
    src/demux/anim_decode.c >&2
  mkdir -p "$prefix/include/webp"
  cp "$deps/src/$name"/src/webp/decode.h "$deps/src/$name"/src/webp/types.h "$deps/src/$name"/src/webp/demux.h \
    "$deps/src/$name"/src/webp/mux_types.h "$prefix/include/webp/"
  echo "$prefix"
}

jpeg=$(build_libjpeg)
exif=$(build_libexif)
zlib=$(build_zlib)
png=$(build_libpng "$zlib")
webp=$(build_libwebp)
write_licences "$jpeg" "$exif" "$zlib" "$png" "$webp"
cat > "$deps/deps.cmake" <<CMAKE
set(KORINA_WEB_JPEG_PREFIX "$jpeg")
set(KORINA_WEB_EXIF_PREFIX "$exif")
set(KORINA_WEB_ZLIB_PREFIX "$zlib")
set(KORINA_WEB_PNG_PREFIX "$png")
set(KORINA_WEB_WEBP_PREFIX "$webp")
CMAKE
