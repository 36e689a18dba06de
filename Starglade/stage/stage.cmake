# Stage play: a static library of its own, so that its tests link only the objects they need.
# Every source of Starglade/stage/ joins it.
set(STARGLADE_STAGE_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB STARGLADE_STAGE_SOURCES CONFIGURE_DEPENDS ${STARGLADE_STAGE_DIR}/*.cpp)
add_library(StargladeStage STATIC ${STARGLADE_STAGE_SOURCES})
# Headers are included as "stage/name.h"; the stage sees "core/name.h" and "toolkit/name.h"
# and nothing of the shell.
starglade_game_layer(StargladeStage stage)
target_include_directories(StargladeStage PUBLIC ${CMAKE_SOURCE_DIR}/include)
starglade_game_code(StargladeStage)
# The libraries are resolved when the build is generated, so a library that is not part of
# this build leaves no dangling name behind.
target_link_libraries(StargladeStage PUBLIC StargladeCore StargladeToolkit Platform
    $<TARGET_NAME_IF_EXISTS:Tonewell> $<TARGET_NAME_IF_EXISTS:Lamintra>
    $<TARGET_NAME_IF_EXISTS:Quillet> $<TARGET_NAME_IF_EXISTS:Pickwen>
    $<TARGET_NAME_IF_EXISTS:Scripter>)
# The stage hands over to the scene flow's steps (StageLeave, RunStageDialogue, declared in
# core/core.h): the scene flow's archive is linked after the stage, without its headers.
target_link_libraries(StargladeStage INTERFACE "$<LINK_ONLY:StargladeSceneFlow>")

if(EXISTS ${STARGLADE_STAGE_DIR}/tests/tests.cmake)
  include(${STARGLADE_STAGE_DIR}/tests/tests.cmake)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/tests/pieces.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/tests/bosses/bosses.cmake OPTIONAL)
