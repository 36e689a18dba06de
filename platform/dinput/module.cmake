# DirectInput 8: the game controllers, on SDL's joystick API (or the test driver's journal).
target_sources(Platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/direct_input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/joystick_device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/joystick_source.cpp)

starglade_add_gtest(dinput_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/dinput_test.cpp
    LIBS Platform PkgConfig::SDL2)
if(TARGET dinput_tests)
  target_include_directories(dinput_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
endif()
