// The mixer, tested on its captured output under the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "dsound.h"
#include "dsound/mixer.h"
#include "plat.h"
#include "testsupport/audio_capture.h"
#include "winbase.h"

namespace {

// The driver reads its switches once: the virtual clock and the mixer's captured output are
// set before anything asks.
const std::string g_capturePath = testsupport::CaptureAudio(true);

// A made-up handle that names no real window. It must not be null, because SetCooperativeLevel
// refuses null.
const HWND kWindow = reinterpret_cast<HWND>(0x10);

// Every interleaved stereo sample captured so far, after checking the file's header.
std::vector<int16_t> ReadCapture() {
  const std::vector<uint8_t> bytes = testsupport::CapturedWave();
  EXPECT_GE(bytes.size(), 44u);
  // EXPECT_GE does not leave the function, so this return keeps the header reads below inside the
  // data.
  if (bytes.size() < 44) return {};
  uint32_t riff, data;
  memcpy(&riff, bytes.data() + 4, 4);
  memcpy(&data, bytes.data() + 40, 4);
  EXPECT_EQ(0, memcmp(bytes.data(), "RIFF", 4));
  EXPECT_EQ(0, memcmp(bytes.data() + 8, "WAVEfmt ", 8));
  EXPECT_EQ(data, bytes.size() - 44);
  // The RIFF size leaves out its own eight leading bytes: 44 header bytes less 8 is 36, plus the
  // sample data. The sizes sit at byte 4 and byte 40.
  EXPECT_EQ(riff, data + 36);
  return testsupport::WaveSamples(bytes);
}

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  // 16-bit stereo gives 2 * 16 / 8 = 4 bytes a frame. Creation refuses a format whose nBlockAlign
  // or nAvgBytesPerSec disagrees with the other fields, so both are derived here.
  f.nBlockAlign = WORD(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// Each test opens a device, plays buffers while it advances the virtual clock by hand, and then
// reads back what was captured. Mixing happens inside the advance call, so the output is complete
// when that returns and no test has to sleep.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &ds_, nullptr));
    ASSERT_EQ(DS_OK, ds_->SetCooperativeLevel(kWindow, DSSCL_PRIORITY));
    // Taken after the device is open, since opening it starts the capture. The file may already
    // hold frames from earlier tests; the test's own output is counted from here.
    start_ = ReadCapture().size() / 2;
  }
  void TearDown() override {
    for (IDirectSoundBuffer* b : buffers_) b->Release();
    ds_->Release();
  }

