// A temporary folder of the test's own (the test-support library's), removed with everything
// in it at the end. Its files are written with the caller's own fopen: in a test built as game
// code that is the wrapped one, so a code-page-932 name is written as the game would open it.
#pragma once

#include <string>

#include "testsupport/temp_folder.h"

class TempDir : public testsupport::TempFolder {
 public:
  std::string path() const { return str(); }
  std::string operator/(const std::string& name) const { return str() + "/" + name; }

  // Writes bytes exactly as given (no newline translation).
  bool Write(const std::string& name, const std::string& bytes) const {
    return testsupport::WriteWithFopen(*this / name, bytes);
  }
};
