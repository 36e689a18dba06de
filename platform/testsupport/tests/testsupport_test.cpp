// The test-support library itself: folders that leave nothing behind, the child's environment
// and its end, and pictures read back as they were written.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/picture.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// TMPDIR pointed at a folder of the test's own for as long as the object lives, so that
// whatever the code under test leaves in the temporary folder shows.
class OwnTmpdir {
 public:
  // folder_ is a member, so it is created before this body runs, while the old TMPDIR still
  // applies.
  OwnTmpdir() {
    const char* old = getenv("TMPDIR");
    had_ = old != nullptr;
    // Copied before the setenv below, which may invalidate the pointer that getenv returned.
    if (old) old_ = old;
    setenv("TMPDIR", folder_.str().c_str(), 1);
  }
  // The body runs before folder_ is destroyed, so TMPDIR never names a deleted folder. had_ tells
  // a variable that was unset from one that was empty.
  ~OwnTmpdir() {
    if (had_)
      setenv("TMPDIR", old_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_.path())) names.push_back(e.path().filename());
    return names;
  }

 private:
  TempFolder folder_{"tmpdir"};
  bool had_ = false;
  std::string old_;
};

TEST(TempFolder, GoesWithEverythingInItAndItsNameSaysWhose) {
  OwnTmpdir tmp;
  fs::path where;
  {
    // The inner block ends f's life before the checks below; where is a copy that outlives it.
    TempFolder f("case");
    where = f.path();
    EXPECT_EQ(where.filename().string().rfind("starglade-case-", 0), 0u) << where;
    // The length is given because the literal holds a NUL: without it the string would end after
    // two bytes instead of four.
    f.Write("a/b/c.bin", std::string("\r\n\0x", 4));
    // A dangling link: a removal that followed links, or skipped what does not seem to exist,
    // would leave it behind.
    fs::create_symlink("/nonexistent", f / "link");
    EXPECT_EQ(ReadFile(f / "a/b/c.bin"), std::string("\r\n\0x", 4));  // bytes as given
  }
  EXPECT_FALSE(fs::exists(where));
  EXPECT_TRUE(tmp.Left().empty());
}

TEST(ChildEnvironment, DropsTheDriversSwitchesAndTakesAdditionsAndRemovals) {
  setenv("STARGLADE_FRAMES", "5", 1);
  setenv("TESTSUPPORT_KEEP", "kept", 1);
  setenv("TESTSUPPORT_GONE", "x", 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  ChildOptions o;
  // Only the beginning of TESTSUPPORT_GONE, yet that variable is expected to go: names to unset
  // match as prefixes.
  o.unset = {"TESTSUPPORT_GO"};
  o.env = {"TESTSUPPORT_KEEP=replaced", "SDL_VIDEODRIVER=dummy", "NOT-A-VARIABLE", "=x"};
  std::vector<std::string> env = ChildEnvironment(o);
  unsetenv("STARGLADE_FRAMES");
  unsetenv("TESTSUPPORT_KEEP");
  unsetenv("TESTSUPPORT_GONE");
  // Collects each entry that starts with the prefix, so comparing with a one-element list also
  // catches an old value left beside its replacement.
  auto all = [&](const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& v : env)
      if (v.rfind(prefix, 0) == 0) out.push_back(v);
    return out;
  };
  EXPECT_TRUE(all("STARGLADE_").empty());
  EXPECT_TRUE(all("TESTSUPPORT_GONE").empty());
  EXPECT_EQ(all("TESTSUPPORT_KEEP="), std::vector<std::string>{"TESTSUPPORT_KEEP=replaced"});
  EXPECT_EQ(all("SDL_VIDEODRIVER="), std::vector<std::string>{"SDL_VIDEODRIVER=dummy"});
  // Neither this test nor o.env sets this one; ChildEnvironment is expected to see to it.
  EXPECT_EQ(all("SDL_AUDIODRIVER="), std::vector<std::string>{"SDL_AUDIODRIVER=dummy"});
  // An entry without a name is left out; it does not take the rest with it.
  EXPECT_TRUE(all("NOT-A-VARIABLE").empty());
  EXPECT_FALSE(all("PATH=").empty());
}

TEST(Child, RunsInItsFolderAndKeepsOutputExitCodeAndSignal) {
  OwnTmpdir tmp;
  TempFolder cwd("cwd");
  // The second script has the shell kill itself, so the child ends by a signal and RunChild must
  // report 128 + 15 = 143. The third shows that o.env reaches the child.
  struct Case {
    const char* script;
    int exitCode;
    const char* out;
    const char* err;
  } const cases[] = {
      {"pwd; echo oops >&2; exit 3", 3, "", "oops\n"},
      {"kill -TERM $$", 128 + SIGTERM, "", ""},
      {"echo \"$TESTSUPPORT_ONE\"", 0, "1\n", ""},
  };
  for (const Case& c : cases) {
    ChildOptions o;
    o.program = "/bin/sh";
    o.args = {"-c", c.script};
    o.cwd = cwd.path();
    o.env = {"TESTSUPPORT_ONE=1"};
    ChildResult r = RunChild(o);
    EXPECT_TRUE(r.started) << c.script;
    EXPECT_FALSE(r.timedOut) << c.script;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.script;
    // The pwd case has an empty out in the table because the folder's name is known only at run
    // time; it is filled in here.
    const std::string out = std::string(c.script).rfind("pwd", 0) == 0 ? cwd.str() + "\n" : c.out;
    EXPECT_EQ(r.out, out) << c.script;
    EXPECT_EQ(r.err, c.err) << c.script;
  }
  // The one entry allowed is cwd itself, which is still alive here. The size is tested first, so
  // that [0] is not read from an empty list.
  EXPECT_TRUE(tmp.Left().size() == 1 && tmp.Left()[0].rfind("starglade-cwd-", 0) == 0)
      << "the children's output folders stay behind";
}