  // A buffer holding bytes, owned by the fixture.
  IDirectSoundBuffer* Make(DWORD flags, const WAVEFORMATEX& f, const void* bytes, DWORD size) {
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = flags;
    d.dwBufferBytes = size;
    // lpwfxFormat is not a pointer to const, so the descriptor gets a local copy.
    WAVEFORMATEX copy = f;
    d.lpwfxFormat = &copy;
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(DS_OK, ds_->CreateSoundBuffer(&d, &b, nullptr));
    if (!b) return nullptr;
    void* p1;
    DWORD n1;
    EXPECT_EQ(DS_OK, b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    // A lock of the entire buffer from offset 0 yields one region, so n1 is the full size and
    // bytes must hold that many.
    memcpy(p1, bytes, n1);
    // Unlocking brings the resampled copy up to date. It happens on the thread that created the
    // buffer, so the voice does not count as fed by another thread and the mixer never waits for
    // it.
    EXPECT_EQ(DS_OK, b->Unlock(p1, n1, nullptr, 0));
    buffers_.push_back(b);
    return b;
  }
  IDirectSoundBuffer* Make16(DWORD flags, WORD channels, DWORD rate, const std::vector<int16_t>& s) {
    return Make(flags, Pcm(channels, rate, 16), s.data(), DWORD(s.size() * 2));
  }

  // A millisecond is 44.1 frames and the mixer drops the fraction of the total, so multiples of 10
  // ms (441 frames) give whole counts, while 99 ms gives 4365.
  static void AdvanceMs(uint64_t ms) { plat::AdvanceVirtualClock(ms * 1000); }
  // Rounds up to whole microseconds: 10 frames last 226.76 us, so the clock moves 227, which is
  // 10.01 frames and mixes 10. The surplus, below 0.05 of a frame a call, adds up because the
  // mixer works from the total time; a long run of calls in one test could gain a frame.
  static void AdvanceFrames(uint64_t frames) {
    // Microseconds whose floor in frames lands exactly on the frame count asked for.
    plat::AdvanceVirtualClock((frames * 1000000 + dsmix::kDeviceRate - 1) / dsmix::kDeviceRate);
  }
  // Captured frames since the test began: left of frame i is [2i], right [2i+1].
  std::vector<int16_t> Captured() const {
    // start_ counts frames and the vector holds two samples a frame, hence the doubling.
    std::vector<int16_t> all = ReadCapture();
    return std::vector<int16_t>(all.begin() + long(start_ * 2), all.end());
  }

  IDirectSound8* ds_ = nullptr;
  // Buffers that TearDown releases, before the device. A test that releases one of them itself
  // must take it out of this list first.
  std::vector<IDirectSoundBuffer*> buffers_;
  size_t start_ = 0;
};

// The steps of 7 make each value unique, so a frame out of place shows, and no value is 0, so the
// ramp cannot be taken for silence. Ramp(1000) runs from -3000 to 3993; beyond 5110 entries the
// values would no longer fit 16 bits.
std::vector<int16_t> Ramp(int n) {
  std::vector<int16_t> s(n);
  for (int i = 0; i < n; ++i) s[i] = int16_t(i * 7 - 3000);
  return s;
}

// The buffer is shorter than the time played, so its end falls inside a mixing block (frame 1000
// lies in the second block of 512). The rest of that block must be silent.
TEST_F(MixerTest, OneShotPlaysOnceThenStopsAtTheStart) {
  const std::vector<int16_t> ramp = Ramp(1000);
  IDirectSoundBuffer* b = Make16(DSBCAPS_CTRLVOLUME, 1, 44100, ramp);
  ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
  AdvanceMs(100);  // 4410 frames
  std::vector<int16_t> c = Captured();
  ASSERT_EQ(c.size(), 4410u * 2);
  for (int i = 0; i < 4410; ++i) {
    int16_t want = i < 1000 ? ramp[i] : 0;
    ASSERT_EQ(c[2 * i], want) << "frame " << i;
    ASSERT_EQ(c[2 * i + 1], want) << "frame " << i;
  }
  // The values start at 99 so that a getter which returns DS_OK without writing its result is
  // noticed.
  DWORD status = 99, play = 99, write = 99;
  EXPECT_EQ(DS_OK, b->GetStatus(&status));
  EXPECT_EQ(0u, status);
  EXPECT_EQ(DS_OK, b->GetCurrentPosition(&play, &write));
  EXPECT_EQ(0u, play);
  // Played again, a finished one-shot starts from its first sample.
  ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
  AdvanceFrames(10);
  c = Captured();
  // The first run filled captured frames 0 to 4409, so frame 4410 is the first of the second run
  // and 4419 its tenth.
  EXPECT_EQ(c[2 * 4410], ramp[0]);
  EXPECT_EQ(c[2 * 4419], ramp[9]);
}

TEST_F(MixerTest, LoopingWrapsAndStopKeepsThePosition) {
  const std::vector<int16_t> ramp = Ramp(1000);
  IDirectSoundBuffer* b = Make16(0, 1, 44100, ramp);
  ASSERT_EQ(DS_OK, b->Play(0, 0, DSBPLAY_LOOPING));
  AdvanceMs(100);
  DWORD status = 0, play = 0, write = 0;
  EXPECT_EQ(DS_OK, b->GetStatus(&status));
  EXPECT_EQ(DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING), status);
  EXPECT_EQ(DS_OK, b->GetCurrentPosition(&play, &write));
  EXPECT_EQ(410u * 2, play);               // 4410 frames into a 1000-frame loop
  EXPECT_EQ((410u + 441) * 2, write);      // 10 ms ahead
  // Playing a playing buffer goes on where it is.
  ASSERT_EQ(DS_OK, b->Play(0, 0, DSBPLAY_LOOPING));
  ASSERT_EQ(DS_OK, b->Stop());
  AdvanceMs(10);  // 441 frames of silence
  EXPECT_EQ(DS_OK, b->GetCurrentPosition(&play, &write));
  EXPECT_EQ(410u * 2, play);
  // A stopped buffer has no lead: the write cursor falls back onto the play cursor.
  EXPECT_EQ(play, write);
  ASSERT_EQ(DS_OK, b->Play(0, 0, DSBPLAY_LOOPING));
  AdvanceFrames(1000);
  std::vector<int16_t> c = Captured();
  ASSERT_EQ(c.size(), (4410u + 441 + 1000) * 2);
  for (int i = 0; i < 4410; ++i) ASSERT_EQ(c[2 * i], ramp[i % 1000]) << i;
  for (int i = 4410; i < 4851; ++i) ASSERT_EQ(c[2 * i], 0) << i;
  // The second run begins at captured frame 4851 (4410 played and 441 silent) and goes on from
  // buffer frame 410, where Stop left it.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(c[2 * (4851 + i)], ramp[(410 + i) % 1000]) << i;
}

