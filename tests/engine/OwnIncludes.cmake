# The engine includes nothing of ours outside engine/: its include path is
# the source tree's root, so a Qt-free header of another folder would
# compile there; this check stops it.
#   cmake -DENGINE=<engine folder> -P OwnIncludes.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files "${ENGINE}/*.h" "${ENGINE}/*.cpp")
if(NOT files)
  message(FATAL_ERROR "no engine files in ${ENGINE}")
endif()
set(outside "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "\"engine/")
      list(APPEND outside "${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(outside)
  list(JOIN outside "\n" text)
  message(FATAL_ERROR "the engine includes headers outside engine/:\n${text}")
endif()
