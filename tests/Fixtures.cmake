# The test pictures, shared by the tests, the benchmarks and the fuzz seeds;
# included once, from the top level. The BMP, JPEG and crafted fixtures link
# the engine at most, nothing of Qt's, so that the engine's and the command
# line's tests that use them link no GUI library.
# - korina_bmp_fixtures: BMP files written byte by byte.
# - korina_jpeg_fixtures: JPEGs made with libjpeg's compressor, a BMP reader,
#   and djpeg's output to compare with (KORINA_DJPEG names djpeg where it is
#   installed, for every target that links the fixtures).

find_program(KORINA_DJPEG djpeg)

add_library(korina_bmp_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/platform/BmpFixtures.cpp)
target_include_directories(korina_bmp_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR}/platform)
target_link_libraries(korina_bmp_fixtures PUBLIC korina_engine)  # the BMP format header

add_library(korina_jpeg_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/jpeg/JpegFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg/ExifFixtures.cpp)
target_include_directories(korina_jpeg_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR}/jpeg)
target_link_libraries(korina_jpeg_fixtures PUBLIC korina_engine)  # the JPEG glue, the BMP format, streams
if(KORINA_DJPEG)
  target_compile_definitions(korina_jpeg_fixtures PUBLIC KORINA_DJPEG="${KORINA_DJPEG}")
endif()

# - korina_picture_fixtures: PNG, WebP and TIFF written by Qt, GIF byte by byte.
add_library(korina_picture_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/platform/PictureFixtures.cpp)
target_include_directories(korina_picture_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR}/platform)
target_link_libraries(korina_picture_fixtures PUBLIC Qt6::Gui)

# - korina_crafted_fixtures: small files that declare costly pictures (a
#   huge blank PNG or TIFF, a GIF's huge screen, a JPEG of many scans).
find_package(ZLIB REQUIRED)
add_library(korina_crafted_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/CraftedFixtures.cpp)
target_include_directories(korina_crafted_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(korina_crafted_fixtures PUBLIC ZLIB::ZLIB)
