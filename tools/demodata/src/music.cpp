// The music: short seamless loops with a melody, a bass line, chords and drums, rendered by
// a small sequencer. The title, stage, result and adventure tracks are Ogg Vorbis (fixed
// encoder settings and stream serial, so the bytes repeat); the boss theme is a WAVE that
// the game streams.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "generators.hpp"
#include "sound.hpp"

namespace dd {

namespace {

constexpr float kTwoPi = 6.2831853f;

struct Song {
  const char* name;
  float bpm;
  int rootMidi;                 // tonic of the key
  std::vector<int> scale;       // semitones of the mode
  std::vector<int> chords;      // chord root as a scale degree (0-based), one per bar
  std::string melody;           // eighth notes: degree 1-7 (' up, , down), '-' hold, '.' rest
  std::string bass;             // per bar, eighths: 'R' root, '5' fifth, '8' octave, '.' rest
  std::string kick, snare, hat; // per bar, sixteenths: 'x' hit
  int leadShape;                // oscillator of the melody
  float leadLevel, padLevel, bassLevel, drumLevel;
  bool arpeggio;                // the pad plays as a rising arpeggio
};

// The loop buffer: everything written past the end wraps to the start, so tails of the last
// notes sound over the first beat and the loop joins without a click.
class Loop {
 public:
  Loop(int rate, float seconds) : rate_(rate), frames_(static_cast<size_t>(seconds * rate)), l_(frames_), r_(frames_) {}
  void Add(size_t frame, float left, float right) {
    size_t i = frame % frames_;
    l_[i] += left;
    r_[i] += right;
  }
  int Rate() const { return rate_; }
  size_t Frames() const { return frames_; }
  // One factor, taken from the loudest sample of both channels, scales left and right alike before
  // tanh bends the result. The loudest sample becomes tanh(1.2), about 0.83, times peak; with peak
  // 0.85 it lands near 0.71.
  Pcm ToPcm(float peak) const {
    Pcm p;
    p.rate = rate_;
    p.channels = 2;
    p.samples.resize(frames_ * 2);
    // The tiny floor keeps an all-silent loop from dividing by zero.
    float m = 1e-6f;
    for (size_t i = 0; i < frames_; ++i) m = std::max(m, std::max(std::fabs(l_[i]), std::fabs(r_[i])));
    for (size_t i = 0; i < frames_; ++i) {
      p.samples[i * 2] = std::tanh(l_[i] / m * 1.2f) * peak;
      p.samples[i * 2 + 1] = std::tanh(r_[i] / m * 1.2f) * peak;
    }
    return p;
  }

