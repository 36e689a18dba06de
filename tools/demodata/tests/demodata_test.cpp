// The generated demo data: deterministic, complete and well formed.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "catalog.hpp"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void ListTree(const std::string& root, const std::string& rel, std::map<std::string, std::string>& files) {
  DIR* d = opendir((root + "/" + rel).c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string r = rel.empty() ? name : rel + "/" + name;
    struct stat st;
    if (stat((root + "/" + r).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      ListTree(root, r, files);
    else
      files[r] = ReadAll(root + "/" + r);
  }
  closedir(d);
}

std::string MakeTempDir() {
  char tmpl[] = "/tmp/demodata_test_XXXXXX";
  char* d = mkdtemp(tmpl);
  return d ? d : "";
}

int RunGenerator(const std::string& dir) {
  std::string cmd = std::string("\"") + DEMODATA_EXE + "\" \"" + dir + "\" >/dev/null";
  return std::system(cmd.c_str());
}

// One generated tree shared by the checks below, made in a folder of this test's own.
const std::string& Generated() {
  static std::string dir = [] {
    std::string d = MakeTempDir();
    if (!d.empty() && RunGenerator(d) != 0) d.clear();
    return d;
  }();
  return dir;
}

TEST(DemoData, TwoRunsWriteIdenticalTrees) {
  std::string a = Generated(), b = MakeTempDir();
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  ASSERT_EQ(RunGenerator(b), 0);
  std::map<std::string, std::string> ta, tb;
  ListTree(a, "", ta);
  ListTree(b, "", tb);
  ASSERT_EQ(ta.size(), tb.size());
  for (const auto& [path, bytes] : ta) {
    auto it = tb.find(path);
    ASSERT_NE(it, tb.end()) << path;
    EXPECT_TRUE(it->second == bytes) << path << " differs between two runs";
  }
}

TEST(DemoData, EveryFileTheGameOpensExists) {
  ASSERT_FALSE(Generated().empty());
  for (const auto& e : dd::GameFiles()) EXPECT_TRUE(Exists(Generated() + "/" + e.path)) << e.path;
}

}  // namespace
