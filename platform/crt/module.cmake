target_sources(Platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/encoding.cpp
    ${CMAKE_CURRENT_LIST_DIR}/log.cpp)

starglade_add_gtest(crt_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/encoding_test.cpp
    LIBS Platform)
target_include_directories(crt_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
