// The three stage files. Each opens with a ZAKO1 formation (the intro camera needs it),
// then enough ZAKO2 fighters and balloon carriers for more than 30 fighters to be up at once,
// then further formations spread over the course.
#include <cmath>
#include <cstdio>
#include <string>

#include "generators.hpp"

namespace dd {

namespace {

std::string Entry(float x, float y, float z, float scale, float yaw) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.1f, %.1f, %.1f, %.2f, %.1f\n", x, y, z, scale, yaw);
  return buf;
}

struct StagePlan {
  const char* title;
  float altitude;   // the height the course is flown at
  int fighters;     // ZAKO2 entries in the first wave
  int carriers;     // FLYINGBASE entries
  int formations;   // ZAKO1 formations after the first
  float spread;     // radius of the fighters' ring
};

std::string StageText(const StagePlan& p, int stage) {
  std::string s;
  s += "; stage " + std::to_string(stage) + ": " + p.title + "\n";
  s += "; each entry: x, y, z, scale, yaw in degrees (the craft starts at 0, 600, -2000 facing +z)\n";
  s += "; the first block must be a ZAKO1 formation: the intro camera looks along it\n";
  s += "#ZAKO1 opening formation\n";
  s += Entry(0, p.altitude + 20, -1500, 1.0f, 180);
  s += Entry(-160, p.altitude + 60, -1300, 1.0f, 180);
  s += "#END\n\n";

  s += "; a ring of gun fighters ahead, waiting at their home points\n";
  s += "#ZAKO2\n";
  for (int i = 0; i < p.fighters; ++i) {
    float a = 6.2831853f * i / p.fighters;
    float r = p.spread * (0.7f + 0.3f * static_cast<float>((i * 7) % 5) / 4.0f);
    s += Entry(std::round(std::sin(a) * r), p.altitude + static_cast<float>((i * 37) % 160) - 60,
               std::round(-600 + std::cos(a) * r), 1.0f, 180);
  }
  s += "#END\n\n";

  s += "; balloon carriers: each launches up to 40 fighters\n";
  s += "#FLYINGBASE\n";
  for (int i = 0; i < p.carriers; ++i) {
    float side = (i % 2) ? 1.0f : -1.0f;
    s += Entry(side * (500 + 150 * (i / 2)), p.altitude + 120 + 40 * i, -200 + 500 * (i / 2), 1.0f, 180);
  }
  s += "#END\n\n";

  s += "; later formations, farther out\n";
  s += "#ZAKO1\n";
  for (int i = 0; i < p.formations; ++i) {
    float a = 6.2831853f * (i + 0.5f) / p.formations;
    float r = 900 + 250 * (i % 3);
    s += Entry(std::round(std::sin(a) * r), p.altitude + 40 * (i % 4) - 40, std::round(std::cos(a) * r),
               1.0f, std::round(a * 57.29578f + 180));
  }
  s += "#END\n";
  return s;
}

}  // namespace

void WriteStageFiles(Output& out) {
  const StagePlan plans[3] = {
      {"morning sky over the northern sea", 600, 22, 2, 8, 420},
      {"evening sea, the atoll of the old one", 560, 24, 3, 10, 460},
      {"sunset, the flying fortress", 640, 26, 3, 12, 500},
  };
  for (int i = 0; i < 3; ++i)
    out.WriteText("DATA/stage" + std::to_string(i + 1) + ".txt", StageText(plans[i], i + 1));
}

}  // namespace dd
