# D3DX: math, textures from image files, the early sprite, meshes from .x files, fonts.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)

set(D3DX_DIR ${CMAKE_CURRENT_LIST_DIR})
target_sources(Platform PRIVATE
    ${D3DX_DIR}/math/math.cpp
    ${D3DX_DIR}/image/decode.cpp
    ${D3DX_DIR}/image/png.cpp
    ${D3DX_DIR}/image/jpeg.cpp
    ${D3DX_DIR}/image/bmp.cpp
    ${D3DX_DIR}/image/tga.cpp
    ${D3DX_DIR}/image/dds.cpp
    ${D3DX_DIR}/image/ppm.cpp
    ${D3DX_DIR}/image/resample.cpp
    ${D3DX_DIR}/texture/texture.cpp
    ${D3DX_DIR}/sprite/sprite.cpp
    ${D3DX_DIR}/mesh/xfile.cpp
    ${D3DX_DIR}/mesh/xfile_text.cpp
    ${D3DX_DIR}/mesh/xfile_binary.cpp
    ${D3DX_DIR}/mesh/xfile_zip.cpp
    ${D3DX_DIR}/mesh/buffer.cpp
    ${D3DX_DIR}/mesh/mesh.cpp
    ${D3DX_DIR}/mesh/load.cpp
    ${D3DX_DIR}/mesh/shapes.cpp
    ${D3DX_DIR}/font/font.cpp)
target_link_libraries(Platform PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)

starglade_add_gtest(d3dx9_image_tests
    SOURCES ${D3DX_DIR}/tests/image_test.cpp
    LIBS Platform PNG::PNG JPEG::JPEG)
if(TARGET d3dx9_image_tests)
  target_include_directories(d3dx9_image_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
endif()

starglade_add_gtest(d3dx9_math_tests SOURCES ${D3DX_DIR}/tests/math_test.cpp LIBS Platform)
starglade_add_gtest(d3dx9_xfile_tests SOURCES ${D3DX_DIR}/tests/xfile_test.cpp ${D3DX_DIR}/tests/xfile_binary_test.cpp
    LIBS Platform ZLIB::ZLIB)
if(TARGET d3dx9_xfile_tests)
  target_include_directories(d3dx9_xfile_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
endif()

# Tests that need the device: the offscreen GL driver.
if(TARGET Platform AND "d3d9" IN_LIST STARGLADE_PLATFORM_MODULES)
  starglade_add_gtest(d3dx9_device_tests
      SOURCES ${D3DX_DIR}/tests/texture_test.cpp
              ${D3DX_DIR}/tests/sprite_test.cpp
              ${D3DX_DIR}/tests/mesh_test.cpp
              ${D3DX_DIR}/tests/font_test.cpp
      LIBS Platform TestSupport)
endif()

# Fuzz targets (clang only): configure a separate folder with -DSTARGLADE_FUZZ=ON; see
# docs/d3dx.md.
if(STARGLADE_FUZZ)
  foreach(f image xfile)
    add_executable(d3dx9_fuzz_${f} ${D3DX_DIR}/fuzz/${f}_fuzz.cpp)
    target_include_directories(d3dx9_fuzz_${f} PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
    target_compile_options(d3dx9_fuzz_${f} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(d3dx9_fuzz_${f} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(d3dx9_fuzz_${f} PRIVATE Platform)
  endforeach()
endif()

if(STARGLADE_BENCHMARKS AND "d3d9" IN_LIST STARGLADE_PLATFORM_MODULES)
  find_package(benchmark REQUIRED)
  add_executable(d3dx9_bench ${D3DX_DIR}/tests/d3dx_bench.cpp)
  target_link_libraries(d3dx9_bench PRIVATE Platform benchmark::benchmark PNG::PNG)
  target_include_directories(d3dx9_bench PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
endif()
