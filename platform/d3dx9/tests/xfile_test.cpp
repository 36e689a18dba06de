// The text .x parser: frames, polygons, materials, normals and the corrupt-input cases.
#include <gtest/gtest.h>

#include "d3dx9/mesh/xfile.h"

namespace {

d3dx::XMesh Parse(const std::string& text) {
  d3dx::XMesh m;
  std::string why;
  EXPECT_TRUE(d3dx::ParseXFile(text.data(), text.size(), &m, &why)) << why;
  return m;
}

std::string Fail(const std::string& text) {
  d3dx::XMesh m;
  std::string why;
  EXPECT_FALSE(d3dx::ParseXFile(text.data(), text.size(), &m, &why)) << text;
  return why;
}

// A unit quad as one four-sided polygon and a triangle, three materials (one by reference,
// one with a texture), inside a frame that moves it by (10, 0, 0).
const char* kQuadFile = R"(xof 0303txt 0032
template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
Header { 1; 0; 1; }
Material Red { 1.0;0.0;0.0;1.0;; 5.0; 0.1;0.2;0.3;; 0.0;0.0;0.0;; }
// a comment
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Mesh Quad {
    5;
    0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;, 2;0;0;;
    2;
    4;0,1,2,3;,
    3;3,2,4;;
    MeshNormals { 1; 0;0;-1;; 2; 4;0,0,0,0;, 3;0,0,0;; }
    MeshTextureCoords { 5; 0;0;, 0;1;, 1;1;, 1;0;, 1;0;; }
    MeshVertexColors { 1; 4; 0.0;0.5;1.0;0.25;;; }
    MeshMaterialList {
      3; 2; 2, 0;;
      {Red}
      Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "tex/green.png"; } }
      Material Blue { 0;0;1;0.5;; 0; 0;0;0;; 0;0;0;; }
    }
    SomethingElse { 1; 2; { nested } }
  }
}
)";

}  // namespace

TEST(XFileParse, FramePolygonMaterialsAndReferences) {
  d3dx::XMesh m = Parse(kQuadFile);
  ASSERT_EQ(m.vertices.size(), 5u);
  // The quad is fanned into two triangles, then the triangle: three faces.
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 3, 2, 4}));
  EXPECT_EQ(m.attributes, (std::vector<uint32_t>{2, 2, 0}));
  // The frame's translation is applied; normals stay unit length.
  EXPECT_FLOAT_EQ(m.vertices[2].pos[0], 11);
  EXPECT_FLOAT_EQ(m.vertices[4].pos[0], 12);
  EXPECT_FLOAT_EQ(m.vertices[0].normal[2], -1);
  EXPECT_TRUE(m.hasNormals && m.hasUV && m.hasColours);
  EXPECT_FLOAT_EQ(m.vertices[1].uv[1], 1);
  EXPECT_EQ(m.vertices[4].colour, 0x400080FFu);  // r 0, g 0.5, b 1, a 0.25 as ARGB
  EXPECT_EQ(m.vertices[0].colour, 0xFFFFFFFFu);
  ASSERT_EQ(m.materials.size(), 3u);
  EXPECT_FLOAT_EQ(m.materials[0].diffuse[0], 1);
  EXPECT_FLOAT_EQ(m.materials[0].power, 5);
  EXPECT_FLOAT_EQ(m.materials[0].specular[2], 0.3f);
  EXPECT_EQ(m.materials[1].texture, "tex/green.png");
  EXPECT_FLOAT_EQ(m.materials[2].diffuse[3], 0.5f);
}

TEST(XFileParse, NestedFramesCompose_MeshesMerge_NormalsSplit) {
  // The outer frame scales by 2, the inner one moves by (0, 1, 0): a point p lands at
  // (p + (0,1,0)) * 2. A second mesh at the top level is merged after it.
  std::string text = R"(xof 0303txt 0032
Frame A { FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }
  Frame B { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; }
    Mesh { 3; 1;0;0;, 0;0;1;, 0;0;0;; 1; 3;0,1,2;; } } }
Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;; 2; 3;0,1,2;, 3;1,3,2;;
  MeshNormals { 2; 0;0;1;, 0;0;-1;; 2; 3;0,0,0;, 3;1,1,1;; } })";
  d3dx::XMesh m = Parse(text);
  EXPECT_FLOAT_EQ(m.vertices[0].pos[0], 2);
  EXPECT_FLOAT_EQ(m.vertices[0].pos[1], 2);
  EXPECT_FLOAT_EQ(m.vertices[1].pos[2], 2);
  // Each mesh without a material list brings one default material.
  EXPECT_EQ(m.materials.size(), 2u);
  EXPECT_EQ(m.attributes, (std::vector<uint32_t>{0, 1, 1}));
  // Vertices 1 and 2 of the second mesh are used with two normals: each gets a copy.
  EXPECT_EQ(m.vertices.size(), 3u + 4u + 2u);
  EXPECT_EQ(m.indices[3], 3u);
  EXPECT_EQ(m.indices[6], 7u);  // vertex 1 again, with the second normal
}

TEST(XFileParse, NamesInCodePage932) {
  // Frame and mesh names in code page 932, one with '}' (0x7D) as a trail byte ("ｱ" is
  // single-byte 0xB1; "鋼" is 0x8D 0x7D).
  std::string text = "xof 0303txt 0032\nFrame \xB1\x8D\x7D { Mesh \x8D\x7D { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }";
  EXPECT_EQ(Parse(text).indices.size(), 3u);
}

TEST(XFileParse, BrokenFilesFailWithALineAndAReason) {
  const std::string head = "xof 0303txt 0032\n";
  struct Case { const char* name; std::string text; const char* expect; } cases[] = {
      {"no header", "Mesh { }", "xof"},
      {"binary", "xof 0303bin 0032 ....", "binary"},
      {"compressed", "xof 0303tzip0032 ....", "compressed"},
      {"index out of range", head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }", "out of range"},
      {"count beyond file", head + "Mesh { 99999999; 0;0;0;; }", "more than the file holds"},
      {"truncated", head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1", "more than the file holds"},
      {"unclosed", head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; ", "Mesh"},
      {"two-sided face", head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }", "fewer than three"},
      {"bad number", head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1.2.3;0;; 1; 3;0,1,2;; }", "malformed"},
      {"material count", head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }", "declares 2"},
      {"unknown reference", head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; {Nope} } }", "not defined"},
      {"normals mismatch", head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }", "faces"},
      {"uv count", head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }", "entries"},
      {"no faces", head + "Header { 1; 0; 1; }", "no mesh"},
      {"stray byte", head + "Mesh { 3; @ }", "unexpected character"},
      {"deep nesting", [&] { std::string t = head; for (int i = 0; i < 200; ++i) t += "Frame { "; return t; }(), "deeply"},
  };
  for (const Case& c : cases) {
    std::string why = Fail(c.text);
    EXPECT_NE(why.find(c.expect), std::string::npos) << c.name << ": " << why;
  }
}
