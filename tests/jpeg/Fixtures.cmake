# korina_jpeg_fixtures: test pictures (JPEGs made with libjpeg's compressor),
# a BMP reader and djpeg's output to compare with, for the tests, the
# benchmark and fuzz seeds. Included from each user; defined once.

# djpeg, the independent decoder the BMP output is compared with.
find_program(KORINA_DJPEG djpeg)

if(NOT TARGET korina_jpeg_fixtures)
  add_library(korina_jpeg_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/JpegFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExifFixtures.cpp)
  target_include_directories(korina_jpeg_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(korina_jpeg_fixtures PUBLIC korina_jpeg)
  if(KORINA_DJPEG)
    target_compile_definitions(korina_jpeg_fixtures PRIVATE KORINA_DJPEG="${KORINA_DJPEG}")
  endif()
endif()
