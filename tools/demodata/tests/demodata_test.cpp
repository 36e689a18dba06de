// The generated demo data: deterministic, complete, and every file well formed in the format
// its reader expects.
#include <gtest/gtest.h>

#include <dirent.h>
#include <ftw.h>
#include <iconv.h>
#include <png.h>
#include <sys/stat.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "catalog.hpp"

#include "testsupport/temp_folder.h"

namespace {

// Binary mode keeps every byte as stored. A file that can't be opened gives an empty string, so
// callers that care test for that or call Exists first.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Only a regular file counts; a folder of the same name gives false.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Walks the tree depth first and stores each file's content under its path relative to root.
// Leaving root out of the key is what lets two trees in different folders be compared entry by
// entry.
void ListTree(const std::string& root, const std::string& rel, std::map<std::string, std::string>& files) {
  DIR* d = opendir((root + "/" + rel).c_str());
  // A folder that can't be opened adds nothing and reports nothing, so the caller has to check
  // that the map holds enough files.
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // Following these two entries would recurse without end.
    if (name == "." || name == "..") continue;
    std::string r = rel.empty() ? name : rel + "/" + name;
    struct stat st;
    if (stat((root + "/" + r).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      ListTree(root, r, files);
    else
      files[r] = ReadAll(root + "/" + r);
  }
  closedir(d);
}

// The quotes keep paths with spaces in one piece. Standard output is dropped but error output
// still shows, and a result of 0 means the generator ran and succeeded.
int RunGenerator(const std::string& dir) {
  std::string cmd = std::string("\"") + DEMODATA_EXE + "\" \"" + dir + "\" >/dev/null";
  return std::system(cmd.c_str());
}

// The checks read the tree that the build wrote into the run folder, where the game runs.
const std::string& Root() {
  static std::string dir = STARGLADE_RUN_DIR;
  return dir;
}

std::string P(const std::string& rel) { return Root() + "/" + rel; }

// Splits at newlines without keeping them. A final newline adds no empty last line, but blank
// lines inside are kept: "a\n\nb\n" gives "a", "" and "b". A carriage return stays part of its
// line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    // The last line may lack its newline; treating the end of the text as one lets it through the
    // same path and ends the loop.
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

// ---- decoders ----

struct Picture {
  // Whatever the source format, rgba holds rows from top to bottom with four bytes per pixel.
  // Trust w and h only when ok is true, since a decoder may set them before it gives up.
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  bool ok = false;
  // There is no bounds check, so x and y must lie inside the picture. In a 640-wide picture (3, 2)
  // starts at byte (2 * 640 + 3) * 4 = 5132.
  const unsigned char* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

Picture DecodePng(const std::string& bytes) {
  Picture p;
  png_image img;
  std::memset(&img, 0, sizeof img);
  // The simplified libpng interface needs a zeroed struct with its version set before the first
  // call.
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return p;
  // Has to be set before the next line, because PNG_IMAGE_SIZE works out the buffer from the
  // format. Asking for RGBA makes libpng convert grey, palette and opaque files too.
  img.format = PNG_FORMAT_RGBA;
  p.rgba.resize(PNG_IMAGE_SIZE(img));
  // A row stride of 0 means tightly packed rows, which is the layout Picture::At counts on.
  p.ok = png_image_finish_read(&img, nullptr, p.rgba.data(), 0, nullptr) != 0;
  p.w = static_cast<int>(img.width);
  p.h = static_cast<int>(img.height);
  png_image_free(&img);
  return p;
}

// Follows libjpeg's fixed order: create, source, header, start, scanlines, finish, destroy. The
// destroy call is outside the if, so it also runs when the header isn't accepted.
Picture DecodeJpeg(const std::string& bytes) {
  Picture p;
  jpeg_decompress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (jpeg_read_header(&c, TRUE) == JPEG_HEADER_OK) {
    // Belongs between reading the header, which sets the defaults, and starting, which fixes the
    // output. RGB guarantees the three bytes per pixel that the row buffer is sized for.
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    p.w = static_cast<int>(c.output_width);
    p.h = static_cast<int>(c.output_height);
    p.rgba.resize(static_cast<size_t>(p.w) * p.h * 4);
    std::vector<unsigned char> row(static_cast<size_t>(p.w) * 3);
    while (c.output_scanline < c.output_height) {
      // jpeg_read_scanlines advances output_scanline, so the row number is taken before the call.
      int y = static_cast<int>(c.output_scanline);
      unsigned char* rp = row.data();
      jpeg_read_scanlines(&c, &rp, 1);
      for (int x = 0; x < p.w; ++x) {
        std::memcpy(&p.rgba[(static_cast<size_t>(y) * p.w + x) * 4], &row[x * 3], 3);
        // JPEG has no alpha, so every pixel is made opaque.
        p.rgba[(static_cast<size_t>(y) * p.w + x) * 4 + 3] = 255;
      }
    }
    jpeg_finish_decompress(&c);
    p.ok = true;
  }
  jpeg_destroy_decompress(&c);
  return p;
}

// Little-endian: bytes 34 12 (hex) give 0x1234. The casts matter where char is signed, since a
// byte of 0x80 or more would otherwise spread ones over the high bits. The caller makes sure that
// o + 1 is inside b.
unsigned U16(const std::string& b, size_t o) {
  return static_cast<unsigned char>(b[o]) | (static_cast<unsigned char>(b[o + 1]) << 8);
}
unsigned U32(const std::string& b, size_t o) { return U16(b, o) | (U16(b, o + 2) << 16); }

// A BMP as the game's loader takes it: uncompressed, 8 (palette) or 24 bits, bottom-up.
Picture DecodeBmp(const std::string& b) {
  Picture p;
  // 54 bytes are the 14-byte file header plus the 40-byte info header. The stored file size must
  // match the real one exactly, so both a truncated file and one with trailing bytes fail.
  if (b.size() < 54 || b.compare(0, 2, "BM") != 0 || U32(b, 2) != b.size() || U32(b, 14) != 40) return p;
  p.w = static_cast<int>(U32(b, 18));
  p.h = static_cast<int>(U32(b, 22));
  unsigned bits = U16(b, 28), offset = U32(b, 10);
  if (U32(b, 30) != 0 || (bits != 24 && bits != 8) || p.w <= 0 || p.h <= 0) return p;
  // BMP rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and are
  // stored in 16.
  size_t row = ((p.w * bits / 8) + 3) & ~3u;
  // Once all rows are known to fit, the pixel loop can index b without further checks.
  if (offset + row * p.h > b.size()) return p;
  p.rgba.resize(static_cast<size_t>(p.w) * p.h * 4);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      // The file stores the bottom row first, so picture row 0 comes from stored row h - 1.
      size_t src = offset + row * (p.h - 1 - y);
      unsigned char* d = &p.rgba[(static_cast<size_t>(y) * p.w + x) * 4];
      if (bits == 24) {
        // Stored as blue, green, red, hence the reversed order.
        d[0] = b[src + x * 3 + 2], d[1] = b[src + x * 3 + 1], d[2] = b[src + x * 3];
      } else {
        // The palette follows the 54 header bytes with four bytes per entry, so index 10 is at 54
        // + 40 = 94. Entries are in blue, green, red order as well.
        size_t pe = 54 + 4 * static_cast<unsigned char>(b[src + x]);
        d[0] = b[pe + 2], d[1] = b[pe + 1], d[2] = b[pe];
      }
      d[3] = 255;
    }
  p.ok = true;
  return p;
}

Picture DecodeImage(const std::string& rel) {
  std::string bytes = ReadAll(P(rel));
  // The match is case-sensitive, and an extension not handled below gives a Picture with ok false.
  std::string ext = rel.substr(rel.rfind('.') + 1);
  if (ext == "png") return DecodePng(bytes);
  if (ext == "jpg") return DecodeJpeg(bytes);
  if (ext == "bmp") return DecodeBmp(bytes);
  return {};
}

// A WAVE file read the way the game's reader does: "fmt " right after "WAVE", then a byte
// scan for "data". Returns the data size, or -1.
long CheckWave(const std::string& b, std::string* why, bool* extraChunk = nullptr) {
  if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE") || b.compare(12, 4, "fmt ")) {
    *why = "not RIFF/WAVE with fmt first";
    return -1;
  }
  unsigned fmtSize = U32(b, 16);
  unsigned tag = U16(b, 20), channels = U16(b, 22), rate = U32(b, 24), avg = U32(b, 28), align = U16(b, 32),
           bits = U16(b, 34);
  // The derived fields must agree with the basic ones: 16-bit stereo at 22050 Hz needs align 4 and
  // avg 88200.
  if (tag != 1 || (bits != 8 && bits != 16) || channels < 1 || channels > 2 || align != channels * bits / 8 ||
      avg != rate * align || rate < 8000) {
    *why = "not a plain PCM format";
    return -1;
  }
  // The format body starts at byte 20, so with the usual 16 bytes the next chunk id is at 36.
  // Anything but "data" there counts as an extra chunk.
  size_t pos = 20 + fmtSize;
  if (extraChunk) *extraChunk = b.compare(pos, 4, "data") != 0;
  while (pos < b.size()) {
    // Only a 'd' can start the tag. One that doesn't is skipped along with the three bytes after
    // it, so in "ddata" the scan jumps past the real tag. This is why a chunk in front of the data
    // should avoid that letter.
    if (b[pos] == 'd') {
      if (b.compare(pos, 4, "data") == 0 && pos + 8 <= b.size()) {
        long size = static_cast<long>(U32(b, pos + 4));
        if (pos + 8 + size > b.size()) {
          *why = "data chunk runs past the end";
          return -1;
        }
        // A frame is align bytes, so 16-bit stereo data must be a multiple of 4.
        if (size % align) {
          *why = "data size not whole frames";
          return -1;
        }
        return size;
      }
      pos += 4;
    } else {
      ++pos;
    }
  }
  *why = "no data chunk";
  return -1;
}

// A text .x mesh: header, balanced braces, and a Mesh whose lists hold their counts.
struct XMesh {
  // ok turns true only after every check has passed; until then why names the first check that
  // failed and the counts stay zero.
  bool ok = false;
  std::string why;
  size_t vertices = 0, faces = 0;
  std::vector<std::string> textures;
};

XMesh CheckX(const std::string& t) {
  XMesh m;
  if (t.compare(0, 16, "xof 0303txt 0032") != 0) {
    m.why = "header";
    return m;
  }
  // Braces inside quotes don't count. Stopping as soon as the depth goes negative rejects "}{",
  // whose total would come out as zero.
  int depth = 0;
  bool quoted = false;
  for (char c : t) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    depth += c == '{' ? 1 : (c == '}' ? -1 : 0);
    if (depth < 0) break;
  }
  if (depth != 0 || quoted) {
    m.why = "unbalanced braces or quotes";
    return m;
  }
  // Flattens a list into plain numbers. The stop at a letter is what ends the vertex and face
  // lists where a nested block such as MeshNormals begins.
  auto numbersAfter = [&t](size_t at) {
    // Reads the numbers from at onwards, skipping separators, until a letter or a brace.
    std::vector<double> v;
    const char* s = t.c_str() + at;
    while (*s && *s != '}' && !std::isalpha(static_cast<unsigned char>(*s)) && *s != '"') {
      if (*s == ';' || *s == ',' || std::isspace(static_cast<unsigned char>(*s))) {
        ++s;
        continue;
      }
      char* end;
      v.push_back(std::strtod(s, &end));
      // strtod consumed nothing, so going on would loop forever on the same character.
      if (end == s) break;
      s = end;
    }
    return v;
  };
  size_t mesh = t.find("Mesh ");
  size_t open = t.find('{', mesh);
  if (mesh == std::string::npos || open == std::string::npos) {
    m.why = "no Mesh";
    return m;
  }
  // The flat order is the vertex count n, 3n coordinates, the face count f, then four numbers per
  // face. Four vertices and two triangles make 1 + 12 + 1 + 8 = 22 numbers, with f at index 13.
  std::vector<double> v = numbersAfter(open + 1);
  // The comma form sets why and then returns m, whose ok is still false. The checks below fail the
  // same way.
  if (v.empty()) return m.why = "no vertex count", m;
  size_t n = static_cast<size_t>(v[0]);
  // Makes sure the face count exists before the next line reads it.
  if (v.size() < 1 + 3 * n + 1) return m.why = "vertex list short", m;
  size_t f = static_cast<size_t>(v[1 + 3 * n]);
  if (v.size() != 2 + 3 * n + 4 * f) return m.why = "face list does not match its count", m;
  for (size_t i = 0; i < f; ++i) {
    const double* face = &v[2 + 3 * n + 4 * i];
    // Each face must be a triangle, and its indices must be below the vertex count.
    if (face[0] != 3 || face[1] >= n || face[2] >= n || face[3] >= n) return m.why = "bad face", m;
  }
  size_t nb = t.find("MeshNormals", open);
  size_t tc = t.find("MeshTextureCoords", open);
  size_t ml = t.find("MeshMaterialList", open);
  if (nb == std::string::npos || tc == std::string::npos || ml == std::string::npos)
    return m.why = "missing normals, texture coordinates or material list", m;
  std::vector<double> nv = numbersAfter(t.find('{', nb) + 1);
  // Normals use the same layout as the mesh: n vectors, the face count, then four numbers per
  // face. One normal per vertex is required.
  if (nv.empty() || nv[0] != n || nv.size() != 2 + 3 * n + 4 * f) return m.why = "normals do not match", m;
  std::vector<double> tv = numbersAfter(t.find('{', tc) + 1);
  // A count followed by one u, v pair per vertex.
  if (tv.empty() || tv[0] != n || tv.size() != 1 + 2 * n) return m.why = "texture coordinates do not match", m;
  std::vector<double> mv = numbersAfter(t.find('{', ml) + 1);
  // The list opens with the number of materials and the number of faces, then gives one material
  // index per face.
  if (mv.size() != 2 + f || mv[1] != f) return m.why = "material list does not match the faces", m;
  size_t materials = static_cast<size_t>(mv[0]), found = 0;
  for (size_t i = 0; i < f; ++i)
    if (mv[2 + i] >= materials) return m.why = "material index out of range", m;
  // The space and brace in the search text keep "MeshMaterialList {" from being counted as a
  // material. Starting at ml leaves out anything declared earlier in the file.
  for (size_t at = t.find("Material {", ml); at != std::string::npos; at = t.find("Material {", at + 1)) ++found;
  if (found != materials) return m.why = "material count", m;
  for (size_t at = t.find("TextureFilename"); at != std::string::npos; at = t.find("TextureFilename", at + 1)) {
    // Takes the text between the next two quotes, which is the bare file name.
    size_t q = t.find('"', at), q2 = t.find('"', q + 1);
    m.textures.push_back(t.substr(q + 1, q2 - q - 1));
  }
  m.vertices = n;
  m.faces = f;
  m.ok = true;
  return m;
}

