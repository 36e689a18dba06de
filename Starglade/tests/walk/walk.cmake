# The whole game walked from the logo back to the title by an autopilot linked into a copy
# of the game program; the test runs it as a child process and reads what it reports.
if(NOT STARGLADE_TESTS)
  return()
endif()
set(STARGLADE_WALK_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(starglade_walk ${CMAKE_SOURCE_DIR}/Starglade/shell/win_main.cpp
    ${STARGLADE_WALK_DIR}/pilot.cpp)
starglade_game_code(starglade_walk)
target_include_directories(starglade_walk PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
target_link_libraries(starglade_walk PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,StargladeScenes>"
    StargladeStage StargladeShell PlatformMain Tonewell Lamintra Quillet Pickwen Scripter)

# Long (the whole game under the virtual clock, minutes on a software renderer): it starts
# first so that the other tests run beside it.
starglade_add_gtest(walk_tests SOURCES ${STARGLADE_WALK_DIR}/walk_test.cpp LIBS TestSupport
    TIMEOUT 2400 COST 100000)
if(TARGET walk_tests)
  add_dependencies(walk_tests starglade_walk)
  target_include_directories(walk_tests PRIVATE ${CMAKE_SOURCE_DIR}/Starglade/tests/support)
  if(TARGET demodata_run)
    add_dependencies(walk_tests demodata_run)
  endif()
  target_compile_definitions(walk_tests PRIVATE
      STARGLADE_WALK_EXE="$<TARGET_FILE:starglade_walk>"
      STARGLADE_RUN_DIR="${STARGLADE_RUN_DIR}"
      STARGLADE_WALK_REFS="${STARGLADE_WALK_DIR}/ref")
endif()
