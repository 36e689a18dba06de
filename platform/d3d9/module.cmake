# The Direct3D 9 device on OpenGL 3.3 core. GL is reached only through the entry points
# that SDL loads (gl_funcs.h), so nothing links libGL directly.
target_sources(Platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/gl_api.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gl_context.cpp
    ${CMAKE_CURRENT_LIST_DIR}/states.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ffp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_draw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_frame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/direct3d.cpp)

starglade_add_gtest(d3d9_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/d3d9_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/states_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/draw_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/resources_test.cpp
    LIBS Platform TestSupport PkgConfig::SDL2
    # Under the sanitizers the leak checker's exit pass crashes in these short device
    # programs when the machine is busy (its tracer thread, with the GL driver's threads
    # still running; docs/conventions.md). Their leaks stay covered: every game test drives
    # the same device with the checker on.
    ENV ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
if(TARGET d3d9_tests)
  target_include_directories(d3d9_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL} ${CMAKE_CURRENT_LIST_DIR})
endif()

find_package(PNG REQUIRED)
# Screenshots need the driver's switches set before it first reads them: their own program.
starglade_add_gtest(d3d9_shot_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/d3d9_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/shot_test.cpp
    LIBS Platform TestSupport PkgConfig::SDL2)
if(TARGET d3d9_shot_tests)
  target_include_directories(d3d9_shot_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL} ${CMAKE_CURRENT_LIST_DIR})
endif()

# The busy-frame benchmark: the device against hand-written GL (docs/graphics-benchmark.md).
if(STARGLADE_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_executable(d3d9_bench
      ${CMAKE_CURRENT_LIST_DIR}/bench/d3d9_bench.cpp
      ${CMAKE_CURRENT_LIST_DIR}/bench/scene.cpp
      ${CMAKE_CURRENT_LIST_DIR}/bench/device_renderer.cpp
      ${CMAKE_CURRENT_LIST_DIR}/bench/gl_renderer.cpp)
  target_include_directories(d3d9_bench PRIVATE ${STARGLADE_PLATFORM_INTERNAL} ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(d3d9_bench PRIVATE Platform PkgConfig::SDL2 PNG::PNG benchmark::benchmark)
endif()
