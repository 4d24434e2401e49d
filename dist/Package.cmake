# The Debian package of an installed tree under /usr, made by CPack's DEB
# generator (scripts/package.sh runs it): korina_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korina)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORINA_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "turns a square of a picture into an HTML page of coloured characters
ＫＯＲＩＮＡ is a desktop tool with a Japanese user interface that turns a
square region of a picture (JPEG, PNG, GIF, WebP, TIFF or BMP) into an HTML
page of coloured full-width characters: one glyph per pixel in its colour,
or one glyph per block of pixels in the block's average colour.
.
The command korina export writes such pages without a window, for scripts
and servers.")
# The libraries the executable and the window library link, as
# dpkg-shlibdeps finds them, and what no link shows: Qt's WebP and TIFF
# readers, which the program needs for the kinds its desktop entry offers
# to open. The README says why the others are recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic | fonts-noto-cjk | fonts-japanese-gothic, qt6-translations-l10n")
include(CPack)
