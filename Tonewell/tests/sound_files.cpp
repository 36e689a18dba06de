/*
 * Builds WAVE and Ogg files in memory and runs a sound device on a virtual clock, so that tests
 * can compare the mixer's output sample by sample. A test turns samples into file bytes, writes
 * them to the process's folder and loads them through the library. It then advances the clock and
 * reads what was mixed. The capture covers the whole process, so SetUp notes how long it already
 * is and Captured returns only what came later. SetUp also empties the log of message boxes, which
 * Boxes reads back.
 */
#include "sound_files.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "plat.h"
#include "testsupport/audio_capture.h"

namespace soundtest {
namespace {

// The driver reads its switches once: the virtual clock and the mixer's captured output are
// set before anything asks.
const std::string g_capture = testsupport::CaptureAudio(true);

// Little-endian, as RIFF wants it: 44100 (0xAC44) becomes 44 AC 00 00.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}

}  // namespace

const std::string& TempDir() {
  // Made at the first call and kept, so the returned reference stays valid.
  static const std::string dir = testsupport::ProcessFolder().str();
  return dir;
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  return testsupport::ProcessFolder().Write(name, bytes);
}

std::vector<uint8_t> Chunk(const char id[4], const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> c(id, id + 4);
  Put32(c, uint32_t(payload.size()));
  c.insert(c.end(), payload.begin(), payload.end());
  // RIFF chunks start on even offsets. The pad byte is not counted in the size field: 3 bytes of
  // payload give a size of 3 and a chunk of 12 bytes.
  if (payload.size() & 1) c.push_back(0);
  return c;
}

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> b;
  for (int16_t s : samples) Put16(b, uint16_t(s));
  return b;
}

std::vector<uint8_t> WaveBytes(const WaveSpec& w, const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> fmt;
  // Bytes per frame: 2 channels of 16 bits give 4, and 44100 frames a second then give a byte rate
  // of 176400.
  const uint16_t align = uint16_t(w.channels * w.bits / 8);
  Put16(fmt, w.tag);
  Put16(fmt, w.channels);
  Put32(fmt, w.rate);
  Put32(fmt, w.rate * align);
  Put16(fmt, align);
  Put16(fmt, w.bits);
  if (w.fmtSize >= 18) Put16(fmt, w.cbSize);
  if (w.fmtSize >= 40) {
    Put16(fmt, w.bits);    // valid bits
    Put32(fmt, w.channels == 2 ? 3 : 4);  // channel mask
    const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), pcm, pcm + 16);
  }
  // Brings the chunk to exactly fmtSize: 16 and 18 already fit, while a size of 20 would get two
  // zero bytes.
  fmt.resize(w.fmtSize, 0);
  std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
  std::vector<uint8_t> f = Chunk("fmt ", fmt);
  body.insert(body.end(), f.begin(), f.end());
  body.insert(body.end(), w.beforeData.begin(), w.beforeData.end());
  body.insert(body.end(), {'d', 'a', 't', 'a'});
  // Only this field takes the claimed size. The samples are written whole and the RIFF size counts
  // the real bytes, so a test can make a header that disagrees with its data.
  Put32(body, w.claimedDataSize >= 0 ? uint32_t(w.claimedDataSize) : uint32_t(samples.size()));
  body.insert(body.end(), samples.begin(), samples.end());
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  // Counts from "WAVE" on, which is the file's length less 8.
  Put32(file, uint32_t(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

std::vector<uint8_t> OggBytes(int channels, int rate, const std::vector<int16_t>& samples) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  EXPECT_EQ(0, vorbis_encode_init_vbr(&vi, channels, rate, 0.5f));
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A fixed serial number keeps the stream's page headers the same from run to run.
  ogg_stream_init(&os, 1234);
  std::vector<uint8_t> out;
  auto put = [&](const ogg_page& pg) {
    out.insert(out.end(), pg.header, pg.header + pg.header_len);
    out.insert(out.end(), pg.body, pg.body + pg.body_len);
  };
  ogg_packet h1, h2, h3;
  vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_stream_packetin(&os, &h3);
  // Flushing forces the three header packets out, so that audio starts on a fresh page as Vorbis
  // requires.
  ogg_page pg;
  while (ogg_stream_flush(&os, &pg)) put(pg);
  const size_t frames = samples.size() / size_t(channels);
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    const size_t n = std::min<size_t>(1024, frames - done);
    if (n == 0) {
      // Zero frames tell the encoder that the input is over. It then marks its last packet as the
      // end of the stream, and the page carrying that mark ends the outer loop.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buf[c][i] = samples[(done + i) * size_t(channels) + size_t(c)] / 32768.0f;
      vorbis_analysis_wrote(&vd, int(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        // Gives a page only when enough data has gathered or the stream ends, so many packets pass
        // without output.
        while (ogg_stream_pageout(&os, &pg)) {
          put(pg);
          if (ogg_page_eos(&pg)) eos = true;
        }
      }
    }
  }
  // The block and the analysis state go before vi, which the state still points to.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::vector<int16_t> Capture() { return testsupport::CapturedSamples(); }

// The virtual clock counts microseconds.
void AdvanceMs(uint64_t ms) { plat::AdvanceVirtualClock(ms * 1000); }

void SoundTest::SetUp() {
  plat::ClearBoxLog();
  ASSERT_EQ(1, InitDS(&ds_, reinterpret_cast<HWND>(0x10), &primary_));
  // Counted in stereo frames, hence half the samples; Captured doubles it again.
  start_ = Capture().size() / 2;
}

void SoundTest::TearDown() { EXPECT_EQ(1, FinDS(ds_, primary_)); }

std::vector<int16_t> SoundTest::Captured() const {
  std::vector<int16_t> all = Capture();
  return std::vector<int16_t>(all.begin() + long(start_ * 2), all.end());
}

std::vector<std::string> SoundTest::Boxes() const {
  std::vector<std::string> out;
  // One record can stand for several equal boxes in a row, so it is written out count times.
  for (const plat::BoxRecord& b : plat::BoxLog())
    for (unsigned i = 0; i < b.count; ++i) out.push_back(b.caption + "|" + b.text);
  return out;
}

}  // namespace soundtest