TEST_F(MixerTest, FormatsReachBothChannels) {
  // 16-bit stereo keeps its sides; 8-bit unsigned mono goes to both, scaled to 16 bits.
  std::vector<int16_t> stereo = {1000, -2000, 3000, -4000};
  IDirectSoundBuffer* s = Make16(0, 2, 44100, stereo);
  std::vector<uint8_t> mono8 = {128, 255, 0, 130};
  IDirectSoundBuffer* m = Make(0, Pcm(1, 44100, 8), mono8.data(), 4);
  // Both are one-shots, played one after the other, so they do not mix. The stereo buffer has two
  // frames, so the other two of its four are silent. For 8 bits the middle is 128: 255 becomes 127
  // * 256, 0 becomes -32768 and 130 becomes 2 * 256.
  ASSERT_EQ(DS_OK, s->Play(0, 0, 0));
  AdvanceFrames(4);
  ASSERT_EQ(DS_OK, m->Play(0, 0, 0));
  AdvanceFrames(4);
  std::vector<int16_t> c = Captured();
  std::vector<int16_t> want = {1000, -2000, 3000, -4000, 0, 0, 0, 0,
                               0, 0, 127 * 256, 127 * 256, -32768, -32768, 512, 512};
  EXPECT_EQ(want, c);
}

TEST_F(MixerTest, VolumeAndPanInHundredthsOfADecibel) {
  std::vector<int16_t> level(4410, 20000);
  // The factor is 10^(v / 2000): -600 gives 0.501, or about 10024 of 20000, and -2000 gives 0.1.
  // Pan lowers the far side alone, so +600 takes 6 dB off the left and leaves the right at full
  // level.
  struct Case {
    LONG volume, pan;
    double left, right;
  } cases[] = {
      {0, 0, 20000, 20000},
      {-600, 0, 20000 * std::pow(10.0, -0.3), 20000 * std::pow(10.0, -0.3)},
      {-2000, 0, 2000, 2000},
      {0, DSBPAN_LEFT, 20000, 0},
      {0, 600, 20000 * std::pow(10.0, -0.3), 20000},
      {DSBVOLUME_MIN, 0, 0, 0},
  };
  size_t frame = 0;
  for (const Case& k : cases) {
    IDirectSoundBuffer* b = Make16(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN, 1, 44100, level);
    ASSERT_EQ(DS_OK, b->SetVolume(k.volume));
    ASSERT_EQ(DS_OK, b->SetPan(k.pan));
    LONG v = 1, p = 1;
    EXPECT_EQ(DS_OK, b->GetVolume(&v));
    EXPECT_EQ(DS_OK, b->GetPan(&p));
    EXPECT_EQ(k.volume, v);
    EXPECT_EQ(k.pan, p);
    ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
    AdvanceMs(100);
    std::vector<int16_t> c = Captured();
    EXPECT_NEAR(c[2 * (frame + 100)], k.left, 1.0) << k.volume << " " << k.pan;
    EXPECT_NEAR(c[2 * (frame + 100) + 1], k.right, 1.0) << k.volume << " " << k.pan;
    // Each buffer lasts 4410 frames, exactly the 100 ms it is played for, so a case has ended
    // before the next begins. The probe 100 frames into each stretch hears one buffer.
    frame += 4410;
  }
  // Out of range, or on a buffer created without the control.
  IDirectSoundBuffer* plain = Make16(0, 1, 44100, level);
  EXPECT_EQ(DSERR_CONTROLUNAVAIL, plain->SetVolume(-100));
  EXPECT_EQ(DSERR_CONTROLUNAVAIL, plain->SetPan(100));
  EXPECT_EQ(DSERR_CONTROLUNAVAIL, plain->SetFrequency(22050));
  IDirectSoundBuffer* ctl = Make16(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN, 1, 44100, level);
  // Volume can only lower the level: the range is -10000 to 0, so 1 and -10001 are the first
  // values outside it.
  EXPECT_EQ(DSERR_INVALIDPARAM, ctl->SetVolume(1));
  EXPECT_EQ(DSERR_INVALIDPARAM, ctl->SetVolume(-10001));
  EXPECT_EQ(DSERR_INVALIDPARAM, ctl->SetPan(10001));
}

