// Temporary folders for tests: a fresh folder that goes with everything in it when its object
// goes, whether the test passed or not, and the demo run folder laid out in one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// A fresh folder $TMPDIR/starglade-<what>-XXXXXX (/tmp without TMPDIR), removed when the object
// goes. A folder that should be looked at after a failure is kept by KeepOnFailure: it is then
// copied into FailureFolder() before it goes, so that the temporary folder is left clean.
class TempFolder {
 public:
  explicit TempFolder(const std::string& what = "test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  fs::path operator/(const fs::path& name) const { return path_ / name; }
  // Writes the bytes as given (no newline translation), making the folders on the way.
  std::string Write(const fs::path& name, std::string_view bytes) const;
  std::string Write(const fs::path& name, const std::vector<uint8_t>& bytes) const;
  // If the running test has failed when the folder goes, its content is copied first.
  void KeepOnFailure() { keepOnFailure_ = true; }

 private:
  fs::path path_;
  bool keepOnFailure_ = false;
};

// A folder of this process's own, made on first use (a namespace-scope initializer may ask)
// and removed at exit: for what the test driver writes where its switches say.
const TempFolder& ProcessFolder();

// Where a failed test's folders are kept: failed/<suite>.<test> under the folder the test runs
// in (the build tree under ctest).
fs::path FailureFolder();

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const fs::path& file);
// Writes bytes as given (no newline translation); false when it cannot.
bool WriteFile(const fs::path& file, std::string_view bytes);

// Writes bytes as given with fopen as the calling test sees it: in a test built as game code
// that is the wrapped fopen, so a code-page-932 name is written as the game would open it
// (the library's own writers take the name as it stands).
inline bool WriteWithFopen(const std::string& path, std::string_view bytes) {
  FILE* f = ::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

// The build's run folder: the generated demo DATA/ and its InitApp.ini.
fs::path DemoRunFolder();
// The demo data at dir, as a player's copy: its folders made under dir and each file a link to
// the demo's (nothing large is copied; a file the test changes is removed first, not written
// through), its InitApp.ini copied.
void LinkDemoData(const fs::path& dir);
// The demo data copied to dir, every file its own (over what is there already).
void CopyDemoData(const fs::path& dir);

}  // namespace testsupport
