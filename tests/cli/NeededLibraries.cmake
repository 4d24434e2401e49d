# The korina executable, and the command line's tests built as it is, name
# no GUI library among the libraries they need: the command line starts
# with Qt's core library alone, and the window's libraries come with the
# window library when they are needed.
#   cmake -DEXECUTABLE=<korina or cli_tests> -P NeededLibraries.cmake
cmake_minimum_required(VERSION 3.25)
find_program(READELF readelf REQUIRED)
execute_process(COMMAND "${READELF}" -d "${EXECUTABLE}" RESULT_VARIABLE result OUTPUT_VARIABLE dynamic)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf -d failed: ${result}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
if(NOT needed MATCHES "libQt6Core")
  message(FATAL_ERROR "${EXECUTABLE} needs no Qt core library: ${needed}")
endif()
foreach(library libQt6Gui libQt6Widgets libQt6OpenGL libQt6DBus libX11 libxcb libGL libEGL libfontconfig
                libfreetype libharfbuzz libpng)
  if(needed MATCHES "${library}")
    message(FATAL_ERROR "${EXECUTABLE} needs ${library}: ${needed}")
  endif()
endforeach()
