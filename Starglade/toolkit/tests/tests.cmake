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
    LIBS StargladeToolkit TestSupport)
if(TARGET toolkit_tests)
  target_include_directories(toolkit_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/internal)
endif()

# A frame of the demo data saved as a picture (needs the generated run folder).
starglade_add_gtest(toolkit_picture_tests GAME_CODE
    SOURCES ${STARGLADE_TOOLKIT_TESTS}/picture_test.cpp ${STARGLADE_TOOLKIT_TESTS}/fixtures.cpp
    LIBS StargladeToolkit TestSupport)
if(TARGET toolkit_picture_tests)
  target_include_directories(toolkit_picture_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/internal)
  # The generator's target is defined after this file is read.
  if("tools/demodata" IN_LIST STARGLADE_DELIVERABLES)
    add_dependencies(toolkit_picture_tests demodata_run)
  endif()
endif()
