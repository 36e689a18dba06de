// Message frames and windows: texture sizes, 8-bit ids, lookups on the first match, wrapping
// by the text area, what DrawWindows asks of the sprite, and the picture on the device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quillet.h"
#include "layer_fixture.h"
#include "recording_sprite.h"

namespace {

using layertest::At;
using layertest::LayerDeviceTest;
using layertest::Near;
using layertest::RecordingSprite;

// Each test starts with a fresh manager on the fixture's device, sprite and window, already
// holding the default font. The tests read the record's lists directly, so they depend on windows
// and frames being appended in the order they are added.
class MessageWindows : public LayerDeviceTest {
 protected:
  // Set in the constructor because the base SetUp runs later, so the size is in place before any
  // of its code.
  MessageWindows() {
    width_ = 256;
    height_ = 96;
  }
  void SetUp() override {
    LayerDeviceTest::SetUp();
    q = CreateQLManager(layertest::LoadTexture, sprite_, dev_, window_);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q->font, nullptr);
    ASSERT_NE(q->dc, nullptr);
  }
  // DeleteAll comes first because DeleteQLManager frees only the font, the context and the record;
  // textures still in the lists would leak. The base TearDown goes last, since window_ is still
  // needed to release the context.
  void TearDown() override {
    if (q) {
      q->DeleteAll(q);
      EXPECT_EQ(q->windows, nullptr);
      EXPECT_EQ(q->frames, nullptr);
      DeleteQLManager(q, window_);
    }
    LayerDeviceTest::TearDown();
  }
  // A frame of w x h: a light border of 4 pixels round a dark inside.
  std::string FrameImage(int w, int h) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        px[size_t(y) * w + x] = (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) ? 0xFFC0C0FF : 0xFF102040;
    return WriteImage("frame.png", w, h, px);
  }
  // The rightmost column with a texel of non-zero alpha in any row, or -1 when the texture is
  // fully transparent. It shows both whether text was printed and how far a line ran before it
  // wrapped.
  int LitRight(MessageWindow* w) {
    std::vector<uint32_t> px = ReadTexture(w->texture);
    int right = -1;
    for (int y = 0; y < w->texHeight; ++y)
      for (int x = 0; x < w->texWidth; ++x)
        if (px[size_t(y) * w->texWidth + x] >> 24) right = std::max(right, x);
    return right;
  }
  QLManager* q = nullptr;
};

// Sides are rounded up separately: 257 x 3 gives 512 x 4, 580 x 120 gives 1024 x 128, and an empty
// area still gets 2 x 2.
TEST_F(MessageWindows, FramedWindowTexturesArePowersOfTwo) {
  struct {
    RECT area;
    int w, h;
  } cases[] = {{{0, 0, 1, 1}, 2, 2},         {{0, 0, 256, 16}, 256, 16},
               {{10, 0, 267, 3}, 512, 4},    {{20, 10, 600, 130}, 1024, 128},
               {{5, 5, 5, 5}, 2, 2}};
  int id = 0;
  for (auto c : cases) {
    q->AddFrame(q, id, "", c.area);
    ASSERT_EQ(q->AddWindow(q, id, id, 0, 0), 1);
    // New windows go to the end of the list, so the one just added is the last.
    MessageWindow* w = q->windows;
    while (w->next) w = w->next;
    EXPECT_EQ(w->texWidth, c.w) << id;
    EXPECT_EQ(w->texHeight, c.h) << id;
    D3DSURFACE_DESC d{};
    w->texture->GetLevelDesc(0, &d);
    EXPECT_EQ(int(d.Width), c.w);
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
    ++id;
  }
  EXPECT_EQ(q->AddWindow(q, 50, 99, 0, 0), 0) << "no frame 99";
  EXPECT_EQ(q->AddPlainWindow(q, 51, 0, 0, 100, 30), 1);
  // A width of 0 never reaches the device: the preset error gives the INVALIDCALL box, then
  // AppendWindow adds its own.
  EXPECT_EQ(q->AddPlainWindow(q, 52, 0, 0, 0, 30), 0);
  // Entries read caption, bar, text. The unknown frame 99 returned 0 without a box, so just the
  // two from the zero width appear.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"|INVALIDCALL", "FAILED|CreateTexture"}));
}