// Keeps the final slash so a file name can be appended directly. A path without a slash gives an
// empty string, because npos + 1 wraps to 0.
std::string Folder(const std::string& rel) { return rel.substr(0, rel.rfind('/') + 1); }

bool DecodesAsCp932(const std::string& text, std::string* utf8) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Three output bytes per input byte is the worst case: a half-width katakana takes one byte in
  // CP932 and three in UTF-8.
  std::string out(text.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size(), outLeft = out.size();
  char* o = out.data();
  // iconv returns -1 for an invalid or cut-off character, which is how text in another encoding
  // shows up.
  bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  // outLeft is the unused space, so this trims the zero bytes. After a failure the text converted
  // up to that point is still handed back.
  out.resize(out.size() - outLeft);
  if (utf8) *utf8 = out;
  return ok;
}

// The script list's entries as the scene flow reads them: path and follow digit.
struct ListEntry {
  std::string path;
  int follow;
};
std::vector<ListEntry> ScriptList() {
  std::vector<ListEntry> out;
  for (const auto& line : Lines(ReadAll(P("DATA/script.list")))) {
    // Putting the newline back makes the indices below count from a complete line, so the last
    // visible character is at size - 2.
    std::string l = line + "\n";
    // A final digit is the follow value, and the character before it is a separator that goes too:
    // "a.txt 1" gives path "a.txt" and follow 1. Without a digit the whole line is the path and
    // follow is 0.
    if (l.size() >= 3 && l[l.size() - 2] >= '0' && l[l.size() - 2] <= '9')
      out.push_back({l.substr(0, l.size() - 3), l[l.size() - 2] - '0'});
    else
      out.push_back({l.substr(0, l.size() - 1), 0});
  }
  return out;
}

