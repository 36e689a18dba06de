# user32-like pieces (window, messages, keys, boxes, cursors, entry) and kernel32/winmm-like
# pieces (settings files, directories, single instance, time, threads and events).
include(${CMAKE_CURRENT_LIST_DIR}/user/module.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/base/module.cmake OPTIONAL)
