# Stage and scene-flow tests. They compile the pieces they test with them, so that they need
# none of the stage's other objects; they are game code and read the test driver through the
# platform's internal header.
set(STARGLADE_STAGE_TESTS ${CMAKE_CURRENT_LIST_DIR})
set(STARGLADE_TOOLKIT_TESTS_DIR ${CMAKE_SOURCE_DIR}/Starglade/toolkit/tests)

starglade_add_gtest(stage_pieces_tests GAME_CODE
    SOURCES ${STARGLADE_STAGE_TESTS}/virtual_clock.cpp
            ${STARGLADE_STAGE_TESTS}/hud_pieces_test.cpp
            ${STARGLADE_STAGE_TESTS}/stage_state_test.cpp
            ${STARGLADE_STAGE_TESTS}/script_list_test.cpp
            ${STARGLADE_STAGE_TESTS}/hud_draw_test.cpp
            ${STARGLADE_TOOLKIT_TESTS_DIR}/fixtures.cpp
            ${STARGLADE_STAGE_DIR}/hud_pieces.cpp
            ${STARGLADE_STAGE_DIR}/stage_controls.cpp
            ${STARGLADE_STAGE_DIR}/stage_hud.cpp
            ${STARGLADE_STAGE_DIR}/stage_globals.cpp
            ${STARGLADE_STAGE_DIR}/stage_resources.cpp
            ${STARGLADE_STAGE_DIR}/../shell/scene_flow_list.cpp
    LIBS StargladeToolkit StargladeShell Scripter Platform TestSupport)
if(TARGET stage_pieces_tests)
  target_include_directories(stage_pieces_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/internal
      ${STARGLADE_TOOLKIT_TESTS_DIR} ${STARGLADE_STAGE_DIR}/.. ${CMAKE_SOURCE_DIR}/include)
endif()

# Headless runs of the whole road (logo, title, adventure, stage) need every library.
set(STARGLADE_ROAD_LIBS Tonewell Lamintra Quillet Pickwen Scripter)
set(STARGLADE_ROAD_READY ${STARGLADE_TESTS})
foreach(lib IN LISTS STARGLADE_ROAD_LIBS ITEMS tools/demodata)
  if(NOT lib IN_LIST STARGLADE_DELIVERABLES)
    set(STARGLADE_ROAD_READY OFF)
  endif()
endforeach()

if(STARGLADE_ROAD_READY)
  starglade_add_gtest(stage_road_tests SOURCES ${STARGLADE_STAGE_TESTS}/road_test.cpp
      LIBS TestSupport)
  if(TARGET stage_road_tests)
    add_dependencies(stage_road_tests Starglade demodata_run)
    target_include_directories(stage_road_tests PRIVATE ${CMAKE_SOURCE_DIR}/Starglade/tests/support)
    target_compile_definitions(stage_road_tests PRIVATE
        STARGLADE_ROAD_EXE="$<TARGET_FILE:Starglade>"
        STARGLADE_RUN_DIR="${STARGLADE_RUN_DIR}"
        STARGLADE_ROAD_REFS="${STARGLADE_STAGE_TESTS}/ref")
  endif()
endif()

# A stage on the real device with the demo data: the whole stage library is linked.
if(STARGLADE_ROAD_READY)
  starglade_add_gtest(stage_flow_tests GAME_CODE
      SOURCES ${STARGLADE_STAGE_TESTS}/virtual_clock.cpp ${STARGLADE_STAGE_TESTS}/stage_flow_test.cpp
              ${STARGLADE_STAGE_TESTS}/game_devices.cpp
      LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,StargladeScenes>" StargladeStage StargladeShell
           StargladeToolkit ${STARGLADE_ROAD_LIBS} Platform TestSupport)
  if(TARGET stage_flow_tests)
    add_dependencies(stage_flow_tests demodata_run)
    target_include_directories(stage_flow_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/internal)
    target_compile_definitions(stage_flow_tests PRIVATE STARGLADE_RUN_DIR="${STARGLADE_RUN_DIR}")
  endif()
endif()

# The stage benchmark (not a test): the game, uncapped, through a busy stretch of stage 1;
# see docs/stage-benchmark.md.
if(STARGLADE_BENCHMARKS AND STARGLADE_ROAD_READY)
  add_executable(stage_benchmark ${STARGLADE_STAGE_TESTS}/../bench/stage_benchmark.cpp)
  add_dependencies(stage_benchmark Starglade demodata_run)
  target_compile_definitions(stage_benchmark PRIVATE
      STARGLADE_ROAD_EXE="$<TARGET_FILE:Starglade>"
      STARGLADE_RUN_DIR="${STARGLADE_RUN_DIR}")
  # The boss fights are played by the walk's autopilot, built with the tests.
  if(STARGLADE_TESTS)
    add_dependencies(stage_benchmark starglade_walk)
    target_compile_definitions(stage_benchmark PRIVATE
        STARGLADE_WALK_EXE="$<TARGET_FILE:starglade_walk>")
  else()
    target_compile_definitions(stage_benchmark PRIVATE STARGLADE_WALK_EXE="")
  endif()
endif()
