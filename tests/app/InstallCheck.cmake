# Installs the build into a fresh prefix and checks what a desktop needs to
# offer the program for pictures: the program, its desktop entry with every
# picture type it reads, and its icon. The entry is validated with
# desktop-file-validate where that is installed.
#   cmake -DBUILD=<build dir> -DPREFIX=<scratch prefix> -P InstallCheck.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(entry "${PREFIX}/share/applications/korina.desktop")
foreach(path "${PREFIX}/bin/korina" "${entry}" "${PREFIX}/share/icons/hicolor/32x32/apps/korina.png")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(STRINGS "${entry}" lines)
if(NOT "Exec=korina %f" IN_LIST lines)
  message(FATAL_ERROR "the entry does not start korina with the file: ${lines}")
endif()
if(NOT "Icon=korina" IN_LIST lines)
  message(FATAL_ERROR "the entry does not name the installed icon")
endif()
list(FILTER lines INCLUDE REGEX "^MimeType=")
foreach(type image/jpeg image/bmp image/png image/gif image/webp image/tiff)
  if(NOT lines MATCHES "[=;]${type};")
    message(FATAL_ERROR "MimeType does not list ${type}: ${lines}")
  endif()
endforeach()

set(korina "${PREFIX}/bin/korina")
set(work "${PREFIX}/pictures")
file(MAKE_DIRECTORY "${work}")
execute_process(COMMAND "${PICTURES_TOOL}" "${work}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the pictures could not be written: ${result}")
endif()
execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${korina}" export -q logo.png photo.jpg
                WORKING_DIRECTORY "${work}" RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "the installed korina export failed: ${result} ${err}")
endif()
foreach(page logo.html photo.html)
  file(READ "${work}/${page}" text LIMIT 64)
  if(NOT text MATCHES "^<HTML>")
    message(FATAL_ERROR "the installed korina export wrote no page ${page}: ${text}")
  endif()
endforeach()
# The window stays up until it is closed: still running after a few seconds.
# Its settings are the check's own, never the user's.
execute_process(COMMAND env QT_QPA_PLATFORM=offscreen "XDG_CONFIG_HOME=${PREFIX}/config" "${korina}" photo.jpg
                WORKING_DIRECTORY "${work}"
                TIMEOUT 3 RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result MATCHES "timeout")
  message(FATAL_ERROR "the installed window did not stay up: ${result} ${err}")
endif()

find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message("SKIPPED: desktop-file-validate is not installed (Debian package desktop-file-utils)")
  return()
endif()
execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
