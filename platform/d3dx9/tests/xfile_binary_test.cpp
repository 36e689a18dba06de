// The binary and compressed .x forms: one mesh written as text, as binary tokens (32- and
// 64-bit floats) and compressed, all loading to the same mesh; broken files of each form.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "d3dx9/mesh/xfile.h"

namespace {

// A quad and a triangle inside a frame that scales y by 2 and moves by (10, 0, 0); three
// materials: one by reference, one with a texture. The templates have array members and an
// open restriction, which both forms skip.
const char* kText = R"(xof 0303txt 0032
template MeshFace { <3D82AB5F-62DA-11cf-AB39-0020AF71E433>
  DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template Anything { <01234567-89AB-CDEF-0123-456789ABCDEF> [...] }
Material Red { 1.0;0.0;0.0;1.0;; 5.0; 0.1;0.2;0.3;; 0.0;0.0;0.0;; }
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,2,0,0, 0,0,1,0, 10,0,0,1;; }
  Mesh Quad {
    5; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;, 2;0;0;;
    2; 4;0,1,2,3;, 3;3,2,4;;
    MeshNormals { 1; 0;0;-1;; 2; 4;0,0,0,0;, 3;0,0,0;; }
    MeshTextureCoords { 5; 0;0;, 0;1;, 1;1;, 1;0;, 0.5;0.25;; }
    MeshMaterialList { 3; 2; 2, 0;;
      {Red}
      Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "tex/green.png"; } }
      Material Blue { 0;0;1;0.5;; 0; 0;0;0;; 0;0;0;; } }
  }
}
)";

// Writes the binary form token by token.
struct Bin {
  // The whole file so far, header included, so s.size() is also the offset of the next token.
  std::string s;
  // Selects 8-byte values in Floats; taken from the header so that the two cannot disagree.
  bool doubles = false;
  // Needs at least 16 characters; the last four name the float size.
  explicit Bin(const char* header) : s(header, 16) { doubles = memcmp(header + 12, "0064", 4) == 0; }
  // Appends a 16-bit value, low byte first. Like the other writers it returns the object, so calls
  // chain in file order.
  Bin& W(uint16_t v) { s += char(v & 0xFF); s += char(v >> 8); return *this; }
  Bin& D(uint32_t v) { for (int i = 0; i < 4; ++i) s += char(v >> (8 * i)); return *this; }
  // Token 1, the length, then the characters without a terminating zero.
  Bin& Name(const std::string& n) { W(1).D(uint32_t(n.size())); s += n; return *this; }
  // Unlike a name, a string must be followed by a separator token; 20 is the semicolon. The
  // broken-file test leaves it out to provoke the "terminator" error.
  Bin& Str(const std::string& n) { W(2).D(uint32_t(n.size())); s += n; return W(20); }
  // The 16 bytes are arbitrary: GUIDs appear here only inside templates, which the loader skips.
  Bin& Guid() { W(5); s.append(16, '\x5A'); return *this; }
  // One token covers the whole list, with its count in front, so a list may span several fields of
  // an object.
  Bin& Ints(std::initializer_list<uint32_t> v) { W(6).D(uint32_t(v.size())); for (uint32_t x : v) D(x); return *this; }
  Bin& Floats(std::initializer_list<double> v) {
    W(7).D(uint32_t(v.size()));
    for (double x : v) {
      if (doubles) {
        uint64_t b;
        memcpy(&b, &x, 8);
        // Low half first: 1.0 is 0x3FF0000000000000, written as D(0) and then D(0x3FF00000).
        D(uint32_t(b)).D(uint32_t(b >> 32));
      } else {
        // The narrowing has to give the same float as parsing the decimal text, since the meshes
        // are compared exactly.
        float f = float(x);
        uint32_t b;
        memcpy(&b, &f, 4);
        D(b);
      }
    }
    return *this;
  }
  // Writes the type, an optional instance name and the opening brace. The caller must pair it with
  // Close; nothing here checks the balance.
  Bin& Open(const std::string& type, const std::string& name = "") {
    Name(type);
    if (!name.empty()) Name(name);
    return W(10);
  }
  Bin& Close() { return W(11); }
};

