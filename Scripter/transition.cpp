// Screen transitions: fades and mask wipes, worked on the CPU through locked textures and
// drawn over the layers with the layer manager's full-screen draw.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "scripter_internal.h"

namespace scripter {
namespace {

enum class Family { kFade, kWipe };

// One record for both families; the family tag keeps a fade record from being worked as a
// wipe record or the reverse.
struct TransitionRecord {
  Family family;
  IDirect3DTexture9* texture;  // fade: the colour image; wipe: the draw texture
  IDirect3DTexture9* mask;     // wipe only
  int alpha;                   // fade: the overlay's opacity
  int speed;
  int threshold;               // wipe: the grey level the sweep has reached
  int workAlpha;               // wipe: the alpha of the texel being worked
  bool rising;                 // wipe: the direction of the cover (for a fade uncover)
};

int g_width = 0, g_height = 0;  // the screen area
int g_texWidth = 2, g_texHeight = 2;
TransitionRecord* g_record = nullptr;
TransitionStepFn g_step = nullptr;

int Side(int n) {
  int side = 2;
  while (side < n && side < (1 << 30)) side <<= 1;
  return side;
}

int Clamp255(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : int(v); }

bool HaveArea() { return g_width > 0 && g_height > 0; }

void ReleaseTexture(IDirect3DTexture9*& t) {
  if (t) t->Release();
  t = nullptr;
}

// Writes colour into the screen area of t (rows of the locked rectangle, by its pitch).
bool Fill(IDirect3DTexture9* t, D3DCOLOR color, const char* lockFailure) {
  if (!HaveArea()) return true;
  RECT area = {0, 0, g_width, g_height};
  D3DLOCKED_RECT lr;
  if (FAILED(t->LockRect(0, &lr, &area, 0))) {
    Box(lockFailure, kCaption);
    return false;
  }
  for (int y = 0; y < g_height; ++y) {
    BYTE* row = static_cast<BYTE*>(lr.pBits) + int64_t(y) * lr.Pitch;
    for (int x = 0; x < g_width; ++x) memcpy(row + 4 * x, &color, 4);
  }
  t->UnlockRect(0);
  return true;
}

void SetupFade(LayerManager* layers, int alpha, int speed, D3DCOLOR color) {
  TransitionRecord* r = g_record;
  r->alpha = alpha;
  r->speed = speed;
  ReleaseTexture(r->texture);
  if (!layers->CreateBlankTexture(layers, g_texWidth, g_texHeight, &r->texture) || !r->texture) {
    r->texture = nullptr;
    Box("テクスチャの作成に失敗しました。", kCaption);
    return;
  }
  Fill(r->texture, color, "テクスチャのロックに失敗しました。");
}

// maskPath NULL: an uncover, which keeps the cover's textures.
void SetupMaskWipe(LayerManager* layers, int speed, int threshold, const char* maskPath) {
  TransitionRecord* r = g_record;
  r->speed = speed;
  r->threshold = threshold;
  r->workAlpha = 0;
  if (r->texture || !maskPath) return;
  if (!layers->CreateBlankTexture(layers, g_texWidth, g_texHeight, &r->texture) || !r->texture) {
    r->texture = nullptr;
    Box("描画用テクスチャの作成に失敗しました。", kCaption);
    return;
  }
  // The wipe starts from transparent black everywhere.
  D3DSURFACE_DESC desc;
  D3DLOCKED_RECT lr;
  if (SUCCEEDED(r->texture->GetLevelDesc(0, &desc)) &&
      SUCCEEDED(r->texture->LockRect(0, &lr, nullptr, 0))) {
    for (UINT y = 0; y < desc.Height; ++y)
      memset(static_cast<BYTE*>(lr.pBits) + int64_t(y) * lr.Pitch, 0, size_t(desc.Width) * 4);
    r->texture->UnlockRect(0);
  }
  // The loader leaves the slot NULL when the image cannot be read: the wipe then runs as
  // over an all-black mask.
  if (!layers->LoadTextureFile(layers, maskPath, &r->mask) || !r->mask) {
    r->mask = nullptr;
    Box("マスク用テクスチャの作成に失敗しました。", kCaption);
  }
}

void Draw(LayerManager* layers, IDirect3DTexture9* t, int alpha) {
  if (t) layers->DrawFullTexture(layers, t, alpha);
}

// The mask as the wipe reads it: the lowest byte of each texel, 0 outside the image.
struct MaskView {
  const BYTE* bits = nullptr;
  int64_t pitch = 0;
  UINT width = 0, height = 0;
  int bytes = 0;  // per texel; 0: no mask data (every value 0)
  BYTE At(int x, int y) const {
    if (!bytes || UINT(x) >= width || UINT(y) >= height) return 0;
    return bits[int64_t(y) * pitch + int64_t(x) * bytes];
  }
};

int MaskWipeStep(LayerManager* layers, bool rising, bool cover) {
  TransitionRecord* r = g_record;
  const int finished = cover ? 0 : 2;
  if (!r || r->family != Family::kWipe || !r->texture || !HaveArea()) return finished;
  RECT area = {0, 0, g_width, g_height};
  D3DLOCKED_RECT draw;
  if (FAILED(r->texture->LockRect(0, &draw, &area, 0))) {
    Box("描画用テクスチャのロックに失敗しました", kCaption);
    return -1;
  }
  MaskView mask;
  if (r->mask) {
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT ml;
    // The mask is only read: a read-only lock is not uploaded again at the unlock.
    if (FAILED(r->mask->GetLevelDesc(0, &desc)) ||
        FAILED(r->mask->LockRect(0, &ml, nullptr, D3DLOCK_READONLY))) {
      Box("マスク用テクスチャのロックに失敗しました", kCaption);
      r->texture->UnlockRect(0);
      return -1;
    }
    mask.bits = static_cast<const BYTE*>(ml.pBits);
    mask.pitch = ml.Pitch;
    mask.width = desc.Width;
    mask.height = desc.Height;
    switch (desc.Format) {
      case D3DFMT_A8R8G8B8:
      case D3DFMT_X8R8G8B8:
        mask.bytes = 4;
        break;
      case D3DFMT_L8:
        mask.bytes = 1;
        break;
      default: {
        static bool told = false;
        if (!told) fprintf(stderr, "[Scripter] mask texture format %u not read: mask taken as black\n", unsigned(desc.Format));
        told = true;
      }
    }
  }

  const int64_t speed = r->speed;
  int64_t done = 0;
  for (int y = 0; y < g_height; ++y) {
    BYTE* row = static_cast<BYTE*>(draw.pBits) + int64_t(y) * draw.Pitch;
    for (int x = 0; x < g_width; ++x) {
      uint32_t texel;
      memcpy(&texel, row + 4 * x, 4);
      int64_t work = texel >> 24;
      const int value = mask.At(x, y);
      if (rising ? value > r->threshold : value < r->threshold) continue;
      if (cover) {
        if (work + speed >= 255) {
          work = 255;
          ++done;
        } else {
          work += speed;
        }
      } else if (work - speed <= 0) {
        work = 0;
        ++done;
      } else {
        work -= speed;
      }
      r->workAlpha = Clamp255(work);
      texel = uint32_t(r->workAlpha) << 24;
      memcpy(row + 4 * x, &texel, 4);
    }
  }
  r->threshold = Clamp255(int64_t(r->threshold) + (rising ? speed : -speed));
  if (r->mask) r->mask->UnlockRect(0);
  r->texture->UnlockRect(0);
  Draw(layers, r->texture, 255);
  return done == int64_t(g_width) * g_height ? finished : 1;
}

}  // namespace

void SetTransitionScreen(int width, int height) {
  g_width = width;
  g_height = height;
}

TransitionStepFn CurrentStep() { return g_step; }

int FadeCoverStep(LayerManager* layers) {
  TransitionRecord* r = g_record;
  if (!r) return 0;
  const int64_t alpha = int64_t(r->alpha) + r->speed;
  if (alpha > 255) {
    r->alpha = 255;
    Draw(layers, r->texture, 255);
    return 0;
  }
  r->alpha = Clamp255(alpha);
  Draw(layers, r->texture, r->alpha);
  return 1;
}

int FadeUncoverStep(LayerManager* layers) {
  TransitionRecord* r = g_record;
  if (!r) return 2;
  const int64_t alpha = int64_t(r->alpha) - r->speed;
  if (alpha < 0) {
    r->alpha = 0;
    Draw(layers, r->texture, 0);
    return 2;
  }
  r->alpha = Clamp255(alpha);
  Draw(layers, r->texture, r->alpha);
  return 1;
}

int MaskWipeUpCoverStep(LayerManager* layers) { return MaskWipeStep(layers, true, true); }
int MaskWipeDownCoverStep(LayerManager* layers) { return MaskWipeStep(layers, false, true); }
int MaskWipeUpUncoverStep(LayerManager* layers) { return MaskWipeStep(layers, true, false); }
int MaskWipeDownUncoverStep(LayerManager* layers) { return MaskWipeStep(layers, false, false); }

void ReleaseTransition() {
  if (g_record) {
    ReleaseTexture(g_record->texture);
    ReleaseTexture(g_record->mask);
    free(g_record);
  }
  g_record = nullptr;
  g_step = nullptr;
}

int EffectCommand(Scripter* s, ScriptToken* token) {
  char buf[kEffectArgSize];
  int type = 0, speed = 0;
  if (!GetArgument(token->args, 1, buf, sizeof buf)) {
    Warn(s, "screen effect: argument 1 longer than %d characters: not run", kEffectArgSize - 1);
    return 1;
  }
  type = ToNumber(buf);
  g_texWidth = Side(g_width);
  g_texHeight = Side(g_height);
  if (type < 0 || type > 3) return 1;
  char mask[kEffectArgSize];
  if (!GetArgument(token->args, 2, buf, sizeof buf) ||
      !GetArgument(token->args, 3, mask, sizeof mask)) {
    Warn(s, "screen effect: an argument longer than %d characters: not run", kEffectArgSize - 1);
    return 1;
  }
  speed = ToNumber(buf);
  LayerManager* layers = s->layers;
  if (!layers) return 1;
  const bool fade = type < 2;
  const D3DCOLOR color = type == 0 ? 0xFF000000u : 0xFFFFFFFFu;

  if (!(s->state & kScriptCovered) || !g_record) {
    ReleaseTransition();
    g_record = static_cast<TransitionRecord*>(calloc(1, sizeof(TransitionRecord)));
    if (!g_record) return 1;
    if (fade) {
      g_record->family = Family::kFade;
      SetupFade(layers, 0, speed, color);
      g_step = FadeCoverStep;
    } else {
      g_record->family = Family::kWipe;
      g_record->rising = type == 2;
      SetupMaskWipe(layers, speed, type == 2 ? 0 : 255, mask);
      g_step = type == 2 ? MaskWipeUpCoverStep : MaskWipeDownCoverStep;
    }
    s->state = BYTE((s->state & 0xF0) | kScriptCovered | kScriptTransitionStart);
    return 1;
  }

  // The uncover works on the cover's record. An uncover of the other family lifts the
  // cover in the cover's own family: a fade keeps its colour, a wipe its direction.
  if (g_record->family == Family::kFade) {
    if (fade)
      SetupFade(layers, 255, speed, color);
    else {
      g_record->alpha = 255;
      g_record->speed = speed;
    }
    g_step = FadeUncoverStep;
  } else {
    const bool rising = fade ? g_record->rising : type == 2;
    SetupMaskWipe(layers, speed, rising ? 0 : 255, nullptr);
    g_step = rising ? MaskWipeUpUncoverStep : MaskWipeDownUncoverStep;
  }
  s->state = BYTE((s->state & 0xF0 & ~kScriptCovered) | kScriptTransitionStart);
  return 1;
}

int UpdateTransition(Scripter* s) {
  if (s->layers) s->layers->DrawLayers(s->layers);
  if (!g_step || !s->layers) {
    s->FrameCallback = DrawScriptScreen;
    return 1;
  }
  const int result = g_step(s->layers);
  if (result == 0) {
    s->state = BYTE((s->state & 0xF0) | kScriptRunning);
  } else if (result == 2) {
    s->state = kScriptRunning;
    s->FrameCallback = DrawScriptScreen;
    ReleaseTransition();
  }
  return 1;
}

}  // namespace scripter
