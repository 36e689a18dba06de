// The WAVE reader, through LoadWaveFile, on a table of generated files.
#include <cstring>

#include "sound_files.h"

namespace soundtest {
namespace {

// Locks the buffer from offset 0; DSBLOCK_ENTIREBUFFER makes the lock ignore the zero byte count,
// so n comes back as the full buffer size. Comparing the result with the expected bytes therefore
// checks the length too.
std::vector<uint8_t> Contents(IDirectSoundBuffer8* b) {
  void* p;
  DWORD n;
  EXPECT_EQ(DS_OK, b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
  std::vector<uint8_t> v(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
  b->Unlock(p, n, nullptr, 0);
  return v;
}

using WaveReaderTest = SoundTest;

// Each row builds a file from its spec, optionally damages it, loads it, and compares either the
// refusal or the buffer's bytes and format.
TEST_F(WaveReaderTest, ReadsWhatTheFileHoldsAndRejectsTheRest) {
  std::vector<int16_t> ramp(300);
  // Values climb from -15000 to 14900 in steps of 100, so no two samples match and a shifted read
  // shows. The 300 samples make 600 bytes.
  for (int i = 0; i < 300; ++i) ramp[i] = int16_t(i * 100 - 15000);
  const std::vector<uint8_t> pcm = Bytes16(ramp);
  // The letters "data" stand at offsets 1 and 6, so a reader that searched for them instead of
  // stepping by chunk size would stop inside this text.
  const std::vector<uint8_t> text = {'d', 'd', 'a', 't', 'a', 'x', 'd', 'a', 't', 'a', 9, 9, 9};
  const std::vector<uint8_t> listPayload = [&] {
    std::vector<uint8_t> p = {'I', 'N', 'F', 'O'};
    std::vector<uint8_t> c = Chunk("ICMT", text);  // odd size: a pad byte follows
    p.insert(p.end(), c.begin(), c.end());
    return p;
  }();
  struct Case {
    const char* name;
    WaveSpec spec;
    std::vector<uint8_t> samples;
    size_t cut;           // truncate the file to this many bytes (0: whole)
    int result;
    size_t expectBytes;   // bytes loaded
    uint16_t expectTag;
    size_t dropPadAt = 0;  // remove the pad byte at this offset (0: none)
  };
  WaveSpec plain;
  WaveSpec list = plain;
  list.beforeData = Chunk("LIST", listPayload);
  WaveSpec fact = plain;
  fact.beforeData = Chunk("fact", {1, 2, 3});
  WaveSpec ext = plain;
  ext.tag = WAVE_FORMAT_EXTENSIBLE;
  ext.fmtSize = 40;
  ext.cbSize = 22;
  WaveSpec fmt18 = plain;
  fmt18.fmtSize = 18;
  // With 18 bytes the format chunk reaches cbSize. The reader must zero this value for PCM, which
  // the cbSize check below confirms.
  fmt18.cbSize = 0x1234;
  WaveSpec lying = plain;
  // Claims far more than the 600 bytes present; the reader cuts the size to what remains in the
  // file.
  lying.claimedDataSize = 1000000000;
  WaveSpec shortFmt = plain;
  shortFmt.fmtSize = 14;
  WaveSpec floatFmt = plain;
  // ReadWaveChunks does not turn this tag away, so the expected 0 comes from a later step of
  // LoadWaveFile.
  floatFmt.tag = WAVE_FORMAT_IEEE_FLOAT;
  floatFmt.bits = 32;
  WaveSpec badList = plain;
  // The size is 0x7FFFFFFF, little-endian. The "data" letters after it belong to the chunk's body
  // and must not be taken for a chunk.
  badList.beforeData = {'L', 'I', 'S', 'T', 0xFF, 0xFF, 0xFF, 0x7F, 'd', 'a', 't', 'a'};
  WaveSpec stereo8 = plain;
  stereo8.channels = 2;
  stereo8.bits = 8;
  stereo8.rate = 11025;
  // Odd chunks whose writer left out the pad byte.
  WaveSpec oddList = plain;
  // Size 5 with no pad: SkipChunk reads the 'd' of the next "data", sees it is not zero and steps
  // back one byte.
  oddList.beforeData = {'L', 'I', 'S', 'T', 5, 0, 0, 0, 'I', 'N', 'F', 'O', 'x'};
  WaveSpec fmt19 = plain;
  fmt19.fmtSize = 19;
  WaveSpec mono8 = plain;
  mono8.bits = 8;
  mono8.rate = 11025;
  const std::vector<uint8_t> odd8(pcm.begin(), pcm.begin() + 301);
  // 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data chunk header. Cutting at header
  // + 101 leaves 101 bytes, trimmed to 100 by the 2-byte frame.
  const size_t header = 44;
  const Case cases[] = {
      {"plain", plain, pcm, 0, 1, pcm.size(), WAVE_FORMAT_PCM},
      {"list", list, pcm, 0, 1, pcm.size(), WAVE_FORMAT_PCM},
      {"fact", fact, pcm, 0, 1, pcm.size(), WAVE_FORMAT_PCM},
      {"extensible", ext, pcm, 0, 1, pcm.size(), WAVE_FORMAT_PCM},
      {"fmt18", fmt18, pcm, 0, 1, pcm.size(), WAVE_FORMAT_PCM},
      {"stereo8", stereo8, pcm, 0, 1, pcm.size(), WAVE_FORMAT_PCM},
      {"lying", lying, pcm, 0, 1, pcm.size(), WAVE_FORMAT_PCM},
      {"truncated", plain, pcm, header + 101, 1, 100, WAVE_FORMAT_PCM},  // whole frames
      {"no-samples", plain, pcm, header, 0, 0, 0},
      {"cut-in-fmt", plain, pcm, 30, 0, 0, 0},
      {"cut-in-header", plain, pcm, 10, 0, 0, 0},
      {"empty", plain, pcm, 1, 0, 0, 0},
      {"short-fmt", shortFmt, pcm, 0, 0, 0, 0},
      {"float", floatFmt, pcm, 0, 0, 0, 0},
      {"chunk-past-end", badList, pcm, 0, 0, 0, 0},
      {"odd-chunk-without-pad", oddList, pcm, 0, 1, pcm.size(), WAVE_FORMAT_PCM},
      {"odd-fmt-with-pad", fmt19, pcm, 0, 1, pcm.size(), WAVE_FORMAT_PCM},
      {"odd-fmt-without-pad", fmt19, pcm, 0, 1, pcm.size(), WAVE_FORMAT_PCM, 12 + 8 + 19},
      {"odd-data-last-without-pad", mono8, odd8, 0, 1, odd8.size(), WAVE_FORMAT_PCM},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<uint8_t> file = WaveBytes(k.spec, k.samples);
    // Because 0 means whole, the "empty" row has to keep one byte.
    if (k.cut) file.resize(k.cut);
    if (k.dropPadAt) {
      // Proves the offset really hits the pad: 12 + 8 + 19 = 39 is the byte just after a 19-byte
      // format body.
      ASSERT_EQ(0, file[k.dropPadAt]);
      file.erase(file.begin() + long(k.dropPadAt));
    }
    std::string path = WriteFile(std::string(k.name) + ".wav", file);
    IDirectSoundBuffer8* b = nullptr;
    ASSERT_EQ(k.result, LoadWaveFile(path.c_str(), ds_, &b));
    if (!k.result) {
      EXPECT_EQ(nullptr, b);
      continue;
    }
    ASSERT_NE(nullptr, b);
    std::vector<uint8_t> got = Contents(b);
    EXPECT_EQ(std::vector<uint8_t>(k.samples.begin(), k.samples.begin() + long(k.expectBytes)), got);
    WAVEFORMATEX f{};
    b->GetFormat(&f, sizeof f, nullptr);
    EXPECT_EQ(k.expectTag, f.wFormatTag);
    EXPECT_EQ(k.spec.channels, f.nChannels);
    EXPECT_EQ(k.spec.rate, f.nSamplesPerSec);
    EXPECT_EQ(0, f.cbSize);
    // A WAVE sound has a volume control.
    EXPECT_EQ(DS_OK, b->SetVolume(-100));
    b->Release();
  }
  EXPECT_TRUE(Boxes().empty());  // bad files fail without a message; only a missing one has one
}

TEST_F(WaveReaderTest, HeaderOrderAndMissingFiles) {
  // A chunk between "WAVE" and "fmt " is refused; so is a file that is not RIFF.
  std::vector<uint8_t> good = WaveBytes(WaveSpec{}, Bytes16({1, 2, 3, 4}));
  std::vector<uint8_t> early = good;
  std::vector<uint8_t> junk = Chunk("JUNK", {0, 0});
  // Offset 12 is where CheckRiffHeader demands "fmt ", so even a well-formed chunk there fails the
  // load.
  early.insert(early.begin() + 12, junk.begin(), junk.end());
  std::vector<uint8_t> rifx = good;
  rifx[3] = 'X';
  IDirectSoundBuffer8* b = nullptr;
  EXPECT_EQ(0, LoadWaveFile(WriteFile("early.wav", early).c_str(), ds_, &b));
  EXPECT_EQ(0, LoadWaveFile(WriteFile("rifx.wav", rifx).c_str(), ds_, &b));
  // Checked before the missing files are tried, so the two boxes expected below can only come from
  // them.
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(0, LoadWaveFile((TempDir() + "/missing.wav").c_str(), ds_, &b));
  // An empty path is not null, so it counts as a file that cannot be opened and gives the same
  // box.
  EXPECT_EQ(0, LoadWaveFile("", ds_, &b));
  EXPECT_EQ(nullptr, b);
  std::vector<std::string> want(2, "Tonewell.dll|指定されたファイルがみつかりません");
  EXPECT_EQ(want, Boxes());
  // Without a device (InitDS failed) loading fails quietly.
  EXPECT_EQ(0, LoadWaveFile(WriteFile("good.wav", good).c_str(), nullptr, &b));
  EXPECT_EQ(nullptr, b);
}

}  // namespace
}  // namespace soundtest
