// The text form's tokenizer: names, numbers, quoted strings, braces and the brackets of
// template members; commas and semicolons are separators; GUIDs and comments are skipped.
#include <cstdio>

#include "d3dx9/mesh/xfile_tokens.h"
#include "plat.h"

namespace d3dx {
namespace {

// Names are ASCII or code page 932: a lead byte takes its trail byte with it, whatever the
// trail byte is ('{' and '}' can be trail bytes).
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (unsigned char)c >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool TokenizeXText(const char* p, size_t n, std::vector<Token>* out, std::string* why) {
  uint32_t line = 1;
  size_t i = 0;
  while (i < n) {
    char c = p[i];
    if (c == '\n') { ++line; ++i; continue; }
    if (c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ';' || c == '\f' || c == '\v') { ++i; continue; }
    if (c == '#' || (c == '/' && i + 1 < n && p[i + 1] == '/')) {
      while (i < n && p[i] != '\n') ++i;
      continue;
    }
    if (c == '<') {  // a GUID in a template
      while (i < n && p[i] != '>') { if (p[i] == '\n') ++line; ++i; }
      if (i >= n) { *why = "line " + std::to_string(line) + ": unterminated <GUID>"; return false; }
      ++i;
      continue;
    }
    if (c == '{' || c == '}') {
      out->push_back({c == '{' ? Tok::Open : Tok::Close, p + i, 1, line, 0});
      ++i;
      continue;
    }
    if (c == '[' || c == ']') {  // array sizes and restrictions in templates
      out->push_back({Tok::Punct, p + i, 1, line, 0});
      ++i;
      continue;
    }
    if (c == '"') {
      size_t j = i + 1;
      while (j < n && p[j] != '"' && p[j] != '\n') ++j;
      if (j >= n || p[j] != '"') { *why = "line " + std::to_string(line) + ": unterminated string"; return false; }
      out->push_back({Tok::String, p + i + 1, uint32_t(j - i - 1), line, 0});
      i = j + 1;
      continue;
    }
    if (IsDigit(c) || ((c == '-' || c == '+' || c == '.') && i + 1 < n && (IsDigit(p[i + 1]) || p[i + 1] == '.'))) {
      size_t j = i + 1;
      while (j < n && (IsDigit(p[j]) || p[j] == '.' || p[j] == 'e' || p[j] == 'E' ||
                       ((p[j] == '-' || p[j] == '+') && (p[j - 1] == 'e' || p[j - 1] == 'E'))))
        ++j;
      out->push_back({Tok::Number, p + i, uint32_t(j - i), line, 0});
      i = j;
      continue;
    }
    if (IsNameStart(c)) {
      size_t j = i;
      while (j < n && IsNameChar(p[j])) {
        if (plat::IsCp932LeadByte(uint8_t(p[j])) && j + 1 < n) ++j;
        ++j;
      }
      out->push_back({Tok::Name, p + i, uint32_t(j - i), line, 0});
      i = j;
      continue;
    }
    char shown[8];
    snprintf(shown, sizeof shown, (unsigned char)c >= 0x20 && (unsigned char)c < 0x7F ? "'%c'" : "0x%02X", (unsigned char)c);
    *why = "line " + std::to_string(line) + ": unexpected character " + shown;
    return false;
  }
  out->push_back({Tok::End, p + n, 0, line, 0});
  return true;
}

}  // namespace d3dx
