/*
 * Makes temporary folders that delete themselves, and fills them with files or with the demo data.
 * A TempFolder owns its path from construction to destruction; an empty path marks one that could
 * not be made. On the way out it may copy its content to FailureFolder, which is named after the
 * running test. The file helpers work in binary, so bytes pass through unchanged.
 */
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace testsupport {

TempFolder::TempFolder(const std::string& what) {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/starglade-" + what + "-XXXXXX";
  // mkdtemp replaces the X's in place, so tmpl holds the real name afterwards. On failure path_
  // stays empty and the destructor removes nothing.
  if (!mkdtemp(tmpl.data())) {
    ADD_FAILURE() << "cannot make a temporary folder " << tmpl;
    return;
  }
  path_ = tmpl;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  // The error_code overloads report through ec instead of throwing, which a destructor must not
  // do.
  std::error_code ec;
  if (keepOnFailure_ && ::testing::Test::HasFailure()) {
    const fs::path keep = FailureFolder() / path_.filename();
    fs::create_directories(keep, ec);
    // Links are copied as links, so a folder made by LinkDemoData doesn't pull the whole demo data
    // into the kept copy.
    fs::copy(path_, keep, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    fprintf(stderr, "the test's files are kept in %s\n", keep.c_str());
  }
  fs::remove_all(path_, ec);
}

std::string TempFolder::Write(const fs::path& name, std::string_view bytes) const {
  const fs::path file = path_ / name;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  EXPECT_TRUE(WriteFile(file, bytes)) << "cannot write " << file;
  return file.string();
}

std::string TempFolder::Write(const fs::path& name, const std::vector<uint8_t>& bytes) const {
  return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

const TempFolder& ProcessFolder() {
  static const TempFolder folder("process");
  return folder;
}

fs::path FailureFolder() {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : "outside-tests";
  // Parameterized tests have slashes in their names: "All/Suite.Case/0" becomes
  // "All_Suite.Case_0", one folder instead of three levels.
  for (char& c : name)
    if (c == '/') c = '_';
  return fs::current_path() / "failed" / name;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!bytes.empty()) out.write(bytes.data(), std::streamsize(bytes.size()));
  // Flushing here brings out write errors while they can still be returned; the stream's
  // destructor would swallow them.
  return bool(out.flush());
}

fs::path DemoRunFolder() { return STARGLADE_RUN_DIR; }

void LinkDemoData(const fs::path& dir) {
  const fs::path demo = DemoRunFolder();
  fs::create_directories(dir);
  // The iterator yields a folder before its content, so the parent of each link exists by the time
  // it is made. A link or InitApp.ini already present in dir makes these calls throw, so dir
  // should not hold demo data yet.
  for (const auto& e : fs::recursive_directory_iterator(demo / "DATA")) {
    fs::path rel = fs::relative(e.path(), demo);
    if (e.is_directory())
      fs::create_directories(dir / rel);
    else
      fs::create_symlink(e.path(), dir / rel);
  }
  fs::copy_file(demo / "InitApp.ini", dir / "InitApp.ini");
}

void CopyDemoData(const fs::path& dir) {
  fs::create_directories(dir);
  fs::copy(DemoRunFolder(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace testsupport
