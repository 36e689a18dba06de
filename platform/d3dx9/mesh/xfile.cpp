// The .x grammar: a recursive reader of the objects that make up a mesh, over the tokens of
// either form (text, binary, or either compressed). Counts are checked against the tokens
// left before anything is reserved.
#include "d3dx9/mesh/xfile.h"

#include "d3dx9/mesh/xfile_tokens.h"

#include "plat.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace d3dx {
namespace {

// Turns the bytes of a .x file into one flat XMesh of vertices, triangles, attributes and
// materials. ParseXFile checks the header, inflates the body if needed, has it split into tokens
// and runs a Parser over them. The Parser descends through nested frames and meshes with a single
// cursor; each mesh is gathered whole, then appended to the shared output, and each frame moves
// the vertices added inside it once its body ends. A parse error is thrown as Error from any depth
// and caught in ParseXFile, which empties the output and passes the message on.
struct Error {
  std::string what;
};

// Used with row vectors, p * m, so a translation sits in the last row.
struct Mat4 {
  double m[4][4];
  static Mat4 Identity() {
    Mat4 r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
  }
};

// The token list must end with an End token. No method steps over it, so the cursor stays in range
// and the loops that look for '}' stop there with an error.
class Parser {
 public:
  // `where` names a token's position: "line" for text, "binary .x, byte" for binary.
  Parser(const std::vector<Token>& t, const char* where, XMesh* out) : t_(t), where_(where), out_(out) {}

  void File() {
    while (Peek().kind != Tok::End) TopObject();
  }

 private:
  const std::vector<Token>& t_;
  const char* where_;
  size_t i_ = 0;
  // Counts the objects now open. Whoever reads a '{' raises it, through Head or by hand, and Close
  // or SkipBody lowers it again.
  int depth_ = 0;
  XMesh* out_;
  // Named materials from anywhere in the file, whatever frame or mesh held them. A later one of
  // the same name replaces the earlier, and a reference finds only what has been read before it.
  std::map<std::string, XMaterial> named_;

  const Token& Peek(size_t k = 0) const { return t_[std::min(i_ + k, t_.size() - 1)]; }
  // Leaves out the End token, so this is the number of tokens that can still hold data.
  size_t Left() const { return t_.size() - 1 - i_; }
  [[noreturn]] void Fail(const std::string& what) const { FailAt(Peek(), what); }
  [[noreturn]] void FailAt(const Token& at, const std::string& what) const {
    throw Error{std::string(where_) + " " + std::to_string(at.pos) + ": " + what};
  }
  std::string Text(const Token& k) const { return k.text ? std::string(k.text, k.len) : std::string(); }
  bool IsName(const char* s) const {
    const Token& k = Peek();
    return k.kind == Tok::Name && k.len == strlen(s) && memcmp(k.text, s, k.len) == 0;
  }
  void Expect(Tok kind, const char* what) {
    if (Peek().kind != kind) Fail(std::string("expected ") + what);
    ++i_;
  }
  double Number(const char* what) {
    const Token& k = Peek();
    if (k.kind != Tok::Number) Fail(std::string("expected a number for ") + what);
    if (!k.text) {  // binary: already a checked value
      ++i_;
      return k.value;
    }
    double v = 0;
    const char* b = k.text;
    // std::from_chars does not take a leading plus sign, so it is stepped over here.
    if (*b == '+') ++b;
    auto r = std::from_chars(b, k.text + k.len, v);
    // The number must use up the whole token, so "1.5x" fails, and the finite test turns away
    // "inf" and "nan", which from_chars would read.
    if (r.ec != std::errc() || r.ptr != k.text + k.len || !std::isfinite(v))
      Fail("malformed number '" + Text(k) + "' for " + what);
    ++i_;
    return v;
  }
  float Float(const char* what) { return float(Number(what)); }
  // A count of items that each take at least `perItem` tokens.
  uint32_t Count(const char* what, size_t perItem) {
    // Held from before Number moves the cursor, so that a failure names the position of the count
    // and not of the token after it.
    const Token& at = Peek();
    double v = Number(what);
    if (v < 0 || v != std::floor(v) || v > 0x7FFFFFFF) FailAt(at, std::string("bad ") + what);
    uint32_t n = uint32_t(v);
    // Keeps a false count from causing a huge allocation: 1000 vertices at 3 tokens each need 3000
    // tokens still to come. The product is taken in 64 bits so it cannot wrap.
    if (perItem && uint64_t(n) * perItem > Left()) FailAt(at, std::string(what) + " " + std::to_string(n) + " is more than the file holds");
    return n;
  }
  uint32_t Index(const char* what, uint32_t limit) {
    const Token& at = Peek();
    double v = Number(what);
    // A limit of 0 refuses every index, so an index into an empty list cannot get through.
    if (v < 0 || v != std::floor(v) || v >= limit) FailAt(at, std::string(what) + " out of range");
    return uint32_t(v);
  }

