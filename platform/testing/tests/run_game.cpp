/*
 * Starts a program with posix_spawn, waits for it to end and hands back its exit code and output.
 * RunGame first builds the environment and argument lists, then points the child's stdout and
 * stderr at two files in a fresh temporary folder. The files are read after the child has ended
 * and removed with their folder, so a run leaves nothing of its own behind there.
 */
#include "run_game.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

std::string MakeTempDir() {
  const char* base = getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/starglade-driver-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
  // terminating zero.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) abort();
  return buf.data();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

static std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

GameRun RunGame(const std::vector<std::string>& env, const std::vector<std::string>& args) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, "STARGLADE_", 10) != 0 && strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0 &&
        strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0)
      vars.push_back(*e);
  vars.push_back("SDL_VIDEODRIVER=offscreen");  // headless, wherever the test runs
  vars.push_back("SDL_AUDIODRIVER=dummy");
  vars.insert(vars.end(), env.begin(), env.end());
  // envp holds pointers into the strings of vars, so vars must not change from here until the
  // spawn.
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  std::string game = STARGLADE_DRIVER_GAME;
  std::vector<std::string> argStore{game};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string dir = MakeTempDir();
  std::string outPath = dir + "/out", errPath = dir + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Files rather than pipes: the child can write any amount while waitpid blocks, with nobody
  // reading meanwhile.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid;
  GameRun run;
  if (posix_spawn(&pid, game.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // exit(3) gives 3, a child ended by SIGSEGV (11) gives 139. When the spawn fails this is
    // skipped and exitCode stays -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  // rmdir takes away empty folders alone, so both files go first.
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  rmdir(dir.c_str());
  return run;
}