TEST_F(MixerTest, DuplicatesShareSamplesAndSumWithSaturation) {
  std::vector<int16_t> s(2000);
  // The first half is loud and the second counts up from 0, so a summed sample tells how far each
  // duplicate has got.
  for (int i = 0; i < 2000; ++i) s[i] = int16_t(i < 1000 ? 20000 : i - 1000);
  IDirectSoundBuffer* src = Make16(DSBCAPS_CTRLVOLUME, 1, 44100, s);
  ASSERT_EQ(DS_OK, src->SetVolume(-600));
  IDirectSoundBuffer *d1 = nullptr, *d2 = nullptr;
  ASSERT_EQ(DS_OK, ds_->DuplicateSoundBuffer(src, &d1));
  ASSERT_EQ(DS_OK, ds_->DuplicateSoundBuffer(src, &d2));
  LONG v = 0;
  EXPECT_EQ(DS_OK, d1->GetVolume(&v));
  EXPECT_EQ(-600, v);  // the source's volume, then a volume of its own
  ASSERT_EQ(DS_OK, d1->SetVolume(0));
  ASSERT_EQ(DS_OK, d2->SetVolume(0));
  // The source goes away; its duplicates keep the samples.
  buffers_.erase(std::find(buffers_.begin(), buffers_.end(), src));
  // The source was taken out of the fixture's list first, or TearDown would release it a second
  // time.
  src->Release();
  ASSERT_EQ(DS_OK, d1->Play(0, 0, 0));
  AdvanceFrames(500);
  ASSERT_EQ(DS_OK, d2->Play(0, 0, 0));
  AdvanceFrames(1500);
  std::vector<int16_t> c = Captured();
  ASSERT_EQ(c.size(), 4000u);
  EXPECT_EQ(c[2 * 100], 20000);
  // d2 starts 500 frames after d1, so here d1 is at frame 600 and d2 at 100, both in the loud
  // half. The sum of 40000 is clamped to 32767 and does not wrap.
  EXPECT_EQ(c[2 * 600], 32767);          // 20000 + 20000, saturated
  EXPECT_EQ(c[2 * 1200], 200 + 20000);   // d1 in its tail, d2 in its head
  EXPECT_EQ(c[2 * 1600], 600 + 100);     // both in their tails, 500 frames apart
  DWORD p1 = 0, p2 = 0;
  d1->GetCurrentPosition(&p1, nullptr);
  d2->GetCurrentPosition(&p2, nullptr);
  EXPECT_EQ(0u, p1);  // finished
  EXPECT_EQ(1500u * 2, p2);
  // Duplicates are not made by Make, so the fixture does not know them and the test must release
  // them.
  d1->Release();
  d2->Release();
}

