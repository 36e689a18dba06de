// Model trees: reading the file into the tree, selections, the post-order world update with
// its one-frame lag per level, deleting sibling chains, and bad files.
#include <string>

#include "fixtures.h"
#include "toolkit/tree_data.h"

using namespace tktest;

namespace {

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(sizeof cwd_, cwd_);
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.path().c_str()));
    tree_ = NewTreeData(nullptr);  // no device: structure only, no meshes
    ASSERT_NE(tree_, nullptr);
    ClearBoxes();
  }
  void TearDown() override {
    if (tree_) tree_->Release(tree_);
    SetCurrentDirectoryA(cwd_);
  }
  void Load(const std::vector<uint8_t>& file) {
    dir_.Write("t.mdf", file);
    tree_->Load(tree_, "t.mdf", nullptr, 0);
  }
  // The tree in pre-order as "id(parent)" words.
  std::string Shape() {
    std::string s;
    Walk(tree_->root, &s);
    return s;
  }
  static void Walk(TreeNode* n, std::string* s) {
    for (; n; n = n->nextSibling) {
      *s += std::to_string(n->id) + "(" + (n->parent ? std::to_string(n->parent->id) : "-") + ") ";
      if (n->nextSibling) {
        EXPECT_EQ(n->nextSibling->prevSibling, n);
      }
      Walk(n->firstChild, s);
    }
  }

  char cwd_[4096] = {};
  TempDir dir_;
  TreeData* tree_ = nullptr;
};

}  // namespace

TEST_F(TreeTest, InitGivesTheRootAndTheSlots) {
  EXPECT_EQ(tree_->Init, TreeData_Init);
  EXPECT_EQ(tree_->Load, TreeData_Load);
  ASSERT_NE(tree_->root, nullptr);
  EXPECT_EQ(tree_->current, tree_->root);
  EXPECT_STREQ(tree_->root->name, "root.x");
  EXPECT_EQ(tree_->root->meshLoaded, 0);  // no MDF/root.x here (and no device)
  EXPECT_EQ(tree_->nodeCount, 0u);
  Load(Mdf({}));
  EXPECT_EQ(Shape(), "0(-) ");
  EXPECT_EQ(tree_->lastId, 0);
}

TEST_F(TreeTest, RecordsHangUnderTheirParentsInFileOrder) {
  Load(Mdf({{0, 1, "a.x", Translation(1, 0, 0)},
            {1, 2, "b.x", Translation(0, 1, 0)},
            {0, 3, "c.x", Translation(0, 0, 1)}}));
  EXPECT_EQ(Shape(), "0(-) 1(0) 2(1) 3(0) ");
  EXPECT_EQ(tree_->lastId, 3);
  EXPECT_EQ(tree_->nodeCount, 3u);
  TreeNode* two = tree_->root->firstChild->firstChild;
  EXPECT_STREQ(two->name, "b.x");
  EXPECT_EQ(two->world._41, 1);  // combined with the parent's world when added
  EXPECT_EQ(two->world._42, 1);
}

TEST_F(TreeTest, WorldUpdateLagsOneFramePerLevel) {
  Load(Mdf({{0, 1, "a.x", Identity()}, {1, 2, "b.x", Identity()}}));
  TreeNode* one = tree_->root->firstChild;
  TreeNode* two = one->firstChild;
  tree_->root->local = Translation(5, 0, 0);
  float seen[3][3];
  for (int pass = 0; pass < 3; ++pass) {
    tree_->UpdateMatrices(&tree_->root);
    seen[pass][0] = tree_->root->world._41;
    seen[pass][1] = one->world._41;
    seen[pass][2] = two->world._41;
  }
  const float expect[3][3] = {{5, 0, 0}, {5, 5, 0}, {5, 5, 5}};
  for (int p = 0; p < 3; ++p)
    for (int n = 0; n < 3; ++n) EXPECT_EQ(seen[p][n], expect[p][n]) << "pass " << p << " node " << n;
}

