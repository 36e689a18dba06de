# Shared build rules.

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)

set(STARGLADE_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# The C runtime calls whose Windows behaviour the game relies on (code-page-932 paths,
# text-mode files, the classic rand). Game and library objects are linked with --wrap so
# that their ordinary calls reach the platform's versions; the platform keeps glibc's.
set(STARGLADE_WRAPPED_CRT fopen rand srand)

# starglade_game_code(target): rules for code of the game and its libraries: Windows-shaped
# headers only, string literals in code page 932, the wrapped C runtime.
function(starglade_game_code target)
  target_link_libraries(${target} PRIVATE Platform)
  target_compile_options(${target} PRIVATE ${STARGLADE_WARNINGS} -fexec-charset=CP932
                         -Wno-multichar)
  foreach(fn IN LISTS STARGLADE_WRAPPED_CRT)
    target_link_options(${target} PRIVATE "LINKER:--wrap=${fn}")
  endforeach()
endfunction()

# starglade_game_layer(target folder): the game's folders are included as "folder/name.h", and
# each folder's libraries offer their own folder alone as an include root (a link in the build
# tree), so a file sees the folders of the libraries it links and no others. The folders read
# shell -> stage -> core -> toolkit: a stage file that includes a shell header does not compile.
function(starglade_game_layer target folder)
  set(root ${CMAKE_BINARY_DIR}/game-layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/Starglade/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# The environment every test runs in: no display, no sound card, boxes never block.
# llvmpipe starts a rasteriser thread per core for every context; tests run in parallel, so
# each keeps to a few.
set(STARGLADE_TEST_ENV
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy STARGLADE_BOXES=log
    LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2)

# starglade_add_gtest(name SOURCES ... [LIBS ...] [GAME_CODE] [TIMEOUT s] [COST c] [ENV v=x ...]): a
# GoogleTest executable registered with ctest. GAME_CODE builds the test itself under the
# game's rules. TIMEOUT (seconds, 900 unless given) and COST (ctest starts costlier tests
# first) apply to every test of the executable. ENV adds variables to the environment the
# tests run in.
function(starglade_add_gtest name)
  if(NOT STARGLADE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GAME_CODE" "TIMEOUT;COST" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 900)
  endif()
  set(extra)
  if(T_COST)
    set(extra COST ${T_COST})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
  if(T_GAME_CODE)
    starglade_game_code(${name})
  else()
    target_compile_options(${name} PRIVATE ${STARGLADE_WARNINGS})
  endif()
  target_compile_definitions(${name} PRIVATE
      STARGLADE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" STARGLADE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # gtest_discover_tests keeps only the first entry of a list-valued ENVIRONMENT property, so
  # the environment is given by running each test (and its discovery) through env(1).
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR env ${STARGLADE_TEST_ENV} ${T_ENV})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES TIMEOUT ${T_TIMEOUT} ${extra})
endfunction()
