#include "toolkit/folders.h"

#include <windows.h>

std::string WorkingDirectory() {
  DWORD need = GetCurrentDirectoryA(0, nullptr);
  for (int attempt = 0; need > 0 && attempt < 4; ++attempt) {
    std::string dir(need, '\0');
    DWORD got = GetCurrentDirectoryA(need, &dir[0]);
    if (got == 0) break;
    if (got < need) {
      dir.resize(got);
      return dir;
    }
    need = got;  // the buffer was too small: got is the size needed now
  }
  return ".";
}
