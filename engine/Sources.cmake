# The engine's sources, the one list of them: engine/CMakeLists.txt builds
# them into korina_engine on the desktop and web/CMakeLists.txt into the web
# page's engine. Everything here compiles without Qt.
#
# KORINA_ENGINE_SOURCES: what both builds compile.
# KORINA_ENGINE_ICONV_SOURCES: code page 932 text through glibc's iconv, the
# desktop's half of engine/Cp932Text.h (the web build links a table made
# from it instead).
# engine/UnicodeText.h is a seam too: its desktop half needs Qt and lives in
# platform/UnicodeText.cpp, its web half in web/engine/UnicodeTextWeb.cpp.
set(dir ${CMAKE_CURRENT_LIST_DIR})
set(KORINA_ENGINE_SOURCES
  ${dir}/TextArtPage.cpp
  ${dir}/CellAverage.cpp
  ${dir}/FrameCells.cpp
  ${dir}/Composite.cpp
  ${dir}/PageUtf8.cpp
  ${dir}/PagePipeline.cpp
  ${dir}/PageOptions.cpp
  ${dir}/PhraseText.cpp
  ${dir}/Srgb.cpp
  ${dir}/ColourScience.cpp
  ${dir}/GlyphCoverage.cpp
  ${dir}/GlyphShapes.cpp
  ${dir}/SizeLimit.cpp
  ${dir}/IJGJpeg.cpp
  ${dir}/JpegRows.cpp
  ${dir}/OutputSettings.cpp
  ${dir}/ExifTag.cpp
  ${dir}/Orientation.cpp
  ${dir}/JpegNames.cpp
  ${dir}/Cp932Walk.cpp
  ${dir}/Exceptions.cpp
  ${dir}/ErrorText.cpp
  ${dir}/CountText.cpp
  ${dir}/Color.cpp
  ${dir}/Streams.cpp
  ${dir}/ByteReader.cpp
  ${dir}/Component.cpp
  ${dir}/ProgressState.cpp
  ${dir}/LargeMemory.cpp
  ${dir}/MemoryGuard.cpp
  ${dir}/PixelLimit.cpp
  ${dir}/BmpDecode.cpp
  ${dir}/PngDecode.cpp
  ${dir}/AnimatedPicture.cpp
  ${dir}/AnimatedPage.cpp
  ${dir}/internal/LookAlike.cpp
  ${dir}/internal/JpegGuard.cpp
  ${dir}/internal/StreamSource.cpp
  ${dir}/internal/AddonMessages.cpp
  ${dir}/internal/BmpStreamWriter.cpp
  ${dir}/internal/DecodeBounds.cpp
  ${dir}/internal/MessageTable.cpp
)
set(KORINA_ENGINE_ICONV_SOURCES ${dir}/Cp932Text.cpp)
# KORINA_ENGINE_WEBP_ANIMATION_SOURCES: animated WebP through libwebp's
# demuxer, and the choice of an animation's reader by its bytes; kept apart
# as what needs libwebpdemux (the web build makes it from Debian's source).
set(KORINA_ENGINE_WEBP_ANIMATION_SOURCES ${dir}/AnimatedWebp.cpp)
# What the web build's generator of the code page 932 table compiles with the
# host's compiler (the iconv half and the walk), and the headers it reads.
set(KORINA_ENGINE_CP932_TABLE_SOURCES ${dir}/Cp932Text.cpp ${dir}/Cp932Walk.cpp)
set(KORINA_ENGINE_CP932_TABLE_HEADERS ${dir}/Cp932Text.h ${dir}/Cp932Run.h ${dir}/Utf8.h)
unset(dir)