// ---- tests ----

TEST(DemoData, TwoRunsWriteIdenticalTrees) {
  testsupport::TempFolder folderA("demodata"), folderB("demodata");
  const std::string a = folderA.str(), b = folderB.str();
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  ASSERT_EQ(RunGenerator(a), 0);
  ASSERT_EQ(RunGenerator(b), 0);
  std::map<std::string, std::string> ta, tb;
  ListTree(a, "", ta);
  ListTree(b, "", tb);
  // Two empty trees would also be identical, so the comparison needs a minimum number of files to
  // mean anything.
  EXPECT_GT(ta.size(), 200u);
  // With equal sizes, finding every path of the first tree in the second proves that neither has a
  // file the other lacks.
  ASSERT_EQ(ta.size(), tb.size());
  for (const auto& [path, bytes] : ta) {
    auto it = tb.find(path);
    ASSERT_NE(it, tb.end()) << path;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole binary files.
    EXPECT_TRUE(it->second == bytes) << path << " differs between two runs";
  }
}

TEST(DemoData, EveryFileTheGameOpensIsThereAndWellFormed) {
  ASSERT_FALSE(Root().empty());
  for (const auto& e : dd::GameFiles()) {
    SCOPED_TRACE(e.path);
    // The first missing file ends the test, while the EXPECT checks below let the loop go on and
    // report several bad files in one run.
    ASSERT_TRUE(Exists(P(e.path)));
    std::string bytes = ReadAll(P(e.path));
    std::string why;
    switch (e.kind) {
      case dd::FileKind::kPng:
      case dd::FileKind::kBmp:
      case dd::FileKind::kJpeg: {
        Picture pic = DecodeImage(e.path);
        EXPECT_TRUE(pic.ok && pic.w > 0 && pic.h > 0);
        break;
      }
      case dd::FileKind::kMesh: {
        XMesh x = CheckX(bytes);
        EXPECT_TRUE(x.ok) << x.why;
        EXPECT_GT(x.faces, 0u);
        // Texture names are looked up in the mesh's own folder.
        for (const auto& tex : x.textures) EXPECT_TRUE(Exists(P(Folder(e.path) + tex))) << "texture " << tex;
        break;
      }
      case dd::FileKind::kWave:
        // Requires more than 0, so a valid header with no samples fails just like the -1 of a
        // malformed file.
        EXPECT_GT(CheckWave(bytes, &why), 0) << why;
        break;
      case dd::FileKind::kOgg: {
        OggVorbis_File vf;
        ASSERT_EQ(ov_fopen(P(e.path).c_str(), &vf), 0);
        vorbis_info* vi = ov_info(&vf, -1);
        EXPECT_EQ(vi->channels, 2);
        EXPECT_EQ(vi->rate, 44100);
        double seconds = ov_time_total(&vf, -1);
        EXPECT_GT(seconds, 4.0);
        EXPECT_LT(seconds, 30.0);
        // Decode it all: the stream must read to its end without a hole.
        char buf[8192];
        int section;
        long total = 0, n;
        while ((n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section)) > 0) total += n;
        // ov_read gives 0 at the end of the stream and a negative value for a hole or an error.
        // Both stop the loop, and only this check tells them apart.
        EXPECT_EQ(n, 0);
        // The read asks for 16-bit samples and the stream has two channels, so each frame is 4
        // bytes: one second at 44100 Hz is 176400 bytes.
        EXPECT_EQ(total, ov_pcm_total(&vf, -1) * 4);
        ov_clear(&vf);
        break;
      }
      default:
        EXPECT_FALSE(bytes.empty());
        break;
    }
  }
}