TEST_F(TreeTest, SelectionsFindTheFirstInPreOrder) {
  Load(Mdf({{0, 1, "arm.x", Identity()},
            {1, 2, "hand.x", Identity()},
            {0, 3, "hand.x", Identity()},
            {3, 4, "arm.x", Identity()}}));
  tree_->SelectNodeByName(tree_, &tree_->root, "hand.x");
  EXPECT_EQ(tree_->current->id, 2);
  tree_->SelectNodeByName(tree_, &tree_->root, "arm.x");
  EXPECT_EQ(tree_->current->id, 1);
  tree_->SelectNodeByName(tree_, &tree_->root, "ARM.X");  // exact bytes only
  EXPECT_EQ(tree_->current->id, 1);
  TreeData_SelectNodeById(tree_, &tree_->root, 4);
  EXPECT_EQ(tree_->current->id, 4);
  TreeData_SelectNodeById(tree_, &tree_->root, 0);
  EXPECT_EQ(tree_->current, tree_->root);
  TreeData_SelectNodeById(tree_, &tree_->root, 77);
  EXPECT_EQ(tree_->current, tree_->root);
}

TEST_F(TreeTest, AddNodeWithNewIdsAndDeletingASiblingChain) {
  Load(Mdf({{0, 1, "a.x", Identity()}, {0, 2, "b.x", Identity()}, {0, 3, "c.x", Identity()},
            {2, 4, "d.x", Identity()}}));
  TreeNode* extra = new TreeNode();
  tree_->current = tree_->root->firstChild;  // node 1
  tree_->AddNode(tree_, extra, 0);
  EXPECT_EQ(extra->id, 5);  // lastId + 1 (the file's last id was 4)
  EXPECT_EQ(extra->parentId, 1);
  EXPECT_EQ(tree_->nodeCount, 5u);
  // Deleting through node 1's nextSibling removes 2 (with 4) and 3; a cursor on a deleted
  // node falls back to the root.
  TreeData_SelectNodeById(tree_, &tree_->root, 4);
  tree_->DeleteNodes(tree_, &tree_->root->firstChild->nextSibling);
  EXPECT_EQ(Shape(), "0(-) 1(0) 5(1) ");
  EXPECT_EQ(tree_->nodeCount, 2u);
  EXPECT_EQ(tree_->current, tree_->root);
}

TEST_F(TreeTest, BadFilesAreBoundedAndKeepWhatWasWhole) {
  // Missing file: the box, the root alone.
  tree_->Load(tree_, "none.mdf", nullptr, 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"TreeData|File Open Error!!"}));
  EXPECT_EQ(Shape(), "0(-) ");

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* shape;
  };
  std::vector<uint8_t> truncated = Mdf({{0, 1, "a.x", Identity()}, {1, 2, "b.x", Identity()}});
  truncated.resize(truncated.size() - 10);
  std::vector<uint8_t> negative = Mdf({{0, 1, "a.x", Identity()}, {0, 2, "b.x", Identity()}});
  negative[4 + 67 + 3 + 2] = 0x80;  // second record's length byte: -128
  std::vector<uint8_t> huge = Mdf({{0, 1, "a.x", Identity()}}, 0xFFFFFFFFu);
  std::vector<uint8_t> orphan = Mdf({{0, 1, "a.x", Identity()}, {9, 2, "b.x", Identity()}});
  const Case cases[] = {
      {"empty file", {}, "0(-) "},
      {"short count", {1, 0}, "0(-) "},
      {"truncated second record", truncated, "0(-) 1(0) "},
      {"negative name length", negative, "0(-) 1(0) "},
      {"count far beyond the records", huge, "0(-) 1(0) "},
      // A parent that is not in the tree: attached to the current node (the previous record's
      // parent), as the format always did.
      {"unknown parent", orphan, "0(-) 1(0) 2(0) "},
  };
  for (const Case& c : cases) {
    tree_->Release(tree_);
    tree_ = NewTreeData(nullptr);
    Load(c.file);
    EXPECT_EQ(Shape(), c.shape) << c.what;
  }
}

TEST_F(TreeTest, ATreeOfTheMostNodesReleasesWithoutDeepRecursionTrouble) {
  // 255 siblings under the root, then a count claiming more: the reader stops at 255 records.
  std::vector<MdfNode> nodes;
  for (int i = 1; i <= 255; ++i) nodes.push_back({0, i, "n.x", Identity()});
  std::vector<uint8_t> file = Mdf(nodes, 100000);
  for (int i = 0; i < 5; ++i) {  // records past the cap are never read
    std::vector<uint8_t> more = Mdf({{0, 1, "x.x", Identity()}});
    file.insert(file.end(), more.begin() + 4, more.end());
  }
  Load(file);
  EXPECT_EQ(tree_->lastId, 255);
  int count = 0;
  for (TreeNode* n = tree_->root->firstChild; n; n = n->nextSibling) ++count;
  EXPECT_EQ(count, 255);
  tree_->UpdateMatrices(&tree_->root);
}
