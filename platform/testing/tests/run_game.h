// Runs the driver's test game in a child process with an environment of its own.
#pragma once

#include <string>
#include <vector>

struct GameRun {
  int exitCode = -1;
  std::string out, err;
};

// env: "NAME=value" entries added to this process's environment after every STARGLADE_*
// variable of the test's own environment is dropped; the child is always headless
// (offscreen video, dummy audio). args reach the child's argv.
GameRun RunGame(const std::vector<std::string>& env, const std::vector<std::string>& args = {});

// A fresh folder of the test's own under the system's temporary folder.
std::string MakeTempDir();
void WriteFile(const std::string& path, const std::string& text);