TEST(DemoData, SettingsAskForAWindowedGameWithTheSystemCursor) {
  std::string ini = ReadAll(P("InitApp.ini"));
  // Each section is searched for as one block of text, so its keys must follow the heading in this
  // order with nothing between them. Other content around the blocks is allowed.
  for (const char* want : {"[TITLE]\ntitle=Starglade\n", "[WINDOW_SIZE]\nwidth=640\nheight=480\n",
                           "[CURSOR]\ncursor=0\n", "[WINDOWMODE]\nwindow=1\n"})
    EXPECT_NE(ini.find(want), std::string::npos) << want;
}

TEST(DemoData, ImagesHaveTheSizesTheirUsersCutFrom) {
  // name, exact or minimum width and height (negative: at least), as the drawing code uses them.
  struct Want {
    const char* path;
    int w, h;
  };
  const Want wants[] = {
      {"DATA/bitmap/explode.png", 256, 288}, {"DATA/bitmap/n2.png", -41, -222}, {"DATA/bitmap/b4.png", -26, -140},
      {"DATA/bitmap/nami.png", -200, -6},    {"DATA/bitmap/cursor.png", 70, 70}, {"DATA/bitmap/lock.png", 32, 32},
      {"DATA/bitmap/clear.png", 432, 70},    {"DATA/bitmap/k1.png", -188, -184}, {"DATA/bitmap/hanabi.png", 256, 248},
      {"DATA/bitmap/gun.bmp", 64, 64},       {"DATA/bitmap/START.png", -144, -38}, {"DATA/bitmap/OPTION.png", -144, -38},
      {"DATA/bitmap/END.png", -144, -38},    {"DATA/bitmap/waku.png", -275, -134}, {"DATA/bitmap/smoke.png", -128, -128},
      {"DATA/bitmap/wave1.bmp", -128, -128}, {"DATA/bitmap/water2.bmp", -64, -64}, {"DATA/bitmap/water_wall.bmp", -64, -128},
      {"DATA/bitmap/ring.png", -64, -64},    {"DATA/bitmap/burner.png", -64, -64}, {"DATA/bitmap/ts.png", -7, -64},
      {"DATA/bitmap/hikari.png", -256, -256}, {"DATA/bitmap/teamlogo.bmp", 640, 480},
  };
  for (const auto& w : wants) {
    SCOPED_TRACE(w.path);
    Picture p = DecodeImage(w.path);
    ASSERT_TRUE(p.ok);
    // The sign only picks the comparison: -41 accepts a width of 41 or more, while 256 accepts
    // nothing else.
    if (w.w > 0) {
      EXPECT_EQ(p.w, w.w);
    } else {
      EXPECT_GE(p.w, -w.w);
    }
    if (w.h > 0) {
      EXPECT_EQ(p.h, w.h);
    } else {
      EXPECT_GE(p.h, -w.h);
    }
  }
  for (int d = 0; d <= 9; ++d) {
    Picture p = DecodeImage("DATA/bitmap/" + std::to_string(d) + ".png");
    ASSERT_TRUE(p.ok);
    EXPECT_LE(p.w, 20) << d;
  }
  // The wave strip scrolls modulo 160: its columns repeat with that period.
  Picture wave = DecodeImage("DATA/bitmap/nami.png");
  // Compares alpha only. With a width of 200 this covers columns 0 to 39 against 160 to 199, and
  // the tolerance of 2 leaves room for rounding. A strip of 160 or less would compare nothing,
  // which the minimum width in the table rules out.
  for (int x = 0; x + 160 < wave.w; ++x)
    for (int y = 0; y < wave.h; ++y)
      ASSERT_LE(std::abs(wave.At(x, y)[3] - wave.At(x + 160, y)[3]), 2) << x << "," << y;
  // gun.bmp is colour-keyed: its corners are pure magenta, its centre is not.
  Picture gun = DecodeImage("DATA/bitmap/gun.bmp");
  // The range takes three bytes, so alpha is left out of the comparison.
  EXPECT_EQ(std::vector<unsigned char>(gun.At(0, 0), gun.At(0, 0) + 3), (std::vector<unsigned char>{255, 0, 255}));
  // Magenta has no green, so any green at all shows that the centre isn't the key colour.
  EXPECT_NE(gun.At(32, 32)[1], 0);
  // The O-key overlay is loaded without a key: no pixel of it may be the key colour.
  Picture card = DecodeImage("DATA/bitmap/ADV/am6.bmp");
  ASSERT_TRUE(card.ok);
  int magenta = 0;
  for (int y = 0; y < card.h; ++y)
    for (int x = 0; x < card.w; ++x)
      magenta += card.At(x, y)[0] == 255 && card.At(x, y)[1] == 0 && card.At(x, y)[2] == 255;
  EXPECT_EQ(magenta, 0);
}

