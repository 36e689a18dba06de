// InitApp.ini, the script list and the scripts. Scripts are written here in UTF-8 and
// stored in code page 932 with LF line ends, as the interpreter reads them.
#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "generators.hpp"

namespace dd {

namespace {

// Converts a whole text in one call. The output buffer is sized for the worst case, as a CP932
// character takes at most two bytes and a UTF-8 one at least one; outLeft then tells how much
// stayed unused, and the resize cuts that off.
std::string ToCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP932 converter");
  std::string out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  // Saved at once, because iconv_close may change errno. Closing before the throw also keeps the
  // descriptor from leaking.
  int err = errno;
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) {
    // iconv counts inLeft down as it goes, so this is the byte where it stopped. The message shows
    // up to 20 bytes before it and 40 in all, cut by bytes, so it may begin or end inside a
    // character.
    size_t at = utf8.size() - inLeft;
    throw std::runtime_error("text not representable in CP932 (errno " + std::to_string(err) +
                             ") near: " + utf8.substr(at > 20 ? at - 20 : 0, 40));
  }
  out.resize(out.size() - outLeft);
  return out;
}

// A script being written: one command or comment per line.
class Script {
 public:
  explicit Script(const std::string& comment) { Comment(comment); }
  void Comment(const std::string& c) { text_ += "; " + c + "\n"; }
  void Blank() { text_ += "\n"; }
  // A command line; mark is "", "|" (run on in the same frame) or "@" (wait for the player).
  void Cmd(const std::string& name, const std::string& args, const char* mark = "|") {
    text_ += name + "[" + args + "]" + mark + "\n";
  }
  // Clears the window first, so texts do not pile up, and then shows the new one. The clear runs
  // on in the same frame; only the text waits for the player.
  void Say(int window, const std::string& text) {
    Cmd("msclr", std::to_string(window));
    Cmd("msmsg", std::to_string(window) + ",\"" + text + "\"", "@");
  }
  // Moves a sprite from (x0, y) to (x1, y) over n frames, one line per frame.
  void Slide(int layerNumber, int item, int x0, int x1, int y, int n) {
    // Starts at 1 because the sprite already stands at x0, and ends exactly on x1. Multiplying
    // before dividing keeps rounding errors from adding up: -260 to 40 in 10 frames gives -230,
    // -200 and so on to 40.
    for (int i = 1; i <= n; ++i) {
      int x = x0 + (x1 - x0) * i / n;
      Cmd("lypos", std::to_string(layerNumber) + "," + std::to_string(item) + "," + std::to_string(x) + "," +
                       std::to_string(y),
          "");
    }
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

const char* kFont = "\"ＭＳ ゴシック\"";
const char* kNarrationFont = "\"ＭＳ 明朝\"";
const std::string kAdv = "DATA/bitmap/ADV/";

std::string Q(const std::string& s) { return "\"" + s + "\""; }

// The window set-up shared by the adventure scenes: frame 1, window 1 along the bottom.
void OpenAdventureWindow(Script& s) {
  s.Cmd("msfrm", "1," + Q(kAdv + "frame.png") + ",24,18,584,118");
  s.Cmd("msfnt", std::string("20,") + kFont + ",255,255,255,255");
  s.Cmd("msadd", "1,1,40,356");
  s.Cmd("msvis", "1,0");
}

void Background(Script& s, const std::string& element, const std::string& file) {
  s.Cmd("lycrs", Q("bg") + ",1," + Q(element) + "," + Q(kAdv + file) + ",0,0,0,0,0,0,0,0,0");
}

// Names the picture as an element of the chara layer, then places it as the numbered item that Dim
// and Slide refer to, so the layer has to exist first. An x of 660 parks it right of the 640-pixel
// window until a Slide brings it in.
void Portrait(Script& s, int item, const std::string& element, const std::string& file, int x) {
  s.Cmd("lyael", Q("chara") + "," + Q(element) + "," + Q(kAdv + file));
  s.Cmd("lyasp", Q("chara") + "," + Q(element) + "," + std::to_string(item) + ",0," + std::to_string(x) +
                     ",60,0,0,0,0,0,0,0");
}

// Dims a portrait that is not speaking, or brings it back to full colour.
void Dim(Script& s, int item, bool dim) {
  // Sets one of two fixed states, which lasts until the next call for that item, so scenes call
  // this for both sides when the speaker changes. Only the last three values differ.
  s.Cmd("lycol", Q("chara") + "," + std::to_string(item) + (dim ? ",255,150,150,170" : ",255,255,255,255"));
}

// The chapter card: a plate with the chapter's name and a turning propeller emblem.
void ChapterCard(Script& s, const std::string& card) {
  s.Cmd("lycrl", "30," + Q("card"));
  s.Cmd("lycrs", Q("card") + ",1," + Q("plate") + "," + Q(kAdv + card) + ",140,200,0,0,0,0,0,0,0");
  s.Cmd("lycrs", Q("card") + ",2," + Q("emblem") + "," + Q(kAdv + "emblem.png") + ",150,208,0,0,0,0,0,0,0");
  s.Cmd("lyrc", Q("card") + ",2,32,32");
  // Twelve steps of 30 degrees, one a frame, make a full turn. It ends on 360, the same as 0, so
  // the second turn below goes on without a jump.
  for (int a = 30; a <= 360; a += 30) s.Cmd("lydeg", Q("card") + ",2," + std::to_string(a), "");
  s.Cmd("start", "");
  for (int a = 30; a <= 360; a += 30) s.Cmd("lydeg", Q("card") + ",2," + std::to_string(a), "");
  s.Cmd("lyvis", Q("card") + ",0");
}

// Clears what a script cut short may have left (a stage lost during its dialogue, a result
// scene left early): windows, frames and the layers these scripts make. Deleting what is not
// there does nothing.
void Tidy(Script& s) {
  s.Cmd("msdel", "");
  // A layer name that a script newly creates has to be added here as well, or it could outlive a
  // script that was cut short.
  for (const char* layer : {"face", "card", "chara", "bg"}) s.Cmd("lydel", Q(layer));
}

// The fade to black has no run-on mark and comes before the deletions, so the layers vanish behind
// it and not in the player's view.
void CloseAdventure(Script& s) {
  s.Cmd("msvis", "1,0");
  s.Cmd("effect", "0,6", "");
  s.Cmd("bstop", "");
  s.Cmd("msdel", "");
  s.Cmd("lydel", Q("card"));
  s.Cmd("lydel", Q("chara"));
  s.Cmd("lydel", Q("bg"));
  s.Cmd("end", "", "");
}

std::string Adventure1() {
  Script s("第1話 港の朝: 港に鉄クズ団の機械が迫る");
  Tidy(s);
  s.Comment("タイトルの白いフェードから続けて、白で覆ったところから始める");
  // The scene is built behind this cover: 255 covers at once, and the slower effect 1,5 further
  // down uncovers it when background, portraits, window and music are set up.
  s.Cmd("effect", "1,255", "");
  s.Cmd("lycrl", "10," + Q("bg"));
  Background(s, "harbor", "harbor.jpg");
  // Number 20 and the name chara mean the same layer: Slide and lypos address it by number,
  // Portrait, Dim and lyvis by name.
  s.Cmd("lycrl", "20," + Q("chara"));
  Portrait(s, 1, "sora", "sora.png", -260);
  Portrait(s, 2, "mina", "mina.bmp", 660);
  OpenAdventureWindow(s);
  s.Cmd("bplay", Q("DATA/sound/adv/umi.ogg"));
  s.Cmd("effect", "1,5", "");
  ChapterCard(s, "card1.png");
  s.Blank();
  // Narration has its own font and colour, so each narrated passage has to be followed by the
  // msfnt that switches back before anyone speaks.
  s.Cmd("msfnt", std::string("20,") + kNarrationFont + ",255,255,240,200");
  s.Cmd("msvis", "1,1");
  s.Say(1, "空と海しかない群島、スターグレイド。");
  s.Say(1, "この島々の港を、今日も小さなプロペラ機が守っている。");
  s.Cmd("msfnt", std::string("20,") + kFont + ",255,255,255,255");
  s.Slide(20, 1, -260, 40, 60, 10);
  s.Say(1, "ソラ「よし、今日もいい風だ！」");
  s.Slide(20, 2, 660, 380, 60, 10);
  Dim(s, 1, true);
  s.Say(1, "ミナ「ソラ、大変！　鉄クズ団の機械が北の空に出たって！」");
  Dim(s, 1, false);
  Dim(s, 2, true);
  s.Say(1, "ソラ「また港を荒らす気か……。ミナ、機体の準備は？」");
  Dim(s, 2, false);
  Dim(s, 1, true);
  s.Say(1, "ミナ「プロペラも燃料も満タン。いつでも飛べるよ！」");
  s.Blank();
  s.Comment("暗い所から先に覆うマスクで空の場面へ");
  s.Cmd("msvis", "1,0");
  // The first effect covers, the second takes the cover away; between them the old background
  // layer is deleted and made again with the sky picture. The mask file is named only in the
  // covering call.
  s.Cmd("effect", "2,6," + Q(kAdv + "mask_wipe.png"), "");
  s.Cmd("lyvis", Q("chara") + ",0");
  s.Cmd("lydel", Q("bg"));
  s.Cmd("lycrl", "10," + Q("bg"));
  Background(s, "sky", "sky.png");
  s.Cmd("bplay", Q("DATA/sound/adv/kiki.ogg"));
  s.Cmd("effect", "2,6", "");
  s.Cmd("msvis", "1,1");
  s.Cmd("msfnt", std::string("20,") + kNarrationFont + ",255,255,240,200");
  s.Say(1, "北の空。雲のあいだに、鉄の影がいくつも光っている。");
  s.Cmd("msfnt", std::string("20,") + kFont + ",255,255,255,255");
  s.Cmd("lyvis", Q("chara") + ",1");
  // The last exchange left item 1 dimmed, and it speaks now, so it is lit again. Item 2 is moved
  // back beyond the right edge, since the whole layer has just been shown.
  Dim(s, 1, false);
  s.Cmd("lypos", "20,2,660,60");
  s.Say(1, "ソラ「見えた。スターグレイド、行くぞ！」");
  CloseAdventure(s);
  return s.Text();
}

std::string Adventure2() {
  Script s("第2話 夕暮れの海: 海のヌシの話");
  Tidy(s);
  s.Comment("ステージの終わりの黒から続けて、黒で覆ったところから始める");
  s.Cmd("effect", "0,255", "");
  s.Cmd("lycrl", "10," + Q("bg"));
  Background(s, "shop", "workshop.png");
  s.Cmd("lycrl", "20," + Q("chara"));
  Portrait(s, 1, "sora", "sora.png", 40);
  Portrait(s, 2, "gan", "gantetsu.png", 660);
  OpenAdventureWindow(s);
  s.Cmd("bplay", Q("DATA/sound/adv/umi.ogg"));
  s.Cmd("effect", "0,5", "");
  ChapterCard(s, "card2.png");
  s.Cmd("msvis", "1,1");
  s.Say(1, "ソラ「ふう……。あの歩く機械、なんとか止められた」");
  s.Cmd("bplay", Q("DATA/sound/adv/kiki.ogg"));
  s.Slide(20, 2, 660, 360, 60, 12);
  Dim(s, 1, true);
  s.Say(1, "ガンテツ「ガハハ！　鉄クズ号をよくも壊してくれたな！」");
  s.Say(1, "ガンテツ「だが次はそうはいかん。海の底で眠るヌシを起こしてやったわ！」");
  Dim(s, 2, true);
  Dim(s, 1, false);
  s.Say(1, "ソラ「海のヌシ……？　そんなものまで！」");
  // Moves the window to the top for the narration; the second mspos restores the usual (40, 356)
  // for the lines that follow.
  s.Cmd("mspos", "1,40,40");
  s.Cmd("msfnt", std::string("20,") + kNarrationFont + ",255,255,240,200");
  s.Say(1, "ガンテツは高笑いを残して、夕焼けの海へ消えていった。");
  s.Cmd("mspos", "1,40,356");
  s.Cmd("msfnt", std::string("20,") + kFont + ",255,255,255,255");
  s.Cmd("lyvis", Q("chara") + ",0");
  s.Cmd("msvis", "1,0");
  s.Comment("明るい所から先に覆うマスクで夕焼けの場面へ");
  s.Cmd("effect", "3,5," + Q(kAdv + "mask_circle.png"), "");
  s.Cmd("lydel", Q("bg"));
  s.Cmd("lycrl", "10," + Q("bg"));
  Background(s, "sunset", "sunset.png");
  s.Cmd("effect", "3,5", "");
  s.Cmd("msvis", "1,1");
  s.Say(1, "ソラ「夕方の海は荒れる。気を引きしめていこう」");
  CloseAdventure(s);
  return s.Text();
}

std::string Adventure3() {
  Script s("第3話 夕焼けの飛行船: 最後の切り札");
  Tidy(s);
  s.Comment("白く光ったところから夕焼けが見えてくる");
  s.Cmd("effect", "1,255", "");
  s.Cmd("lycrl", "10," + Q("bg"));
  Background(s, "sunset", "sunset.png");
  s.Cmd("lycrl", "20," + Q("chara"));
  Portrait(s, 1, "mina", "mina.bmp", 40);
  Portrait(s, 2, "gan", "gantetsu.png", 360);
  OpenAdventureWindow(s);
  // Both portraits stand at their final places from the start, so the whole layer is hidden until
  // the chapter card has gone.
  s.Cmd("lyvis", Q("chara") + ",0");
  s.Cmd("bplay", Q("DATA/sound/adv/kiki.ogg"));
  s.Cmd("effect", "1,4", "");
  ChapterCard(s, "card3.png");
  s.Cmd("lyvis", Q("chara") + ",1");
  Dim(s, 1, true);
  s.Cmd("msvis", "1,1");
  s.Say(1, "ガンテツ「ぐぬぬ……ヌシまで追い返すとは」");
  s.Say(1, "ガンテツ「ならば最後の切り札、大空中要塞で勝負だ！」");
  Dim(s, 2, true);
  Dim(s, 1, false);
  s.Say(1, "ミナ「ソラ、夕焼けの向こうに大きな飛行船が見える！」");
  s.Say(1, "ミナ「エンジンが四つ。砲台もたくさんついてるよ」");
  // Sora has no portrait in this scene, so the two others are hidden before the narration and the
  // closing line.
  s.Cmd("lyvis", Q("chara") + ",0");
  s.Cmd("msfnt", std::string("20,") + kNarrationFont + ",255,255,240,200");
  s.Say(1, "ソラは深く息をすって、操縦桿をにぎりなおした。");
  s.Cmd("msfnt", std::string("20,") + kFont + ",255,255,255,255");
  s.Say(1, "ソラ「これで終わりにしよう」");
  CloseAdventure(s);
  return s.Text();
}

std::string Adventure4() {
  Script s("最終話 港の夜: 平和がもどる (このあと結果の場面へ)");
  Tidy(s);
  s.Comment("丸いマスクで一度に覆い、中心から開いていく");
  s.Cmd("effect", "2,255," + Q(kAdv + "mask_circle.png"), "");
  s.Cmd("lycrl", "10," + Q("bg"));
  Background(s, "night", "night.jpg");
  s.Cmd("lycrl", "20," + Q("chara"));
  Portrait(s, 1, "sora", "sora.png", -260);
  Portrait(s, 2, "mina", "mina.bmp", 380);
  Portrait(s, 3, "gan", "gantetsu.png", 660);
  OpenAdventureWindow(s);
  s.Cmd("bplay", Q("DATA/sound/adv/umi.ogg"));
  s.Cmd("effect", "2,4", "");
  ChapterCard(s, "card4.png");
  s.Cmd("msvis", "1,1");
  s.Cmd("msfnt", std::string("20,") + kNarrationFont + ",255,255,240,200");
  s.Say(1, "飛行船は海に沈み、群島の空に静かな夜がもどった。");
  s.Cmd("msfnt", std::string("20,") + kFont + ",255,255,255,255");
  s.Slide(20, 1, -260, 40, 60, 10);
  Dim(s, 1, true);
  s.Say(1, "ミナ「おかえり、ソラ！　港のみんなが待ってるよ」");
  Dim(s, 1, false);
  Dim(s, 2, true);
  s.Say(1, "ソラ「ただいま。ちょっと翼がこげちゃった」");
  s.Slide(20, 3, 660, 420, 60, 8);
  // Item 2 is still dimmed from the line before, so dimming item 1 leaves item 3 as the only
  // bright one.
  Dim(s, 1, true);
  s.Say(1, "ガンテツ「……わしの負けだ。港の修理、手伝ってやる」");
  Dim(s, 3, true);
  Dim(s, 1, false);
  s.Say(1, "ソラ「みんなでやれば、すぐ直るさ」");
  // Closes by hand with the same clean-up as CloseAdventure, but through white instead of black.
  s.Cmd("msvis", "1,0");
  s.Cmd("effect", "1,3", "");
  s.Cmd("bstop", "");
  s.Cmd("msdel", "");
  s.Cmd("lydel", Q("card"));
  s.Cmd("lydel", Q("chara"));
  s.Cmd("lydel", Q("bg"));
  s.Cmd("end", "", "");
  return s.Text();
}

// A mid-stage dialogue: a small framed window with a face, advanced by the stage every 3 s.
std::string MidStage(const std::string& comment, const std::vector<std::pair<std::string, std::string>>& lines) {
  Script s(comment);
  s.Cmd("msfrm", "2," + Q(kAdv + "frame_s.png") + ",92,14,470,90");
  s.Cmd("msfnt", std::string("18,") + kFont + ",255,255,255,230");
  s.Cmd("msadd", "2,2,172,372");
  s.Cmd("lycrl", "40," + Q("face"));
  // The window's top left is the text position less the frame's text offset, (80, 358);
  // the 64-pixel face sits in the frame's slot, centred 48 in and half the height down.
  for (const auto& [face, text] : lines) {
    // Making the layer anew drops the previous face, so item 1 is free for the next one.
    s.Cmd("lydel", Q("face"));
    s.Cmd("lycrl", "40," + Q("face"));
    s.Cmd("lycrs", Q("face") + ",1," + Q(face) + "," + Q(kAdv + "face_" + face + ".png") +
                       ",96,378,0,0,0,0,0,0,0");
    s.Say(2, text);
  }
  s.Cmd("msdel", "");
  s.Cmd("lydel", Q("face"));
  s.Cmd("end", "", "");
  return s.Text();
}

// A reward script: three parts split by two stops; the result scene animates in between.
std::string Reward(const std::string& comment, const std::string& verdict, const std::string& item,
                   const std::string& closing) {
  Script s(comment);
  Tidy(s);
  s.Cmd("msfrm", "1," + Q(kAdv + "frame.png") + ",24,18,584,118");
  s.Cmd("msfnt", std::string("20,") + kFont + ",255,255,255,255");
  s.Cmd("msadd", "1,1,40,356");
  s.Say(1, "ミナ「おつかれさま！　結果発表だよ」");
  s.Say(1, verdict);
  // The window is hidden before each stop, so it does not cover the result scene's animation, and
  // is shown again as the first command of the next part.
  s.Cmd("msvis", "1,0");
  s.Cmd("stop", "", "");
  s.Cmd("msvis", "1,1");
  s.Say(1, "ミナ「がんばったソラに、ごほうびがあるんだ」");
  s.Cmd("msvis", "1,0");
  s.Cmd("stop", "", "");
  s.Cmd("msvis", "1,1");
  s.Say(1, item);
  s.Say(1, closing);
  s.Cmd("msdel", "");
  s.Cmd("end", "", "");
  return s.Text();
}

}  // namespace

void WriteSettings(Output& out) {
  out.WriteText("InitApp.ini",
                "[TITLE]\ntitle=Starglade\n"
                "[WINDOW_SIZE]\nwidth=640\nheight=480\n"
                "[ICON]\nicon=\n"
                "[CURSOR]\ncursor=0\n"
                "[WINDOWMODE]\nwindow=1\n");
}

void WriteScripts(Output& out) {
  // One adventure and one mid-stage dialogue per stage; the last adventure leads to the
  // result scene; then the three rewards (score below 5200, below 8500, 8500 and more).
  out.WriteText("DATA/script.list",
                "DATA/script/adv01.txt 1\n"
                "DATA/script/mid01.txt\n"
                "DATA/script/adv02.txt 1\n"
                "DATA/script/mid02.txt\n"
                "DATA/script/adv03.txt 1\n"
                "DATA/script/mid03.txt\n"
                "DATA/script/adv04.txt,2\n"
                "DATA/script/reward1.txt\n"
                "DATA/script/reward2.txt\n"
                "DATA/script/reward3.txt\n");
  // The conversion runs before the write, so a text with a character outside CP932 throws and
  // leaves that file unwritten. The names passed in have to match the paths in the list above.
  auto put = [&out](const char* name, const std::string& text) {
    out.WriteText(std::string("DATA/script/") + name, ToCp932(text));
  };
  put("adv01.txt", Adventure1());
  put("mid01.txt", MidStage("第1話 道中: 歩く機械が近づく",
                            {{"mina", "ミナ「ソラ、聞こえる？　大きな反応が近づいてる！」"},
                             {"sora", "ソラ「あれが鉄クズ団の歩く機械か……！」"},
                             {"mina", "ミナ「手と足と砲台を全部ねらって！」"}}));
  put("adv02.txt", Adventure2());
  put("mid02.txt", MidStage("第2話 道中: 海面の下の影",
                            {{"mina", "ミナ「海の下に大きな影！　浮いてくる！」"},
                             {"sora", "ソラ「これが海のヌシ……でかい！」"},
                             {"mina", "ミナ「目から光線が出るみたい。正面に立たないで！」"}}));
  put("adv03.txt", Adventure3());
  put("mid03.txt", MidStage("第3話 道中: 大空中要塞",
                            {{"gan", "ガンテツ「来たな小僧！　要塞を見て驚け！」"},
                             {"mina", "ミナ「エンジンと砲台を順に落として！」"},
                             {"sora", "ソラ「了解、突っこむ！」"}}));
  put("adv04.txt", Adventure4());
  put("reward1.txt", Reward("ごほうび1: スコア5200未満", "ミナ「スコアはまずまず。次はもっといけるね」",
                            "ミナ「ごほうびは、港のおばあちゃんの手作りあめ玉！」",
                            "ミナ「また一緒に飛ぼうね。ありがとう！」"));
  put("reward2.txt", Reward("ごほうび2: スコア8500未満", "ミナ「すごい！　かなりの腕前だよ」",
                            "ミナ「ごほうびは、新しい飛行服！　ソラにぴったりだよ」",
                            "ミナ「これで次の空も大丈夫。ありがとう！」"));
  put("reward3.txt", Reward("ごほうび3: スコア8500以上", "ミナ「信じられない、最高のスコア！」",
                            "ミナ「ごほうびは、群島の金の勲章！　港の英雄だね」",
                            "ミナ「この空は、ソラが守ったんだ。ありがとう！」"));
}

}  // namespace dd
