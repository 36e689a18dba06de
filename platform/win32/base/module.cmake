# kernel32/winmm-like base services: time, threads, events, mutexes and the single-instance
# rule, settings files, the current directory.
target_sources(Platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/handles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync.cpp
    ${CMAKE_CURRENT_LIST_DIR}/thread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/time.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/directory.cpp)

starglade_add_gtest(base_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/sync_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/profile_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/directory_test.cpp
    LIBS Platform)
starglade_add_gtest(base_clock_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/virtual_clock_test.cpp
    LIBS Platform)
