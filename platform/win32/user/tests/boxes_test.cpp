// Message boxes in log mode: STARGLADE_BOXES=log or no display (ctest gives both).
#include <gtest/gtest.h>

#include "plat.h"
#include "windows.h"

namespace plat {
bool operator==(const BoxRecord& a, const BoxRecord& b) {
  return a.caption == b.caption && a.text == b.text && a.count == b.count;
}
}  // namespace plat

namespace {

TEST(MessageBox, LogModeRecordsAndCollapsesRepeats) {
  ASSERT_TRUE(plat::Driver().logBoxes || plat::Headless());  // either never blocks
  plat::ClearBoxLog();
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MessageBoxA(nullptr, "", "", MB_OK), IDOK);
  // "DirectXの初期化\n終了" in code page 932: one line on stderr, the text kept as it is.
  EXPECT_EQ(MessageBoxA(nullptr, "DirectX\x82\xcc\x8f\x89\x8a\xfa\x89\xbb\n\x8f\x49\x97\xb9",
                        "Starglade", MB_OK | MB_ICONERROR),
            IDOK);
  EXPECT_EQ(plat::BoxLog().back().text, "DirectXの初期化\n終了");
  EXPECT_EQ(MessageBoxA(nullptr, "", "", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "no caption", nullptr, MB_OK), IDOK);
  plat::ClearBoxLog();  // ends the last run too
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[] \n"
            "[]  (3 times)\n"  // the repeats print nothing until the run ends
            "[Starglade] DirectXの初期化\\n終了\n"
            "[] \n"
            "[Error] no caption\n");
}

TEST(MessageBox, LogKeepsOneEntryPerRun) {
  plat::ClearBoxLog();
  ::testing::internal::CaptureStderr();
  MessageBoxA(nullptr, "InitDirectSound", "FAILED", MB_OK);
  MessageBoxA(nullptr, "InitDirectSound", "FAILED", MB_OK);
  MessageBoxA(nullptr, "AdjustWindowRect", "Error", MB_OK);
  MessageBoxA(nullptr, "InitDirectSound", "FAILED", MB_OK);
  auto log = plat::BoxLog();
  ::testing::internal::GetCapturedStderr();
  std::vector<plat::BoxRecord> want{{"FAILED", "InitDirectSound", 2},
                                    {"Error", "AdjustWindowRect", 1},
                                    {"FAILED", "InitDirectSound", 1}};
  EXPECT_EQ(log, want);
  plat::ClearBoxLog();
  EXPECT_TRUE(plat::BoxLog().empty());
}

TEST(MessageBox, OtherButtonsAnswerWithTheDefaultAndUnknownFlagsFail) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_OKCANCEL | MB_DEFBUTTON3), IDOK);  // no third
  EXPECT_EQ(MessageBoxA(nullptr, "q", "c", 0x00100000), 0);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_OK | 0x70), 0);  // no such icon
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[platform] MessageBoxA: flags 0x100000 are not supported"), std::string::npos)
      << err;
  plat::ClearBoxLog();
}

}  // namespace