TEST(DemoData, ScriptListFollowsTheSceneOrder) {
  std::string text = ReadAll(P("DATA/script.list"));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\r'), std::string::npos);
  auto entries = ScriptList();
  ASSERT_EQ(entries.size(), 10u);  // three adventure + dialogue pairs, the last adventure, three rewards
  // Lines has removed the newline, so the + 1 counts it again; the path, separator and digit
  // together may take up to 62 bytes.
  for (const auto& line : Lines(text)) EXPECT_LE(line.size() + 1, 63u) << line;
  // The pairs fill entries 0 to 5, the adventure at the even index and its dialogue right after
  // it.
  for (int stage = 0; stage < 3; ++stage) {
    EXPECT_EQ(entries[stage * 2].follow, 1) << entries[stage * 2].path;
    EXPECT_EQ(entries[stage * 2 + 1].follow, 0) << entries[stage * 2 + 1].path;
  }
  EXPECT_EQ(entries[6].follow, 2);
  for (int r = 7; r < 10; ++r) EXPECT_EQ(entries[r].follow, 0);
  for (const auto& e : entries) EXPECT_TRUE(Exists(P(e.path))) << e.path;
}

// What a command line's name selects, by the characters at fixed positions.
std::string Dispatch(const std::string& n) {
  // Reading past the end gives a zero character, so a short name falls through to a default
  // instead of indexing outside the string.
  auto at = [&n](size_t i) { return i < n.size() ? n[i] : '\0'; };
  switch (at(0)) {
    // Only the telling letters are looked at, so a misspelt name can still select a command. Here
    // anything starting with b that lacks p in second place is StopBgm.
    case 'b': return at(1) == 'p' ? "PlayBgm" : "StopBgm";
    case 'e': return at(1) == 'f' ? "ScreenEffect" : "EndScript";
    case 's': return at(2) == 'a' ? "ResumeScript" : "StopScript";
    case 'l':
      if (at(2) == 'a') return at(4) == 'p' ? "LayerAddSprite" : "LayerLoadElement";
      // With c at index 2, r at 3 and l at 4 the result is LayerCreate; r without that l is
      // LayerLoadSprite, and c without the r is LayerColor.
      if (at(2) == 'c') return at(3) == 'r' ? (at(4) == 'l' ? "LayerCreate" : "LayerLoadSprite") : "LayerColor";
      if (at(2) == 'd') return at(4) == 'g' ? "LayerRotate" : "LayerDelete";
      if (at(2) == 'p') return "LayerMove";
      if (at(2) == 'r') return "LayerCenter";
      if (at(2) == 'v') return "LayerVisible";
      return "";
    case 'm':
      if (at(2) == 'f') return at(3) == 'r' ? "MessageAddFrame" : "MessageFont";
      switch (at(2)) {
        case 'm': return "MessagePrint";
        case 'p': return "MessageMove";
        case 'a': return "MessageAddWindow";
        case 'v': return "MessageVisible";
        case 'c': return "MessageClear";
        case 'd': return "MessageDeleteAll";
        default: return "";
      }
    default: return "";
  }
}

