target_sources(Platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/encoding.cpp
    ${CMAKE_CURRENT_LIST_DIR}/log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/textfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rand.cpp)

starglade_add_gtest(crt_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/encoding_test.cpp
    LIBS Platform TestSupport)
if(TARGET crt_tests)
  target_include_directories(crt_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
endif()

# Built as game code: its own fopen, rand and srand calls take the wrapped path.
starglade_add_gtest(crt_game_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/textfile_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/rand_test.cpp
    LIBS Platform TestSupport GAME_CODE)
