find_package(PNG REQUIRED)
target_sources(Platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/driver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/journal.cpp)
target_link_libraries(Platform PRIVATE PNG::PNG)

# The driver's tests run a game through the platform's entry, which win32/ provides.
if(NOT "win32" IN_LIST STARGLADE_PLATFORM_MODULES)
  return()
endif()

if(STARGLADE_TESTS)
  # The test driver's own game: a window and a main loop that presents a small picture.
  add_executable(starglade_driver_game ${CMAKE_CURRENT_LIST_DIR}/tests/driver_game.cpp)
  target_include_directories(starglade_driver_game PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
  target_compile_options(starglade_driver_game PRIVATE ${STARGLADE_WARNINGS})
  target_link_libraries(starglade_driver_game PRIVATE PlatformMain Platform)
endif()
starglade_add_gtest(testing_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/driver_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/journal_test.cpp
    LIBS Platform TestSupport)
if(TARGET testing_tests)
  target_include_directories(testing_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
  target_compile_definitions(testing_tests PRIVATE
      STARGLADE_DRIVER_GAME="$<TARGET_FILE:starglade_driver_game>")
  add_dependencies(testing_tests starglade_driver_game)
endif()

if(STARGLADE_BENCHMARKS AND "d3d9" IN_LIST STARGLADE_PLATFORM_MODULES)
  add_executable(pacing_bench ${CMAKE_CURRENT_LIST_DIR}/bench/pacing_bench.cpp)
  target_include_directories(pacing_bench PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
  target_compile_options(pacing_bench PRIVATE ${STARGLADE_WARNINGS})
  target_link_libraries(pacing_bench PRIVATE Platform)
endif()
