// The token stream the .x grammar reads, and the readers that make it: the text tokenizer,
// the binary tokenizer and the decompressor of the compressed forms. Commas and semicolons
// are separators in both forms and are dropped; GUIDs are dropped too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx {

enum class Tok {
  Name,    // an identifier, a template keyword or a data object's type
  Number,  // text: `text`/`len` hold its spelling; binary: `text` is null and `value` holds it
  String,  // `text`/`len` without the quotes or the terminator
  Open,    // {
  Close,   // }
  Punct,   // [ ] ( ) . and the binary form's < >: only met inside templates
  End
};

struct Token {
  Tok kind;
  const char* text;
  uint32_t len;
  uint32_t pos;  // text: the line; binary: the byte offset in the (decompressed) file
  double value;
};

// Each returns true with the tokens appended (and one End token), or false with *why.
// `p` points after the 16-byte header; binary offsets count the header in.
bool TokenizeXText(const char* p, size_t n, std::vector<Token>* out, std::string* why);
// `floatBytes` is 4 or 8: the header's float size.
bool TokenizeXBinary(const char* p, size_t n, uint32_t floatBytes, std::vector<Token>* out,
                     std::string* why);

// The compressed forms: `p` points after the 16-byte header. On success *out holds what
// follows the header in the uncompressed file.
bool InflateXFile(const uint8_t* p, size_t n, std::vector<char>* out, std::string* why);

}  // namespace d3dx