// Mirrors kText object by object. A change to a value in one must be made in the other, or the
// comparison of the forms fails.
std::string BinaryMesh(const char* header = "xof 0303bin 0032") {
  Bin b(header);
  enum { kOBracket = 14, kCBracket = 15, kDot = 18, kSemicolon = 20, kTemplate = 31, kDword = 41, kArray = 52 };
  b.W(kTemplate).Name("MeshFace").W(10).Guid();
  b.W(kDword).Name("nFaceVertexIndices").W(kSemicolon);
  b.W(kArray).W(kDword).Name("faceVertexIndices").W(kOBracket).Name("nFaceVertexIndices").W(kCBracket).W(kSemicolon);
  b.Close();
  // Three dot tokens between brackets form the open restriction [...].
  b.W(kTemplate).Name("Anything").W(10).Guid().W(kOBracket).W(kDot).W(kDot).W(kDot).W(kCBracket).Close();
  // Eleven floats in one list: four diffuse, the power, three specular, three emissive. The text
  // form's separators have no counterpart here.
  b.Open("Material", "Red").Floats({1, 0, 0, 1, 5, 0.1, 0.2, 0.3, 0, 0, 0}).Close();
  b.Open("Frame", "Root");
  b.Open("FrameTransformMatrix").Floats({1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}).Close();
  b.Open("Mesh", "Quad").Ints({5}).Floats({0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 2, 0, 0});
  // The face count 2, then each face with its own corner count in front: 4 with 0,1,2,3 and 3 with
  // 3,2,4.
  b.Ints({2, 4, 0, 1, 2, 3, 3, 3, 2, 4});
  b.Open("MeshNormals").Ints({1}).Floats({0, 0, -1}).Ints({2, 4, 0, 0, 0, 0, 3, 0, 0, 0}).Close();
  b.Open("MeshTextureCoords").Ints({5}).Floats({0, 0, 0, 1, 1, 1, 1, 0, 0.5, 0.25}).Close();
  b.Open("MeshMaterialList").Ints({3, 2, 2, 0});
  // A brace with no type before it, holding just a name, is a reference to the material defined at
  // the top.
  b.W(10).Name("Red").Close();
  b.Open("Material").Floats({0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0});
  // The first Close ends the file name, the second the material around it.
  b.Open("TextureFilename").Str("tex/green.png").Close().Close();
  b.Open("Material", "Blue").Floats({0, 0, 1, 0.5, 0, 0, 0, 0, 0, 0, 0}).Close();
  b.Close().Close().Close();
  return b.s;
}

// The compressed form of a file: blocks of `block` bytes, each a raw deflate stream primed
// with the output before it. `sizeWithSignature` false writes compressed sizes that count
// only the deflate data.
std::string Compress(const std::string& file, const char* format, size_t block, bool sizeWithSignature = true) {
  // The 16-byte header stays uncompressed; only its format field at bytes 8..11 changes.
  std::string out = file.substr(0, 16);
  memcpy(&out[8], format, 4);
  std::string body = file.substr(16);
  // Counts the uncompressed file with its 16-byte header. It is stored at offset 16, so the first
  // block begins at 20.
  uint32_t total = uint32_t(file.size());
  for (int i = 0; i < 4; ++i) out += char(total >> (8 * i));
  z_stream z{};
  // Negative window bits select raw deflate, without the zlib header and checksum, over a 32 KB
  // window.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  for (size_t off = 0; off < body.size(); off += block) {
    size_t n = std::min(block, body.size() - off);
    // Each block ends its own stream, so the state is reset before the next one; the dictionary
    // must be set after this and before deflate.
    deflateReset(&z);
    // At most the 32768 bytes just before the block: with blocks of 40, the third starts at 80 and
    // is primed with all 80 bytes so far.
    size_t dict = std::min<size_t>(off, 32768);
    if (dict) deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body.data() + off - dict), uInt(dict));
    // Sized from the bound for n bytes so that a single deflate call can finish the stream, which
    // the check for Z_STREAM_END relies on.
    std::string buf(deflateBound(&z, uLong(n)) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(&body[off]);
    z.avail_in = uInt(n);
    z.next_out = reinterpret_cast<Bytef*>(&buf[0]);
    z.avail_out = uInt(buf.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    size_t c = buf.size() - z.avail_out;
    // The signature's two bytes normally count towards the compressed size; leaving them out gives
    // the other variant the loader must accept.
    size_t csize = c + (sizeWithSignature ? 2 : 0);
    // Both sizes are 16-bit fields, so a block must stay below 65536 bytes.
    out += char(n & 0xFF); out += char(n >> 8);
    out += char(csize & 0xFF); out += char(csize >> 8);
    out += "CK";
    out.append(buf, 0, c);
  }
  deflateEnd(&z);
  return out;
}

bool Parse(const std::string& file, d3dx::XMesh* m, std::string* why) {
  return d3dx::ParseXFile(file.data(), file.size(), m, why);
}

