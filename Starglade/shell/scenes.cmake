# The title scene with its 3D backdrop and the result scene: a static library of their own.
# The scene flow (StargladeStage) calls their TitleEnter and ResultEnter, and they call the
# scene flow back, so programs link this archive whole.
set(STARGLADE_SCENES_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(StargladeScenes STATIC
    ${STARGLADE_SCENES_DIR}/title_scene.cpp
    ${STARGLADE_SCENES_DIR}/title_backdrop.cpp
    ${STARGLADE_SCENES_DIR}/result_scene.cpp
    ${STARGLADE_SCENES_DIR}/result_steps.cpp)
target_include_directories(StargladeScenes PUBLIC ${STARGLADE_SCENES_DIR}/..
                           ${CMAKE_SOURCE_DIR}/include)
starglade_game_code(StargladeScenes)
target_link_libraries(StargladeScenes PUBLIC StargladeStage StargladeToolkit StargladeShell
    Platform $<TARGET_NAME_IF_EXISTS:Tonewell> $<TARGET_NAME_IF_EXISTS:Lamintra>
    $<TARGET_NAME_IF_EXISTS:Quillet> $<TARGET_NAME_IF_EXISTS:Pickwen>
    $<TARGET_NAME_IF_EXISTS:Scripter>)

if(EXISTS ${STARGLADE_SCENES_DIR}/tests/scenes/tests.cmake)
  include(${STARGLADE_SCENES_DIR}/tests/scenes/tests.cmake)
endif()
