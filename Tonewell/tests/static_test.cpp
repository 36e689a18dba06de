// Static buffers: WAVE and Ogg files loaded whole, duplicates, the device.
#include <cmath>
#include <cstdlib>

#include "OggVorbis.h"
#include "sound_files.h"

namespace soundtest {
namespace {

using StaticTest = SoundTest;

// Channel c sounds at (c + 1) times hz, so at 440 the left channel has 440 Hz and the right 880
// Hz. Swapped or merged channels would therefore show up.
std::vector<int16_t> Sine(int frames, int channels, double hz, double amplitude) {
  std::vector<int16_t> s(size_t(frames) * size_t(channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[size_t(i) * size_t(channels) + size_t(c)] =
          int16_t(std::lrint(amplitude * std::sin(2 * M_PI * hz * (c + 1) * i / 44100)));
  return s;
}

TEST_F(StaticTest, WaveSoundPlaysOnceThroughTheMixer) {
  std::vector<int16_t> ramp(1000);
  // Runs from -15000 to 14970 in steps of 30, so neighbouring samples differ and a shift by one
  // frame is noticed.
  for (int i = 0; i < 1000; ++i) ramp[i] = int16_t(i * 30 - 15000);
  std::string path = WriteFile("once.wav", WaveBytes(WaveSpec{}, Bytes16(ramp)));
  IDirectSoundBuffer8* b = nullptr;
  ASSERT_EQ(1, LoadWaveFile(path.c_str(), ds_, &b));
  ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
  AdvanceMs(50);
  std::vector<int16_t> c = Captured();
  // 50 ms at 44100 Hz are 2205 frames of two samples.
  ASSERT_EQ(2205u * 2, c.size());
  for (int i = 0; i < 2205; ++i) {
    // Play without the looping flag stops after the 1000 frames, and the rest must be silence.
    ASSERT_EQ(i < 1000 ? ramp[i] : 0, c[2 * i]) << i;
    // The mono sound has to reach both channels unchanged.
    ASSERT_EQ(c[2 * i], c[2 * i + 1]) << i;
  }
  b->Release();
}

TEST_F(StaticTest, EightDuplicatesPlayWithTheirOwnPositions) {
  std::vector<int16_t> ramp(2000);
  for (int i = 0; i < 2000; ++i) ramp[i] = int16_t(i);
  IDirectSoundBuffer8* src = nullptr;
  ASSERT_EQ(1, LoadWaveFile(WriteFile("dup.wav", WaveBytes(WaveSpec{}, Bytes16(ramp))).c_str(),
                            ds_, &src));
  IDirectSoundBuffer8* d[8];
  for (int k = 0; k < 8; ++k) {
    ASSERT_EQ(1, CreateDuplicateBuffer(ds_, src, &d[k]));
    ASSERT_EQ(DS_OK, d[k]->Play(0, 0, 0));
    // 2268 µs are 100.02 frames; over eight copies the excess stays under a fifth of a frame, so
    // the starts do not drift.
    plat::AdvanceVirtualClock(2268);  // 100 frames (2267.57 µs) apart
  }
  AdvanceMs(100);
  std::vector<int16_t> c = Captured();
  // Frame 1000: copy k started at frame 100k, so it is at 1000 - 100k.
  int want = 0;
  // 1000 + 900 + ... + 300 = 5200, well inside 16 bits, so the mixer has nothing to clip. Each
  // copy is 2000 frames long and still playing at that point.
  for (int k = 0; k < 8; ++k) want += 1000 - 100 * k;
  EXPECT_EQ(want, c[2 * 1000]);
  for (IDirectSoundBuffer8* x : d) x->Release();
  src->Release();
  EXPECT_TRUE(Boxes().empty());
  // A sound that did not load cannot be copied.
  IDirectSoundBuffer8* none = nullptr;
  EXPECT_EQ(0, CreateDuplicateBuffer(ds_, nullptr, &none));
  // The text before the bar is the caption, which is empty for this box.
  EXPECT_EQ(std::vector<std::string>{"|バッファの作成に失敗"}, Boxes());
}

TEST_F(StaticTest, OggSoundDecodesWhole) {
  // One and a half seconds: 66150 frames, or 264600 bytes of 16-bit stereo.
  const int frames = 44100 * 3 / 2;
  std::vector<int16_t> src = Sine(frames, 2, 440, 12000);
  std::string path = WriteFile("whole.ogg", OggBytes(2, 44100, src));
  // The decoder on its own: 16-bit PCM in a malloc'd block.
  BYTE* data = nullptr;
  DWORD size = 0;
  WAVEFORMATEX f{};
  ASSERT_EQ(1, LoadOggVorbisFile(path.c_str(), OGG_MODE_16BIT, &data, &size, &f));
  EXPECT_EQ(WAVE_FORMAT_PCM, f.wFormatTag);
  EXPECT_EQ(2, f.nChannels);
  EXPECT_EQ(44100u, f.nSamplesPerSec);
  EXPECT_EQ(16, f.wBitsPerSample);
  EXPECT_EQ(4, f.nBlockAlign);
  EXPECT_EQ(size_t(frames) * 4, size_t(size));
  const int16_t* pcm = reinterpret_cast<const int16_t*>(data);
  double err = 0, sig = 0;
  for (size_t i = 0; i < src.size(); ++i) {
    err += std::pow(double(pcm[i]) - src[i], 2);
    sig += std::pow(double(src[i]), 2);
  }
  // Vorbis is lossy, so the samples cannot be compared for equality. 25 dB means that the signal
  // has over 300 times the power of the error.
  EXPECT_GT(10 * std::log10(sig / err), 25.0);  // decoded close to the source
  free(data);

  // Through the library: a buffer of the decoded sound, without volume control.
  IDirectSoundBuffer8* b = nullptr;
  ASSERT_EQ(1, LoadOggFile(path.c_str(), 2, ds_, &b));
  DSBCAPS caps{};
  caps.dwSize = sizeof caps;
  b->GetCaps(&caps);
  EXPECT_EQ(DWORD(frames) * 4, caps.dwBufferBytes);
  // LoadOggFile asks for no volume control, so the call has to be refused.
  EXPECT_EQ(DSERR_CONTROLUNAVAIL, b->SetVolume(-100));
  b->Release();
}

TEST_F(StaticTest, BadOggFilesFailAndLeaveTheBufferAlone) {
  std::vector<int16_t> noise(44100 * 4 * 2);
  // The multiplier scatters the values into repeatable noise without a random generator.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = int16_t((i * 2654435761u) >> 20);
  std::vector<uint8_t> good = OggBytes(2, 44100, noise);
  // The first Ogg page, with the identification header, takes 58 bytes. The cut at 60 falls just
  // inside the second page, so the remaining headers are missing.
  std::vector<uint8_t> headersCut(good.begin(), good.begin() + 60);
  std::vector<uint8_t> garbage(5000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 7919 >> 3);
  std::vector<uint8_t> wave = WaveBytes(WaveSpec{}, Bytes16({1, 2, 3}));
  std::vector<uint8_t> tailCut(good.begin(), good.begin() + long(good.size() * 2 / 3));
  // A made-up address that is compared but never followed. Unlike null, it shows whether a failing
  // load wrote to the caller's pointer at all.
  IDirectSoundBuffer8* const sentinel = reinterpret_cast<IDirectSoundBuffer8*>(0x1234);
  struct Case {
    std::string path;
    int result;
  } cases[] = {
      {TempDir() + "/missing.ogg", 0},
      {WriteFile("headers.ogg", headersCut), 0},
      {WriteFile("garbage.ogg", garbage), 0},
      {WriteFile("wave.ogg", wave), 0},
      {WriteFile("tail.ogg", tailCut), 1},  // cut short: what is there plays
  };
  for (const Case& k : cases) {
    IDirectSoundBuffer8* b = sentinel;
    const int r = LoadOggFile(k.path.c_str(), 2, ds_, &b);
    EXPECT_EQ(k.result, r) << k.path;
    // Only a successful load has replaced the sentinel with a buffer that can be released.
    if (r) {
      b->Release();
    } else {
      EXPECT_EQ(sentinel, b) << k.path;
    }
  }
  BYTE* data = nullptr;
  DWORD size = 0;
  WAVEFORMATEX f;
  // The decoder tells a missing file (-1) from an unusable one (0); LoadOggFile above returns 0
  // for both.
  EXPECT_EQ(-1, LoadOggVorbisFile(cases[0].path.c_str(), 2, &data, &size, &f));
  EXPECT_EQ(0, LoadOggVorbisFile(cases[2].path.c_str(), 2, &data, &size, &f));
  // The file is good here, so the failure can only come from the mode 3.
  EXPECT_EQ(0, LoadOggVorbisFile(WriteFile("good.ogg", good).c_str(), 3, &data, &size, &f));
  // None of the three failed calls may have stored a block, which is also why there is nothing to
  // free.
  EXPECT_EQ(nullptr, data);
}

TEST(DeviceTest, InitAndFin) {
  EXPECT_EQ(1, FinDS(nullptr, nullptr));
  IDirectSound8* ds = nullptr;
  IDirectSoundBuffer* primary = nullptr;
  EXPECT_EQ(0, InitDS(&ds, nullptr, &primary));  // no window: no cooperative level
  // The device had already been created when the cooperative level was refused, so InitDS has to
  // release it and clear the pointer.
  EXPECT_EQ(nullptr, ds);
  ASSERT_EQ(1, InitDS(&ds, reinterpret_cast<HWND>(0x10), &primary));
  WAVEFORMATEX f{};
  // Reads back the format InitDS set, whose own result InitDS does not report.
  ASSERT_EQ(DS_OK, primary->GetFormat(&f, sizeof f, nullptr));
  EXPECT_EQ(44100u, f.nSamplesPerSec);
  EXPECT_EQ(2, f.nChannels);
  EXPECT_EQ(16, f.wBitsPerSample);
  EXPECT_EQ(1, FinDS(ds, primary));
}

}  // namespace
}  // namespace soundtest
