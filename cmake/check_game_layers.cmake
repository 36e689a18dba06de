# The game's folders include downward only: shell -> stage -> core -> toolkit.
#   cmake -DGAME_DIR=<the Starglade folder> -P check_game_layers.cmake
# Reads every header and source directly in each folder (its tests/ and bench/ are not read: a
# test may drive the whole scene flow) and fails with one line for each include of a folder
# above the file's own: "<file>:<line>: includes <header>, above <folder>".
if(NOT GAME_DIR)
  message(FATAL_ERROR "check_game_layers: GAME_DIR is not set")
endif()
set(layers toolkit core stage shell)
list(LENGTH layers count)
math(EXPR last "${count} - 1")
set(found 0)
foreach(i RANGE ${last})
  if(i EQUAL last)
    break()  # the top folder may include all the others
  endif()
  list(GET layers ${i} layer)
  math(EXPR next "${i} + 1")
  list(SUBLIST layers ${next} -1 above)
  list(JOIN above "|" above_re)
  file(GLOB files LIST_DIRECTORIES false ${GAME_DIR}/${layer}/*.h ${GAME_DIR}/${layer}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines)
    set(n 0)
    foreach(line IN LISTS lines)
      math(EXPR n "${n} + 1")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]((${above_re})/[^\">]*)")
        file(RELATIVE_PATH shown ${GAME_DIR} ${file})
        message("${shown}:${n}: includes ${CMAKE_MATCH_1}, above ${layer}")
        math(EXPR found "${found} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "${found} include(s) run back up the game's folders "
                      "(shell -> stage -> core -> toolkit, docs/game-shell.md)")
endif()
message("the game's folders include downward only")
