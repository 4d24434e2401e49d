# korina_jpeg_fixtures: test pictures (JPEGs made with libjpeg's compressor)
# and a BMP reader, for the tests, the benchmark and fuzz seeds. Included
# from each user; defined once.
if(NOT TARGET korina_jpeg_fixtures)
  add_library(korina_jpeg_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/JpegFixtures.cpp)
  target_include_directories(korina_jpeg_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(korina_jpeg_fixtures PUBLIC korina_jpeg)
endif()

# djpeg, the independent decoder the BMP output is compared with.
find_program(KORINA_DJPEG djpeg)