  // "Type [name] {": returns the type; leaves the cursor after the brace.
  std::string Head(std::string* name) {
    if (Peek().kind != Tok::Name) Fail("expected an object type");
    std::string type = Text(Peek());
    ++i_;
    name->clear();
    if (Peek().kind == Tok::Name) { *name = Text(Peek()); ++i_; }
    Expect(Tok::Open, ("'{' after " + type).c_str());
    // FrameBody calls itself for nested frames, so this limit also bounds the use of the stack.
    if (++depth_ > kMaxXNesting) Fail("objects nested too deeply");
    return type;
  }
  void Close(const char* type) {
    if (Peek().kind != Tok::Close) Fail(std::string("expected '}' to end ") + type);
    ++i_;
    --depth_;
  }
  // Skips the rest of an object whose '{' has been read.
  void SkipBody() {
    // Counts braces in a loop instead of recursing, so the nesting inside a skipped object does
    // not count towards the limit in Head.
    int level = 1;
    while (level > 0) {
      const Token& k = Peek();
      if (k.kind == Tok::End) Fail("file ends inside an object");
      if (k.kind == Tok::Open) ++level;
      if (k.kind == Tok::Close) --level;
      ++i_;
    }
    --depth_;
  }

  void TopObject() {
    // Templates are read over: the layouts of the objects that matter are written into the methods
    // below.
    if (IsName("template")) {
      ++i_;
      std::string name;
      if (Peek().kind != Tok::Name) Fail("expected a template name");
      ++i_;
      Expect(Tok::Open, "'{' after the template name");
      ++depth_;
      SkipBody();
      return;
    }
    if (Peek().kind == Tok::Open) {  // a bare reference at the top: nothing to do
      ++i_;
      ++depth_;
      SkipBody();
      return;
    }
    std::string name;
    std::string type = Head(&name);
    if (type == "Material") {
      XMaterial m = MaterialBody();
      if (!name.empty()) named_[name] = m;
    } else if (type == "Frame") {
      FrameBody();
    } else if (type == "Mesh") {
      MeshBody();
    } else {
      SkipBody();
    }
  }

  void FrameBody() {
    // Whatever is appended from this index on, by meshes here or in nested frames, belongs to this
    // frame.
    size_t firstVertex = out_->vertices.size();
    Mat4 local = Mat4::Identity();
    while (Peek().kind != Tok::Close) {
      if (Peek().kind == Tok::End) Fail("file ends inside a Frame");
      if (Peek().kind == Tok::Open) { ++i_; ++depth_; SkipBody(); continue; }
      std::string name;
      std::string type = Head(&name);
      if (type == "FrameTransformMatrix") {
        // The sixteen numbers come row by row. The matrix is only stored here and applied after
        // the body, so it may stand before or after the meshes it moves.
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) local.m[r][c] = Number("FrameTransformMatrix");
        Close("FrameTransformMatrix");
      } else if (type == "Frame") {
        FrameBody();
      } else if (type == "Mesh") {
        MeshBody();
      } else if (type == "Material") {
        XMaterial m = MaterialBody();
        if (!name.empty()) named_[name] = m;
      } else {
        SkipBody();
      }
    }
    Close("Frame");
    // Inner frames have moved their vertices already, so the matrices combine from the inside out:
    // a child that adds 1 to x inside a parent that doubles it takes x = 0 to 1, then to 2.
    Transform(firstVertex, local);
  }

