// Reading the settings file from the working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/app_settings.h"
#include "testsupport/temp_folder.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    old_ = old;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(old_.c_str()), 0); }
  void WriteIni(const std::string& text) {
    std::ofstream(dir_ + "/InitApp.ini", std::ios::binary) << text;
  }

  testsupport::TempFolder folder_{"settings"};
  const std::string dir_ = folder_.str();
  std::string old_;
};

TEST_F(SettingsTest, NoFileGivesTheDefaults) {
  InitAppSettings* s = LoadInitApp("/InitApp.ini");
  EXPECT_EQ(std::string(s->iniPath), dir_ + "/InitApp.ini");
  EXPECT_STREQ(s->title, "");
  EXPECT_EQ(s->width, 640);
  EXPECT_EQ(s->height, 480);
  EXPECT_STREQ(s->icon, "");
  EXPECT_STREQ(s->cursor, "");
  EXPECT_EQ(s->window, 1);
  DeleteInitApp(s);
}

TEST_F(SettingsTest, ReadsEveryKeyAndKeepsDefaultsForMissingOnes) {
  // The title is the game's own text, code page 932 like every file it reads.
  WriteIni("[TITLE]\r\ntitle=星の谷\r\n[WINDOW_SIZE]\r\nwidth=800\r\n"
           "[ICON]\r\nicon=DATA/app.ico\r\n[CURSOR]\r\ncursor=DATA/arrow.cur\r\n"
           "[WINDOWMODE]\r\nwindow=0\r\n");
  InitAppSettings* s = LoadInitApp("/InitApp.ini");
  EXPECT_STREQ(s->title, "星の谷");
  EXPECT_EQ(s->width, 800);
  EXPECT_EQ(s->height, 480);  // no height key
  EXPECT_STREQ(s->icon, "DATA/app.ico");
  EXPECT_STREQ(s->cursor, "DATA/arrow.cur");
  EXPECT_EQ(s->window, 0);
  char title[128];
  GetInitAppTitle(s, title);
  EXPECT_STREQ(title, "星の谷");
  EXPECT_EQ(GetInitAppWidth(s), 800);
  EXPECT_EQ(GetInitAppHeight(s), 480);
  DeleteInitApp(s);
}

TEST_F(SettingsTest, LongValuesAreCutToTheirBuffers) {
  WriteIni("[TITLE]\ntitle=" + std::string(300, 'T') + "\n[CURSOR]\ncursor=0\n");
  InitAppSettings* s = LoadInitApp("/InitApp.ini");
  EXPECT_EQ(std::string(s->title), std::string(127, 'T'));
  EXPECT_STREQ(s->cursor, "0");  // selects the system arrow and application icon
  DeleteInitApp(s);
}

TEST_F(SettingsTest, AWorkingDirectoryOfAnyLengthOrNameIsReadFrom) {
  WriteIni("[WINDOW_SIZE]\nwidth=800\n");
  // Far beyond MAX_PATH, and named with letters code page 932 does not have.
  std::string deep = dir_;
  while (deep.size() < 300) {
    deep += "/" + std::string(40, 'd') + "j\xC3\xBCrgen";  // UTF-8 on disk
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  std::ofstream(deep + "/InitApp.ini") << "[WINDOW_SIZE]\nwidth=1024\n";
  ASSERT_EQ(chdir(deep.c_str()), 0);
  InitAppSettings* s = LoadInitApp("/InitApp.ini");
  EXPECT_GT(s->iniPath.size(), size_t(MAX_PATH));
  EXPECT_EQ(s->width, 1024);  // the deep folder's own file, not the one above it
  DeleteInitApp(s);
}

}  // namespace
