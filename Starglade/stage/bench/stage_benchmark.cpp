// The stage benchmark: the game itself, headless and uncapped under the virtual clock, driven
// by an input journal through stage 1 (formations, carriers, missiles, explosions). It prints
// the wall time and frames per second of the whole run, the stage's own per-frame split
// (update, drawing calls, Present) from STARGLADE_STAGE_TIMING every 1000 stage frames, with
// the process's resident memory (VmRSS) and its peak so far (VmHWM) read from /proc when each
// of those lines appears, and at the end the peak of the whole run. Each stretch of free
// flight ends with a line of its own means.
//
//   stage_benchmark [frames [journal]]   (defaults: 20000 frames, the built-in journal)
//   stage_benchmark fights [frames]      (default: 40000 frames)
//
// The second form plays the whole game by the walk's autopilot (the game program with the
// pilot linked in) and prints the split of each of the three boss fights, one line a fight.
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

// The game's own program with a journal, or the autopilot's (fights) without one.
RunResult RunGame(const std::string& dir, const std::string& journal, int frames, bool fights) {
  RunResult r;
  std::string jpath = dir + "/journal.txt";
  std::string log = dir + "/stderr.txt";
  if (!fights) std::ofstream(jpath) << journal;
  const char* exe = fights ? STARGLADE_WALK_EXE : STARGLADE_ROAD_EXE;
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
    if (!fights) setenv("STARGLADE_INPUT", jpath.c_str(), 1);
    // The fights want only the lines of each stretch.
    setenv("STARGLADE_STAGE_TIMING", fights ? "1000000000" : "1000", 1);
    if (!freopen(log.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(127);
    execl(exe, exe, static_cast<char*>(nullptr));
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
        // The autopilot hurries through free flight: only its fights are the game's own.
        if (fights && line.find(" fight, ") == std::string::npos) continue;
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
  bool fights = argc > 1 && strcmp(argv[1], "fights") == 0;
  if (fights) --argc, ++argv;
  int frames = argc > 1 ? atoi(argv[1]) : fights ? 40000 : 20000;
  if (fights && !*STARGLADE_WALK_EXE) {
    fprintf(stderr, "stage_benchmark: the fights need the autopilot, built with the tests\n");
    return 2;
  }
  if (frames <= 0) {
    fprintf(stderr, "stage_benchmark: the frame count must be a positive number\n");
    return 2;
  }
  std::string journal = DefaultJournal(frames);
  if (!fights && argc > 2) {
    std::ifstream in(argv[2]);
    std::stringstream ss;
    ss << in.rdbuf();
    journal = ss.str();
  }
  char tmpl[] = "/tmp/stage-benchmark-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  printf("run of %d frames%s:\n", frames, fights ? " (the autopilot's whole game, its boss fights)" : "");
  fflush(stdout);
  RunResult r = RunGame(dir, journal, frames, fights);
  if (!r.ok) return 1;
  printf("wall %.1f s, %.1f frames/s overall (every scene), peak RSS of the run %ld kB\n",
         r.seconds, frames / r.seconds, r.maxRssKb);
  std::filesystem::remove_all(dir);
  return 0;
}