 private:
  int rate_;
  // Must stay declared before l_ and r_: members are built in declaration order and both buffers
  // take their size from it.
  size_t frames_;
  std::vector<float> l_, r_;
};

// Adds one note to what the buffer already holds; it sounds for length plus release. pan gives the
// gains 1 - pan and 1 + pan, so -0.15 means 1.15 left and 0.85 right, and 0 leaves both at 1.
void Tone(Loop& loop, float start, float length, float midi, int shape, float level, float pan, float attack,
          float release, float vibrato, float cutoff) {
  int rate = loop.Rate();
  size_t s0 = static_cast<size_t>(start * rate);
  size_t n = static_cast<size_t>((length + release) * rate);
  float f = MidiHz(midi), phase = 0;
  LowPass lp(cutoff, rate);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / rate;
    float env = std::min(1.0f, t / attack);
    if (t > length) env *= std::exp(-(t - length) / (release * 0.3f));
    env *= 0.85f + 0.15f * std::exp(-t * 4);
    // v is a fraction of the pitch: a vibrato of 0.006 swings it by 0.6 percent, reached over the
    // first third of a second. Because the pitch keeps changing, phase is summed sample by sample
    // in cycles; working it out as f times t would make it jump.
    float v = vibrato * std::sin(kTwoPi * 5.5f * t) * std::min(1.0f, t * 3);
    phase += f * (1 + v) / rate;
    float x = lp(Osc(shape, phase)) * env * level;
    loop.Add(s0 + i, x * (1 - pan) , x * (1 + pan));
  }
}

void Kick(Loop& loop, float start, float level) {
  int rate = loop.Rate();
  size_t s0 = static_cast<size_t>(start * rate);
  float phase = 0;
  for (size_t i = 0; i < static_cast<size_t>(0.3f * rate); ++i) {
    float t = static_cast<float>(i) / rate;
    phase += (45 + 90 * std::exp(-t * 30)) / rate;
    float x = std::sin(kTwoPi * phase) * std::exp(-t * 12) * level;
    loop.Add(s0 + i, x, x);
  }
}

void Snare(Loop& loop, float start, float level, std::uint32_t seed) {
  int rate = loop.Rate();
  size_t s0 = static_cast<size_t>(start * rate);
  NoiseGen n(seed);
  LowPass lp(6000, rate);
  for (size_t i = 0; i < static_cast<size_t>(0.2f * rate); ++i) {
    float t = static_cast<float>(i) / rate;
    float x = (lp(n.Next()) * std::exp(-t * 22) + 0.5f * std::sin(kTwoPi * 190 * t) * std::exp(-t * 30)) * level;
    loop.Add(s0 + i, x * 0.9f, x);
  }
}

void Hat(Loop& loop, float start, float level, std::uint32_t seed) {
  int rate = loop.Rate();
  size_t s0 = static_cast<size_t>(start * rate);
  NoiseGen n(seed);
  LowPass lp(7000, rate);
  for (size_t i = 0; i < static_cast<size_t>(0.05f * rate); ++i) {
    float t = static_cast<float>(i) / rate;
    float w = n.Next();
    float x = (w - lp(w)) * std::exp(-t * 80) * level;
    loop.Add(s0 + i, x * 0.7f, x * 1.2f);
  }
}

// Turns a 0-based scale degree into a MIDI note, moving to a neighbouring octave when the degree
// leaves the scale. In C major with octave 0, degree 8 is one octave up plus step 1: 60 + 2 + 12 =
// 74. Degree -1 rounds down to octave -1, step 6: 60 + 11 - 12 = 59.
float Degree(const Song& s, int degree, int octave) {
  int size = static_cast<int>(s.scale.size());
  int oct = octave + (degree >= 0 ? degree / size : -((-degree + size - 1) / size));
  int d = ((degree % size) + size) % size;
  return static_cast<float>(s.rootMidi + s.scale[d] + 12 * oct);
}

Pcm Render(const Song& s, int rate) {
  int bars = static_cast<int>(s.chords.size());
  // Four beats make a bar, and the number of chords sets the loop's length: at 160 bpm a beat is
  // 0.375 s, a bar 1.5 s and eight bars 12 s, or 264600 frames at 22050 Hz.
  float beat = 60.0f / s.bpm, eighth = beat / 2, sixteenth = beat / 4, bar = beat * 4;
  Loop loop(rate, bar * bars);
  // Melody.
  std::istringstream mel(s.melody);
  std::vector<std::string> tokens;
  for (std::string t; mel >> t;) tokens.push_back(t);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "-" || t == ".") continue;
    // A note without marks sits one octave above the tonic's own, so in A minor "5" gives 57 + 7 +
    // 12 = 76 and "1'" gives 57 + 24 = 81.
    int deg = t[0] - '1', oct = 1;
    for (char c : t.substr(1)) oct += c == '\'' ? 1 : (c == ',' ? -1 : 0);
    // Counts the holds after the note; the outer loop later skips those "-" tokens. The factor
    // 0.92 starts the release a little before the next note, so a repeated pitch is heard as
    // struck anew.
    size_t len = 1;
    while (i + len < tokens.size() && tokens[i + len] == "-") ++len;
    Tone(loop, i * eighth, len * eighth * 0.92f, Degree(s, deg, oct), s.leadShape, s.leadLevel, -0.15f, 0.01f, 0.12f,
         0.006f, 3500);
  }
  for (int b = 0; b < bars; ++b) {
    int root = s.chords[b];
    float t0 = b * bar;
    // Chords: root, third and fifth of the bar's degree.
    for (int k = 0; k < 3; ++k) {
      // Steps of two scale degrees stack thirds inside the key: chord 4 in C major takes degrees
      // 4, 6 and 8, that is MIDI 67, 71 and 74.
      float note = Degree(s, root + 2 * k, 0);
      if (s.arpeggio) {
        // Each k plays the steps whose remainder by 3 matches it, so the three passes interleave:
        // root, third, fifth, root, then an octave higher third, fifth, root, third.
        for (int step = 0; step < 8; ++step)
          if (step % 3 == k)
            Tone(loop, t0 + step * eighth, eighth * 1.5f, note + (step >= 4 ? 12 : 0), 0, s.padLevel * 1.4f,
                 k == 1 ? 0.4f : -0.3f, 0.005f, 0.3f, 0, 6000);
      } else {
        Tone(loop, t0, bar * 0.98f, note, 2, s.padLevel, k == 0 ? -0.4f : (k == 1 ? 0.4f : 0.0f), 0.12f, 0.25f,
             0.003f, 900);
      }
    }
    // Bass.
    for (int e = 0; e < 8 && e < static_cast<int>(s.bass.size()); ++e) {
      char c = s.bass[e];
      if (c == '.') continue;
      float note = Degree(s, root, -1) + (c == '5' ? 7 : (c == '8' ? 12 : 0));
      Tone(loop, t0 + e * eighth, eighth * 0.8f, note, 1, s.bassLevel, 0, 0.004f, 0.05f, 0, 1200);
    }
    // Drums.
    for (int q = 0; q < 16; ++q) {
      float t = t0 + q * sixteenth;
      if (q < static_cast<int>(s.kick.size()) && s.kick[q] == 'x') Kick(loop, t, s.drumLevel);
      // The seed depends on bar and sixteenth, so hits differ from each other yet come out the
      // same on every run. With eight bars, snares use 100 to 227 and hats 300 to 427, so the two
      // do not share a seed.
      if (q < static_cast<int>(s.snare.size()) && s.snare[q] == 'x') Snare(loop, t, s.drumLevel * 0.6f, 100 + b * 16 + q);
      if (q < static_cast<int>(s.hat.size()) && s.hat[q] == 'x') Hat(loop, t, s.drumLevel * 0.35f, 300 + b * 16 + q);
    }
  }
  return loop.ToPcm(0.85f);
}

