// A program run as a child process for a test: its arguments, its environment (this process's
// without the test driver's switches, always headless, with additions and removals), its
// working folder and a time limit; its stdout, stderr and exit code kept for the test.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

struct ChildOptions {
  std::string program;
  std::vector<std::string> args;  // argv[1] on
  // "NAME=value": each replaces the variable of that name. The child never inherits the
  // driver's STARGLADE_* switches nor SDL's driver choices.
  std::vector<std::string> env;
  // Prefixes of inherited variables the child goes without ("FONTCONFIG_", "XDG_RUNTIME_DIR=").
  std::vector<std::string> unset;
  // SDL's offscreen and dummy drivers for the child; false: no driver is named (as when a
  // user starts it), unless env names one.
  bool headless = true;
  fs::path cwd;  // empty: this process's
  int timeoutSeconds = 600;
};

struct ChildResult {
  bool started = false;
  int exitCode = -1;  // 128 + n: ended by signal n; -1: not started, or stopped at the limit
  bool timedOut = false;
  std::string out, err;
};

// A started child. One still running when the object goes is killed and waited for.
class Child {
 public:
  explicit Child(const ChildOptions& options);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  void Signal(int sig);
  // Waits for the end (killing the child at the time limit) and collects its output.
  ChildResult Wait();

 private:
  struct Files;
  std::unique_ptr<Files> files_;
  pid_t pid_ = -1;
  int timeoutSeconds_;
  std::string startError_;
};

ChildResult RunChild(const ChildOptions& options);

// The environment ChildOptions describes, as the child gets it.
std::vector<std::string> ChildEnvironment(const ChildOptions& options);

// A headless game run under the test driver: program in the folder cwd, with the virtual
// clock, logged boxes and runtime (made, private to the user) as the folder of the
// single-instance lock. A test adds its own switches to env.
ChildOptions GameRun(const std::string& program, const fs::path& cwd, const fs::path& runtime);

std::vector<std::string> Lines(const std::string& text);

}  // namespace testsupport
