// The three bosses built from a run folder named with letters code page 932 lacks and with
// Japanese, and lying far deeper than MAX_PATH: the boss folders, and the model trees' MDF
// folders inside them, are entered from wherever the game runs.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "boss_fixture.h"
#include "stage/boss1.h"
#include "stage/boss2.h"
#include "stage/boss3.h"

extern ScrapRecord* g_Boss1Record;
extern Boss2Record* g_Boss2Record;
extern BigFlyRecord* g_Boss3Record;

namespace bosstest {
namespace {

class BossFolders : public BossStage {};

TEST_F(BossFolders, EachBossLoadsFromAFolderOfAnyNameOrLength) {
  // Host names in UTF-8 (this file's literals are code page 932): "jürgen", "日本".
  std::string root = temp_ + "/j\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC";
  while (root.size() < 320) root += "/" + std::string(60, 'd');
  ASSERT_EQ(system(("mkdir -p '" + root + "/DATA' && cp -rs '" STARGLADE_RUN_DIR "/DATA/MDF' '" +
                    root + "/DATA/'").c_str()),
            0);
  for (int index = 0; index < 3; ++index) {
    StartBossPhase(index);
    ASSERT_EQ(chdir(root.c_str()), 0);
    LoadStageBoss(dev_);
    ASSERT_TRUE(SetCurrentDirectoryA(STARGLADE_RUN_DIR));
    const void* record = index == 0   ? static_cast<void*>(g_Boss1Record)
                         : index == 1 ? static_cast<void*>(g_Boss2Record)
                                      : static_cast<void*>(g_Boss3Record);
    ASSERT_NE(record, nullptr) << "boss " << index + 1;
    EXPECT_EQ(g_StageState.currentBoss, record) << "boss " << index + 1;
    EXPECT_NE(g_StageState.state, kStageCleared) << "boss " << index + 1;
    // The sea creature's parts come with its rise; the others' are there at once.
    if (index == 1) {
      EXPECT_EQ(g_StageState.updateHook, Boss2RiseEvent_Update);
    } else {
      EXPECT_FALSE(Parts().empty()) << "boss " << index + 1;
    }
    ReleaseStage();
  }
}

}  // namespace
}  // namespace bosstest
