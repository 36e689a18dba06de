# The game's core, below the stage and the shell and above the toolkit: the settings, the
# Direct3D context, the joystick, and core.h (the scene-step protocol and the devices that
# the stage and the shell share). A static library of its own.
include_guard(GLOBAL)
set(STARGLADE_CORE_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(StargladeCore STATIC
    ${STARGLADE_CORE_DIR}/app_settings.cpp
    ${STARGLADE_CORE_DIR}/d3d_context.cpp
    ${STARGLADE_CORE_DIR}/joystick.cpp)
# Headers are included as "core/name.h"; core sees the toolkit and nothing above it.
starglade_game_layer(StargladeCore core)
starglade_game_code(StargladeCore)
target_link_libraries(StargladeCore PUBLIC StargladeToolkit Platform)

include(${STARGLADE_CORE_DIR}/tests/tests.cmake)
