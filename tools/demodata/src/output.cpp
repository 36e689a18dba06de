/*
 * Writes generated files below one root folder and builds their contents in memory. The appenders
 * put little-endian values at the end of a byte vector; Write then makes the folders, stores the
 * bytes and records the path once all has succeeded.
 */
#include "output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

namespace dd {

namespace {

void MakeDirs(const std::string& path) {
  // Starting at 1 skips a leading slash; "a/b" makes a, then a/b. Folders that exist already are
  // accepted.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create folder " + part + ": " + std::strerror(errno));
    }
  }
}

}  // namespace

Output::Output(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  MakeDirs(root_);
}

void Output::Write(const std::string& relPath, const Bytes& bytes) {
  std::string full = root_ + "/" + relPath;
  size_t slash = full.rfind('/');
  MakeDirs(full.substr(0, slash));
  FILE* f = std::fopen(full.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + full + ": " + std::strerror(errno));
  size_t n = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
  bool ok = n == bytes.size();
  // The file is closed even after a short write, and a failed close counts too, because buffered
  // bytes may reach the disk only then.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) throw std::runtime_error("short write on " + full);
  written_.push_back(relPath);
}

void Output::WriteText(const std::string& relPath, const std::string& text) {
  Write(relPath, Bytes(text.begin(), text.end()));
}

void PutU8(Bytes& b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
void PutU16(Bytes& b, unsigned v) {
  PutU8(b, v & 0xFF);
  PutU8(b, (v >> 8) & 0xFF);
}
void PutU32(Bytes& b, std::uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}
void PutF32(Bytes& b, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  PutU32(b, u);
}
void PutText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

}  // namespace dd
