// The user's runtime folder for the single-instance lock and socket.
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "instance.h"
#include "plat.h"

namespace base {

namespace {

// `dir` when it is a folder of this user's that nobody else may enter; made (0700) first
// when `create`. Empty, after one line on stderr, otherwise.
std::string PrivateFolder(const std::string& dir, bool create) {
  if (create && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    plat::LogFailure("CreateMutexA", "cannot create %s: %s", dir.c_str(), strerror(errno));
    return {};
  }
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) {
    plat::LogFailure("CreateMutexA", "runtime folder %s: %s", dir.c_str(), strerror(errno));
    return {};
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    plat::LogFailure("CreateMutexA",
                     "runtime folder %s is not a private folder of this user (mode %o, owner %u)",
                     dir.c_str(), unsigned(st.st_mode & 07777), unsigned(st.st_uid));
    return {};
  }
  return dir;
}

std::string TmpFolder() { return "/tmp/starglade-" + std::to_string(geteuid()); }

}  // namespace

std::string RuntimeDir() {
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg) return PrivateFolder(xdg, false);
  return PrivateFolder(TmpFolder(), true);
}

std::string SocketPath(const std::string& stemPath) {
  std::string path = stemPath + ".sock";
  if (path.size() < sizeof(sockaddr_un::sun_path)) return path;
  // Too long for a local address: a name made from the whole path, in the user's own
  // folder under /tmp, so that each runtime folder keeps sockets of its own.
  std::string folder = PrivateFolder(TmpFolder(), true);
  if (folder.empty()) return {};
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  char name[40];
  snprintf(name, sizeof name, "/sock-%016llx", static_cast<unsigned long long>(h));
  return folder + name;
}

std::string InstanceStem(const char* mutexName) {
  // Letters, digits, '-', '_' and '.' as they are, every other byte as %XX; a long name
  // by its hash, so the socket path stays within the 108 bytes a local address holds.
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(mutexName); *p; ++p) {
    if ((*p < 0x80 && isalnum(*p)) || *p == '-' || *p == '_' || (*p == '.' && p != (const unsigned char*)mutexName)) {
      out += char(*p);
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", *p);
      out += hex;
    }
  }
  if (out.size() > 48) {
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(mutexName); *p; ++p)
      h = (h ^ *p) * 1099511628211ull;
    char hex[24];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    out = out.substr(0, 24) + "~" + hex;
  }
  return "starglade-" + out;
}

}  // namespace base