std::vector<std::string> Args(const std::string& text) {
  // Starting with one element means that even empty text gives one empty argument, so args[0]
  // always exists.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char c : text) {
    // Quotes are dropped but protect spaces and the skipped symbols between them: "a b", 3] gives
    // the arguments a b and 3. A comma starts a new argument even inside quotes.
    if (c == '"') quoted = !quoted;
    else if (c == ',') out.emplace_back();
    else if (quoted || (c != ' ' && c != ']' && c != '@' && c != '|')) out.back() += c;
  }
  return out;
}

TEST(DemoData, ScriptsAreCp932CommandLinesThatUseEveryCommand) {
  // Collects commands across all the scripts, so a single script needn't use every one.
  std::set<std::string> used;
  auto entries = ScriptList();
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    SCOPED_TRACE(e.path);
    std::string text = ReadAll(P(e.path)), utf8;
    ASSERT_FALSE(text.empty());
    // A failed conversion is reported but doesn't stop the test, and the checks below work on the
    // CP932 bytes, not on the converted text.
    EXPECT_TRUE(DecodesAsCp932(text, &utf8));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    int stops = 0;
    std::string last;
    for (const auto& line : Lines(text)) {
      if (line.empty() || line[0] == ';') continue;
      SCOPED_TRACE(line);
      size_t br = line.find('[');
      ASSERT_NE(br, std::string::npos);
      // The bracket's position is also the length of the command name, so names have at most 15
      // characters.
      ASSERT_LE(br, 15u);
      std::string cmd = Dispatch(line.substr(0, br));
      ASSERT_FALSE(cmd.empty());
      used.insert(cmd);
      last = cmd;
      size_t quotes = 0;
      for (size_t k = br; k < line.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(line[k]);
        // A byte in these ranges opens a two-byte CP932 character, so its second byte is skipped
        // and never examined as a character of its own.
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) { ++k; continue; }
        quotes += c == '"';
      }
      EXPECT_EQ(quotes % 2, 0u);
      auto args = Args(line.substr(br + 1));
      // Files that the commands load must be there.
      const std::map<std::string, size_t> fileArgument = {
          {"LayerLoadElement", 2}, {"LayerLoadSprite", 3}, {"MessageAddFrame", 1}, {"PlayBgm", 0}, {"ScreenEffect", 2}};
      // The map gives the position of the file name among the arguments. A command that leaves
      // that argument out or empty passes, because it names no file to look for.
      auto fa = fileArgument.find(cmd);
      if (fa != fileArgument.end() && fa->second < args.size() && !args[fa->second].empty()) {
        EXPECT_TRUE(Exists(P(args[fa->second]))) << args[fa->second];
      }
      if (cmd == "MessagePrint") {
        // The limit counts CP932 bytes, not characters, so 255 two-byte characters take 510 and
        // still fit.
        EXPECT_LE(args[1].size(), 511u);
      }
      stops += cmd == "StopScript";
    }
    // Comments and blank lines don't update last, so they may follow the final command.
    EXPECT_EQ(last, "EndScript");
    // Entries 7 to 9 are the rewards. Their two stops split each script into three parts, and the
    // other scripts may not stop at all.
    EXPECT_EQ(stops, i >= 7 ? 2 : 0) << "reward scripts have three parts";
  }
  // These are all the names Dispatch can return, so a command added there needs adding here too.
  for (const char* c : {"PlayBgm", "StopBgm", "ScreenEffect", "EndScript", "ResumeScript", "StopScript",
                        "LayerAddSprite", "LayerLoadElement", "LayerCreate", "LayerLoadSprite", "LayerColor",
                        "LayerRotate", "LayerDelete", "LayerMove", "LayerCenter", "LayerVisible", "MessagePrint",
                        "MessageMove", "MessageAddWindow", "MessageVisible", "MessageClear", "MessageAddFrame",
                        "MessageFont", "MessageDeleteAll"})
    EXPECT_TRUE(used.count(c)) << c << " is used by no script";
}

