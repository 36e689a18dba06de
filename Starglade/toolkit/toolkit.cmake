# The game's 3D toolkit: a static library of its own, so that its tests need not link the game.
include_guard(GLOBAL)
set(STARGLADE_TOOLKIT_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(StargladeToolkit STATIC
    ${STARGLADE_TOOLKIT_DIR}/texture_manager.cpp
    ${STARGLADE_TOOLKIT_DIR}/xmesh.cpp
    ${STARGLADE_TOOLKIT_DIR}/tree_data.cpp
    ${STARGLADE_TOOLKIT_DIR}/camera.cpp
    ${STARGLADE_TOOLKIT_DIR}/sprite_queue.cpp
    ${STARGLADE_TOOLKIT_DIR}/task_list.cpp
    ${STARGLADE_TOOLKIT_DIR}/render_target.cpp
    ${STARGLADE_TOOLKIT_DIR}/edge_outline.cpp
    ${STARGLADE_TOOLKIT_DIR}/globals.cpp
    ${STARGLADE_TOOLKIT_DIR}/folders.cpp)
# Headers are included as "toolkit/name.h".
starglade_game_layer(StargladeToolkit toolkit)
starglade_game_code(StargladeToolkit)
target_link_libraries(StargladeToolkit PUBLIC Platform)

include(${STARGLADE_TOOLKIT_DIR}/tests/tests.cmake)
