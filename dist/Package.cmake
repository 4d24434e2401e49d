# The Debian package's control data, which scripts/package.sh builds the
# .deb with (dpkg-shlibdeps, dpkg-gencontrol, dpkg-deb, as a Debian
# package's build does): build-package/debian/control and changelog.
# Depends: what the program and the window library link, as dpkg-shlibdeps
# finds it, and what no link shows: Qt's WebP and TIFF readers, for the
# kinds the desktop entry offers to open. Recommends: a Japanese font and
# Qt's Japanese texts for the window, which korina export needs neither of.
# Suggests: xdg-open, with which the window shows a saved page.
configure_file(${CMAKE_CURRENT_LIST_DIR}/control ${CMAKE_BINARY_DIR}/debian/control @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
file(WRITE ${CMAKE_BINARY_DIR}/debian/source-date-epoch "${KORINA_SOURCE_DATE_EPOCH}\n")
