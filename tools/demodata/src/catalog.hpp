// The table of every file that the game opens by a fixed name, with its kind. The generator
// writes them and the tests walk this table (script files and the pictures, masks and music
// that scripts name are found through the script list instead).
#pragma once
#include <string>
#include <vector>

namespace dd {

enum class FileKind { kIni, kScriptList, kStage, kPng, kBmp, kJpeg, kMesh, kModelTree, kWave, kOgg };

struct CatalogEntry {
  std::string path;  // relative to the run folder, UTF-8
  FileKind kind;
};

// The stage's 72 textures in store order (file names inside DATA/bitmap).
const std::vector<std::string>& StageTextureNames();
// The stage's 16 sound slots (file names inside DATA/sound).
const std::vector<std::string>& StageSoundNames();
// The eight stage mesh slots (file names inside DATA/xfile).
const std::vector<std::string>& StageMeshNames();

struct BossFolder {
  std::string folder;     // below DATA/MDF, UTF-8 (the third is the Japanese name)
  std::string treeFile;   // the model-tree file inside the folder
  std::vector<std::string> nodeNames;  // every node the boss looks up by name
};
const std::vector<BossFolder>& BossFolders();

// Everything above plus the shell's fixed files, in a fixed order.
std::vector<CatalogEntry> GameFiles();

}  // namespace dd
