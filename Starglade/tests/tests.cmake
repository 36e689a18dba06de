# Tests of the game shell, and of the whole program run as a child process. The settings and
# the joystick are tested beside them, in core/tests.

starglade_add_gtest(program_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
    LIBS TestSupport)
if(TARGET program_tests)
  add_dependencies(program_tests Starglade)
  if(TARGET demodata_run)
    add_dependencies(program_tests demodata_run)
  endif()
  target_compile_definitions(program_tests PRIVATE
      STARGLADE_PROGRAM="$<TARGET_FILE:Starglade>"
      STARGLADE_README="${CMAKE_SOURCE_DIR}/README.md"
      STARGLADE_RUN_DIR="${STARGLADE_RUN_DIR}")
endif()

starglade_add_gtest(shell_d3d_context_tests GAME_CODE
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/d3d_context_test.cpp
    LIBS StargladeShell)

starglade_add_gtest(shell_window_tests GAME_CODE
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
    LIBS StargladeShell)
include(tests/walk/walk.cmake)

# The program in a player's surroundings: folders of any name and length, settings out of
# range, failures and their exit codes. Runs the program on the demo data.
starglade_add_gtest(program_surroundings_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/surroundings_test.cpp
    LIBS TestSupport TIMEOUT 1800 COST 5000)
if(TARGET program_surroundings_tests)
  add_dependencies(program_surroundings_tests Starglade)
  if(TARGET demodata_run)
    add_dependencies(program_surroundings_tests demodata_run)
  endif()
  target_include_directories(program_surroundings_tests PRIVATE
      ${CMAKE_CURRENT_LIST_DIR}/support)
  target_compile_definitions(program_surroundings_tests PRIVATE
      STARGLADE_PROGRAM="$<TARGET_FILE:Starglade>"
      STARGLADE_RUN_DIR="${STARGLADE_RUN_DIR}")
endif()

# A lost device in every scene: the program with the demo data, through input journals.
if("tools/demodata" IN_LIST STARGLADE_DELIVERABLES)
  starglade_add_gtest(device_loss_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_loss_test.cpp
      LIBS TestSupport TIMEOUT 1800 COST 5000)
  if(TARGET device_loss_tests)
    add_dependencies(device_loss_tests Starglade demodata_run)
    target_include_directories(device_loss_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
    target_compile_definitions(device_loss_tests PRIVATE
        STARGLADE_PROGRAM="$<TARGET_FILE:Starglade>"
        STARGLADE_RUN_DIR="${STARGLADE_RUN_DIR}")
  endif()
endif()