TEST(DemoData, MasksAreGreyScreensWithoutTheKeyColour) {
  for (const char* m : {"DATA/bitmap/ADV/mask_wipe.png", "DATA/bitmap/ADV/mask_circle.png"}) {
    SCOPED_TRACE(m);
    Picture p = DecodeImage(m);
    ASSERT_TRUE(p.ok);
    EXPECT_GE(p.w, 640);
    EXPECT_GE(p.h, 480);
    // Each starts at the opposite extreme, so the first pixel sets both.
    int lo = 255, hi = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        const unsigned char* c = p.At(x, y);
        // Equal channels make the pixel grey, which also rules out the magenta key of 255, 0, 255.
        ASSERT_TRUE(c[0] == c[1] && c[1] == c[2]);
        lo = std::min<int>(lo, c[0]);
        hi = std::max<int>(hi, c[0]);
      }
    EXPECT_LT(lo, 20);   // the sweep reaches every level
    EXPECT_GT(hi, 235);
  }
}

TEST(DemoData, StageFilesOpenWithAFormationAndLaunchEnoughFighters) {
  for (int s = 1; s <= 3; ++s) {
    std::string path = "DATA/stage" + std::to_string(s) + ".txt";
    SCOPED_TRACE(path);
    std::string text = ReadAll(P(path));
    ASSERT_FALSE(text.empty());
    // Read as the stage reader does; count nodes per kind in spawn order.
    bool inBlock = false;
    std::string kind, firstKind;
    int zako2 = 0, carriers = 0, zako1 = 0;
    for (const auto& line : Lines(text)) {
      // A semicolon anywhere drops the whole line, even inside a block.
      if (line.find(';') != std::string::npos) continue;
      size_t hash = line.find('#');
      // Outside a block only a line with # matters, and it opens one. Inside, the next # closes
      // the block whatever word follows it, so a forgotten #END would swallow the next heading.
      if (!inBlock) {
        if (hash == std::string::npos) continue;
        std::string k = line.substr(hash + 1);
        // Only the start of the heading is compared, so "ZAKO1 opening formation" counts as ZAKO1.
        kind = k.rfind("ZAKO1", 0) == 0 ? "ZAKO1" : k.rfind("ZAKO2", 0) == 0 ? "ZAKO2"
             : k.rfind("FLYINGBASE", 0) == 0 ? "FLYINGBASE" : k.rfind("ZAKO3", 0) == 0 ? "ZAKO3" : "";
        ASSERT_FALSE(kind.empty()) << "unknown block " << line;
        inBlock = true;
        continue;
      }
      if (hash != std::string::npos) {
        inBlock = false;
        continue;
      }
      ASSERT_FALSE(line.empty()) << "blank line inside a block";
      float v[5];
      // All five numbers must parse, as in "0.0, 620.0, -1500.0, 1.00, 180.0".
      ASSERT_EQ(std::sscanf(line.c_str(), "%f, %f, %f, %f, %f", &v[0], &v[1], &v[2], &v[3], &v[4]), 5) << line;
      EXPECT_GT(v[3], 0.0f);
      // Taken from the first entry rather than the first heading, so an empty ZAKO1 block at the
      // top wouldn't satisfy the check.
      if (firstKind.empty()) firstKind = kind;
      zako2 += kind == "ZAKO2";
      carriers += kind == "FLYINGBASE";
      zako1 += kind == "ZAKO1";
    }
    EXPECT_FALSE(inBlock) << "the last block is not closed";
    EXPECT_EQ(firstKind, "ZAKO1");
    EXPECT_GE(zako1, 2);
    // One carrier already launches up to 40, so it alone can meet the total below. With 22
    // fighters and 2 carriers the sum is 22 + 80 = 102.
    EXPECT_GE(carriers, 1);
    // The intro ends once more than 30 fighters fly at once: those placed plus those launched.
    EXPECT_GT(zako2 + 40 * carriers, 30);
  }
}

