// Every generated mesh and image goes through the platform's own .x parser and image
// decoders, the code that the game's loaders run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "d3dx9/image/decode.h"
#include "d3dx9/mesh/xfile.h"

namespace {

// Appends paths relative to root, so a file at root/DATA/a/b.x comes out as "DATA/a/b.x". A
// directory that cannot be opened adds nothing and raises no error.
void Walk(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
  DIR* d = opendir((root + "/" + rel).c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string r = rel.empty() ? name : rel + "/" + name;
    struct stat st;
    if (stat((root + "/" + r).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      Walk(root, r, out);
    else
      out.push_back(r);
  }
  closedir(d);
}

// A file that cannot be opened gives an empty vector, which is left to the parser or decoder to
// judge.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

bool EndsWith(const std::string& s, const char* tail) {
  std::string t = tail;
  // The size check comes first because the unsigned subtraction would wrap for a name shorter than
  // the tail. Matching is case-sensitive.
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

TEST(DemoDataLoaders, EveryMeshAndImageLoads) {
  std::vector<std::string> files;
  Walk(STARGLADE_RUN_DIR, "DATA", files);
  int meshes = 0, images = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    std::vector<uint8_t> b = Bytes(std::string(STARGLADE_RUN_DIR) + "/" + f);
    std::string why;
    if (EndsWith(f, ".x")) {
      d3dx::XMesh m;
      // A failed ASSERT ends the whole test, so m is not examined after a failed parse.
      ASSERT_TRUE(d3dx::ParseXFile(reinterpret_cast<const char*>(b.data()), b.size(), &m, &why)) << why;
      EXPECT_TRUE(m.hasNormals && m.hasUV);
      EXPECT_FALSE(m.materials.empty());
      // One attribute per triangle: 12 triangles need 12 attributes and 36 indices.
      EXPECT_EQ(m.attributes.size() * 3, m.indices.size());
      ++meshes;
    } else if (EndsWith(f, ".png") || EndsWith(f, ".bmp") || EndsWith(f, ".jpg")) {
      d3dx::Image img;
      ASSERT_TRUE(d3dx::DecodeImage(b.data(), b.size(), &img, &why)) << why;
      EXPECT_GT(img.width, 0u);
      ++images;
    }
  }
  // Without these minimums, an empty walk would skip the loop and pass.
  EXPECT_GT(meshes, 40);
  EXPECT_GT(images, 100);
}

}  // namespace
