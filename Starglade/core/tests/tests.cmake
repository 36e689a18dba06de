# Tests of the game's core: the settings and the joystick wrapper.
starglade_add_gtest(shell_settings_tests GAME_CODE
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
    LIBS StargladeCore TestSupport)

# The joystick wrapper on SDL's virtual joystick and the journal: the test itself drives SDL,
# so it is not built as game code.
starglade_add_gtest(shell_joystick_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/joystick_test.cpp
    LIBS StargladeCore PkgConfig::SDL2)
if(TARGET shell_joystick_tests)
  # The platform folders: the test reaches the focus hook and the journal of the test driver.
  target_include_directories(shell_joystick_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/internal
                             ${CMAKE_SOURCE_DIR}/platform)
endif()