// The model-tree files: records in order, parents first, every node the boss looks up, and a
// mesh file for every node.
TEST(DemoData, ModelTreesHoldTheNodesTheirBossesLookUp) {
  for (const auto& boss : dd::BossFolders()) {
    std::string dir = "DATA/MDF/" + boss.folder + "/";
    SCOPED_TRACE(dir);
    std::string b = ReadAll(P(dir + boss.treeFile));
    ASSERT_GE(b.size(), 4u);
    unsigned count = U32(b, 0);
    // The count takes the first four bytes. Each record is then a parent byte, an id byte, a
    // length byte, the name and a 64-byte matrix, so a 9-character name makes 76 bytes.
    size_t pos = 4;
    // Id 0 stands for the root and is known from the start: top-level nodes can name it as parent,
    // and no record may use it as its own id.
    std::set<int> ids = {0};
    std::set<std::string> names;
    for (unsigned i = 0; i < count; ++i) {
      ASSERT_LE(pos + 3, b.size());
      int parent = static_cast<unsigned char>(b[pos]), id = static_cast<unsigned char>(b[pos + 1]);
      // Read as signed, so a length byte above 127 turns negative and fails the next check instead
      // of passing as a long name.
      int len = static_cast<signed char>(b[pos + 2]);
      ASSERT_GE(len, 1);
      // Checked before the name and matrix are read, so a cut-off file fails here.
      ASSERT_LE(pos + 3 + len + 64, b.size());
      std::string name = b.substr(pos + 3, len);
      EXPECT_TRUE(ids.count(parent)) << name << ": parent comes later";
      EXPECT_FALSE(ids.count(id)) << name << ": repeated id";
      ids.insert(id);
      names.insert(name);
      float m[16];
      // The matrix follows a name of varying length and may be unaligned, so it is copied out
      // rather than read through a float pointer.
      std::memcpy(m, b.data() + pos + 3 + len, 64);
      EXPECT_EQ(m[15], 1.0f) << name;
      EXPECT_TRUE(Exists(P(dir + name))) << name;
      pos += 3 + len + 64;
    }
    // The records must use up the file exactly, with no bytes left over.
    EXPECT_EQ(pos, b.size());
    // Every name the boss needs must be present, but the tree may hold more.
    for (const auto& n : boss.nodeNames) EXPECT_TRUE(names.count(n)) << n;
  }
}

TEST(DemoData, OneWaveCarriesAnExtraChunkBeforeItsData) {
  int withExtra = 0;
  for (const auto& e : dd::GameFiles()) {
    if (e.kind != dd::FileKind::kWave) continue;
    bool extra = false;
    std::string why;
    // The extra flag means something only for a well-formed file, so a bad wave ends the test
    // before it is counted.
    ASSERT_GT(CheckWave(ReadAll(P(e.path)), &why, &extra), 0) << e.path << ": " << why;
    withExtra += extra;
  }
  EXPECT_GE(withExtra, 1);
}

}  // namespace
