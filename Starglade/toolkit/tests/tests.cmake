# Toolkit tests. They are game code (CP932 literals, the wrapped C runtime) and read the box
# log and the test driver through the platform's internal header.
set(STARGLADE_TOOLKIT_TESTS ${CMAKE_CURRENT_LIST_DIR})

starglade_add_gtest(toolkit_tests GAME_CODE
    SOURCES ${STARGLADE_TOOLKIT_TESTS}/math_test.cpp
            ${STARGLADE_TOOLKIT_TESTS}/task_list_test.cpp
            ${STARGLADE_TOOLKIT_TESTS}/tree_test.cpp
            ${STARGLADE_TOOLKIT_TESTS}/texture_test.cpp
            ${STARGLADE_TOOLKIT_TESTS}/sprite_queue_test.cpp
            ${STARGLADE_TOOLKIT_TESTS}/render_test.cpp
            ${STARGLADE_TOOLKIT_TESTS}/fixtures.cpp
    LIBS StargladeToolkit)
if(TARGET toolkit_tests)
  target_include_directories(toolkit_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/internal)
endif()
