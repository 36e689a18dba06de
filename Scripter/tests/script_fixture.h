// Fixtures for the interpreter's tests: script files in the test's own folder, recording
// fakes of the three manager records (for call order only), and the box log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lamintra.h"
#include "Pickwen.h"
#include "Quillet.h"
#include "Scripter.h"
#include "scripter_internal.h"

namespace scripttest {

// This process's own temporary folder (removed at exit). The driver's switches are set
// before anything reads them: the virtual clock and the mixer's captured output.
const std::string& TempDir();
std::string WriteFile(const std::string& name, const std::string& bytes);
// Message boxes since the last ClearBoxes, as "caption|text" in code page 932.
std::vector<std::string> Boxes();
void ClearBoxes();
// The mixer's output since the process started (interleaved stereo 16-bit).
std::vector<int16_t> Captured();

// Records every slot call of the three managers as one line, e.g.
// "AddGroup(5,bg)", "PrintText(1,hello)", "DrawLayers", "SetActive(0)".
struct Recorder {
  LayerManager layers{};
  QLManager messages{};
  PWManager choices{};
  std::vector<std::string> calls;
  Recorder();
  // The calls since the last Take, and forgets them.
  std::vector<std::string> Take();
};

// An interpreter on the recorder with a real sound device (the dummy audio driver).
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a script and opens it; true when it opened.
  bool Open(const std::string& name, const std::string& text);
  int Step() { return s_->UpdateScript(s_); }
  int State() {
    char c = 0;
    s_->GetScriptState(s_, &c);
    return BYTE(c);
  }

  Recorder rec_;
  Scripter* s_ = nullptr;
  IDirectSound8* ds_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
};

}  // namespace scripttest
