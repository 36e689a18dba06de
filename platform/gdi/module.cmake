# GDI text: device contexts, fonts and glyph outlines on FreeType and fontconfig.
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

target_sources(Platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/face_match.cpp
    ${CMAKE_CURRENT_LIST_DIR}/font_engine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/objects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glyphs.cpp)
target_link_libraries(Platform PRIVATE Freetype::Freetype PkgConfig::FONTCONFIG)

starglade_add_gtest(gdi_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/gdi_text_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/gdi_objects_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/gdi_picture_test.cpp
    LIBS Platform Freetype::Freetype TestSupport)
if(TARGET gdi_tests)
  target_include_directories(gdi_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
endif()

if(STARGLADE_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_executable(gdi_bench ${CMAKE_CURRENT_LIST_DIR}/tests/gdi_bench.cpp)
  target_link_libraries(gdi_bench PRIVATE Platform benchmark::benchmark Freetype::Freetype)
  target_include_directories(gdi_bench PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
endif()
