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

// Host names that code page 932 cannot spell are carried through the game's text as escapes
// of two characters of the code page's user-defined area: lead bytes 0xF0-0xF9, and only the
// trail bytes 0x80-0xFC, so that no byte of an escape looks like ASCII (no '\', no letter
// for a case-folding comparison). The pair carries one value v = first * 1250 + second:
// v < 0x110000 is the code point v; 0x110000 + b is the raw byte b of a name that is not
// UTF-8.
constexpr uint8_t kEscapeLeadFirst = 0xF0, kEscapeLeadLast = 0xF9;
constexpr uint8_t kEscapeTrailFirst = 0x80, kEscapeTrailLast = 0xFC;
constexpr uint32_t kEscapeTrails = kEscapeTrailLast - kEscapeTrailFirst + 1;             // 125
constexpr uint32_t kEscapeDigits = (kEscapeLeadLast - kEscapeLeadFirst + 1) * kEscapeTrails;  // 1250
constexpr uint32_t kRawByteBase = 0x110000;
static_assert(kEscapeDigits * kEscapeDigits > kRawByteBase + 0xFF, "a pair holds every value");

bool IsEscapeLead(uint8_t b) { return b >= kEscapeLeadFirst && b <= kEscapeLeadLast; }
bool IsEscapeTrail(uint8_t b) { return b >= kEscapeTrailFirst && b <= kEscapeTrailLast; }

void AppendEscape(std::string& out, uint32_t v) {
  for (uint32_t digit : {v / kEscapeDigits, v % kEscapeDigits}) {
    out += char(kEscapeLeadFirst + digit / kEscapeTrails);
    out += char(kEscapeTrailFirst + digit % kEscapeTrails);
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The escape that starts at in[i] (two user-defined characters with escape trails and a
// value in range); false when there is none.
bool ReadEscape(std::string_view in, size_t i, uint32_t* v) {
  if (i + 4 > in.size()) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(in.data() + i);
  if (!IsEscapeLead(p[0]) || !IsEscapeTrail(p[1]) || !IsEscapeLead(p[2]) || !IsEscapeTrail(p[3]))
    return false;
  uint32_t hi = (p[0] - kEscapeLeadFirst) * kEscapeTrails + (p[1] - kEscapeTrailFirst);
  uint32_t lo = (p[2] - kEscapeLeadFirst) * kEscapeTrails + (p[3] - kEscapeTrailFirst);
  uint32_t value = hi * kEscapeDigits + lo;
  if (value >= kRawByteBase + 0x100 || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *v = value;
  return true;
}

// CP932 to host bytes: runs of ordinary characters through iconv, escapes to what they carry.
// For a path, the game's own '\' (never one inside a two-byte character or an escape)
// becomes '/'.
std::string Decode(std::string_view in, bool path) {
  std::string out;
  size_t run = 0;  // start of the pending run of ordinary characters
  auto flush = [&](size_t end) {
    if (end > run) {
      std::string_view part = in.substr(run, end - run);
      bool ascii = true;
      for (unsigned char c : part) ascii = ascii && c < 0x80;
      out += ascii ? std::string(part) : Convert("UTF-8", "CP932", part, g_toUtf8);
    }
  };
  size_t i = 0;
  while (i < in.size()) {
    uint8_t b = uint8_t(in[i]);
    uint32_t v = 0;
    if (IsEscapeLead(b) && ReadEscape(in, i, &v)) {
      flush(i);
      if (v >= kRawByteBase)
        out += char(v - kRawByteBase);
      else
        AppendUtf8(out, char32_t(v));
      i += 4;
      run = i;
    } else if (path && b == '\\') {
      flush(i);
      out += '/';
      run = ++i;
    } else {
      i += IsCp932LeadByte(b) && i + 1 < in.size() ? 2 : 1;
    }
  }
  flush(in.size());
  return out;
}

// The length of the well-formed UTF-8 sequence at in[i] and its code point; 0 when the byte
// there does not start one (a stray continuation, an overlong form, a surrogate, a cut end).
size_t ReadUtf8(std::string_view in, size_t i, char32_t* c) {
  const auto* p = reinterpret_cast<const uint8_t*>(in.data() + i);
  size_t left = in.size() - i;
  size_t n;
  char32_t v, min;
  if (p[0] < 0x80) {
    *c = p[0];
    return 1;
  } else if ((p[0] & 0xE0) == 0xC0) {
    n = 2, v = p[0] & 0x1F, min = 0x80;
  } else if ((p[0] & 0xF0) == 0xE0) {
    n = 3, v = p[0] & 0x0F, min = 0x800;
  } else if ((p[0] & 0xF8) == 0xF0) {
    n = 4, v = p[0] & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (left < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[k] & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *c = v;
  return n;
}

// Host bytes to CP932. A character the code page spells and reads back as the same
// character is converted; any other (one the code page lacks, one it only maps one way such
// as U+00A5 to 0x5C, a private-use character that would land in the user-defined area) and
// every byte that is not part of well-formed UTF-8 becomes an escape. For a path, '\' in a
// host name is escaped too, so that it does not read back as a separator.
std::string Encode(std::string_view in, bool path) {
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    char32_t c = 0;
    size_t n = ReadUtf8(in, i, &c);
    if (n == 0) {
      AppendEscape(out, kRawByteBase + uint8_t(in[i]));
      ++i;
      continue;
    }
    std::string_view one = in.substr(i, n);
    i += n;
    if (c < 0x80) {
      if (path && c == '\\')
        AppendEscape(out, c);
      else
        out += char(c);
      continue;
    }
    std::string cp = Convert("CP932", "UTF-8", one, g_fromUtf8);
    bool spelled = !cp.empty() && cp != "?" && !IsEscapeLead(uint8_t(cp[0])) &&
                   Convert("UTF-8", "CP932", cp, g_toUtf8) == one;
    if (spelled)
      out += cp;
    else
      AppendEscape(out, c);
  }
  return out;
}

}  // namespace

bool IsCp932LeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

std::string Cp932ToUtf8(std::string_view cp932) { return Decode(cp932, false); }

std::string Utf8ToCp932(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  if (ascii) return std::string(utf8);
  return Encode(utf8, false);
}

std::string GamePathFromHost(std::string_view host) { return Encode(host, true); }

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
  // Decode first: 0x5C can be the trail byte of a two-byte character, and a '\' that an
  // escape carries is part of a host name.
  std::string path = Decode(gamePath, true);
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
