# The test-support library: the pieces that many test programs set up alike (an offscreen
# device, temporary folders and the demo data, child-process runs, screenshots, the mixer's
# captured output). A static library; a test links it with LIBS TestSupport.
if(NOT STARGLADE_TESTS)
  return()
endif()
find_package(PNG REQUIRED)
add_library(TestSupport STATIC
    ${CMAKE_CURRENT_LIST_DIR}/temp_folder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/audio_capture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/offscreen_device.cpp)
target_include_directories(TestSupport PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include
    PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
target_compile_options(TestSupport PRIVATE ${STARGLADE_WARNINGS})
target_compile_definitions(TestSupport PRIVATE STARGLADE_RUN_DIR="${STARGLADE_RUN_DIR}")
target_link_libraries(TestSupport PUBLIC GTest::gtest Platform PRIVATE PNG::PNG)

starglade_add_gtest(testsupport_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/testsupport_test.cpp
    LIBS TestSupport)