// Compares exactly, without tolerance, because every form has to end in the same floats. A fatal
// size mismatch leaves only this helper, so the caller goes on to its next form.
void ExpectSameMesh(const d3dx::XMesh& a, const d3dx::XMesh& b, const std::string& what) {
  SCOPED_TRACE(what);
  // Fatal, because the loop below indexes b by the size of a.
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  for (size_t v = 0; v < a.vertices.size(); ++v)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(a.vertices[v].pos[k], b.vertices[v].pos[k]) << "vertex " << v;
      EXPECT_EQ(a.vertices[v].normal[k], b.vertices[v].normal[k]) << "vertex " << v;
      // Positions and normals have three components, texture coordinates only two.
      if (k < 2) {
        EXPECT_EQ(a.vertices[v].uv[k], b.vertices[v].uv[k]) << "vertex " << v;
      }
    }
  EXPECT_EQ(a.indices, b.indices);
  EXPECT_EQ(a.attributes, b.attributes);
  EXPECT_EQ(a.hasNormals, b.hasNormals);
  EXPECT_EQ(a.hasUV, b.hasUV);
  ASSERT_EQ(a.materials.size(), b.materials.size());
  for (size_t i = 0; i < a.materials.size(); ++i) {
    const d3dx::XMaterial &x = a.materials[i], &y = b.materials[i];
    EXPECT_EQ(0, memcmp(x.diffuse, y.diffuse, sizeof x.diffuse)) << "material " << i;
    EXPECT_EQ(x.power, y.power);
    EXPECT_EQ(0, memcmp(x.specular, y.specular, sizeof x.specular)) << "material " << i;
    EXPECT_EQ(x.texture, y.texture);
  }
}

}  // namespace

TEST(XFileForms, TextBinaryAndCompressedLoadTheSameMesh) {
  std::string why;
  d3dx::XMesh text;
  ASSERT_TRUE(Parse(kText, &text, &why)) << why;
  // What the text says, so that "the same" means something.
  EXPECT_EQ(text.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 3, 2, 4}));
  // One entry per triangle, not per face: the quad's material 2 appears twice, the triangle's 0
  // once.
  EXPECT_EQ(text.attributes, (std::vector<uint32_t>{2, 2, 0}));
  ASSERT_EQ(text.vertices.size(), 5u);
  // Vertex 2 is (1, 1, 0) in the file; the frame doubles y and adds 10 to x, giving (11, 2, 0).
  EXPECT_FLOAT_EQ(text.vertices[2].pos[0], 11);
  EXPECT_FLOAT_EQ(text.vertices[2].pos[1], 2);
  EXPECT_FLOAT_EQ(text.vertices[4].uv[1], 0.25f);
  ASSERT_EQ(text.materials.size(), 3u);
  // Material 0 is the one given by reference, so this value shows that the reference was resolved.
  EXPECT_FLOAT_EQ(text.materials[0].specular[2], 0.3f);
  EXPECT_EQ(text.materials[1].texture, "tex/green.png");

  std::string bin = BinaryMesh();
  struct Form { const char* name; std::string file; } forms[] = {
      {"binary, 32-bit floats", bin},
      {"binary, 64-bit floats", BinaryMesh("xof 0302bin 0064")},
      // Small blocks so that later blocks refer back into earlier ones.
      {"compressed binary", Compress(bin, "bzip", 40)},
      {"compressed binary, one block", Compress(bin, "bzip", 32768)},
      {"compressed binary, sizes without the signature", Compress(bin, "bzip", 64, false)},
      {"compressed text", Compress(kText, "tzip", 100)},
  };
  for (const Form& f : forms) {
    d3dx::XMesh m;
    EXPECT_TRUE(Parse(f.file, &m, &why)) << f.name << ": " << why;
    // Runs even when parsing failed, so the trace name tells which form a mismatch belongs to.
    ExpectSameMesh(text, m, f.name);
  }
}

TEST(XFileForms, EveryCutOfABinaryOrCompressedFileFailsCleanly) {
  std::string bin = BinaryMesh();
  for (const std::string& file : {bin, Compress(bin, "bzip", 40)}) {
    // Starts at the bare 16-byte header and stops one byte short of the whole file. Cuts between
    // tokens must fail too: without the final Close, for example, the frame is still open.
    for (size_t n = 16; n < file.size(); ++n) {
      d3dx::XMesh m;
      std::string why;
      EXPECT_FALSE(Parse(file.substr(0, n), &m, &why)) << "cut at " << n << " of " << file.size();
      EXPECT_FALSE(why.empty());
      // A failed parse must not hand out the geometry it had read before the cut.
      EXPECT_TRUE(m.indices.empty() && m.vertices.empty());
    }
  }
}