TEST_F(MixerTest, NotificationsAtExactTimesAndAtStop) {
  // Created silent and never written, so the mixer does not wait for a feeding thread.
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DSBCAPS_CTRLPOSITIONNOTIFY;
  // One second of 16-bit mono, so the cursor's time in the loop is its frame over 44100: the
  // points at frames 4410 and 30870 are due at 100 ms and 700 ms.
  d.dwBufferBytes = 44100 * 2;
  WAVEFORMATEX f = Pcm(1, 44100, 16);
  d.lpwfxFormat = &f;
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(DS_OK, ds_->CreateSoundBuffer(&d, &b, nullptr));
  buffers_.push_back(b);
  IDirectSoundNotify* n = nullptr;
  ASSERT_EQ(DS_OK, b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n)));
  HANDLE e[3];
  // Auto-reset events: a successful wait clears them. Each signalled() call that returns true
  // therefore uses up the notification, and the next true needs a new one.
  for (HANDLE& h : e) h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DSBPOSITIONNOTIFY pts[3] = {{4410 * 2, e[0]}, {30870 * 2, e[1]}, {DSBPN_OFFSETSTOP, e[2]}};
  ASSERT_EQ(DS_OK, n->SetNotificationPositions(3, pts));
  auto signalled = [&](int i) { return WaitForSingleObject(e[i], 0) == WAIT_OBJECT_0; };

  ASSERT_EQ(DS_OK, b->Play(0, 0, DSBPLAY_LOOPING));
  EXPECT_EQ(DSERR_INVALIDCALL, n->SetNotificationPositions(3, pts));  // not while playing
  // 99 ms are 4365 whole frames, 45 short of the first point.
  AdvanceMs(99);
  EXPECT_FALSE(signalled(0));
  AdvanceMs(1);  // the cursor reaches 4410 frames at 100 ms
  EXPECT_TRUE(signalled(0));
  AdvanceMs(599);
  EXPECT_FALSE(signalled(1));
  AdvanceMs(1);
  EXPECT_TRUE(signalled(1));
  DWORD play = 0;
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(30870u * 2, play);
  // Around the loop: both positions again, each once.
  AdvanceMs(1000);
  // This second ran from 700 ms to 1700 ms: the cursor wrapped at 1000, passed the first point at
  // 1100 and reached the second exactly at the end.
  EXPECT_TRUE(signalled(0));
  EXPECT_TRUE(signalled(1));
  EXPECT_FALSE(signalled(0));
  ASSERT_EQ(DS_OK, b->Stop());
  EXPECT_TRUE(signalled(2));
  // Stopping signals the stop event alone, not the position events.
  EXPECT_FALSE(signalled(0));
  ASSERT_EQ(DS_OK, b->Stop());  // already stopped: no second stop notification
  EXPECT_FALSE(signalled(2));

  // A one-shot that runs to its end stops by itself and says so.
  ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
  // Stop kept the cursor at frame 30870, so the one-shot has 44100 - 30870 = 13230 frames left,
  // which is 300 ms.
  AdvanceMs(299);
  EXPECT_FALSE(signalled(2));
  AdvanceMs(1);
  EXPECT_TRUE(signalled(2));
  n->Release();
  for (HANDLE h : e) CloseHandle(h);
}

TEST_F(MixerTest, NotifyNeedsItsControlAndValidPositions) {
  std::vector<int16_t> s(100, 0);
  IDirectSoundBuffer* plain = Make16(0, 1, 44100, s);
  // Starts non-null so that the check below proves a refused query clears it.
  void* n = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, plain->QueryInterface(IID_IDirectSoundNotify, &n));
  EXPECT_EQ(nullptr, n);
  IDirectSoundBuffer* b = Make16(DSBCAPS_CTRLPOSITIONNOTIFY, 1, 44100, s);
  IDirectSoundNotify* notify = nullptr;
  ASSERT_EQ(DS_OK, b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)));
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // The buffer is 100 frames of 2 bytes, so the last valid offset is 199 and 200 is the first past
  // the end.
  DSBPOSITIONNOTIFY past = {200, e}, noEvent = {0, nullptr};
  EXPECT_EQ(DSERR_INVALIDPARAM, notify->SetNotificationPositions(1, &past));
  EXPECT_EQ(DSERR_INVALIDPARAM, notify->SetNotificationPositions(1, &noEvent));
  EXPECT_EQ(DSERR_INVALIDPARAM, notify->SetNotificationPositions(1, nullptr));
  // The notify interface shares the buffer's reference count.
  IDirectSoundBuffer8* b8 = nullptr;
  ASSERT_EQ(DS_OK, notify->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&b8)));
  EXPECT_EQ(static_cast<IDirectSoundBuffer*>(b8), b);
  EXPECT_EQ(4u, b->AddRef());  // the fixture's, the notify's, b8's and this one
  b->Release();
  b8->Release();
  notify->Release();
  CloseHandle(e);
}

