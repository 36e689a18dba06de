/*
 * Runs a program as a child process with a built environment, output sent to files and a time
 * limit. The Child constructor spawns at once; Wait polls until the end or the limit, then reads
 * the files. The sign of pid_ carries the state: positive while there is a child to signal or
 * collect, -1 after a failed start or a finished Wait. A Child dropped without Wait kills and
 * reaps its process before its folder is removed.
 */
#include "testsupport/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "testsupport/temp_folder.h"

extern char** environ;

namespace testsupport {

// Kept out of the header behind files_. The members go after the destructor's body has run, so the
// child is dead by the time its output folder is deleted.
struct Child::Files {
  TempFolder dir{"child"};
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<std::string> ChildEnvironment(const ChildOptions& o) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    bool drop = StartsWith(v, "STARGLADE_") || StartsWith(v, "SDL_VIDEODRIVER=") ||
                StartsWith(v, "SDL_AUDIODRIVER=");
    // These prefixes act on inherited variables; the headless drivers and o.env are added
    // afterwards and are not filtered by them.
    for (const std::string& p : o.unset) drop = drop || StartsWith(v, p);
    if (!drop) env.push_back(v);
  }
  if (o.headless) {
    env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back("SDL_AUDIODRIVER=dummy");
  }
  for (const std::string& x : o.env) {
    const size_t eq = x.find('=');
    if (eq == std::string::npos || eq == 0) {
      fprintf(stderr, "[testsupport] not NAME=value, left out of the child's environment: %s\n",
              x.c_str());
      continue;
    }
    // The name keeps its '=', so replacing "HOME=" leaves "HOMEPAGE=x" alone. Erasing before
    // adding means that a later entry of the same name wins, and that o.env can override the
    // headless drivers set above.
    const std::string name = x.substr(0, eq + 1);
    for (auto it = env.begin(); it != env.end();) it = StartsWith(*it, name) ? env.erase(it) : it + 1;
    env.push_back(x);
  }
  return env;
}

ChildOptions GameRun(const std::string& program, const fs::path& cwd, const fs::path& runtime) {
  std::error_code ec;
  fs::create_directories(runtime, ec);
  // Replaces the folder's permissions with 0700, also when it existed before. Errors end in ec and
  // are not reported here.
  fs::permissions(runtime, fs::perms::owner_all, ec);
  ChildOptions o;
  o.program = program;
  o.cwd = cwd;
  o.env = {"STARGLADE_BOXES=log", "STARGLADE_CLOCK=virtual", "XDG_RUNTIME_DIR=" + runtime.string()};
  return o;
}

Child::Child(const ChildOptions& o) : files_(new Files), timeoutSeconds_(o.timeoutSeconds) {
  std::vector<std::string> env = ChildEnvironment(o);
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{o.program};
  args.insert(args.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string out = (files_->dir / "out").string(), err = (files_->dir / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child in the order they are added, so the change of folder comes
  // before the two opens.
  if (!o.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, o.cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int rc = posix_spawn(&pid_, o.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    pid_ = -1;
    // posix_spawn returns the error number itself instead of setting errno. The text is kept for
    // Wait, which returns it as err.
    startError_ = "cannot start " + o.program + ": " + strerror(rc) + "\n";
  }
  files_->started = std::chrono::steady_clock::now();
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void Child::Signal(int sig) {
  // The guard matters: kill with -1 would signal every process this user may signal.
  if (pid_ > 0) kill(pid_, sig);
}

ChildResult Child::Wait() {
  ChildResult r;
  if (pid_ <= 0) {
    r.err = startError_;
    return r;
  }
  r.started = true;
  // The limit counts from the start of the child, not from this call, so time the test spent
  // before Wait is used up already.
  const auto until = files_->started + std::chrono::seconds(timeoutSeconds_);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      r.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The child has been collected and its number may be given to another process, so Signal and the
  // destructor must no longer use it.
  pid_ = -1;
  // A timed-out child keeps -1, although the SIGKILL above would otherwise read as 128 + 9 = 137.
  if (!r.timedOut) r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(files_->dir / "out");
  r.err = ReadFile(files_->dir / "err");
  return r;
}

ChildResult RunChild(const ChildOptions& options) { return Child(options).Wait(); }

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b", and empty text gives no
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace testsupport