TEST(XFileForms, BrokenBinaryAndCompressedFilesFailWithAReason) {
  const char* B = "xof 0303bin 0032";
  std::string good = Compress(BinaryMesh(), "bzip", 40);
  // The first block's header is at 20: uncompressed size, compressed size, "CK", data at 26.
  auto edit = [&](std::function<void(std::string&)> f) { std::string s = good; f(s); return s; };
  // Overwrites in place, low byte first, so the offsets of everything behind it stay valid.
  auto put16 = [](std::string& s, size_t at, uint32_t v) { s[at] = char(v); s[at + 1] = char(v >> 8); };
  auto put32 = [&](std::string& s, size_t at, uint32_t v) { put16(s, at, v & 0xFFFF); put16(s, at + 2, v >> 16); };
  // The casts to uint8_t keep a byte of 0x80 or more from being sign-extended where char is
  // signed.
  auto get16 = [](const std::string& s, size_t at) { return uint32_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); };
  Bin deep(B);
  // None of the 200 frames is closed, so the depth limit has to be reported before the end of the
  // file is reached.
  for (int i = 0; i < 200; ++i) deep.Open("Frame");
  // Expected texts are parts of the message. The offset 102 follows from the writer: 16 header, 12
  // for Open, 10 for the vertex count, 42 for nine floats, 6 for the list's token and count, then
  // four integers before the bad 7. In the case with 16 + 10 declared, 10 body bytes remain while
  // the first block announces 40.
  struct Case { const char* name; std::string file; const char* expect; } cases[] = {
      {"half a token", std::string(B) + "\x06", "ends inside a token"},
      {"integer list past the end", Bin(B).W(6).D(3).D(1).s, "runs past the end"},
      {"huge float list", Bin(B).W(7).D(0xFFFFFFFF).s, "runs past the end"},
      {"name past the end", Bin(B).W(1).D(100).s + "ab", "runs past the end"},
      {"cut inside a GUID", Bin(B).W(5).D(1).s, "inside a GUID"},
      {"string without terminator", Bin(B).W(2).D(1).s + "a" + Bin(B).Close().s.substr(16), "terminator"},
      {"unknown token", Bin(B).W(99).s, "unknown token 99"},
      {"not a number", Bin(B).W(7).D(1).D(0x7FC00000).s, "finite"},
      {"float size", "xof 0303bin 0016" + Bin(B).Ints({1}).s.substr(16), "float size"},
      {"face index out of range, by offset",
       Bin(B).Open("Mesh").Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Ints({1, 3, 0, 1, 7}).Close().s,
       "binary .x, byte 102: face vertex index out of range"},
      {"too deep", deep.s, "deeply"},
      {"compressed: no signature", edit([](std::string& s) { s[24] = 'X'; }), "'CK'"},
      {"compressed: block bigger than its size", edit([&](std::string& s) { put16(s, 20, get16(s, 20) - 1); }), "more than its"},
      {"compressed: block past the declared size", edit([&](std::string& s) { put32(s, 16, 16 + 10); }), "does not fit"},
      {"compressed: compressed size past the end", edit([&](std::string& s) { put16(s, 22, 0xFFFF); }), "does not fit"},
      {"compressed: compressed size wrong", edit([&](std::string& s) { put16(s, 22, get16(s, 22) + 1); }), "does not match"},
      {"compressed: declared size too large", edit([&](std::string& s) { put32(s, 16, uint32_t(s.size()) * 4); }), "the file ends with"},
      {"compressed: declared size beyond the cap", edit([&](std::string& s) { put32(s, 16, 0xFFFFFFFF); }), "larger than the loader accepts"},
      {"compressed: declared size below the header", edit([&](std::string& s) { put32(s, 16, 8); }), "smaller than the header"},
      {"compressed: corrupt deflate data", edit([](std::string& s) { s[26] = char(0xFF); }), "compressed .x, block 0"},
      {"compressed: bytes after the last block", good + "junk", "after the last block"},
      {"compressed: broken text inside", Compress(std::string("xof 0303txt 0032\nMesh { 3; @ }"), "tzip", 64), "line 2: unexpected character"},
  };
  for (const Case& c : cases) {
    d3dx::XMesh m;
    std::string why;
    EXPECT_FALSE(Parse(c.file, &m, &why)) << c.name;
    // Failing is not enough: a file rejected for some other reason than the one under test is
    // caught here.
    EXPECT_NE(why.find(c.expect), std::string::npos) << c.name << ": " << why;
  }
}
