// Code page 932 <-> UTF-8 at the platform's boundary, and game paths to host paths.
#include <dirent.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "plat.h"

namespace plat {
namespace {

// iconv descriptors are not thread-safe; one lock guards both directions.
std::mutex g_iconvLock;

std::string Convert(const char* to, const char* from, std::string_view in, iconv_t& cd) {
  std::lock_guard<std::mutex> lock(g_iconvLock);
  if (cd == nullptr) {
    cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) {
      cd = nullptr;
      LogFailure("iconv_open", "%s -> %s not available", from, to);
      return std::string(in);
    }
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.resize(in.size() * 4 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != (size_t)-1) break;
    if (errno == E2BIG) {
      size_t used = dst - out.data();
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
      continue;
    }
    // An invalid or truncated sequence: keep the byte as '?' and go on, so a bad name
    // still gives a usable (if wrong) string instead of nothing.
    if (dstLeft == 0) continue;
    *dst++ = '?';
    --dstLeft;
    ++src;
    --srcLeft;
  }
  out.resize(dst - out.data());
  return out;
}

iconv_t g_toUtf8 = nullptr;
iconv_t g_fromUtf8 = nullptr;

}  // namespace

bool IsCp932LeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

std::string Cp932ToUtf8(std::string_view cp932) {
  bool ascii = true;
  for (unsigned char c : cp932) ascii = ascii && c < 0x80;
  if (ascii) return std::string(cp932);
  return Convert("UTF-8", "CP932", cp932, g_toUtf8);
}

std::string Utf8ToCp932(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  if (ascii) return std::string(utf8);
  return Convert("CP932", "UTF-8", utf8, g_fromUtf8);
}

char32_t Cp932CharToUnicode(uint16_t code) {
  char bytes[2];
  size_t n = 0;
  if (code > 0xFF) bytes[n++] = char(code >> 8);
  bytes[n++] = char(code & 0xFF);
  if (n == 1 && code < 0x80) return code;
  std::string u = Cp932ToUtf8(std::string_view(bytes, n));
  const unsigned char* p = reinterpret_cast<const unsigned char*>(u.data());
  if (u.empty() || u == "?") return 0;
  if (p[0] < 0x80) return p[0];
  if ((p[0] & 0xE0) == 0xC0 && u.size() >= 2) return ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
  if ((p[0] & 0xF0) == 0xE0 && u.size() >= 3)
    return ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
  if ((p[0] & 0xF8) == 0xF0 && u.size() >= 4)
    return ((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
  return 0;
}

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The entry of dir whose name matches name case-insensitively (ASCII letters only, as the
// Windows file systems fold them for these names); empty when there is none. When several
// spellings exist (a case-sensitive file system allows it), the smallest in byte order is
// taken, so the choice does not depend on the order the folder lists them in.
std::string FindFolded(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0 && (found.empty() || found > e->d_name))
      found = e->d_name;
  }
  closedir(d);
  return found;
}

}  // namespace

std::string HostPath(const char* gamePath) {
  if (gamePath == nullptr) return {};
  // Decode first: 0x5C can be the trail byte of a two-byte character.
  std::string path = Cp932ToUtf8(gamePath);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || Exists(path)) return path;

  // Walk the components, folding case where the exact spelling is missing.
  std::string out;
  size_t pos = 0;
  if (path[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool resolving = true;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string comp = path.substr(pos, next - pos);
    pos = next + 1;
    if (comp.empty()) continue;
    std::string candidate = out.empty() || out.back() == '/' ? out + comp : out + "/" + comp;
    if (resolving && comp != "." && comp != ".." && !Exists(candidate)) {
      std::string base = out.empty() ? "." : out;
      std::string folded = FindFolded(base, comp);
      if (!folded.empty())
        candidate = out.empty() || out.back() == '/' ? out + folded : out + "/" + folded;
      else
        resolving = false;  // the rest cannot exist either; keep it as spelled
    }
    out = candidate;
  }
  if (path.back() == '/' && !out.empty() && out.back() != '/') out += '/';
  return out;
}

}  // namespace plat
