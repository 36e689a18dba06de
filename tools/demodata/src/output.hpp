// Where the generated files go: one root folder, files named by their path below it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dd {

using Bytes = std::vector<std::uint8_t>;

class Output {
 public:
  explicit Output(std::string root);
  // Writes a file below the root, creating its folders; throws std::runtime_error on failure.
  void Write(const std::string& relPath, const Bytes& bytes);
  void WriteText(const std::string& relPath, const std::string& text);
  const std::string& Root() const { return root_; }
  const std::vector<std::string>& Written() const { return written_; }

 private:
  std::string root_;
  std::vector<std::string> written_;
};

// Little-endian appenders for binary formats.
void PutU8(Bytes& b, unsigned v);
void PutU16(Bytes& b, unsigned v);
void PutU32(Bytes& b, std::uint32_t v);
void PutF32(Bytes& b, float v);
void PutText(Bytes& b, const std::string& s);

}  // namespace dd
