// The stage benchmark: the game itself, headless and uncapped under the virtual clock, driven
// by an input journal through a busy stretch of stage 1 (formations, carriers, missiles,
// explosions). It runs the same journal twice, for a short and a long count of frames, and
// prints for each: the wall time and frames per second of the whole run, the stage's own
// per-frame split (update, drawing calls, Present) from STARGLADE_STAGE_TIMING, and the peak
// resident memory of the process. The virtual clock makes both runs play the same frames, so
// the two peaks compare one play at two lengths: a leak shows as a larger second peak.
//
//   stage_benchmark [short_frames long_frames [journal]]   (defaults 5000 20000, built-in)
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

// Logo, title ("start"), the first adventure with Enter held, the stage intro, then flight:
// gun and missiles held, a turn to the left every ten seconds so the formations stay in
// the lock window.
std::string DefaultJournal(int frames) {
  std::ostringstream j;
  j << "100 key RETURN down\n102 key RETURN up\n160 key DOWN down\n163 key DOWN up\n"
       "180 key RETURN down\n183 key RETURN up\n400 key RETURN down\n1150 key RETURN up\n"
       "1250 key SPACE down\n1250 key C down\n";
  for (int f = 1400; f < frames; f += 600) j << f << " key A down\n" << f + 120 << " key A up\n";
  return j.str();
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
  int status = 0;
  struct rusage usage;
  memset(&usage, 0, sizeof usage);
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.maxRssKb = usage.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("[stage timing]", 0) == 0) {
      r.lastTiming = line;
      printf("  %s\n", line.c_str());
    }
  if (!r.ok) fprintf(stderr, "stage_benchmark: the game failed; its stderr is in %s\n", log.c_str());
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int shortFrames = argc > 2 ? atoi(argv[1]) : 5000;
  int longFrames = argc > 2 ? atoi(argv[2]) : 20000;
  std::string journal = DefaultJournal(longFrames);
  if (argc > 3) {
    std::ifstream in(argv[3]);
    std::stringstream ss;
    ss << in.rdbuf();
    journal = ss.str();
  }
  char tmpl[] = "/tmp/stage-benchmark-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;

  int frames[2] = {shortFrames, longFrames};
  RunResult results[2];
  for (int i = 0; i < 2; ++i) {
    printf("run of %d frames:\n", frames[i]);
    fflush(stdout);
    results[i] = RunGame(dir, journal, frames[i]);
    if (!results[i].ok) return 1;
    printf("  wall %.1f s, %.1f frames/s overall, peak RSS %ld kB\n", results[i].seconds,
           frames[i] / results[i].seconds, results[i].maxRssKb);
    fflush(stdout);
  }
  printf("peak RSS at frame %d: %ld kB; at frame %d: %ld kB (%+ld kB)\n", shortFrames,
         results[0].maxRssKb, longFrames, results[1].maxRssKb,
         results[1].maxRssKb - results[0].maxRssKb);
  std::filesystem::remove_all(dir);
  return 0;
}
