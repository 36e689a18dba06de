// The game program run as a user runs it: a child process in a folder of the test's choice,
// headless under the test driver, with its stderr and exit code kept for the test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace program {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;  // -1: stopped after the time limit; 128 + n: ended by signal n
  std::string err;    // everything written on stderr
};

// The test's own environment without the driver's switches, the headless driver, the virtual
// clock, logged boxes, `runtime` as the folder of the single-instance lock, and `extra`.
inline std::vector<std::string> Environment(const fs::path& runtime,
                                            const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("STARGLADE_", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0) continue;
    env.push_back(v);
  }
  for (const char* v : {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                        "STARGLADE_BOXES=log", "STARGLADE_CLOCK=virtual"})
    env.push_back(v);
  env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
  // An entry of `extra` replaces the one of the same name.
  for (const std::string& x : extra) {
    std::string name = x.substr(0, x.find('=') + 1);
    for (auto it = env.begin(); it != env.end();)
      it = it->rfind(name, 0) == 0 ? env.erase(it) : it + 1;
    env.push_back(x);
  }
  return env;
}

// Runs `exe` with `cwd` as its working directory and waits for it (at most `limitSeconds`).
inline Outcome Run(const std::string& exe, const fs::path& cwd, const fs::path& runtime,
                   const std::vector<std::string>& extra, int limitSeconds = 600) {
  std::vector<std::string> env = Environment(runtime, extra);
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program = exe;
  char* argv[] = {program.data(), nullptr};
  const fs::path errFile = runtime / "stderr.txt";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  Outcome out;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    out.err = "posix_spawn failed";
    return out;
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  int status = 0;
  bool stopped = false;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      stopped = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!stopped)
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(errFile, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  out.err = ss.str();
  return out;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A run folder at `dir` holding the demo data of `demo` the way a player's copy does: its
// folders made, each file a link to the demo's (so that nothing large is copied, while every
// folder the game enters lies under `dir`), and its InitApp.ini copied.
inline void MakeRunFolder(const fs::path& demo, const fs::path& dir) {
  fs::create_directories(dir);
  for (const auto& e : fs::recursive_directory_iterator(demo / "DATA")) {
    fs::path rel = fs::relative(e.path(), demo);
    if (e.is_directory())
      fs::create_directories(dir / rel);
    else
      fs::create_symlink(e.path(), dir / rel);
  }
  fs::copy_file(demo / "InitApp.ini", dir / "InitApp.ini");
}

}  // namespace program
