// The binary form's tokenizer: little-endian WORD tokens, the record-bearing ones followed by
// their data. Every count is checked against the bytes left before anything is read or
// reserved. Integer and float lists become one Number token per element; the stand-alone
// type keywords of templates become Name tokens spelt as in the text form.
#include <cmath>
#include <cstring>

#include "d3dx9/mesh/xfile_tokens.h"

namespace d3dx {
namespace {

// Walks a binary .x body once, front to back, and appends grammar tokens to the caller's list. The
// loop in TokenizeXBinary reads one WORD, which decides what data follows, and checks that enough
// bytes are left before the Reader, which has no checks of its own, touches them. Name and string
// tokens point into the input, so that buffer has to outlive the list. The first bad token ends
// the walk, and the tokens appended before it stay in the list.
enum : uint16_t {
  kName = 1, kString = 2, kInteger = 3, kGuid = 5, kIntegerList = 6, kFloatList = 7,
  kOBrace = 10, kCBrace = 11, kOParen = 12, kCParen = 13, kOBracket = 14, kCBracket = 15,
  kOAngle = 16, kCAngle = 17, kDot = 18, kComma = 19, kSemicolon = 20, kTemplate = 31,
  kFirstKeyword = 40, kLastKeyword = 52,
};

// TOKEN_WORD (40) to TOKEN_ARRAY (52).
const char* const kKeywords[] = {"WORD",  "DWORD",  "FLOAT", "DOUBLE",  "CHAR",    "UCHAR", "SWORD",
                                 "SDWORD", "VOID", "STRING", "UNICODE", "CSTRING", "array"};
// 52 - 40 + 1 = 13 names. The default case indexes the table with t - kFirstKeyword, so a name
// left out would shift the lookup or run it past the end.
static_assert(sizeof kKeywords / sizeof *kKeywords == kLastKeyword - kFirstKeyword + 1, "keyword table");

// Callers test Left() before Word() or Dword(); that keeps i <= n, without which the unsigned n -
// i would wrap to a huge count.
struct Reader {
  const uint8_t* p;
  size_t n, i = 0;
  size_t Left() const { return n - i; }
  uint16_t Word() { uint16_t v = uint16_t(p[i] | p[i + 1] << 8); i += 2; return v; }
  uint32_t Dword() {
    uint32_t v = uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 | uint32_t(p[i + 3]) << 24;
    i += 4;
    return v;
  }
};

}  // namespace

bool TokenizeXBinary(const char* data, size_t n, uint32_t floatBytes, std::vector<Token>* out,
                     std::string* why) {
  Reader r{reinterpret_cast<const uint8_t*>(data), n};
  // Offsets in messages and tokens add the 16 header bytes that data no longer includes, so byte 0
  // here is reported as 16.
  auto fail = [&](size_t at, const std::string& what) {
    *why = "binary .x, byte " + std::to_string(at + 16) + ": " + what;
    return false;
  };
  while (r.Left() > 0) {
    size_t at = r.i;
    uint32_t pos = uint32_t(at + 16);
    if (r.Left() < 2) return fail(at, "the file ends inside a token");
    uint16_t t = r.Word();
    switch (t) {
      case kName:
      case kString: {
        const char* what = t == kName ? "name" : "string";
        if (r.Left() < 4) return fail(at, std::string("the file ends inside a ") + what);
        uint32_t len = r.Dword();
        // Compared after the length itself is consumed, so Left() counts just the bytes that can
        // belong to the text. A length of 0 passes and gives an empty token.
        if (len > r.Left()) return fail(at, std::string(what) + " of " + std::to_string(len) + " bytes runs past the end");
        out->push_back({t == kName ? Tok::Name : Tok::String, data + r.i, len, pos, 0});
        r.i += len;
        if (t == kString) {
          // The terminator is a comma or semicolon token; a writer that stores it as a DWORD
          // leaves a zero WORD after it, which no token uses.
          uint16_t end = r.Left() >= 2 ? r.Word() : 0;
          if (end != kComma && end != kSemicolon) return fail(at, "string without its ',' or ';' terminator");
          // For example 13 00 00 00: the first WORD is the comma, 19, and the second is skipped
          // here. Left in place it would come back as token 0 and fail.
          if (r.Left() >= 2 && r.p[r.i] == 0 && r.p[r.i + 1] == 0) r.i += 2;
        }
        break;
      }
      case kInteger:
        if (r.Left() < 4) return fail(at, "the file ends inside an integer");
        // The null text tells the parser to take value instead. The DWORD is read as unsigned, and
        // a double holds each 32-bit integer exactly.
        out->push_back({Tok::Number, nullptr, 0, pos, double(r.Dword())});
        break;
      case kGuid:
        if (r.Left() < 16) return fail(at, "the file ends inside a GUID");
        r.i += 16;
        break;
      case kIntegerList:
      case kFloatList: {
        const char* what = t == kIntegerList ? "integer list" : "float list";
        uint32_t size = t == kIntegerList ? 4 : floatBytes;
        if (r.Left() < 4) return fail(at, std::string("the file ends inside an ") + what);
        uint32_t count = r.Dword();
        // The product needs 64 bits: 0x40000000 entries of 4 bytes would wrap to 0 in 32 bits and
        // pass. Once this holds, the loop needs no check per element.
        if (uint64_t(count) * size > r.Left())
          return fail(at, std::string(what) + " of " + std::to_string(count) + " entries runs past the end");
        for (uint32_t k = 0; k < count; ++k) {
          double v;
          if (t == kIntegerList) {
            v = r.Dword();
          } else if (size == 4) {
            uint32_t bits = r.Dword();
            float f;
            memcpy(&f, &bits, 4);
            v = f;
          } else {
            // The low DWORD comes first in the file, and the two initialisers run left to right.
            uint64_t lo = r.Dword(), hi = r.Dword();
            uint64_t bits = hi << 32 | lo;
            memcpy(&v, &bits, 8);
          }
          if (!std::isfinite(v)) return fail(at, "float list holds a value that is not a finite number");
          // r.i is already past the element, so size is taken off again. In a 4-byte float list at
          // the very start, the first element ends at r.i = 10 and gets position 10 + 16 - 4 = 22.
          out->push_back({Tok::Number, nullptr, 0, uint32_t(r.i + 16 - size), v});
        }
        break;
      }
      case kOBrace:
      case kCBrace:
        out->push_back({t == kOBrace ? Tok::Open : Tok::Close, nullptr, 1, pos, 0});
        break;
      case kComma:
      case kSemicolon:
        break;
      case kOParen: case kCParen: case kOBracket: case kCBracket: case kOAngle: case kCAngle: case kDot:
        out->push_back({Tok::Punct, nullptr, 1, pos, 0});
        break;
      case kTemplate:
        out->push_back({Tok::Name, "template", 8, pos, 0});
        break;
      default:
        if (t >= kFirstKeyword && t <= kLastKeyword) {
          const char* k = kKeywords[t - kFirstKeyword];
          out->push_back({Tok::Name, k, uint32_t(strlen(k)), pos, 0});
          break;
        }
        return fail(at, "unknown token " + std::to_string(t));
    }
  }
  // Appended for empty input too, so a parser can rely on End to stop.
  out->push_back({Tok::End, nullptr, 0, uint32_t(n + 16), 0});
  return true;
}

}  // namespace d3dx
