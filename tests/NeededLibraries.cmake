# An executable names no GUI library among the libraries it needs: the
# korina executable and the command line's tests built as it is (the
# command line starts with Qt's core library alone, and the window's
# libraries come with the window library when they are needed), the engine's
# tests, and the fuzz targets that read no picture through Qt.
#   cmake -DEXECUTABLE=<file> [-DQT_CORE=OPTIONAL] -P NeededLibraries.cmake
# Qt's core library must be among them unless QT_CORE is OPTIONAL (code of
# the engine, which needs Qt's core library only through its Unicode seam).
cmake_minimum_required(VERSION 3.25)
find_program(READELF readelf REQUIRED)
execute_process(COMMAND "${READELF}" -d "${EXECUTABLE}" RESULT_VARIABLE result OUTPUT_VARIABLE dynamic)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf -d failed: ${result}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
if(NOT QT_CORE STREQUAL "OPTIONAL" AND NOT needed MATCHES "libQt6Core")
  message(FATAL_ERROR "${EXECUTABLE} needs no Qt core library: ${needed}")
endif()
foreach(library libQt6Gui libQt6Widgets libQt6OpenGL libQt6DBus libX11 libxcb libGL libEGL libfontconfig
                libfreetype libharfbuzz libpng)
  if(needed MATCHES "${library}")
    message(FATAL_ERROR "${EXECUTABLE} needs ${library}: ${needed}")
  endif()
endforeach()
