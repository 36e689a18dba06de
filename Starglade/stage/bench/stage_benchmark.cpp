// The stage benchmark: the game itself, headless and uncapped under the virtual clock, driven
// by an input journal through stage 1 (formations, carriers, missiles, explosions). It prints
// the wall time and frames per second of the whole run, the stage's own per-frame split
// (update, drawing calls, Present) from STARGLADE_STAGE_TIMING every 1000 stage frames, with
// the process's resident memory (VmRSS) and its peak so far (VmHWM) read from /proc when each
// of those lines appears, and at the end the peak of the whole run.
//
//   stage_benchmark [frames [journal]]   (defaults: 20000 frames, the built-in journal)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Logo, title ("start"), the first adventure with Enter held, the stage intro, then flight
// with gun and missiles held until the formations wear the energy down; the game-over dive
// and the title, and a new game from the title every 3400 frames, so the long run
// also shows whether anything builds up across play-throughs.
std::string DefaultJournal(int frames) {
  std::ostringstream j;
  j << "100 key RETURN down\n102 key RETURN up\n";
  for (int t = 0; t < frames; t += 3400) {
    j << t + 160 << " key DOWN down\n" << t + 163 << " key DOWN up\n"
      << t + 180 << " key RETURN down\n" << t + 183 << " key RETURN up\n"
      << t + 400 << " key RETURN down\n" << t + 1150 << " key RETURN up\n"
      << t + 1250 << " key SPACE down\n" << t + 1250 << " key C down\n"
      << t + 3300 << " key SPACE up\n" << t + 3300 << " key C up\n";
  }
  return j.str();
}

long StatusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  size_t n = strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return atol(line.c_str() + n + 1);
  return -1;
}

struct RunResult {
  bool ok = false;
  double seconds = 0;
  long maxRssKb = 0;
  std::string lastTiming;
};

RunResult RunGame(const std::string& dir, const std::string& journal, int frames) {
  RunResult r;
  std::string jpath = dir + "/journal.txt";
  std::string log = dir + "/stderr.txt";
  std::ofstream(jpath) << journal;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(STARGLADE_RUN_DIR) != 0) _exit(127);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("STARGLADE_BOXES", "log", 1);
    setenv("STARGLADE_CLOCK", "virtual", 1);
    setenv("STARGLADE_FRAMES", std::to_string(frames).c_str(), 1);
    setenv("STARGLADE_INPUT", jpath.c_str(), 1);
    setenv("STARGLADE_STAGE_TIMING", "1000", 1);
    if (!freopen(log.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(127);
    execl(STARGLADE_ROAD_EXE, STARGLADE_ROAD_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return r;
  // Poll the child: each new timing line is printed with the memory at that moment.
  int status = 0;
  struct rusage usage;
  memset(&usage, 0, sizeof usage);
  std::ifstream in;
  std::string pending;
  for (;;) {
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (!in.is_open()) in.open(log);
    if (in.is_open()) {
      in.clear();
      std::string line;
      while (std::getline(in, line)) {
        if (in.eof()) {  // a line still being written: keep it for the next look
          pending += line;
          break;
        }
        line = pending + line;
        pending.clear();
        if (line.rfind("[stage timing]", 0) != 0) continue;
        r.lastTiming = line;
        if (done == 0)
          printf("  %s; VmRSS %ld kB, VmHWM %ld kB\n", line.c_str(), StatusKb(pid, "VmRSS"),
                 StatusKb(pid, "VmHWM"));
        else
          printf("  %s\n", line.c_str());
        fflush(stdout);
      }
    }
    if (done == pid) break;
    if (done < 0) return r;
    usleep(100000);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.maxRssKb = usage.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!r.ok) fprintf(stderr, "stage_benchmark: the game failed; its stderr is in %s\n", log.c_str());
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 20000;
  std::string journal = DefaultJournal(frames);
  if (argc > 2) {
    std::ifstream in(argv[2]);
    std::stringstream ss;
    ss << in.rdbuf();
    journal = ss.str();
  }
  char tmpl[] = "/tmp/stage-benchmark-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  printf("run of %d frames:\n", frames);
  fflush(stdout);
  RunResult r = RunGame(dir, journal, frames);
  if (!r.ok) return 1;
  printf("wall %.1f s, %.1f frames/s overall (every scene), peak RSS of the run %ld kB\n",
         r.seconds, frames / r.seconds, r.maxRssKb);
  std::filesystem::remove_all(dir);
  return 0;
}
