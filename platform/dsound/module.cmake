# DirectSound 8 on a software mixer of our own in the SDL audio callback.
target_sources(Platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/buffer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/primary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/output.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture.cpp)

starglade_add_gtest(dsound_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/mixer_test.cpp
    LIBS Platform)
if(TARGET dsound_tests)
  target_include_directories(dsound_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
endif()