const std::vector<int> kMajor = {0, 2, 4, 5, 7, 9, 11};
const std::vector<int> kMinor = {0, 2, 3, 5, 7, 8, 10};

// Each melody is two literals joined into one, so the space closing the first half must stay, or
// its last token would run into the next. Eight chords leave room for 64 tokens; further ones
// would wrap onto the start.
std::vector<Song> Songs() {
  return {
      // The title: bright and heroic, C major.
      {"loop17", 124, 60, kMajor, {0, 5, 3, 4, 0, 5, 3, 4},
       "5 - 1' - 7 6 5 3 4 - 6 - 5 - . 3 2 3 4 5 6 - 5 4 3 - 5 - 1' - 2' 3' "
       "3' - 2' 1' 7 - 5 - 6 - 4 - 1' - 7 - 6 5 4 3 2 - 3 - 5 - - - 5 - 5 -",
       "R.R5R.58", "x...x...x...x.x.", "....x.......x...", "x.x.x.x.x.x.x.xx", 4, 0.16f, 0.07f, 0.3f, 0.55f, false},
      // The stage: driving, A minor.
      {"game", 148, 57, kMinor, {0, 5, 2, 6, 0, 5, 3, 4},
       "1' - 7 1' 3' - 2' 1' 7 - 5 - 6 7 1' - 3' - 2' 1' 2' - 5 - 6 - 7 - 1' 2' 3' - "
       "5' - 4' 3' 2' - 1' 7 6 - 7 1' 2' - 5 - 1' - 1' - 7 - 6 - 5 - 4 - 3 - 2 -",
       "RRR5RR58", "x..x..x.x..x..x.", "....x.......x..x", "xxxxxxxxxxxxxxxx", 3, 0.12f, 0.06f, 0.34f, 0.6f, false},
      // The boss: tense and fast, D minor.
      {"boss", 160, 50, kMinor, {0, 0, 5, 4, 0, 0, 6, 4},
       "1' 1' 7 1' 2' - 1' 7 5 - 6 7 1' - 5 - 1' 1' 7 1' 3' - 2' 1' 2' - 1' 7 6 - 5 - "
       "1' 1' 7 1' 2' - 1' 7 5 - 6 7 1' - 5 - 7 - 6 - 5 - 4 - 5 - 6 - 7 - 1'' -",
       "R8R8R8R8", "x.x.x..xx.x.x..x", "....x..x....x..x", "x.xxx.xxx.xxx.xx", 2, 0.11f, 0.05f, 0.33f, 0.62f, false},
      // The result: cheerful, F major.
      {"r-bgm", 112, 65, kMajor, {0, 3, 4, 0, 5, 3, 4, 0},
       "1 3 5 3 1' - 5 - 4 6 1' 6 5 - 3 - 2 4 5 4 2 - 7, - 1 3 5 3 1 - . . "
       "6 1' 3' 1' 6 - 5 - 4 6 1' 6 4 - 2 - 5 - 4 - 3 - 2 - 1 - - - . . . .",
       "R.5.R.5.", "x.......x.......", "....x.......x...", "..x...x...x...x.", 0, 0.2f, 0.06f, 0.28f, 0.45f, false},
      // The adventure, calm: the harbour, G major, an arpeggio and a gentle tune.
      {"umi", 88, 67, kMajor, {0, 4, 5, 3, 0, 4, 3, 4},
       "3 - - 2 1 - 5, - 6, - 1 - 2 - - - 3 - - 5 6 - 5 - 4 - 3 - 2 - - - "
       "3 - - 2 1 - 5, - 6, - 1 - 2 - 3 - 4 - 3 - 2 - 1 - 2 - - - - - . .",
       "R...5...", "x.......x.......", "", "....x.......x...", 1, 0.18f, 0.06f, 0.24f, 0.25f, true},
      // The adventure, tense: danger ahead, E minor ostinato.
      {"kiki", 104, 64, kMinor, {0, 0, 5, 6, 0, 0, 3, 4},
       "1 . 1 2 3 . 2 1 7, - 5, - 7, - . . 1 . 1 2 3 . 5 3 4 - 3 - 2 - . . "
       "1 . 1 2 3 . 2 1 7, - 5, - 6, - . . 4 - 3 - 2 - 1 - 7, - 1 - 2 - . .",
       "R.RR5.R.", "x.....x.x.......", "........x.......", "x.x.x.x.x.x.x.x.", 4, 0.14f, 0.07f, 0.3f, 0.45f, false},
  };
}

