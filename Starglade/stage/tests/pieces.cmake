# Tests of stage play's world: the stage file, the enemy list and kinds, the craft, the shot
# pool, the missiles, the effects and the cut-scenes. They link the whole stage library.
set(STARGLADE_PLAY_TESTS ${CMAKE_CURRENT_LIST_DIR})
starglade_add_gtest(stage_play_tests GAME_CODE
    SOURCES ${STARGLADE_PLAY_TESTS}/play_fixtures.cpp
            ${STARGLADE_PLAY_TESTS}/stage_file_test.cpp
            ${STARGLADE_PLAY_TESTS}/enemy_test.cpp
            ${STARGLADE_PLAY_TESTS}/weapons_test.cpp
            ${STARGLADE_PLAY_TESTS}/craft_test.cpp
            ${STARGLADE_PLAY_TESTS}/effects_test.cpp
            ${STARGLADE_PLAY_TESTS}/cutscene_test.cpp
            ${STARGLADE_PLAY_TESTS}/play_draw_test.cpp
            ${STARGLADE_PLAY_TESTS}/busy_stage_test.cpp
            ${STARGLADE_PLAY_TESTS}/play_sound_test.cpp
            ${CMAKE_SOURCE_DIR}/Starglade/toolkit/tests/fixtures.cpp
    LIBS StargladeStage StargladeShell StargladeToolkit Platform Tonewell TestSupport)
if(TARGET stage_play_tests)
  target_include_directories(stage_play_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/internal
      ${CMAKE_SOURCE_DIR}/Starglade/toolkit/tests ${STARGLADE_STAGE_DIR}/..
      ${CMAKE_SOURCE_DIR}/include)
endif()
