// The C runtime calls whose Windows behaviour the game relies on. Game and library objects
// are linked with the linker's --wrap for each of these (cmake: STARGLADE_WRAPPED_CRT), so
// that their ordinary fopen, rand and srand calls arrive here; the platform's own code keeps
// the C library's versions.
#pragma once

#include <cstdio>

extern "C" {
// fopen with code-page-932 paths and Windows text mode (plat::OpenGameFile).
FILE* __wrap_fopen(const char* path, const char* mode);
// The classic generator: state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF,
// initial state 1, one sequence for the whole process.
int __wrap_rand(void);
void __wrap_srand(unsigned int seed);
}
