// Streaming: the writer thread keeps a looping stream continuous across many refills.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "OggVorbis.h"
#include "sound_files.h"

namespace soundtest {
namespace {

using StreamTest = SoundTest;

// Stereo frames that are all different from each other within the file.
std::vector<int16_t> Distinct(int frames) {
  std::vector<int16_t> s(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    s[2 * size_t(i)] = int16_t(i % 32768 - 16384);
    s[2 * size_t(i) + 1] = int16_t(i / 32768 * 1000 + i % 7 * 10);
  }
  return s;
}

// Plays the open stream looping for ms of virtual time, in frames of a 60th of a second.
void PlayFor(StreamData* s, uint64_t ms) {
  ASSERT_EQ(DS_OK, s->buffer->Play(0, 0, DSBPLAY_LOOPING));
  for (uint64_t us = 0; us < ms * 1000; us += 16667) plat::AdvanceVirtualClock(16667);
}

// The capture from frame 0 must be source (stereo frames) repeated without a gap.
void ExpectLoopOf(const std::vector<int16_t>& source, const std::vector<int16_t>& captured,
                  size_t frames) {
  const size_t n = source.size() / 2;
  ASSERT_GE(captured.size(), frames * 2);
  for (size_t k = 0; k < frames; ++k) {
    size_t i = k % n;
    if (captured[2 * k] != source[2 * i] || captured[2 * k + 1] != source[2 * i + 1]) {
      FAIL() << "frame " << k << " (source frame " << i << ", loop " << k / n << "): got "
             << captured[2 * k] << "," << captured[2 * k + 1] << " want " << source[2 * i]
             << "," << source[2 * i + 1];
    }
  }
}

TEST_F(StreamTest, WaveStreamsLoopWithoutGapOrRepeat) {
  // Shorter than a half (every refill wraps, some twice) and longer than the buffer.
  for (int frames : {30870, 145530}) {
    SCOPED_TRACE(frames);
    std::vector<int16_t> src = Distinct(frames);
    WaveSpec w;
    w.channels = 2;
    w.beforeData = Chunk("LIST", {'I', 'N', 'F', 'O'});
    std::string path = WriteFile("stream" + std::to_string(frames) + ".wav", WaveBytes(w, Bytes16(src)));
    StreamData s{};
    size_t from = Captured().size() / 2;
    ASSERT_EQ(1, CreateStreamSoundBuffer(ds_, &s, path.c_str()));
    EXPECT_EQ(176400u, s.halfSize);
    EXPECT_EQ(DWORD(frames) * 4, s.dataSize);
    EXPECT_EQ(nullptr, s.decoder);
    ASSERT_EQ(1, CreateWriteFuncThread(&s));
    PlayFor(&s, 9000);
    ReleaseStreamData(&s);
    std::vector<int16_t> c = Captured();
    c.erase(c.begin(), c.begin() + long(from * 2));
    ExpectLoopOf(src, c, 44100 * 9);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(StreamTest, OggStreamLoopsLikeTheWholeDecode) {
  const int frames = 44100 * 23 / 10;
  std::vector<int16_t> tone(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    double t = double(i) / 44100;
    tone[2 * size_t(i)] = int16_t(std::lrint(10000 * std::sin(2 * M_PI * (200 + 300 * t) * t)));
    tone[2 * size_t(i) + 1] = int16_t(std::lrint(8000 * std::sin(2 * M_PI * 660 * t)));
  }
  std::string path = WriteFile("music.ogg", OggBytes(2, 44100, tone));
  BYTE* data = nullptr;
  DWORD size = 0;
  WAVEFORMATEX f;
  ASSERT_EQ(1, LoadOggVorbisFile(path.c_str(), 2, &data, &size, &f));
  std::vector<int16_t> whole(size / 2);
  memcpy(whole.data(), data, size);
  free(data);

  StreamData s{};
  ASSERT_EQ(1, CreateStreamSoundBuffer(ds_, &s, path.c_str()));
  EXPECT_NE(nullptr, s.decoder);
  EXPECT_NE(nullptr, s.file);
  EXPECT_EQ(176400u, s.halfSize);
  ASSERT_EQ(1, CreateWriteFuncThread(&s));
  PlayFor(&s, 8000);
  ReleaseStreamData(&s);
  EXPECT_EQ(nullptr, s.decoder);
  ExpectLoopOf(whole, Captured(), 44100 * 8);
}

TEST_F(StreamTest, ReleaseEndsTheWriterAndSilencesTheStream) {
  std::string a = WriteFile("a.wav", WaveBytes([] { WaveSpec w; w.channels = 2; return w; }(),
                                               Bytes16(std::vector<int16_t>(88200 * 2, 1000))));
  std::string b = WriteFile("b.wav", WaveBytes([] { WaveSpec w; w.channels = 2; return w; }(),
                                               Bytes16(std::vector<int16_t>(88200 * 2, -777))));
  // Opened and fed but never played: its thread never sees a stop notification.
  for (int i = 0; i < 20; ++i) {
    StreamData s{};
    ASSERT_EQ(1, CreateStreamSoundBuffer(ds_, &s, a.c_str()));
    ASSERT_EQ(1, CreateWriteFuncThread(&s));
    ReleaseStreamData(&s);
    EXPECT_EQ(nullptr, s.buffer);
    EXPECT_EQ(nullptr, s.thread);
    EXPECT_EQ(nullptr, s.file);
  }
  // Playing, then the music changes on the same record: nothing of the first is heard after.
  StreamData s{};
  ASSERT_EQ(1, CreateStreamSoundBuffer(ds_, &s, a.c_str()));
  ASSERT_EQ(1, CreateWriteFuncThread(&s));
  size_t from = Captured().size() / 2;
  PlayFor(&s, 1500);
  ReleaseStreamData(&s);
  size_t switched = Captured().size() / 2;
  ASSERT_EQ(1, CreateStreamSoundBuffer(ds_, &s, b.c_str()));
  ASSERT_EQ(1, CreateWriteFuncThread(&s));
  PlayFor(&s, 2500);
  ReleaseStreamData(&s);
  AdvanceMs(100);
  std::vector<int16_t> c = Captured();
  for (size_t k = from; k < switched; ++k) ASSERT_EQ(1000, c[2 * k]) << k;
  for (size_t k = switched; k < switched + 44100 * 2; ++k) ASSERT_EQ(-777, c[2 * k]) << k;
  for (size_t k = c.size() / 2 - 4410; k < c.size() / 2; ++k) ASSERT_EQ(0, c[2 * k]) << k;
  ReleaseStreamData(&s);  // released twice: nothing left to do
}

TEST_F(StreamTest, FailedOpensReportAndLeaveAZeroRecord) {
  std::string garbage = WriteFile("noise.ogg", std::vector<uint8_t>(3000, 0x5A));
  std::string text = WriteFile("text.wav", {'h', 'e', 'l', 'l', 'o'});
  std::string jpg = WriteFile("picture.jpg", {0xFF, 0xD8, 0xFF, 0xE0});
  // An odd chunk without its pad byte and no data chunk after it.
  std::vector<uint8_t> noDataBytes = WaveBytes(WaveSpec{}, {});
  noDataBytes.resize(12 + 8 + 16);
  noDataBytes.insert(noDataBytes.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c'});
  std::string noData = WriteFile("nodata.wav", noDataBytes);
  struct Case {
    std::string path;
    std::vector<std::string> boxes;
  } cases[] = {
      {TempDir() + "/gone.wav",
       {"Tonewell.dll|指定されたファイルがみつかりません", "Tonewell.dll|ファイルフォーマットが違います"}},
      {"", {"Tonewell.dll|指定されたファイルがみつかりません", "Tonewell.dll|ファイルフォーマットが違います"}},
      {text, {"Tonewell.dll|ファイルフォーマットが違います"}},
      {noData, {"Tonewell.dll|ファイルフォーマットが違います"}},
      {TempDir() + "/gone.OGG", {"Tonewell.dll|指定されたファイルがみつかりません"}},
      {garbage, {"Tonewell.dll|Oggファイルの情報を取得できませんでした"}},
      {jpg, {"Tonewell.dll|Oggファイルの情報を取得できませんでした"}},  // ends in "g"
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    plat::ClearBoxLog();
    StreamData s;
    memset(&s, 0xAB, sizeof s);
    EXPECT_EQ(0, CreateStreamSoundBuffer(ds_, &s, k.path.c_str()));
    EXPECT_EQ(k.boxes, Boxes());
    StreamData zero{};
    EXPECT_EQ(0, memcmp(&s, &zero, sizeof s));
    // The callers go on with the zeroed record: the thread ends at once, release does nothing.
    EXPECT_EQ(1, CreateWriteFuncThread(&s));
    ReleaseStreamData(&s);
  }
  // Without a device the buffer cannot be made.
  plat::ClearBoxLog();
  StreamData s{};
  std::string ok = WriteFile("ok.wav", WaveBytes(WaveSpec{}, Bytes16({1, 2, 3, 4})));
  EXPECT_EQ(0, CreateStreamSoundBuffer(nullptr, &s, ok.c_str()));
  EXPECT_EQ(std::vector<std::string>{"Tonewell.dll|バッファの作成に失敗しました"}, Boxes());
  EXPECT_EQ(nullptr, s.file);
}

}  // namespace
}  // namespace soundtest
