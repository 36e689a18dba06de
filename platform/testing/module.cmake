find_package(PNG REQUIRED)
target_sources(Platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/driver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/journal.cpp)
target_link_libraries(Platform PRIVATE PNG::PNG)