// Feeds the samples to libvorbis in blocks of up to 1024 frames and, after each block, moves the
// finished packets into the Ogg stream and copies out its pages. A write of 0 frames then marks
// the end of the input, which releases the last packets.
Bytes EncodeOgg(const Pcm& pcm, float quality, int serial) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, quality) != 0) {
    vorbis_info_clear(&vi);
    throw std::runtime_error("libvorbisenc refused the encoder settings");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "Starglade");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  Bytes out;
  // Copies the page at once, since its memory belongs to the Ogg stream and is only good until the
  // stream is used again.
  auto put = [&out](const ogg_page& pg) {
    out.insert(out.end(), pg.header, pg.header + pg.header_len);
    out.insert(out.end(), pg.body, pg.body + pg.body_len);
  };
  ogg_packet h, hc, hcode;
  vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
  ogg_stream_packetin(&os, &h);
  ogg_stream_packetin(&os, &hc);
  ogg_stream_packetin(&os, &hcode);
  // The three header packets are flushed out on their own, because Vorbis in Ogg requires the
  // audio to begin on a fresh page.
  ogg_page pg;
  while (ogg_stream_flush(&os, &pg)) put(pg);
  const size_t chunk = 1024;
  size_t frames = pcm.Frames(), done = 0;
  bool eos = false;
  while (!eos) {
    size_t n = std::min(chunk, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < pcm.channels; ++c) buf[c][i] = pcm.samples[(done + i) * pcm.channels + c];
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      // No packet is taken here: the block goes to the bitrate manager, and
      // vorbis_bitrate_flushpacket hands the packets out.
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &pg)) {
          put(pg);
          if (ogg_page_eos(&pg)) eos = true;
        }
      }
    }
    // After the end of the input, data too short for pageout may still be waiting. The flush
    // forces it out, and eos is then set in any case so that the outer loop ends.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&os, &pg)) {
        put(pg);
        if (ogg_page_eos(&pg)) eos = true;
      }
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace

void WriteMusic(Output& out) {
  // Only the Ogg tracks take a serial, counting up in the order of Songs(), so swapping two of
  // them in that list changes the bytes of both files.
  int serial = 0x53470001;
  for (const Song& s : Songs()) {
    std::string name = s.name;
    if (name == "boss") {
      // Streamed as WAVE: 22050 Hz stereo 16-bit.
      SaveWave(out, "DATA/sound/boss.wav", Render(s, 22050));
      continue;
    }
    std::string path = name == "r-bgm" ? "DATA/sound/result/r-bgm.ogg"
                       : (name == "umi" || name == "kiki") ? "DATA/sound/adv/" + name + ".ogg"
                                                           : "DATA/sound/" + name + ".ogg";
    out.Write(path, EncodeOgg(Render(s, 44100), 0.3f, serial++));
  }
}

}  // namespace dd
