// The working directory as the game composes its paths from it.
#pragma once

#include <string>

// The working directory from GetCurrentDirectoryA, whatever its length: asked for its size
// first, then read into a buffer of that size (again if it grew in between). "." when it
// cannot be read, so that paths built on it stay relative to wherever the program runs.
std::string WorkingDirectory();
