// A stage of the demo data on the offscreen device, with the sound device on the dummy
// driver, driven frame by frame as the game drives it; and helpers to aim the player's gun at
// a boss part and to save what the device shows.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <string>
#include <vector>

#include "game_devices.h"
#include "testsupport/temp_folder.h"
#include "stage/enemy.h"
#include "stage/stage_types.h"

namespace bosstest {

class BossStage : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 public:
  static void TearDownTestSuiteForReal();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads stage `index` and goes straight to its boss phase.
  void StartBossPhase(int index);
  // Runs the boss load with `root` as the run folder (made, with the folder `bossFolder`
  // inside it when one is named) in place of the demo data's, then returns to the demo data.
  void LoadBossFrom(const std::string& root, const std::string& bossFolder);
  // The stage is cleared at once, with no boss part and no cut-scene.
  void ExpectClearedWithoutBoss();
  // A run folder `name` in the test's own folder that shows the demo data through links,
  // without the files named in `drop` (host paths relative to the run folder). The folders
  // on the way to a dropped file are real folders, so a test may put files of its own there.
  std::string RunFolderWithout(const std::string& name, const std::vector<std::string>& drop);
  // Writes to `to` the model-tree file `from` with the node `node` renamed, so that the
  // model lacks a node of that name (and its mesh).
  void CopyModelWithoutNode(const std::string& from, const std::string& to,
                            const std::string& node);
  // The files this process has open whose path ends with `name`.
  static int OpenFilesNamed(const std::string& name);
  // From now on, the `nth` enemy node that the game allocates cannot be had (1: the next).
  static void FailEnemyNodeAllocation(int nth);
  // One frame: UpdateStage, then DrawStage inside a scene.
  void Frame();
  // The live boss parts (kind 4 and above), in list order.
  std::vector<EnemyNode*> Parts();
  // Fires one player shot (when the gun is ready) from `distance` in front of the part,
  // straight at its centre.
  void ShootAt(const EnemyNode* part, float distance = 60.0f);
  // Writes the back buffer as a PNG into a folder of the test's own and, when
  // STARGLADE_BOSS_SHOTS names a folder, there too. Returns the share of pixels not black.
  double Snapshot(const std::string& name);
  // The last Snapshot of that name against its reference picture in ref/ (the tolerance of
  // testsupport::CompareWithReference); STARGLADE_BOSS_NEW_REFS=1 writes it instead.
  void ExpectLikeReference(const std::string& name);

  static GameDevices devices_;
  static HWND window_;
  static IDirect3D9* d3d_;
  static IDirect3DDevice9* dev_;
  std::string saved_;
  // The test's own folder: its snapshots and run folders, kept when the test fails.
  testsupport::TempFolder folder_{"boss"};
  const std::string temp_ = folder_.str();
};

}  // namespace bosstest