TEST_F(MixerTest, LockReturnsTwoRegionsAroundTheEnd) {
  std::vector<int16_t> s(500, 0);
  IDirectSoundBuffer* b = Make16(0, 1, 44100, s);  // 1000 bytes
  // On the 1000-byte buffer, 400 bytes from 800 split into 200 at the end and 200 at the start;
  // without a second pointer the lock is cut to the first 200. DSBLOCK_ENTIREBUFFER ignores the
  // byte count but keeps the offset: 877 bytes from 123, then 123 from the start. Refused are an
  // offset at the end, more bytes than the buffer has, zero bytes and an unknown flag.
  struct Case {
    DWORD offset, bytes, flags;
    bool second;  // a second region pointer is passed
    HRESULT hr;
    DWORD at1, n1, n2;
  } cases[] = {
      {0, 1000, 0, true, DS_OK, 0, 1000, 0},
      {800, 400, 0, true, DS_OK, 800, 200, 200},
      {800, 400, 0, false, DS_OK, 800, 200, 0},
      {123, 0, DSBLOCK_ENTIREBUFFER, true, DS_OK, 123, 877, 123},
      {1000, 4, 0, true, DSERR_INVALIDPARAM, 0, 0, 0},
      {0, 1001, 0, true, DSERR_INVALIDPARAM, 0, 0, 0},
      {0, 0, 0, true, DSERR_INVALIDPARAM, 0, 0, 0},
      {0, 4, 0x100, true, DSERR_INVALIDPARAM, 0, 0, 0},
  };
  void* p0;
  DWORD n0;
  // A lock at offset 0 yields the buffer's start, against which the pointers of the cases are
  // measured.
  ASSERT_EQ(DS_OK, b->Lock(0, 4, &p0, &n0, nullptr, nullptr, 0));
  uint8_t* base = static_cast<uint8_t*>(p0);
  b->Unlock(p0, n0, nullptr, 0);
  for (const Case& k : cases) {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    HRESULT hr = b->Lock(k.offset, k.bytes, &p1, &n1, k.second ? &p2 : nullptr,
                         k.second ? &n2 : nullptr, k.flags);
    EXPECT_EQ(k.hr, hr) << k.offset << "+" << k.bytes;
    if (hr != DS_OK) continue;
    EXPECT_EQ(base + k.at1, p1);
    EXPECT_EQ(k.n1, n1);
    EXPECT_EQ(k.n2, n2);
    EXPECT_EQ(k.n2 ? base : nullptr, p2);
    EXPECT_EQ(DS_OK, b->Unlock(p1, n1, p2, n2));
  }
  int16_t outside[2];
  // Unlock checks that a region lies in the buffer: the first pointer is foreign, the second
  // starts inside but 900 + 200 runs past 1000.
  EXPECT_EQ(DSERR_INVALIDPARAM, b->Unlock(outside, 4, nullptr, 0));
  EXPECT_EQ(DSERR_INVALIDPARAM, b->Unlock(base + 900, 200, nullptr, 0));
}

TEST_F(MixerTest, OtherRatesAreResampledToTheDevice) {
  // A 1 kHz sine at 22050 Hz and at 32000 Hz comes out as a 1 kHz sine at 44100 Hz.
  for (DWORD rate : {22050u, 32000u}) {
    std::vector<int16_t> s(rate);
    for (DWORD i = 0; i < rate; ++i) s[i] = int16_t(std::lrint(16000 * std::sin(2 * M_PI * 1000 * i / rate)));
    IDirectSoundBuffer* b = Make16(0, 1, rate, s);
    // Measured anew for each rate, so the expected sine starts at phase 0 with the buffer's first
    // frame.
    size_t from = Captured().size() / 2;
    ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
    AdvanceMs(500);
    std::vector<int16_t> c = Captured();
    double worst = 0;
    // Skips the first frames, where the cubic would need neighbours from before the buffer, and
    // stops short of the 22050 frames that 500 ms produce.
    for (size_t i = 10; i < 22000; ++i) {
      double want = 16000 * std::sin(2 * M_PI * 1000 * double(i) / 44100);
      worst = std::max(worst, std::fabs(c[2 * (from + i)] - want));
    }
    EXPECT_LT(worst, 160.0) << rate;  // within 1 % of the amplitude
    // The buffer holds a full second and has played half of it; left running, it would mix into
    // the next rate's output.
    b->Stop();
  }
}

