// Face matching: the names the game's data uses for Japanese faces, mapped through a small
// table, and everything else through fontconfig, with the character set as a language hint.
#include <fontconfig/fontconfig.h>

#include <cstring>

#include "gdi_internal.h"
#include "plat.h"

namespace plat::gdi {
namespace {

// Full-width ASCII (U+FF01..U+FF5E) and the ideographic space to ASCII, other spaces and
// ASCII case dropped, the Japanese words for the two styles spelled in Latin letters.
std::string NormalisedName(const std::string& utf8) {
  std::string s;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    // Needs two more bytes in the string, so a truncated sequence at the end falls through and is
    // copied as it stands. Other characters with this lead byte, such as half-width katakana, are
    // copied too.
    if (c == 0xEF && i + 2 < utf8.size()) {  // U+FF01..U+FF5E: EF BC 81 .. EF BD 9E
      unsigned char b1 = utf8[i + 1], b2 = utf8[i + 2];
      // For the full-width A, EF BC A1, this gives 0xF000 | 0xF00 | 0x21 = 0xFF21; the next steps
      // turn that into 0x41, 'A', and then 'a'.
      uint32_t cp = 0xF000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
      if (cp >= 0xFF01 && cp <= 0xFF5E) {
        char a = char(cp - 0xFF01 + 0x21);
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        s += a;
        i += 3;
        continue;
      }
    }
    if (c == 0xE3 && i + 2 < utf8.size() && (unsigned char)utf8[i + 1] == 0x80 &&
        (unsigned char)utf8[i + 2] == 0x80) {  // U+3000
      i += 3;
      continue;
    }
    if (c == ' ' || c == '-' || c == '_') {
      ++i;
      continue;
    }
    // Bytes of other multi-byte characters pass through here one at a time. They are all 0x80 or
    // above, so neither the case change nor the separator test can touch them.
    s += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c);
    ++i;
  }
  auto replace = [&s](const char* from, const char* to) {
    // The search restarts from the beginning after each replacement, so a replacement that
    // contained its own search text would loop forever.
    for (size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, strlen(from), to);
  };
  replace("ゴシック", "gothic");
  replace("明朝", "mincho");
  return s;
}

struct KnownFace {
  // Compared for exact equality with NormalisedName's result, so a key with a capital, space,
  // hyphen or underscore would never match.
  const char* key;     // normalised name
  const char* family;  // the installed face it becomes
};
const KnownFace kKnownFaces[] = {
    {"msgothic", "IPAGothic"},   {"mspgothic", "IPAPGothic"}, {"msuigothic", "IPAPGothic"},
    {"msmincho", "IPAMincho"},   {"mspmincho", "IPAPMincho"}, {"system", "IPAGothic"},
    {"fixedsys", "IPAGothic"},   {"terminal", "IPAGothic"},
};

bool FcReady() {
  // FcInit runs once per process, and a failure is remembered: every later match then fails at
  // once.
  static bool ok = FcInit();
  return ok;
}

const char* LanguageOf(BYTE charSet) {
  return charSet == ANSI_CHARSET ? "en" : "ja";
}

// The strings fetched here belong to the pattern, so they are copied into out before the caller
// destroys it. Only a missing file is a failure; a missing index stays 0 and a missing family
// becomes empty.
bool Matched(FcPattern* found, FaceChoice* out) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(found, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
  int index = 0;
  FcPatternGetInteger(found, FC_INDEX, 0, &index);
  FcChar8* family = nullptr;
  FcPatternGetString(found, FC_FAMILY, 0, &family);
  out->file = reinterpret_cast<const char*>(file);
  out->index = index;
  out->family = family ? reinterpret_cast<const char*>(family) : "";
  return true;
}

bool HasLanguage(FcPattern* found, const char* lang) {
  FcLangSet* ls = nullptr;
  if (FcPatternGetLangSet(found, FC_LANG, 0, &ls) != FcResultMatch || !ls) return false;
  // Only an exact language match counts; one that differs in territory is refused.
  return FcLangSetHasLang(ls, reinterpret_cast<const FcChar8*>(lang)) == FcLangEqual;
}

// Runs a match of p (consumed). When needLang is set, a face without that language fails.
bool RunMatch(FcPattern* p, const char* needLang, FaceChoice* out) {
  // Both substitutions must come before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, p, &result);
  FcPatternDestroy(p);
  if (!found) return false;
  // FcFontMatch returns the nearest face even when it suits poorly, so the language has to be
  // checked afterwards. Matched comes last, leaving out untouched when the language is missing.
  bool ok = (!needLang || HasLanguage(found, needLang)) && Matched(found, out);
  FcPatternDestroy(found);
  return ok;
}

const char* GenericFamily(BYTE pitchAndFamily) {
  switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return "serif";
    case FF_SWISS: return "sans-serif";
    case FF_MODERN: return "monospace";
    case FF_SCRIPT: return "cursive";
    case FF_DECORATIVE: return "fantasy";
    default: return nullptr;
  }
}

FcPattern* BasePattern(const LOGFONTA& lf, const char* lang) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  FcPatternAddBool(p, FC_OUTLINE, FcTrue);
  int weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
  // Fontconfig has its own weight scale: 400 becomes 80 and 700 becomes 200.
  FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(p, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH) FcPatternAddInteger(p, FC_SPACING, FC_MONO);
  return p;
}

}  // namespace

std::string KnownFaceFamily(const std::string& utf8Name) {
  std::string key = NormalisedName(utf8Name);
  for (const KnownFace& k : kKnownFaces)
    if (key == k.key) return k.family;
  return {};
}

bool MatchFace(const LOGFONTA& lf, FaceChoice* out) {
  if (!FcReady()) return false;
  // A name that fills the whole array has no terminator, hence the bounded length.
  std::string name = Cp932ToUtf8(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
  std::string known = KnownFaceFamily(name);
  std::string family = known.empty() ? name : known;
  const char* lang = LanguageOf(lf.lfCharSet);
  const char* generic = GenericFamily(lf.lfPitchAndFamily);

  // The face asked for (or its stand-in), then the generic family, with the language.
  FcPattern* p = BasePattern(lf, lang);
  if (!family.empty())
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Added after the requested name because fontconfig prefers families in the order they were
  // added.
  if (generic) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
  if (RunMatch(p, lang, out)) return true;

  // Fontconfig's best face for the language alone.
  p = BasePattern(lf, lang);
  // Weight, slant and pitch still apply here; only the requested name is dropped. RunMatch
  // destroyed the earlier pattern, so each attempt builds a new one.
  FcPatternAddString(p, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(generic ? generic : "sans-serif"));
  if (RunMatch(p, lang, out)) return true;

  // Any face at all.
  p = FcPatternCreate();
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  return RunMatch(p, nullptr, out);
}

// The result depends on the character alone, not on weight or style, which lets FaceForChar keep
// one answer per character for all fonts.
bool MatchFaceForChar(char32_t ch, FaceChoice* out) {
  if (!FcReady()) return false;
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, ch);
  FcPatternAddCharSet(p, FC_CHARSET, cs);
  // The pattern holds its own reference to the set, so this one can be released.
  FcCharSetDestroy(cs);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, p, &result);
  FcPatternDestroy(p);
  if (!found) return false;
  FcCharSet* has = nullptr;
  // The character set only steers the match, so the face found may still lack the character and
  // must be checked.
  bool ok = FcPatternGetCharSet(found, FC_CHARSET, 0, &has) == FcResultMatch && has &&
            FcCharSetHasChar(has, ch) && Matched(found, out);
  FcPatternDestroy(found);
  return ok;
}

}  // namespace plat::gdi
