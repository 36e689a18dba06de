// demodata: writes the game's complete DATA/ folder and InitApp.ini into a run folder.
//   demodata <run folder> [--contact-sheet <file.png>]
// The output is the same, byte for byte, on every run.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "generators.hpp"
#include "image_files.hpp"

int main(int argc, char** argv) {
  std::string root, sheet;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--contact-sheet") == 0 && i + 1 < argc) {
      sheet = argv[++i];
    } else if (root.empty() && argv[i][0] != '-') {
      root = argv[i];
    } else {
      root.clear();
      break;
    }
  }
  if (root.empty()) {
    std::fprintf(stderr, "usage: demodata <run folder> [--contact-sheet <file.png>]\n");
    return 2;
  }
  try {
    dd::Output out(root);
    dd::WriteSettings(out);
    dd::WriteScripts(out);
    dd::WriteStageFiles(out);
    dd::WriteHudImages(out);
    dd::WriteEffectImages(out);
    dd::WriteScreenImages(out);
    dd::WriteStageMeshes(out);
    dd::WriteBossModels(out);
    dd::WriteSoundEffects(out);
    dd::WriteMusic(out);
    if (!sheet.empty()) dd::WriteContactSheet(sheet);
    std::printf("demodata: %zu files written into %s\n", out.Written().size(), out.Root().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demodata: %s\n", e.what());
    return 1;
  }
  return 0;
}