  // Everything the frame's body added lives in the frame's space: move it to the parent's.
  void Transform(size_t first, const Mat4& m) {
    // Normals take the inverse transpose of the upper 3 x 3.
    double a[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) a[r][c] = m.m[r][c];
    double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                 a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                 a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    double n[3][3];  // cofactor matrix = det * inverse transpose
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        // Taking the other two rows and columns in cyclic order gives each cofactor its sign
        // without a separate factor of -1.
        int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
        n[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
      }
    // The normal is rescaled to unit length below, so only the sign of the determinant matters.
    // Not dividing by it also lets a singular matrix through without a division by zero.
    double sign = det < 0 ? -1 : 1;
    for (size_t v = first; v < out_->vertices.size(); ++v) {
      XVertex& x = out_->vertices[v];
      double p[4] = {x.pos[0], x.pos[1], x.pos[2], 1}, q[4] = {0, 0, 0, 0};
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) q[c] += p[r] * m.m[r][c];
      // An affine matrix gives 1 here; 0 is replaced by 1 to avoid dividing by zero.
      double w = q[3] != 0 ? q[3] : 1;
      for (int c = 0; c < 3; ++c) x.pos[c] = float(q[c] / w);
      double nn[3] = {0, 0, 0}, len = 0;
      for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) nn[c] += x.normal[r] * n[r][c] * sign;
        len += nn[c] * nn[c];
      }
      len = std::sqrt(len);
      // A normal of zero length, as with a mesh that gave none, becomes zero and not NaN.
      for (int c = 0; c < 3; ++c) x.normal[c] = len > 0 ? float(nn[c] / len) : 0.0f;
    }
  }

  XMaterial MaterialBody() {
    XMaterial m;
    // The leading numbers have a fixed order and must all be present; only the child objects after
    // them are optional.
    for (float& f : m.diffuse) f = Float("Material face colour");
    m.power = Float("Material power");
    for (float& f : m.specular) f = Float("Material specular colour");
    for (float& f : m.emissive) f = Float("Material emissive colour");
    while (Peek().kind != Tok::Close) {
      if (Peek().kind == Tok::End) Fail("file ends inside a Material");
      if (Peek().kind == Tok::Open) { ++i_; ++depth_; SkipBody(); continue; }
      std::string name;
      std::string type = Head(&name);
      if (type == "TextureFilename" || type == "TextureFileName") {
        if (Peek().kind != Tok::String) Fail("expected a quoted file name in TextureFilename");
        m.texture = Text(Peek());
        ++i_;
        Close("TextureFilename");
      } else {
        SkipBody();
      }
    }
    Close("Material");
    return m;
  }

  void MeshBody() {
    uint32_t nv = Count("vertex count", 3);
    std::vector<float> pos(size_t(nv) * 3);
    for (float& f : pos) f = Float("vertex position");
    // Two tokens per face is only a lower bound, enough to keep the allocation below in proportion
    // to the file.
    uint32_t nf = Count("face count", 2);
    // Face f owns corners[faceStart[f]] up to, but not including, corners[faceStart[f + 1]]. A
    // quad followed by a triangle gives 0, 4, 7; the extra last entry closes the last face.
    std::vector<uint32_t> faceStart(nf + 1), corners;
    for (uint32_t f = 0; f < nf; ++f) {
      uint32_t k = Count("face index count", 1);
      if (k < 3) Fail("face " + std::to_string(f) + " has fewer than three vertices");
      faceStart[f] = uint32_t(corners.size());
      for (uint32_t j = 0; j < k; ++j) corners.push_back(Index("face vertex index", nv));
    }
    faceStart[nf] = uint32_t(corners.size());

    std::vector<float> normals;
    std::vector<uint32_t> normalCorners;
    std::vector<float> uv;
    std::vector<uint32_t> colours;
    std::vector<uint32_t> faceMaterial;
    std::vector<XMaterial> materials;
    bool hasMaterialList = false;

    // The child objects may come in any order: each fills its own array, and Append joins them
    // after the closing brace. Where a kind is repeated, the later one replaces the earlier.
    while (Peek().kind != Tok::Close) {
      if (Peek().kind == Tok::End) Fail("file ends inside a Mesh");
      if (Peek().kind == Tok::Open) { ++i_; ++depth_; SkipBody(); continue; }
      std::string name;
      std::string type = Head(&name);
      if (type == "MeshNormals") {
        uint32_t nn = Count("normal count", 3);
        normals.resize(size_t(nn) * 3);
        for (float& f : normals) f = Float("normal");
        uint32_t nfn = Count("face normal count", 2);
        if (nfn != nf) Fail("MeshNormals has " + std::to_string(nfn) + " faces, the mesh " + std::to_string(nf));
        normalCorners.clear();
        for (uint32_t f = 0; f < nf; ++f) {
          uint32_t k = Count("face normal index count", 1);
          // With equal counts per face, normalCorners runs parallel to corners, and Append can use
          // one corner number for both.
          if (k != faceStart[f + 1] - faceStart[f]) Fail("MeshNormals face " + std::to_string(f) + " has a different vertex count");
          for (uint32_t j = 0; j < k; ++j) normalCorners.push_back(Index("normal index", nn));
        }
        Close("MeshNormals");
      } else if (type == "MeshTextureCoords") {
        uint32_t n = Count("texture coordinate count", 2);
        if (n != nv) Fail("MeshTextureCoords has " + std::to_string(n) + " entries for " + std::to_string(nv) + " vertices");
        uv.resize(size_t(n) * 2);
        for (float& f : uv) f = Float("texture coordinate");
        Close("MeshTextureCoords");
      } else if (type == "MeshVertexColors") {
        uint32_t n = Count("vertex colour count", 5);
        // Vertices that the list does not name stay opaque white.
        colours.assign(nv, 0xFFFFFFFF);
        for (uint32_t k = 0; k < n; ++k) {
          uint32_t v = Index("vertex colour index", nv);
          uint32_t c[4];
          for (uint32_t& ch : c) {
            double x = Number("vertex colour");
            // Clamped to 0..1 before scaling, so a channel cannot spill into its neighbour; 0.5
            // becomes 127.5 and rounds to 128.
            ch = uint32_t(std::lround(std::fmin(1.0, std::fmax(0.0, x)) * 255));
          }
          // Read as red, green, blue, alpha and packed with alpha on top: 1, 0, 0, 1 becomes
          // 0xFFFF0000.
          colours[v] = c[3] << 24 | c[0] << 16 | c[1] << 8 | c[2];
        }
        Close("MeshVertexColors");
      } else if (type == "MeshMaterialList") {
        hasMaterialList = true;
        // No minimum size is asked for, since nothing is reserved from this number; it is compared
        // below with the materials really found.
        uint32_t nm = Count("material count", 0);
        uint32_t ni = Count("face material count", 1);
        if (ni > nf) Fail("MeshMaterialList names " + std::to_string(ni) + " faces, the mesh has " + std::to_string(nf));
        if (nm == 0 && nf > 0) Fail("MeshMaterialList has no materials");
        faceMaterial.assign(nf, 0);
        for (uint32_t f = 0; f < ni; ++f) faceMaterial[f] = Index("face material index", nm);
        // A short list is extended with its last entry, so a single index can cover the whole
        // mesh; an empty list gives material 0.
        for (uint32_t f = ni; f < nf; ++f) faceMaterial[f] = ni ? faceMaterial[ni - 1] : 0;
        materials.clear();
        while (Peek().kind != Tok::Close) {
          if (Peek().kind == Tok::End) Fail("file ends inside a MeshMaterialList");
          // Both braces are consumed here, so depth_ is left alone.
          if (Peek().kind == Tok::Open) {  // { name }: a material defined earlier
            ++i_;
            if (Peek().kind != Tok::Name) Fail("expected a material name in a reference");
            std::string ref = Text(Peek());
            ++i_;
            Expect(Tok::Close, "'}' after a material reference");
            auto it = named_.find(ref);
            if (it == named_.end()) Fail("material '" + ref + "' is not defined");
            materials.push_back(it->second);
            continue;
          }
          std::string mname;
          std::string mtype = Head(&mname);
          if (mtype == "Material") {
            XMaterial m = MaterialBody();
            if (!mname.empty()) named_[mname] = m;
            materials.push_back(m);
          } else {
            SkipBody();
          }
        }
        Close("MeshMaterialList");
        // The face indices were checked against the declared count, so the two must agree for each
        // index to have a material.
        if (materials.size() != nm)
          Fail("MeshMaterialList declares " + std::to_string(nm) + " materials and holds " + std::to_string(materials.size()));
      } else {
        SkipBody();
      }
    }
    Close("Mesh");
    // A mesh without a list gets one default material, so its faces still have a valid index.
    if (!hasMaterialList) {
      materials.assign(1, XMaterial());
      faceMaterial.assign(nf, 0);
    }
    Append(pos, faceStart, corners, normals, normalCorners, uv, colours, faceMaterial, materials);
  }

  void Append(const std::vector<float>& pos, const std::vector<uint32_t>& faceStart,
              const std::vector<uint32_t>& corners, const std::vector<float>& normals,
              const std::vector<uint32_t>& normalCorners, const std::vector<float>& uv,
              const std::vector<uint32_t>& colours, const std::vector<uint32_t>& faceMaterial,
              const std::vector<XMaterial>& materials) {
    uint32_t nv = uint32_t(pos.size() / 3);
    // Indices inside a mesh start at 0. These two offsets, taken before anything is added, shift
    // them to the mesh's place in the merged output.
    uint32_t base = uint32_t(out_->vertices.size());
    uint32_t materialBase = uint32_t(out_->materials.size());
    bool hasNormals = !normalCorners.empty();
    out_->hasNormals |= hasNormals;
    out_->hasUV |= !uv.empty();
    out_->hasColours |= !colours.empty();
    for (uint32_t v = 0; v < nv; ++v) {
      XVertex x;
      for (int c = 0; c < 3; ++c) x.pos[c] = pos[v * 3 + c];
      if (!uv.empty()) { x.uv[0] = uv[v * 2]; x.uv[1] = uv[v * 2 + 1]; }
      if (!colours.empty()) x.colour = colours[v];
      out_->vertices.push_back(x);
    }
    // A vertex used with several normals is split: the first normal keeps the vertex, each
    // other one gets a copy.
    std::vector<int64_t> normalOf(nv, -1);
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> copies;
    // Returns the output vertex for a corner. If vertex 5 is met with normal 2, then 7, then 7
    // again, the first use keeps vertex 5, the second appends a copy and the third finds that copy
    // in the map. Copies go to the end of the list, inside the range that the enclosing frame
    // transforms.
    auto corner = [&](uint32_t c) -> uint32_t {
      uint32_t v = corners[c];
      if (!hasNormals) return base + v;
      uint32_t n = normalCorners[c];
      if (normalOf[v] < 0) {
        normalOf[v] = n;
        for (int k = 0; k < 3; ++k) out_->vertices[base + v].normal[k] = normals[n * 3 + k];
      }
      if (uint32_t(normalOf[v]) == n) return base + v;
      auto key = std::make_pair(v, n);
      auto it = copies.find(key);
      if (it != copies.end()) return it->second;
      // Copied by value, because push_back may move the array and leave a reference dangling.
      XVertex x = out_->vertices[base + v];
      for (int k = 0; k < 3; ++k) x.normal[k] = normals[n * 3 + k];
      uint32_t idx = uint32_t(out_->vertices.size());
      out_->vertices.push_back(x);
      copies[key] = idx;
      return idx;
    };
    uint32_t nf = uint32_t(faceStart.size() - 1);
    for (uint32_t f = 0; f < nf; ++f) {
      uint32_t s = faceStart[f], e = faceStart[f + 1];
      uint32_t first = corner(s);
      // A polygon with corners 0, 1, 2, 3 gives 0, 1, 2 and 0, 2, 3. This keeps the winding of the
      // file and suits convex faces. Each triangle adds one attribute, so there are three indices
      // per attribute.
      for (uint32_t j = s + 1; j + 1 < e; ++j) {  // fan
        out_->indices.push_back(first);
        out_->indices.push_back(corner(j));
        out_->indices.push_back(corner(j + 1));
        out_->attributes.push_back(materialBase + faceMaterial[f]);
      }
    }
    out_->materials.insert(out_->materials.end(), materials.begin(), materials.end());
  }
};

}  // namespace

