// One stderr line for a sound file that cannot be used, naming it in full.
#include <stdio.h>

#include <string>

#include "tonewell_internal.h"

namespace tonewell {

void TellUnusable(const char* path, const char* why) {
  std::string name = path ? path : "";
  // A relative name is completed with the current folder, so the line names one file.
  const bool relative = !name.empty() && name[0] != '/' && name[0] != '\\' &&
                        !(name.size() > 1 && name[1] == ':');
  if (relative || name.empty()) {
    DWORD n = GetCurrentDirectoryA(0, nullptr);
    std::string cwd(n, '\0');
    if (n > 0 && GetCurrentDirectoryA(n, cwd.data()) == n - 1) {
      cwd.resize(n - 1);
      name = cwd + "/" + name;
    }
  }
  fprintf(stderr, "[Tonewell] %s: %s\n", name.c_str(), why);
}

}  // namespace tonewell
