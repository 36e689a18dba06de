// Every generated WAVE goes through the sound library's own reader and every Ogg Vorbis
// file through the platform's decoder, from the run folder as the game opens them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "OggVorbis.h"
#include "catalog.hpp"
#include "tonewell_internal.h"

namespace {

TEST(DemoDataSoundLoaders, EveryWaveAndOggDecodes) {
  ASSERT_EQ(chdir(STARGLADE_RUN_DIR), 0);
  int waves = 0, oggs = 0;
  for (const auto& e : dd::GameFiles()) {
    SCOPED_TRACE(e.path);
    BYTE* data = nullptr;
    DWORD size = 0;
    WAVEFORMATEX fmt = {};
    if (e.kind == dd::FileKind::kWave) {
      ASSERT_EQ(tonewell::ReadWaveFile(e.path.c_str(), &data, &size, &fmt, nullptr), 1);
      ++waves;
    } else if (e.kind == dd::FileKind::kOgg) {
      ASSERT_EQ(LoadOggVorbisFile(e.path.c_str(), 2, &data, &size, &fmt), 1);
      EXPECT_EQ(fmt.nChannels, 2);
      EXPECT_EQ(fmt.nSamplesPerSec, 44100u);
      ++oggs;
    } else {
      continue;
    }
    EXPECT_EQ(fmt.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(size % fmt.nBlockAlign, 0u);
    std::free(data);
  }
  EXPECT_EQ(waves, 22);
  EXPECT_EQ(oggs, 3);
  // The adventure tracks are named by the scripts, not by the tables.
  for (const char* p : {"DATA/sound/adv/umi.ogg", "DATA/sound/adv/kiki.ogg"}) {
    BYTE* data = nullptr;
    DWORD size = 0;
    WAVEFORMATEX fmt = {};
    EXPECT_EQ(LoadOggVorbisFile(p, 2, &data, &size, &fmt), 1) << p;
    std::free(data);
  }
}

}  // namespace