TEST_F(MixerTest, ResampledCopyMatchesTheCubicOfEverySample) {
  // A 22,050 Hz buffer plays from the copy resampled at unlock; one whose format says
  // 22,051 Hz, set to 22,050, runs the cubic on every sample at the same step. Both must
  // give the same output, across a region rewritten while playing, the loop point and the
  // end of a one-shot.
  struct Case {
    WORD channels, bits;
    bool loop;
  };
  for (const Case k : {Case{1, 16, true}, Case{1, 16, false}, Case{2, 8, true}}) {
    const WAVEFORMATEX base = Pcm(k.channels, 22050, k.bits);
    std::vector<uint8_t> bytes(3000 * base.nBlockAlign);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 73 + (i >> 5) * 11);
    // Plays the same bytes under either format rate and returns the samples of that run. The
    // frequency is 22050 both times, so the step is half a source frame per device frame; only
    // with formatRate 22050 is it the format's own rate, which lets the copy be used.
    auto run = [&](DWORD formatRate) {
      WAVEFORMATEX f = Pcm(k.channels, formatRate, k.bits);
      IDirectSoundBuffer* b = Make(DSBCAPS_CTRLFREQUENCY, f, bytes.data(), DWORD(bytes.size()));
      EXPECT_EQ(DS_OK, b->SetFrequency(22050));
      const size_t from = Captured().size();
      EXPECT_EQ(DS_OK, b->Play(0, 0, k.loop ? DSBPLAY_LOOPING : 0));
      AdvanceFrames(2000);  // the cursor at source frame 1000
      void* p1;
      DWORD n1;
      // Source frames 2000 to 2399 lie ahead of the cursor at 1000, so they are rewritten before
      // they are heard, at device frames 4000 to 4799 of the run.
      EXPECT_EQ(DS_OK, b->Lock(2000 * f.nBlockAlign, 400 * f.nBlockAlign, &p1, &n1, nullptr, nullptr, 0));
      for (DWORD i = 0; i < n1; ++i) static_cast<uint8_t*>(p1)[i] = uint8_t(255 - i * 5);
      EXPECT_EQ(DS_OK, b->Unlock(p1, n1, nullptr, 0));
      AdvanceFrames(6000);  // past the end of the 6000 device frames of the buffer
      // A looping buffer would otherwise sound on into the next run's capture.
      b->Stop();
      std::vector<int16_t> c = Captured();
      return std::vector<int16_t>(c.begin() + long(from), c.end());
    };
    const std::vector<int16_t> copied = run(22050), exact = run(22051);
    ASSERT_EQ(copied.size(), 8000u * 2);
    ASSERT_EQ(exact.size(), copied.size());
    // Equality is exact, with no tolerance: a voice may change between the copy and the cubic in
    // mid-play, and a difference would be heard at the change.
    for (size_t i = 0; i < copied.size(); ++i)
      ASSERT_EQ(copied[i], exact[i]) << "sample " << i << ", " << k.channels << " channels, "
                                     << k.bits << " bits, loop " << k.loop;
    // The rewritten region is heard (the second half of the first pass is not silence).
    EXPECT_NE(0, *std::max_element(copied.begin() + 4000 * 2, copied.begin() + 4800 * 2));
  }
}

TEST_F(MixerTest, CreationRefusesWhatItCannotPlay) {
  WAVEFORMATEX good = Pcm(2, 44100, 16);
  WAVEFORMATEX floatFmt = good;
  floatFmt.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  WAVEFORMATEX badAlign = good;
  badAlign.nBlockAlign = 3;
  WAVEFORMATEX badRate = good;
  badRate.nAvgBytesPerSec = 1;
  // Pcm fills in matching derived fields, so five channels and 24 bits are refused for themselves
  // and not for an inconsistent format.
  WAVEFORMATEX fiveCh = Pcm(5, 44100, 16);
  WAVEFORMATEX bits24 = Pcm(2, 44100, 24);
  // A secondary buffer needs a format and a size above zero, while a primary buffer must come with
  // neither; the last two cases break that rule one field at a time.
  struct Case {
    DWORD flags, bytes;
    WAVEFORMATEX* f;
    HRESULT hr;
  } cases[] = {
      {0, 4000, &good, DS_OK},
      {DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GLOBALFOCUS |
           DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_LOCDEFER, 4000, &good, DS_OK},
      {0, 4000, &floatFmt, DSERR_BADFORMAT},
      {0, 4000, &badAlign, DSERR_BADFORMAT},
      {0, 4000, &badRate, DSERR_BADFORMAT},
      {0, 4000, &fiveCh, DSERR_BADFORMAT},
      {0, 4000, &bits24, DSERR_BADFORMAT},
      {0, 4000, nullptr, DSERR_BADFORMAT},
      {0, 0, &good, DSERR_INVALIDPARAM},
      {DSBCAPS_CTRL3D, 4000, &good, DSERR_CONTROLUNAVAIL},
      {DSBCAPS_CTRLFX, 4000, &good, DSERR_CONTROLUNAVAIL},
      {DSBCAPS_LOCHARDWARE, 4000, &good, DSERR_CONTROLUNAVAIL},
      {0x80000000u, 4000, &good, DSERR_INVALIDPARAM},
      {DSBCAPS_PRIMARYBUFFER, 4000, nullptr, DSERR_INVALIDPARAM},
      {DSBCAPS_PRIMARYBUFFER, 0, &good, DSERR_INVALIDPARAM},
  };
  for (const Case& k : cases) {
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = k.flags;
    d.dwBufferBytes = k.bytes;
    d.lpwfxFormat = k.f;
    // Starts non-null so that a refused creation is seen to clear it.
    IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(k.hr, ds_->CreateSoundBuffer(&d, &b, nullptr)) << std::hex << k.flags;
    if (k.hr == DS_OK) {
      ASSERT_NE(nullptr, b);
      b->Release();
    } else {
      EXPECT_EQ(nullptr, b);
    }
  }
}

