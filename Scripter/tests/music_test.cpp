// The music commands through Tonewell's stream, heard in the mixer's captured output under
// the virtual clock.
#include "plat.h"
#include "script_fixture.h"

namespace scripttest {
namespace {

// A stereo 16-bit WAVE file of one constant sample value.
std::string ConstantWave(const std::string& name, int16_t value, int frames) {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const uint32_t bytes = uint32_t(frames) * 4;
  std::string w = "RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(44100) +
                  u32(44100 * 4) + u16(4) + u16(16) + "data" + u32(bytes);
  for (int i = 0; i < frames * 2; ++i) w += u16(uint16_t(value));
  return WriteFile(name, w);
}

using Music = ScriptTest;

// Left samples heard in the window [from, from + n) of the capture.
std::vector<int16_t> Left(const std::vector<int16_t>& c, size_t from, size_t n) {
  std::vector<int16_t> out;
  for (size_t k = from; k < from + n && 2 * k < c.size(); ++k) out.push_back(c[2 * k]);
  return out;
}

bool All(const std::vector<int16_t>& v, int16_t x) {
  if (v.empty()) return false;
  for (int16_t s : v)
    if (s != x) return false;
  return true;
}

TEST_F(Music, PlayReplaceAndStop) {
  const std::string a = ConstantWave("a.wav", 1000, 44100 * 3);
  const std::string b = ConstantWave("b.wav", -777, 44100 * 3);
  ASSERT_TRUE(Open("m.txt", "bstop[]\nbplay[\"" + a + "\"]\nbplay[\"" + b + "\"]\n"
                            "bplay[\"" + TempDir() + "/gone.wav\"]\nbplay[\"" + a + "\"]\n"
                            "bstop[]\nend[]\n"));
  s_->SetScriptState(s_, 3);
  auto frames = [] { return Captured().size() / 2; };
  auto advance = [](int ms) { plat::AdvanceVirtualClock(uint64_t(ms) * 1000); };

  EXPECT_EQ(3, Step());  // no music: nothing to stop
  EXPECT_EQ(3, Step());
  size_t t = frames();
  advance(4000);  // longer than the file: the stream loops
  EXPECT_TRUE(All(Left(Captured(), t + 441, 44100 * 3), 1000));

  EXPECT_EQ(3, Step());  // replaced: the new file from its start, nothing of the old one
  t = frames();
  advance(1500);
  EXPECT_TRUE(All(Left(Captured(), t + 441, 44100), -777));

  ClearBoxes();
  EXPECT_EQ(3, Step());  // a missing file: Tonewell's box, no music, the script goes on
  EXPECT_FALSE(Boxes().empty());
  t = frames();
  advance(500);
  EXPECT_TRUE(All(Left(Captured(), t + 441, 44100 / 4), 0));

  EXPECT_EQ(3, Step());
  t = frames();
  advance(500);
  EXPECT_TRUE(All(Left(Captured(), t + 441, 44100 / 4), 1000));
  EXPECT_EQ(3, Step());  // stopped
  t = frames();
  advance(500);
  EXPECT_TRUE(All(Left(Captured(), t + 441, 44100 / 4), 0));
  EXPECT_EQ(4, Step());
}

TEST_F(Music, PlaysOnPastTheScriptUntilTheInterpreterGoes) {
  const std::string a = ConstantWave("c.wav", 1234, 44100);
  ASSERT_TRUE(Open("m.txt", "bplay[\"" + a + "\"]\n"));
  s_->SetScriptState(s_, 3);
  EXPECT_EQ(3, Step());
  EXPECT_EQ(4, Step());
  size_t t = Captured().size() / 2;
  plat::AdvanceVirtualClock(500000);
  EXPECT_TRUE(All(Left(Captured(), t + 441, 44100 / 4), 1234));
  DeleteScripter(s_);  // releases the stream
  s_ = nullptr;
  t = Captured().size() / 2;
  plat::AdvanceVirtualClock(500000);
  EXPECT_TRUE(All(Left(Captured(), t + 441, 44100 / 4), 0));
  s_ = CreateScripter(&rec_.layers, &rec_.messages, &rec_.choices, ds_);
}

}  // namespace
}  // namespace scripttest