TEST(Child, StoppedAtItsLimitAndWhenItsObjectGoes) {
  OwnTmpdir tmp;
  ChildOptions o;
  o.program = "/bin/sleep";
  o.args = {"60"};
  // Far below the 60 seconds of the sleep, so the limit is what ends the child. The exit code is
  // then -1, not 128 plus a signal.
  o.timeoutSeconds = 1;
  ChildResult r = RunChild(o);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.exitCode, -1);

  // Now longer than the sleep, so the limit cannot be what stops the next child.
  o.timeoutSeconds = 600;
  { Child running(o); }  // gone without a Wait: killed and waited for
  EXPECT_TRUE(tmp.Left().empty());

  // A program that cannot be started is reported through started and a message in err that names
  // it, not by an exception.
  o.program = "/nonexistent/program";
  r = RunChild(o);
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.err.find("/nonexistent/program"), std::string::npos) << r.err;
}

TEST(Picture, ReadsBackWhatWasWrittenInEachLayout) {
  TempFolder f("picture");
  // Two pixels wide, one high, three bytes each: six bytes. At(1, 0) is the second pixel, and 200,
  // 100, 0 packs to 0xC86400.
  const Picture rgb{2, 1, 3, {10, 20, 30, 200, 100, 0}};
  ASSERT_TRUE(WritePicture(f / "rgb.png", rgb));
  Picture back = ReadPicture(f / "rgb.png");
  EXPECT_EQ(back.bytes, rgb.bytes);
  EXPECT_EQ(back.At(1, 0), 0xC86400u);
  EXPECT_EQ(ReadPicture(f / "rgb.png", Layout::Rgba).bytes,
            (std::vector<uint8_t>{10, 20, 30, 255, 200, 100, 0, 255}));
  const Picture grey{3, 1, 1, {0, 128, 255}};
  ASSERT_TRUE(WritePicture(f / "grey.png", grey));
  EXPECT_EQ(ReadPicture(f / "grey.png", Layout::Grey).bytes, grey.bytes);
  // 4 x 4 x 3 needs 48 bytes and only 3 are there, so the write must be refused.
  EXPECT_FALSE(WritePicture(f / "short.png", Picture{4, 4, 3, {1, 2, 3}}));

  std::vector<uint32_t> argb;
  ASSERT_TRUE(WriteArgbPng(f / "argb.png", 2, 1, {0xFF102030, 0x80FFFFFF}));
  ASSERT_TRUE(ReadArgbPng(f / "argb.png", 2, 1, &argb));
  EXPECT_EQ(argb, (std::vector<uint32_t>{0xFF102030, 0x80FFFFFF}));
  // 1 x 2 has as many pixels as the 2 x 1 in the file, so width and height must each be compared,
  // not their product.
  EXPECT_FALSE(ReadArgbPng(f / "argb.png", 1, 2, &argb)) << "another size";
  EXPECT_TRUE(ReadPicture(f / "missing.png").empty());
}

TEST(Picture, ComparedWithItsReferenceWithinTheTolerance) {
  TempFolder f("compare");
  fs::create_directory(f / "ref");
  // 10 x 20 pixels of three bytes make the 600 bytes, so each pixel is 0.5 % of the picture.
  Picture ref{10, 20, 3, std::vector<uint8_t>(600, 100)};
  ASSERT_TRUE(WritePicture(f / "ref/frame.png", ref));
  Picture shot = ref;
  shot.bytes[0] = 200;  // one pixel of 200 far off: 0.5 %
  ASSERT_TRUE(WritePicture(f / "shot.png", shot));
  EXPECT_EQ(CompareWithReference(f / "shot.png", f / "ref", "frame", f / "fail", "TESTSUPPORT_NO"), "");
  EXPECT_FALSE(fs::exists(f / "fail"));
  // Byte 3 begins the second pixel, and byte 0 is still changed: 2 of 200 is 1 %, past the
  // tolerance.
  shot.bytes[3] = 200;  // two: too many
  ASSERT_TRUE(WritePicture(f / "shot.png", shot));
  std::string why = CompareWithReference(f / "shot.png", f / "ref", "frame", f / "fail", "TESTSUPPORT_NO");
  EXPECT_NE(why.find("2 of 200 pixels off"), std::string::npos) << why;
  EXPECT_TRUE(fs::exists(f / "fail/frame-actual.png"));
  EXPECT_TRUE(fs::exists(f / "fail/frame-expected.png"));
  // Renewed, the shot becomes the reference and matches.
  setenv("TESTSUPPORT_RENEW", "1", 1);
  EXPECT_EQ(CompareWithReference(f / "shot.png", f / "ref", "frame", "", "TESTSUPPORT_RENEW"), "");
  unsetenv("TESTSUPPORT_RENEW");
  EXPECT_EQ(ReadPicture(f / "ref/frame.png").bytes, shot.bytes);
  // A shot that is missing must give a message; an empty result would count as a match.
  EXPECT_NE(CompareWithReference(f / "none.png", f / "ref", "frame", "", "TESTSUPPORT_NO"), "");
}

}  // namespace