TEST_F(MessageWindows, IdsAreEightBitAndLookupsTakeTheFirst) {
  q->AddFrame(q, 3, "", RECT{0, 0, 32, 16});
  q->AddFrame(q, 3 + 256, "", RECT{0, 0, 64, 16});
  // 259 is cut to 8 bits, 259 - 256 = 3, and both frames carry that id, so the earlier one is
  // found.
  EXPECT_EQ(q->FindFrame(q, 259), q->frames);
  EXPECT_EQ(q->FindFrame(q, 4), nullptr);
  ASSERT_EQ(q->AddPlainWindow(q, 0, 1, 1, 32, 32), 1);
  ASSERT_EQ(q->AddPlainWindow(q, 256, 2, 2, 32, 32), 1);  // the same id 0
  MessageWindow *first = q->windows, *second = first->next;
  // 256 is cut to 0 here as well, which moves the first window and leaves the second at 2.
  q->SetWindowPosition(q, 256, 40, 50);
  EXPECT_EQ(first->x, 40);
  EXPECT_EQ(second->x, 2);
  q->SetWindowVisible(q, 0, 0);
  EXPECT_EQ(first->visible, 0);
  EXPECT_EQ(second->visible, 1);
  q->PrintText(q, 0, "あ");
  EXPECT_GE(LitRight(first), 0);
  EXPECT_EQ(LitRight(second), -1);

  // Unknown ids change nothing.
  q->PrintText(q, 7, "あ");
  q->SetWindowPosition(q, 7, 9, 9);
  q->ClearWindow(q, 7);
  q->DeleteWindow(q, 7);
  q->DeleteFrame(q, 7);
  q->SetWindowVisible(q, 7, 0);
  EXPECT_EQ(q->windows, first);
  EXPECT_EQ(first->x, 40);
  EXPECT_GE(LitRight(first), 0);

  q->ClearWindow(q, 0);  // transparent again
  EXPECT_EQ(LitRight(first), -1);
  // With the first window gone, the second one of id 0 becomes the match for later lookups.
  q->DeleteWindow(q, 0);
  EXPECT_EQ(q->windows, second);
  EXPECT_TRUE(Boxes().empty());
}

// Twenty full-width cells of 20 pixels need 400. The framed window wraps at its 280 pixel text
// area, not at its 512 pixel texture; the plain one has room for all of them on one line, the last
// cell starting at 380.
TEST_F(MessageWindows, TextWrapsAtTheTextAreaWidth) {
  std::string text;
  for (int k = 0; k < 20; ++k) text += "あ";
  q->AddFrame(q, 1, "", RECT{20, 0, 300, 120});  // 280 wide, texture 512
  q->AddWindow(q, 1, 1, 0, 0);
  q->AddPlainWindow(q, 2, 0, 0, 512, 128);
  q->PrintText(q, 1, text.c_str());
  q->PrintText(q, 2, text.c_str());
  MessageWindow *framed = q->windows, *plain = framed->next;
  EXPECT_EQ(framed->texWidth, 512);
  EXPECT_LT(LitRight(framed), 280);
  EXPECT_GE(LitRight(framed), 260) << "fourteen cells of 20 fill the line";
  EXPECT_GE(LitRight(plain), 380) << "a plain window wraps at its own width";

  // Deleting the frame under a window leaves a plain window, never a dangling frame.
  q->DeleteFrame(q, 1);
  EXPECT_EQ(q->frames, nullptr);
  EXPECT_EQ(framed->frame, nullptr);
  // Without a frame the wrap width falls back to texWidth, 512, so the same text now fits on one
  // line of the unchanged texture.
  q->PrintText(q, 1, text.c_str());
  EXPECT_GE(LitRight(framed), 380);
  // Drawing must also cope with the frame pointer that DeleteFrame has cleared.
  Frame([&] { q->DrawWindows(q); });
}

