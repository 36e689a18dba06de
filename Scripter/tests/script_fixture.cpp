/*
 * Runs the interpreter against recording fakes: each slot set on the three manager records writes
 * its name and arguments as one line of text and hands back a fixed result. The lines gather in
 * one list per Recorder, in call order across all three managers, and Take hands them over and
 * empties it. ScriptTest builds a new interpreter on these records and a real sound device for
 * each test, and takes both down afterwards. The remaining helpers write script files and read
 * back the message boxes and the mixed sound, whose logs outlive a single test.
 */
#include "script_fixture.h"

#include <stdlib.h>

#include <cstdio>

#include "Tonewell.h"
#include "plat.h"
#include "testsupport/audio_capture.h"

namespace scripttest {
namespace {

// The driver reads its switches once: the virtual clock and the mixer's captured output are
// set before anything asks.
const std::string g_capture = testsupport::CaptureAudio(true);

// Steps back from a manager record to the Recorder that holds it. This is valid only for records
// that are members of a Recorder; a manager made elsewhere would give a wild pointer.
Recorder* Of(void* m, size_t offset) {
  return reinterpret_cast<Recorder*>(static_cast<char*>(m) - offset);
}
Recorder* R(LayerManager* m) { return Of(m, offsetof(Recorder, layers)); }
Recorder* R(QLManager* m) { return Of(m, offsetof(Recorder, messages)); }
Recorder* R(PWManager* m) { return Of(m, offsetof(Recorder, choices)); }

// Builds one line such as AddSprite(bg,sky,3,10,20,0 0 64 32,5,6,45). A call without arguments is
// logged as the bare name, so DrawLayers has no parentheses.
template <typename M, typename... T>
void Log(M* m, const char* what, const T&... parts) {
  std::string line = what;
  if constexpr (sizeof...(parts) > 0) {
    line += "(";
    bool first = true;
    auto add = [&](const auto& p) {
      if (!first) line += ",";
      first = false;
      // Text must be picked out first, since std::to_string takes numbers only; the char arrays
      // holding colors also land here. A rectangle's four sides are parted by spaces so that it
      // still reads as one argument.
      if constexpr (std::is_convertible_v<decltype(p), const char*>)
        line += p;
      else if constexpr (std::is_same_v<std::decay_t<decltype(p)>, RECT>)
        line += std::to_string(p.left) + " " + std::to_string(p.top) + " " +
                std::to_string(p.right) + " " + std::to_string(p.bottom);
      else
        line += std::to_string(p);
    };
    (add(parts), ...);
    line += ")";
  }
  R(m)->calls.push_back(line);
}

}  // namespace

const std::string& TempDir() {
  static const std::string dir = testsupport::ProcessFolder().str();
  return dir;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
  return testsupport::ProcessFolder().Write(name, bytes);
}

// A record with a count of 3 gives three equal entries, so repeated boxes show up in a comparison.
std::vector<std::string> Boxes() {
  std::vector<std::string> out;
  for (const plat::BoxRecord& b : plat::BoxLog())
    for (unsigned i = 0; i < b.count; ++i)
      out.push_back(plat::Utf8ToCp932(b.caption) + "|" + plat::Utf8ToCp932(b.text));
  return out;
}
void ClearBoxes() { plat::ClearBoxLog(); }

std::vector<int16_t> Captured() { return testsupport::CapturedSamples(); }

// The slots capture nothing and get only the manager pointer, which is why Log has to find the
// Recorder through it.
Recorder::Recorder() {
  LayerManager& L = layers;
  L.AddGroup = [](LayerManager* m, uint32_t pri, const char* name) -> LayerGroup* {
    Log(m, "AddGroup", pri, name);
    return nullptr;
  };
  L.DeleteGroup = [](LayerManager* m, const char* name) { Log(m, "DeleteGroup", name); return 1; };
  L.LoadTexture = [](LayerManager* m, const char* g, const char* t, const char* path) {
    Log(m, "LoadTexture", g, t, path);
    return 1;
  };
  L.SetGroupVisible = [](LayerManager* m, const char* g, int v) { Log(m, "SetGroupVisible", g, v); };
  L.LoadSprite = [](LayerManager* m, const char* g, uint32_t id, const char* t, const char* path,
                    int x, int y, RECT src, int cx, int cy, int deg) {
    Log(m, "LoadSprite", g, id, t, path, x, y, src, cx, cy, deg);
    return 1;
  };
  L.SetSpritePosition = [](LayerManager* m, uint32_t pri, uint32_t id, int x, int y) {
    Log(m, "SetSpritePosition", pri, id, x, y);
  };
  L.DrawLayers = [](LayerManager* m) { Log(m, "DrawLayers"); };
  L.AddSprite = [](LayerManager* m, const char* g, const char* t, uint32_t id, int x, int y,
                   RECT src, int cx, int cy, int deg) -> LayerSprite* {
    Log(m, "AddSprite", g, t, id, x, y, src, cx, cy, deg);
    return nullptr;
  };
  L.SetSpriteCenter = [](LayerManager* m, const char* g, uint32_t id, int cx, int cy) {
    Log(m, "SetSpriteCenter", g, id, cx, cy);
  };
  L.SetSpriteRotation = [](LayerManager* m, const char* g, uint32_t id, int deg) {
    Log(m, "SetSpriteRotation", g, id, deg);
  };
  L.SetSpriteColor = [](LayerManager* m, const char* g, uint32_t id, D3DCOLOR c) {
    // Eight hex digits keep alpha and leading zeros visible: 0x01000000 is logged as 01000000, not
    // as 16777216.
    char hex[16];
    snprintf(hex, sizeof hex, "%08X", unsigned(c));
    Log(m, "SetSpriteColor", g, id, hex);
  };
  L.CreateBlankTexture = [](LayerManager* m, int w, int h, IDirect3DTexture9** out) {
    Log(m, "CreateBlankTexture", w, h);
    *out = nullptr;
    // Returns 0 where LoadTextureFile returns 1, yet both set the texture to null, so the
    // interpreter never holds a real one here.
    return 0;
  };
  L.LoadTextureFile = [](LayerManager* m, const char* path, IDirect3DTexture9** out) {
    Log(m, "LoadTextureFile", path);
    *out = nullptr;
    return 1;
  };
  L.DrawFullTexture = [](LayerManager* m, IDirect3DTexture9*, int alpha) {
    // Only alpha is logged; a texture address would not be a stable value to compare.
    Log(m, "DrawFullTexture", alpha);
    return 1;
  };

  QLManager& Q = messages;
  Q.SetWindowPosition = [](QLManager* m, int id, int x, int y) { Log(m, "SetWindowPosition", id, x, y); };
  Q.PrintText = [](QLManager* m, int id, const char* text) { Log(m, "PrintText", id, text); };
  Q.AddFrame = [](QLManager* m, int id, const char* path, RECT area) { Log(m, "AddFrame", id, path, area); };
  Q.AddWindow = [](QLManager* m, int id, int frame, int x, int y) {
    Log(m, "AddWindow", id, frame, x, y);
    return 1;
  };
  Q.SetWindowVisible = [](QLManager* m, int id, uint8_t v) { Log(m, "SetWindowVisible", id, int(v)); };
  Q.DrawWindows = [](QLManager* m) { Log(m, "DrawWindows"); };
  Q.SetFont = [](QLManager* m, uint32_t h, const char* face, D3DCOLOR c) {
    char hex[16];
    snprintf(hex, sizeof hex, "%08X", unsigned(c));
    Log(m, "SetFont", h, face, hex);
  };
  Q.DeleteAll = [](QLManager* m) { Log(m, "DeleteAll"); };
  Q.ClearWindow = [](QLManager* m, int id) { Log(m, "ClearWindow", id); };

  choices.SetActive = [](PWManager* m, int active) { Log(m, "SetActive", active); };
}

std::vector<std::string> Recorder::Take() {
  std::vector<std::string> out;
  // The swap leaves calls empty, so the next Take returns only what came after this one.
  out.swap(calls);
  return out;
}

void ScriptTest::SetUp() {
  ClearBoxes();
  // The sound device must come first, because CreateScripter returns null without one. The window
  // handle is a made-up value.
  ASSERT_EQ(1, InitDS(&ds_, reinterpret_cast<HWND>(0x10), &primary_));
  s_ = CreateScripter(&rec_.layers, &rec_.messages, &rec_.choices, ds_);
  ASSERT_NE(nullptr, s_);
  s_->SetScreenSize(s_, 640, 480);
}

void ScriptTest::TearDown() {
  // The interpreter goes before the device, as it may still hold a music stream playing on it.
  DeleteScripter(s_);
  EXPECT_EQ(1, FinDS(ds_, primary_));
}

// The file goes on top of those already open, so a second Open in a test nests a script inside the
// first.
bool ScriptTest::Open(const std::string& name, const std::string& text) {
  return s_->OpenScript(s_, WriteFile(name, text).c_str()) == 1;
}

}  // namespace scripttest
