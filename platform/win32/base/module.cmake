# kernel32/winmm-like base services: time, threads, events, mutexes and the single-instance
# rule, settings files, the current directory.
target_sources(Platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/handles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync.cpp
    ${CMAKE_CURRENT_LIST_DIR}/thread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/time.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/directory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runtime_dir.cpp
    ${CMAKE_CURRENT_LIST_DIR}/instance.cpp)

starglade_add_gtest(base_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/sync_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/profile_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/directory_test.cpp
    LIBS Platform TestSupport)
starglade_add_gtest(base_clock_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/virtual_clock_test.cpp
    LIBS Platform)

# Two processes: the test runs a small helper program as the first and the second copy.
if(STARGLADE_TESTS)
  add_executable(instance_helper ${CMAKE_CURRENT_LIST_DIR}/tests/instance_helper.cpp)
  target_link_libraries(instance_helper PRIVATE Platform)
  target_include_directories(instance_helper PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_compile_options(instance_helper PRIVATE ${STARGLADE_WARNINGS})
endif()
starglade_add_gtest(base_instance_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/instance_test.cpp
    LIBS Platform TestSupport)
if(TARGET base_instance_tests)
  add_dependencies(base_instance_tests instance_helper)
  target_include_directories(base_instance_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(base_instance_tests PRIVATE
      INSTANCE_HELPER="$<TARGET_FILE:instance_helper>")
endif()