TEST_F(MessageWindows, DrawWindowsPutsTheTextAreaOnThePosition) {
  RecordingSprite rec;
  // Replaces the real sprite so that the calls and their arguments can be checked without looking
  // at pixels.
  q->sprite = &rec;
  const std::string frame = FrameImage(64, 32);
  q->AddFrame(q, 1, frame.c_str(), RECT{8, 6, 56, 26});
  q->AddFrame(q, 2, (dir_ + "/missing.png").c_str(), RECT{0, 0, 16, 16});
  ASSERT_NE(q->frames->texture, nullptr);
  EXPECT_EQ(q->frames->next->texture, nullptr);  // kept, draws nothing
  q->AddWindow(q, 1, 1, 100, 50);
  q->AddWindow(q, 2, 2, 10, 10);
  q->AddPlainWindow(q, 3, 7, 8, 16, 16);
  q->AddPlainWindow(q, 4, 0, 0, 16, 16);
  q->SetWindowVisible(q, 4, 0);
  q->DrawWindows(q);
  // Four draws: the first frame's image and then its text, followed by the texts of windows 2 and
  // 3. Frame 2 has no image and window 4 is hidden, so neither adds a call.
  ASSERT_EQ(rec.Sequence(), "Begin Draw Draw Draw Draw End");
  const auto& c = rec.calls;
  EXPECT_EQ(c[1].texture, q->frames->texture);
  // The frame is shifted back by its text area's corner: 100 - 8 = 92 and 50 - 6 = 44. The text
  // itself then lands on the window's position.
  EXPECT_EQ(c[1].at.x, 92.0f);
  EXPECT_EQ(c[1].at.y, 44.0f);
  EXPECT_EQ(c[2].texture, q->windows->texture);
  EXPECT_EQ(c[2].at.x, 100.0f);
  EXPECT_EQ(c[3].texture, q->windows->next->texture);  // its frame has no image
  EXPECT_EQ(c[4].at.y, 8.0f);
  for (size_t k = 1; k < 5; ++k) {
    EXPECT_FALSE(c[k].hasSrc || c[k].hasCenter);
    EXPECT_EQ(c[k].color, 0xFFFFFFFFu);
    EXPECT_EQ(c[k].rotation, 0.0f);
  }
  EXPECT_FALSE(rec.scaled);
  // The manager outlives the local recorder, so the real sprite goes back before rec is destroyed.
  q->sprite = sprite_;
}

TEST_F(MessageWindows, FramedTextMatchesTheReference) {
  const std::string frame = FrameImage(240, 80);
  q->AddFrame(q, 1, frame.c_str(), RECT{8, 8, 232, 72});  // text area 224 x 64
  // The 224 pixel width rounds up to a 256 pixel texture, while the text still wraps at 224.
  ASSERT_EQ(q->AddWindow(q, 1, 1, 16, 12), 1);            // frame at (8, 4)
  q->SetFont(q, 20, "MS ゴシック", 0xFFFFFFFF);
  q->PrintText(q, 1, "メッセージ表示：漢字とかな、ABCの折り返し。");
  // A second window over the first, cleared after printing: transparent, the frame shows.
  ASSERT_EQ(q->AddPlainWindow(q, 2, 16, 60, 128, 32), 1);
  q->PrintText(q, 2, "消える");
  q->ClearWindow(q, 2);
  // A new font and colour affect later prints only; the first window keeps the pixels it already
  // has.
  q->SetFont(q, 16, "ＭＳ 明朝", 0xFFFFD040);
  ASSERT_EQ(q->AddPlainWindow(q, 3, 150, 76, 128, 32), 1);
  q->PrintText(q, 3, "明朝体");
  Frame([&] { q->DrawWindows(q); });
  const std::vector<uint32_t> px = ReadBack();
  // The frame starts at (8, 4), so this is its local pixel (1, 1), within the 4 pixel border.
  EXPECT_TRUE(Near(At(px, width_, 9, 5), 0xFFC0C0FF));     // the frame's border
  // Local pixel (12, 66) of the frame, which the second window also covers. The dark inside shows
  // there only if the cleared texture is transparent.
  EXPECT_TRUE(Near(At(px, width_, 20, 70), 0xFF102040));   // inside, under the cleared window
  EXPECT_TRUE(layertest::MatchesReference("Quillet", "message-window", width_, height_, px,
                                          dir_, 40, 60));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MessageWindows, LongFaceNamesAndMissingFontsAreSafe) {
  const std::string face(300, 'F');
  // The name is far longer than LF_FACESIZE, so SetFont has to cut it before it reaches GDI.
  q->SetFont(q, 20, face.c_str(), 0xFFFFFFFF);
  ASSERT_NE(q->font, nullptr);  // the best match the system offers
  q->AddPlainWindow(q, 1, 0, 0, 64, 32);
  q->PrintText(q, 1, "あ");
  EXPECT_GE(LitRight(q->windows), 0);
  // Without a font the text is rendered with the context's font, after the box.
  DeleteObject(q->font);
  // Cleared by hand so that DeleteQLManager does not delete the font a second time. Selecting a
  // null font then fails, which is the case wanted here.
  q->font = nullptr;
  q->PrintText(q, 1, "あ");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"|SelectObject_Error"}));
}

}  // namespace
