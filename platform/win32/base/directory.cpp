// The current directory in code page 932. The host's folder is the current directory;
// names go through plat::HostPath, so a folder named in any case is found. Separators stay
// '/' as the host gives them (the game appends "/DATA/..." to what it reads). A folder name
// that code page 932 cannot spell comes back escaped (plat::GamePathFromHost) and goes in
// again as the same folder, whatever its length.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "plat.h"
#include "windows.h"

namespace {

DWORD ErrorFor(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_DIRECTORY;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_PATH_NOT_FOUND;
  }
}

}  // namespace

WIN_EXTERN_C_BEGIN

// The length without the NUL when the path fits in nBufferLength characters; the size
// needed, NUL included, when it does not (the buffer is then left alone); 0 on failure.
DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) {
    SetLastError(ErrorFor(errno));
    plat::LogFailure("GetCurrentDirectoryA", "%s", strerror(errno));
    return 0;
  }
  std::string path = plat::GamePathFromHost(cwd);
  free(cwd);
  if (lpBuffer == nullptr || path.size() + 1 > nBufferLength) return DWORD(path.size() + 1);
  memcpy(lpBuffer, path.c_str(), path.size() + 1);
  return DWORD(path.size());
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (lpPathName == nullptr || *lpPathName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    plat::LogFailure("SetCurrentDirectoryA", "no path");
    return FALSE;
  }
  std::string host = plat::HostPath(lpPathName);
  if (chdir(host.c_str()) != 0) {
    int err = errno;
    SetLastError(ErrorFor(err));
    plat::LogFailure("SetCurrentDirectoryA", "%s: %s", host.c_str(), strerror(err));
    return FALSE;
  }
  return TRUE;
}

WIN_EXTERN_C_END
