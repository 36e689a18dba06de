# Tests of the title and result scenes: their steps on the offscreen device in process, and
# whole runs of a program that starts at either scene, driven by an input journal.
set(STARGLADE_SCENES_TESTS ${CMAKE_CURRENT_LIST_DIR})
set(STARGLADE_SCENES_READY ${STARGLADE_TESTS})
foreach(lib IN ITEMS Tonewell Lamintra Quillet Pickwen Scripter)
  if(NOT lib IN_LIST STARGLADE_DELIVERABLES)
    set(STARGLADE_SCENES_READY OFF)
  endif()
endforeach()

if(STARGLADE_SCENES_READY)
  # The whole archive: the scene flow and the title and result scenes call each other.
  add_executable(starglade_scene_runner ${STARGLADE_SCENES_TESTS}/scene_runner.cpp
      ${CMAKE_SOURCE_DIR}/Starglade/shell/layer_managers.cpp)
  starglade_game_code(starglade_scene_runner)
  target_include_directories(starglade_scene_runner PRIVATE ${CMAKE_SOURCE_DIR}/platform/internal)
  target_link_libraries(starglade_scene_runner PRIVATE
      "$<LINK_LIBRARY:WHOLE_ARCHIVE,StargladeScenes>" StargladeStage StargladeShell
      PlatformMain Tonewell Lamintra Quillet Pickwen Scripter)

  starglade_add_gtest(scenes_tests GAME_CODE
      SOURCES ${STARGLADE_SCENES_TESTS}/scene_steps_test.cpp
              ${CMAKE_SOURCE_DIR}/Starglade/toolkit/tests/fixtures.cpp
              ${CMAKE_SOURCE_DIR}/Starglade/shell/layer_managers.cpp
      LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,StargladeScenes>" StargladeStage StargladeShell
           StargladeToolkit Platform Lamintra Quillet Pickwen TestSupport)
  if(TARGET scenes_tests)
    target_include_directories(scenes_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/internal
        ${CMAKE_SOURCE_DIR}/Starglade/toolkit/tests)
  endif()

  starglade_add_gtest(scenes_run_tests
      SOURCES ${STARGLADE_SCENES_TESTS}/scene_run_test.cpp
      LIBS TestSupport)
  if(TARGET scenes_run_tests)
    add_dependencies(scenes_run_tests starglade_scene_runner Starglade)
    if(TARGET demodata_run OR "tools/demodata" IN_LIST STARGLADE_DELIVERABLES)
      add_dependencies(scenes_run_tests demodata_run)
    endif()
    target_compile_definitions(scenes_run_tests PRIVATE
        STARGLADE_SCENE_RUNNER="$<TARGET_FILE:starglade_scene_runner>"
        STARGLADE_SCENES_GAME="$<TARGET_FILE:Starglade>"
        STARGLADE_RUN_DIR="${STARGLADE_RUN_DIR}"
        STARGLADE_SCENES_REFS="${STARGLADE_SCENES_TESTS}/ref")
  endif()
endif()

# Damaged data files and a machine without fonts, in whole runs of the game.
if(STARGLADE_SCENES_READY)
  starglade_add_gtest(unusable_files_tests
      SOURCES ${STARGLADE_SCENES_TESTS}/unusable_files_test.cpp
      LIBS TestSupport)
  if(TARGET unusable_files_tests)
    add_dependencies(unusable_files_tests Starglade)
    if(TARGET demodata_run OR "tools/demodata" IN_LIST STARGLADE_DELIVERABLES)
      add_dependencies(unusable_files_tests demodata_run)
    endif()
    target_compile_definitions(unusable_files_tests PRIVATE
        STARGLADE_SCENES_GAME="$<TARGET_FILE:Starglade>"
        STARGLADE_RUN_DIR="${STARGLADE_RUN_DIR}")
  endif()
endif()
