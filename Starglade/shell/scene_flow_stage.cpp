// The glue that enters, runs and leaves a stage.
#include <windows.h>

#include <Scripter.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "shell/scene_flow.h"
#include "stage/stage_types.h"

namespace {

// STARGLADE_STAGE_TIMING=N: every N stage frames one stderr line with the mean wall time per
// frame spent in the update, in the drawing calls and in Present (where a software renderer
// does most of its work), and at the end of each stretch of free flight and of each boss
// fight one line with the same means over that stretch. Read once; off, a frame costs one
// test of a flag.
struct StageTiming {
  // Standard C's wall clock (<chrono>'s header does not build under the game's code page).
  struct Clock {
    using time_point = double;
    static double now() {
      timespec ts;
      timespec_get(&ts, TIME_UTC);
      return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }
  };
  int every = -1;  // -1: not read yet; 0: off
  long frames = 0, total = 0;
  double update = 0, draw = 0, present = 0;  // seconds since the last line
  // The stretch being played: 0 none, 1 free flight, 2 boss fight; its stage and sums.
  struct Stretch {
    int kind = 0, stage = 0;
    long frames = 0;
    double update = 0, draw = 0, present = 0;
  } stretch;

  bool On() {
    if (every < 0) {
      const char* v = getenv("STARGLADE_STAGE_TIMING");
      every = v ? atoi(v) : 0;
      if (every < 0) every = 0;
    }
    return every > 0;
  }
  static double Seconds(double a, double b) { return b - a; }
  // t0 before the clear, tc after it, t1 after the update, t2 after the drawing, t3 after
  // Present; the clear counts as drawing.
  // Writes the line of the stretch that ended and starts the next (kind 0 ends only).
  void EndStretch(int kind, int stage) {
    Stretch& r = stretch;
    if (r.kind != 0 && r.frames > 0) {
      double n = static_cast<double>(r.frames);
      fprintf(stderr,
              "[stage timing] stage %d %s, %ld frames: per frame update %.3f ms, draw %.3f ms, "
              "present %.3f ms, total %.3f ms (%.0f frames/s)\n",
              r.stage + 1, r.kind == 1 ? "flight" : "fight", r.frames, r.update / n * 1e3,
              r.draw / n * 1e3, r.present / n * 1e3, (r.update + r.draw + r.present) / n * 1e3,
              n / (r.update + r.draw + r.present));
    }
    r = Stretch{};
    r.kind = kind;
    r.stage = stage;
  }
  void Add(double t0, double tc, double t1, double t2, double t3) {
    const StageState& st = g_StageState;
    int kind = st.state == kStageBossFight                                ? 2
               : st.state == kStagePlay && st.phase == kPhaseFlight ? 1
                                                                          : 0;
    if (kind != stretch.kind || g_StageIndex != stretch.stage) EndStretch(kind, g_StageIndex);
    if (kind != 0) {
      stretch.update += Seconds(tc, t1);
      stretch.draw += Seconds(t0, tc) + Seconds(t1, t2);
      stretch.present += Seconds(t2, t3);
      ++stretch.frames;
    }
    update += Seconds(tc, t1);
    draw += Seconds(t0, tc) + Seconds(t1, t2);
    present += Seconds(t2, t3);
    ++total;
    if (++frames < every) return;
    double n = static_cast<double>(frames);
    fprintf(stderr,
            "[stage timing] stage frames %ld: per frame update %.3f ms, draw %.3f ms, "
            "present %.3f ms, total %.3f ms (%.0f frames/s)\n",
            total, update / n * 1e3, draw / n * 1e3, present / n * 1e3,
            (update + draw + present) / n * 1e3, n / (update + draw + present));
    frames = 0;
    update = draw = present = 0;
  }
};
StageTiming g_StageTiming;

}  // namespace

int StageEnter(LayerManager*, QLManager*, PWManager*, D3DContext* context) {
  context->device->SetRenderState(D3DRS_LIGHTING, TRUE);
  InitStage(context->device);
  g_CurrentScene = StageRun;
  return kSceneGoOn;
}

int StageRun(LayerManager*, QLManager*, PWManager*, D3DContext* context) {
  IDirect3DDevice9* d = context->device;
  const bool timed = g_StageTiming.On();
  double t0 = 0, tc = 0, t1 = 0, t2 = 0;
  if (timed) t0 = StageTiming::Clock::now();
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  if (timed) tc = StageTiming::Clock::now();
  UpdateStage(d);
  if (timed) t1 = StageTiming::Clock::now();
  if (SUCCEEDED(d->BeginScene())) {
    DrawStage(d);
    d->EndScene();
  }
  if (timed) t2 = StageTiming::Clock::now();
  HRESULT shown = d->Present(nullptr, nullptr, nullptr, nullptr);
  if (timed) g_StageTiming.Add(t0, tc, t1, t2, StageTiming::Clock::now());
  if (FAILED(shown)) return kSceneLost;
  return kSceneGoOn;
}

int StageLeave(LayerManager*, QLManager*, PWManager*, D3DContext*) {
  if (g_StageTiming.every > 0) g_StageTiming.EndStretch(0, 0);
  bool loaded = StageIsLoaded();
  ReleaseStage();
  if (g_StageState.state == kStageFailed) {
    // A stage lost during its mid-stage dialogue leaves that script open; it would run on
    // under the next adventure's script. The interpreter is made afresh by the next
    // adventure instead.
    if (loaded && g_ScenePhase == 1 && g_ScripterInstance) {
      DeleteScripter(g_ScripterInstance);
      g_ScripterInstance = nullptr;
    }
    if (loaded) g_ScenePhase = 0;
    ResetScriptProgress();
    g_CurrentScene = TitleEnter;
  } else {
    g_CurrentScene = AdvEnter;
  }
  return kSceneGoOn;
}
