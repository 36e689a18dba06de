# Stage play and the scene flow around it: a static library of its own, so that its tests link
# only the objects they need. Every source of Starglade/stage/ joins it.
set(STARGLADE_STAGE_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB STARGLADE_STAGE_SOURCES CONFIGURE_DEPENDS ${STARGLADE_STAGE_DIR}/*.cpp)
set(STARGLADE_SCENE_FLOW_SOURCES
    ${STARGLADE_STAGE_DIR}/../shell/scene_flow_list.cpp
    ${STARGLADE_STAGE_DIR}/../shell/scene_flow_logo.cpp
    ${STARGLADE_STAGE_DIR}/../shell/scene_flow_adv.cpp
    ${STARGLADE_STAGE_DIR}/../shell/scene_flow_stage.cpp)
add_library(StargladeStage STATIC ${STARGLADE_STAGE_SOURCES} ${STARGLADE_SCENE_FLOW_SOURCES})
# Headers are included as "stage/name.h", "shell/name.h", "toolkit/name.h".
target_include_directories(StargladeStage PUBLIC ${STARGLADE_STAGE_DIR}/..
                           ${CMAKE_SOURCE_DIR}/include)
starglade_game_code(StargladeStage)
# The libraries are resolved when the build is generated, so a library that is not part of
# this build leaves no dangling name behind.
target_link_libraries(StargladeStage PUBLIC StargladeToolkit StargladeShell Platform
    $<TARGET_NAME_IF_EXISTS:Tonewell> $<TARGET_NAME_IF_EXISTS:Lamintra>
    $<TARGET_NAME_IF_EXISTS:Quillet> $<TARGET_NAME_IF_EXISTS:Pickwen>
    $<TARGET_NAME_IF_EXISTS:Scripter>)

if(EXISTS ${STARGLADE_STAGE_DIR}/tests/tests.cmake)
  include(${STARGLADE_STAGE_DIR}/tests/tests.cmake)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/tests/pieces.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/tests/bosses/bosses.cmake OPTIONAL)
