# The bosses on the real device with the demo data: their cut-scene timelines, weapons, HP
# bookkeeping and music, and a drawn frame of each.
set(STARGLADE_BOSS_TESTS ${CMAKE_CURRENT_LIST_DIR})
set(STARGLADE_BOSS_TESTS_READY ${STARGLADE_TESTS})
foreach(lib IN ITEMS Tonewell Lamintra Quillet Pickwen Scripter tools/demodata)
  if(NOT lib IN_LIST STARGLADE_DELIVERABLES)
    set(STARGLADE_BOSS_TESTS_READY OFF)
  endif()
endforeach()

if(STARGLADE_BOSS_TESTS_READY)
  find_package(PNG REQUIRED)
  starglade_add_gtest(stage_boss_tests GAME_CODE
      SOURCES ${STARGLADE_BOSS_TESTS}/boss_fixture.cpp
              ${STARGLADE_BOSS_TESTS}/../game_devices.cpp
              ${STARGLADE_BOSS_TESTS}/../virtual_clock.cpp
              ${STARGLADE_BOSS_TESTS}/bubble_salvo_test.cpp
              ${STARGLADE_BOSS_TESTS}/boss1_test.cpp
              ${STARGLADE_BOSS_TESTS}/boss2_test.cpp
              ${STARGLADE_BOSS_TESTS}/boss3_test.cpp
              ${STARGLADE_BOSS_TESTS}/boss_folders_test.cpp
      LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,StargladeScenes>" StargladeStage StargladeShell
           StargladeToolkit Tonewell Lamintra Quillet Pickwen Scripter Platform TestSupport)
  if(TARGET stage_boss_tests)
    add_dependencies(stage_boss_tests demodata_run)
    target_include_directories(stage_boss_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/internal
        ${STARGLADE_BOSS_TESTS}/.. ${CMAKE_SOURCE_DIR}/Starglade/tests/support)
    # The fights' pictures against references: the virtual clock keeps the HUD's timer still.
    target_compile_definitions(stage_boss_tests PRIVATE STARGLADE_RUN_DIR="${STARGLADE_RUN_DIR}"
        STARGLADE_BOSS_REFS="${STARGLADE_BOSS_TESTS}/ref")
    # The fixture can refuse one enemy node allocation of the game's (boss_fixture.cpp).
    target_link_options(stage_boss_tests PRIVATE "LINKER:--wrap=calloc")
  endif()
endif()
