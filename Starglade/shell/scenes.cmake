# The scene flow: the logo, the adventure, the stage glue and the script list. The stage hands
# over to its StageLeave and RunStageDialogue (core/core.h), so the stage library names this
# one as a link dependency (not for its headers).
set(STARGLADE_SCENES_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(StargladeSceneFlow STATIC
    ${STARGLADE_SCENES_DIR}/scene_flow_list.cpp
    ${STARGLADE_SCENES_DIR}/scene_flow_logo.cpp
    ${STARGLADE_SCENES_DIR}/scene_flow_adv.cpp
    ${STARGLADE_SCENES_DIR}/scene_flow_stage.cpp)
# Headers are included as "shell/name.h"; the shell sees the stage, core and the toolkit.
starglade_game_layer(StargladeSceneFlow shell)
target_include_directories(StargladeSceneFlow PUBLIC ${CMAKE_SOURCE_DIR}/include)
starglade_game_code(StargladeSceneFlow)
target_link_libraries(StargladeSceneFlow PUBLIC StargladeStage StargladeShell StargladeCore
    StargladeToolkit Platform $<TARGET_NAME_IF_EXISTS:Lamintra> $<TARGET_NAME_IF_EXISTS:Scripter>)

# The title scene with its 3D backdrop and the result scene: a static library of their own.
# The scene flow calls their TitleEnter and ResultEnter, and they call the scene flow back, so
# programs link this archive whole.
add_library(StargladeScenes STATIC
    ${STARGLADE_SCENES_DIR}/title_scene.cpp
    ${STARGLADE_SCENES_DIR}/title_backdrop.cpp
    ${STARGLADE_SCENES_DIR}/result_scene.cpp
    ${STARGLADE_SCENES_DIR}/result_steps.cpp)
starglade_game_layer(StargladeScenes shell)
target_include_directories(StargladeScenes PUBLIC ${CMAKE_SOURCE_DIR}/include)
starglade_game_code(StargladeScenes)
target_link_libraries(StargladeScenes PUBLIC StargladeSceneFlow StargladeStage StargladeShell
    StargladeCore StargladeToolkit Platform $<TARGET_NAME_IF_EXISTS:Tonewell> $<TARGET_NAME_IF_EXISTS:Lamintra>
    $<TARGET_NAME_IF_EXISTS:Quillet> $<TARGET_NAME_IF_EXISTS:Pickwen>
    $<TARGET_NAME_IF_EXISTS:Scripter>)

if(EXISTS ${STARGLADE_SCENES_DIR}/tests/scenes/tests.cmake)
  include(${STARGLADE_SCENES_DIR}/tests/scenes/tests.cmake)
endif()