bool ParseXFile(const char* data, size_t size, XMesh* out, std::string* why) {
  *out = XMesh();
  // The size test comes first because the 16 header bytes are read without further checks: the
  // mark at 0, the format at 8, the float size at 12. Bytes 4 to 7 are not looked at.
  if (size < 16 || memcmp(data, "xof ", 4) != 0) {
    *why = "not a .x file (no 'xof ' header)";
    return false;
  }
  if (size > kMaxXFileBytes) {
    *why = "file is larger than the loader accepts";
    return false;
  }
  std::string format(data + 8, 4), floats(data + 12, 4);
  bool binary = format == "bin " || format == "bzip";
  if (!binary && format != "txt " && format != "tzip") {
    *why = "unknown .x format '" + format + "'";
    return false;
  }
  // The float size only shapes the binary form's float lists; text spells its numbers out.
  uint32_t floatBytes = floats == "0064" ? 8 : 4;
  if (binary && floats != "0032" && floats != "0064") {
    *why = "binary .x: unknown float size '" + floats + "'";
    return false;
  }
  try {
    // Declared outside the branch so that the inflated bytes live as long as the tokens and the
    // parser, which refer to text by pointer.
    std::vector<char> inflated;
    const char* body = data + 16;
    size_t bodySize = size - 16;
    if (format == "tzip" || format == "bzip") {
      if (!InflateXFile(reinterpret_cast<const uint8_t*>(body), bodySize, &inflated, why)) return false;
      body = inflated.data();
      bodySize = inflated.size();
    }
    std::vector<Token> tokens;
    if (binary ? !TokenizeXBinary(body, bodySize, floatBytes, &tokens, why)
               : !TokenizeXText(body, bodySize, &tokens, why))
      return false;
    Parser p(tokens, binary ? "binary .x, byte" : "line", out);
    p.File();
  } catch (const Error& e) {
    *why = e.what;
    *out = XMesh();
    return false;
  } catch (const std::bad_alloc&) {
    *why = "out of memory";
    *out = XMesh();
    return false;
  }
  // A file can parse without error and still hold only materials or empty frames; that counts as a
  // failure too.
  if (out->indices.empty()) {
    *why = "the file holds no mesh with faces";
    return false;
  }
  return true;
}

}  // namespace d3dx
