/*
 * Keeps the fixed file names as tables and flattens them into one list of run-relative paths with
 * their kinds. The table accessors return references to function-local statics, built on the first
 * call and kept for the whole run, so callers may hold on to them. GameFiles builds a new vector
 * on each call: it starts from literal entries, then walks the tables and puts the folder before
 * each name. A name added to a table therefore reaches that list without a second edit.
 */
#include "catalog.hpp"

namespace dd {

const std::vector<std::string>& StageTextureNames() {
  // Position counts here: a name inserted in the middle shifts every later slot. The digit
  // pictures, for example, fill slots 44 to 53, counting from zero.
  static const std::vector<std::string> names = {
      "n1.png",     "n2.png",    "n3.png",     "n4.png",      "s1.png",     "s2.png",   "s3.png",
      "s4.png",     "s5.png",    "s6.png",     "s7.png",      "s8.png",     "s9.png",   "cursor.png",
      "gun.bmp",    "k1.png",    "k3.png",     "explode.png", "echo.bmp",   "shine.png", "burner.png",
      "smoke.png",  "lock.png",  "hanabi.png", "ea11.png",    "ea12.png",   "ea13.png", "ea14.png",
      "ea21.png",   "ea22.png",  "ea24.png",   "ea31.png",    "ea32.png",   "ea33.png", "ea34.png",
      "hu1.png",    "hu2.png",   "hu3.png",    "hu4.png",     "hu5.png",    "hu6.png",  "hahen.png",
      "geki.png",   "x2.png",    "0.png",      "1.png",       "2.png",      "3.png",    "4.png",
      "5.png",      "6.png",     "7.png",      "8.png",       "9.png",      "za.png",   "water2.bmp",
      "wave1.bmp",  "ts.png",    "n5.png",     "nami.png",    "b4.png",     "b5.png",   "b6.png",
      "b7.png",     "hit.png",   "water_wall.bmp", "clear.png", "ri.png",   "ring.png", "tekitama.png",
      "buku.png",   "tya2.png"};
  return names;
}

const std::vector<std::string>& StageSoundNames() {
  static const std::vector<std::string> names = {
      "bom.wav",     "gun2.wav",  "explodes.wav", "explode2.wav", "gun_hit.wav", "kaifuku.wav",
      "missilefire.wav", "shake.wav", "z1bom.wav", "z1charge.wav", "pingpong.wav", "jet.wav",
      "laser.wav",   "gun.wav",   "buhii.wav",    "gatu.wav"};
  return names;
}

const std::vector<std::string>& StageMeshNames() {
  static const std::vector<std::string> names = {"z1.x", "m3.x", "z2.x", "z1arm.x",
                                                 "p1.x", "misairu.x", "kikyu.x", "kp.x"};
  return names;
}

const std::vector<BossFolder>& BossFolders() {
  // The third folder name is spelled as UTF-8 bytes, so the path does not depend on the character
  // set the compiler assumes for literals.
  static const std::vector<BossFolder> folders = {
      {"BOSS1", "scrap.mdf",
       {"kara.x", "kami.x", "kao.x", "l_te.x", "r_te.x", "l_asi.x", "r_asi.x", "GunPos1.x",
        "GunPos2.x", "GunPos3.x", "GunPos4.x", "GunPos5.x", "GunPos6.x", "AgoPoint.x", "Taihou.x"}},
      {"BOSS2", "boss2.mdf",
       {"karada_x.x", "mude_x.x", "hude_x.x", "atama_x.x", "h_me_x.x", "m_me_x.x", "Fow.x"}},
      {"\xE9\xA3\x9B\xE7\xA9\xBA\xE6\x8C\xBA", "Big_Fly_Yakisoba.mdf",  // 飛空挺
       {"f_body.x", "f_gasu.x", "f_jet_lb.x", "f_jet_rb.x", "f_jet_lf.x", "f_jet_rf.x", "f_fow1.x",
        "f_fow2.x", "f_fow3.x", "f_fow4.x", "f_puro.x"}},
  };
  return folders;
}

std::vector<CatalogEntry> GameFiles() {
  std::vector<CatalogEntry> e = {
      {"InitApp.ini", FileKind::kIni},
      {"DATA/script.list", FileKind::kScriptList},
      {"DATA/bitmap/teamlogo.bmp", FileKind::kBmp},
      {"DATA/bitmap/ADV/am6.bmp", FileKind::kBmp},
      {"DATA/bitmap/hikari.png", FileKind::kPng},
      {"DATA/sound/loop17.ogg", FileKind::kOgg},
      {"DATA/sound/game.ogg", FileKind::kOgg},
      {"DATA/sound/boss.wav", FileKind::kWave},
      {"DATA/sound/result/r-bgm.ogg", FileKind::kOgg},
      {"DATA/sound/result/rakka.wav", FileKind::kWave},
      {"DATA/sound/result/DrinkA@11.wav", FileKind::kWave},
      {"DATA/sound/result/PutG@11.wav", FileKind::kWave},
      {"DATA/sound/result/TimeRecA@rev-high.wav", FileKind::kWave},
      {"DATA/sound/result/DishF@16.wav", FileKind::kWave},
      {"DATA/stage1.txt", FileKind::kStage},
      {"DATA/stage2.txt", FileKind::kStage},
      {"DATA/stage3.txt", FileKind::kStage},
  };
  for (const char* n : {"S", "T", "A", "R", "GL", "DE", "START", "OPTION", "END", "waku"})
    e.push_back({std::string("DATA/bitmap/") + n + ".png", FileKind::kPng});
  // Title, result and stage meshes, and the field meshes of the three stages.
  for (const char* n : {"m3.x", "s.x", "puro.x", "f.x", "z2.x", "aitem1.x", "fuku.x", "rei.x",
                        "sea_.x", "s2.x", "sea2.x", "sute2.x"})
    e.push_back({std::string("DATA/xfile/") + n, FileKind::kMesh});
  // m3.x and z2.x are in this table and in the list above, so their paths come out twice: 174
  // entries, 172 different paths. Code that walks the result must allow for repeats.
  for (const auto& n : StageMeshNames()) e.push_back({"DATA/xfile/" + n, FileKind::kMesh});
  for (const auto& n : StageTextureNames()) {
    // The size test keeps the subtraction from wrapping on short names. "gun.bmp" has 7
    // characters, so the 4 from index 3 are compared and match. Any other ending becomes kPng, so
    // a third format needs its own branch.
    FileKind k = n.size() > 4 && n.compare(n.size() - 4, 4, ".bmp") == 0 ? FileKind::kBmp : FileKind::kPng;
    e.push_back({"DATA/bitmap/" + n, k});
  }
  for (const auto& n : StageSoundNames()) e.push_back({"DATA/sound/" + n, FileKind::kWave});
  for (const auto& b : BossFolders()) {
    // Each boss gives its tree file, one root mesh in an inner MDF folder, and a mesh per node
    // name beside the tree file. BOSS1 has 15 node names and so adds 17 entries.
    std::string dir = "DATA/MDF/" + b.folder + "/";
    e.push_back({dir + b.treeFile, FileKind::kModelTree});
    e.push_back({dir + "MDF/root.x", FileKind::kMesh});
    for (const auto& n : b.nodeNames) e.push_back({dir + n, FileKind::kMesh});
  }
  return e;
}

}  // namespace dd
