// Settings files: GetPrivateProfileStringA and GetPrivateProfileIntA.
//
// The file is read afresh on every call (it is small and read a few times at start-up).
// Lines end in LF or CRLF. "[name]" opens a section; "key=value" is an entry; lines whose
// first non-blank character is ';' are comments; other lines are skipped. Section and key
// names compare ignoring ASCII case (both bytes of a code-page-932 character are compared
// as they are); names and values are trimmed of blanks, and one pair of matching quotes
// (' or ") around a value is removed. The first section of a name and the first entry of
// a key in it are the ones read.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plat.h"
#include "windows.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Equality ignoring the case of ASCII letters outside two-byte characters.
bool SameName(const std::string& a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = a[i], y = b[i];
    if (plat::IsCp932LeadByte(x) && i + 1 < n) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

struct Entry {
  std::string key, value;
};
struct Section {
  std::string name;
  std::vector<Entry> entries;
};

bool ReadProfile(const char* fileName, std::vector<Section>* out) {
  if (fileName == nullptr) return false;
  std::ifstream in(plat::HostPath(fileName), std::ios::binary);
  if (!in) return false;
  std::string line;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      if (close == std::string::npos) continue;  // not a section header: skipped
      out->push_back({Trim(t.substr(1, close - 1)), {}});
      current = &out->back();
      continue;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos || current == nullptr) continue;
    std::string value = Trim(t.substr(eq + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    current->entries.push_back({Trim(t.substr(0, eq)), value});
  }
  return true;
}

const Section* FindSection(const std::vector<Section>& sections, const char* name) {
  for (const Section& s : sections)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

const Entry* FindEntry(const std::vector<Section>& sections, const char* section, const char* key) {
  const Section* s = FindSection(sections, section);
  if (!s) return nullptr;
  for (const Entry& e : s->entries)
    if (SameName(e.key, key)) return &e;
  return nullptr;
}

// One string into the buffer: truncated to nSize - 1 characters when it does not fit.
DWORD CopyString(const std::string& s, LPSTR buf, DWORD nSize) {
  if (nSize == 0 || buf == nullptr) return 0;
  DWORD n = s.size() < nSize ? DWORD(s.size()) : nSize - 1;
  memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return n;
}

// A list of names, each followed by a NUL, the whole by a second NUL. When it does not fit,
// the last name that fits in part is cut and followed by two NULs and the result is
// nSize - 2.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buf, DWORD nSize) {
  if (nSize == 0 || buf == nullptr) return 0;
  if (nSize == 1) {
    buf[0] = '\0';
    return 0;
  }
  std::string all;
  for (const std::string& n : names) {
    all += n;
    all += '\0';
  }
  if (all.size() + 1 <= nSize) {
    memcpy(buf, all.data(), all.size());
    buf[all.size()] = '\0';
    return DWORD(all.size());
  }
  memcpy(buf, all.data(), nSize - 2);
  buf[nSize - 2] = '\0';
  buf[nSize - 1] = '\0';
  return nSize - 2;
}

}  // namespace

WIN_EXTERN_C_BEGIN

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  std::vector<Section> sections;
  bool read = ReadProfile(lpFileName, &sections);
  SetLastError(read ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);

  if (lpAppName == nullptr) {
    std::vector<std::string> names;
    for (const Section& s : sections) names.push_back(s.name);
    return CopyList(names, lpReturnedString, nSize);
  }
  if (lpKeyName == nullptr) {
    std::vector<std::string> names;
    if (const Section* s = FindSection(sections, lpAppName))
      for (const Entry& e : s->entries) names.push_back(e.key);
    return CopyList(names, lpReturnedString, nSize);
  }
  if (const Entry* e = FindEntry(sections, lpAppName, lpKeyName))
    return CopyString(e->value, lpReturnedString, nSize);
  // The default, without its trailing blanks.
  std::string def = lpDefault ? lpDefault : "";
  while (!def.empty() && IsBlank(def.back())) def.pop_back();
  if (read) SetLastError(ERROR_FILE_NOT_FOUND);  // the key is missing: also "not found"
  return CopyString(def, lpReturnedString, nSize);
}

// The leading number of the value: optional sign, then decimal digits or "0x" and hex
// digits; 0 when the value starts with neither. A missing key or an empty value gives the
// default. A negative value comes back as its two's-complement UINT (callers store it in
// an int).
UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                  LPCSTR lpFileName) {
  if (lpAppName == nullptr || lpKeyName == nullptr) return UINT(nDefault);
  std::vector<Section> sections;
  ReadProfile(lpFileName, &sections);
  const Entry* e = FindEntry(sections, lpAppName, lpKeyName);
  if (!e || e->value.empty()) return UINT(nDefault);
  const char* p = e->value.c_str();
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint32_t v = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    for (p += 2;; ++p) {
      unsigned d;
      if (*p >= '0' && *p <= '9') d = *p - '0';
      else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
      else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
      else break;
      v = v * 16 + d;
    }
  } else {
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + unsigned(*p - '0');
  }
  return negative ? UINT(0u - v) : UINT(v);
}

WIN_EXTERN_C_END