TEST_F(MixerTest, PrimaryBufferFormatAndMasterVolume) {
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(DS_OK, ds_->CreateSoundBuffer(&d, &primary, nullptr));
  WAVEFORMATEX f = Pcm(2, 22050, 8);
  ASSERT_EQ(DS_OK, primary->SetFormat(&f));
  WAVEFORMATEX got{};
  DWORD written = 0;
  ASSERT_EQ(DS_OK, primary->GetFormat(&got, sizeof got, &written));
  // The whole structure can be compared because Pcm leaves cbSize at 0, which is also what
  // SetFormat stores.
  EXPECT_EQ(0, memcmp(&f, &got, sizeof f));
  void* v8 = nullptr;
  EXPECT_EQ(E_NOINTERFACE, primary->QueryInterface(IID_IDirectSoundBuffer8, &v8));
  void* p;
  DWORD n;
  EXPECT_TRUE(FAILED(primary->Lock(0, 4, &p, &n, nullptr, nullptr, 0)));
  // The master volume scales everything.
  ASSERT_EQ(DS_OK, primary->SetVolume(-600));
  IDirectSoundBuffer* b = Make16(0, 1, 44100, std::vector<int16_t>(100, 20000));
  ASSERT_EQ(DS_OK, b->Play(0, 0, 0));
  AdvanceFrames(50);
  std::vector<int16_t> c = Captured();
  EXPECT_NEAR(c[2 * 10], 20000 * std::pow(10.0, -0.3), 1.0);
  // The master volume belongs to the mixer and not to this object, so it would stay at -6 dB for
  // later tests if it were not put back.
  ASSERT_EQ(DS_OK, primary->SetVolume(0));
  primary->Release();
}

// Does without the fixture, whose SetUp already sets a cooperative level; here the device must
// start with none.
TEST(MixerDevice, CooperativeLevelComesFirst) {
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &ds, nullptr));
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(DSERR_PRIOLEVELNEEDED, ds->CreateSoundBuffer(&d, &b, nullptr));
  EXPECT_EQ(DSERR_INVALIDPARAM, ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY));
  EXPECT_EQ(DSERR_UNSUPPORTED, ds->SetCooperativeLevel(kWindow, DSSCL_WRITEPRIMARY));
  EXPECT_EQ(DS_OK, ds->SetCooperativeLevel(kWindow, DSSCL_NORMAL));
  // Under DSSCL_NORMAL the primary buffer can be created, but it carries that level and so refuses
  // SetFormat.
  EXPECT_EQ(DSERR_PRIOLEVELNEEDED, [&] {
    ds->CreateSoundBuffer(&d, &b, nullptr);
    WAVEFORMATEX f = Pcm(2, 44100, 16);
    HRESULT hr = b->SetFormat(&f);
    b->Release();
    return hr;
  }());
  // Zero shows that the primary buffer gave back the device reference it took when created.
  EXPECT_EQ(0u, ds->Release());
}

}  // namespace
