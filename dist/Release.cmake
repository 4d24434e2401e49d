# The release this tree is: dist/changelog's newest entry gives its Debian
# version, which must be project(VERSION) with a Debian revision, and its
# date, the one date of the release. As dpkg does, the date is the build's
# SOURCE_DATE_EPOCH: the AppStream release, the manual page's date and the
# times that Qt's resource compiler and the package's archive record, so
# that two builds of one commit give the same bytes whenever they run.
#
# Sets KORINA_DEBIAN_VERSION (1.0-1), KORINA_SOURCE_DATE_EPOCH (seconds),
# KORINA_RELEASE_DATE (YYYY-MM-DD) and KORINA_BUILD_IDENTITY.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog korina_changelog)
list(GET korina_changelog 0 korina_newest)
if(NOT korina_newest MATCHES "^korina \\((${PROJECT_VERSION})-([0-9]+)\\) ")
  message(FATAL_ERROR "dist/changelog's newest entry is not version ${PROJECT_VERSION}-<revision>: ${korina_newest}")
endif()
set(KORINA_DEBIAN_VERSION ${CMAKE_MATCH_1}-${CMAKE_MATCH_2})
# Its trailer, the first line " -- name <address>  date" (RFC 5322 date).
foreach(line IN LISTS korina_changelog)
  if(line MATCHES "^ -- .+  ([A-Z][a-z][a-z], [^ ].*)$")
    set(korina_date "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()
if(NOT korina_date)
  message(FATAL_ERROR "dist/changelog's newest entry has no trailer with a date")
endif()
execute_process(COMMAND date -u -d "${korina_date}" +%s OUTPUT_VARIABLE KORINA_SOURCE_DATE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE korina_status)
if(NOT korina_status EQUAL 0 OR NOT KORINA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "dist/changelog's newest date is not a date: ${korina_date}")
endif()
execute_process(COMMAND date -u -d "@${KORINA_SOURCE_DATE_EPOCH}" +%Y-%m-%d OUTPUT_VARIABLE KORINA_RELEASE_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE)
# Edits of the changelog configure again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)

# The identity the executable and its window library share (a library left
# from another build is refused): the version and the commit, with "-dirty"
# for uncommitted changes. KORINA_COMMIT gives the commit where the source
# is no git checkout (a copy, a tarball).
if(NOT KORINA_COMMIT)
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} describe --always --dirty --abbrev=12 --exclude=*
                  OUTPUT_VARIABLE KORINA_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE korina_status)
  if(NOT korina_status EQUAL 0 OR NOT KORINA_COMMIT)
    set(KORINA_COMMIT unknown)
  endif()
endif()
set(KORINA_BUILD_IDENTITY "${PROJECT_VERSION}-${KORINA_COMMIT}")
