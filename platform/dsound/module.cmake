# DirectSound 8 on a software mixer of our own in the SDL audio callback.
target_sources(Platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/buffer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/primary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/output.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture.cpp)

starglade_add_gtest(dsound_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/mixer_test.cpp
    LIBS Platform TestSupport)
if(TARGET dsound_tests)
  target_include_directories(dsound_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
endif()

# Under the real clock (SDL's dummy driver unless told otherwise): the mixer runs by itself.
starglade_add_gtest(dsound_realclock_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/realclock_test.cpp
    LIBS Platform TestSupport)
if(TARGET dsound_realclock_tests)
  target_include_directories(dsound_realclock_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
endif()

if(STARGLADE_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_executable(dsound_bench ${CMAKE_CURRENT_LIST_DIR}/tests/mixer_bench.cpp)
  target_link_libraries(dsound_bench PRIVATE Platform benchmark::benchmark)
  target_include_directories(dsound_bench PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
endif()
