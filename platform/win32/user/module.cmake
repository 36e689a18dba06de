# The window half of win32/: windows and messages, keys, message boxes, cursors and icons,
# and the program entry (PlatformMain) that calls the game's WinMain.
find_package(PNG REQUIRED)

target_sources(Platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/boxes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/icons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/icofile.cpp)
target_link_libraries(Platform PRIVATE PNG::PNG)

add_library(PlatformMain STATIC ${CMAKE_CURRENT_LIST_DIR}/winmain.cpp)
target_include_directories(PlatformMain PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
target_compile_options(PlatformMain PRIVATE ${STARGLADE_WARNINGS})
target_link_libraries(PlatformMain PUBLIC Platform PRIVATE PkgConfig::SDL2)

starglade_add_gtest(user_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/window_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/boxes_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/icons_test.cpp
    LIBS Platform TestSupport PkgConfig::SDL2 PNG::PNG)
if(TARGET user_tests)
  target_include_directories(user_tests PRIVATE ${STARGLADE_PLATFORM_INTERNAL})
endif()
