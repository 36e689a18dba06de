// Texture_Manager: two parallel arrays, textures and the names they were stored under.
#include "toolkit/texture_manager.h"

#include <windows.h>

#include <cstdio>

// Keeps Direct3D textures in one array and their names in a second, where equal positions belong
// together and the position is the id callers use. Storing loads a file through D3DX and appends
// to both arrays or fills a null slot. Lookup by name compares exact bytes from the front, while
// lookup by id indexes directly. Failed lookups are remembered so that per-frame callers do not
// repeat their reports, and emptying the store resets that memory.
Texture_Manager::Texture_Manager() = default;

Texture_Manager::~Texture_Manager() {
  if (!textures.empty())
    fprintf(stderr, "Texture_Manager: %zu textures still stored at exit\n", textures.size());
}

// Both arrays grow together here, so the new id is the count before the call.
void Texture_Manager::Append(const char* name, IDirect3DTexture9* texture) {
  names.push_back(name);
  textures.push_back(texture);
}

void Texture_Manager::StoreTexture(IDirect3DDevice9* device, const char* name) {
  if (!name) return;
  // One past the last index means that no empty slot was found.
  size_t emptySlot = names.size();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != name) continue;
    if (!textures[i]) {  // an empty slot kept for this name: the load fills it
      emptySlot = i;
      break;
    }
    // Built as a string: a long name must not overrun a fixed buffer.
    std::string text = std::string(name) + "は既に格納されています。";
    MessageBoxA(nullptr, text.c_str(), "Texture_Manager", MB_OK);
    return;
  }
  IDirect3DTexture9* texture = nullptr;
  // Default sizes round up to powers of two and the absent filter leaves pixels unstretched: a
  // 48x20 image fills the top left of a 64x32 texture.
  if (FAILED(D3DXCreateTextureFromFileExA(device, name, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                          D3DX_DEFAULT, 0, nullptr, nullptr, &texture)) ||
      !texture) {
    MessageBoxA(nullptr, "テクスチャ格納に失敗", "Texture_Manager", MB_OK);
    return;
  }
  if (emptySlot < names.size())
    textures[emptySlot] = texture;
  else
    Append(name, texture);
}

void Texture_Manager::StoreEmpty(const char* name) {
  if (!name) return;
  Append(name, nullptr);
}

void Texture_Manager::StoreTextureEx(IDirect3DDevice9* device, const char* name, UINT width,
                                     UINT height, D3DCOLOR colorKey) {
  if (!name) return;
  if (width == 0) width = D3DX_DEFAULT;
  if (height == 0) height = D3DX_DEFAULT;
  IDirect3DTexture9* texture = nullptr;
  // The key is compared with alpha included, so 0xFFFF00FF clears opaque magenta; 0 turns keying
  // off.
  if (FAILED(D3DXCreateTextureFromFileExA(device, name, width, height, 1, 0, D3DFMT_UNKNOWN,
                                          D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT,
                                          colorKey, nullptr, nullptr, &texture)) ||
      !texture) {
    MessageBoxA(nullptr, "テクスチャ格納に失敗", "ERROR", MB_OK);
    return;
  }
  Append(name, texture);
}

IDirect3DTexture9* Texture_Manager::FindTexture(const char* name) {
  if (!name) return nullptr;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != name) continue;
    if (textures[i]) return textures[i];
    break;  // an empty slot: reported as a missing name
  }
  // Drawing code asks every frame: the box comes once per name, the repeats are counted and
  // reported when the store is emptied.
  for (Miss& m : misses) {
    if (m.name == name) {
      ++m.count;
      return nullptr;
    }
  }
  // Recorded before the box opens, because the box pumps messages and a redraw meanwhile may ask
  // for the same name again.
  misses.push_back({name, 1});
  MessageBoxA(nullptr, "上記の画像ファイルは見つかりませんでした。", name, MB_OK);
  return nullptr;
}

IDirect3DTexture9* Texture_Manager::GetTexture(int id) {
  if (id >= 0 && static_cast<size_t>(id) < textures.size()) return textures[id];
  // One flag serves all ids, so a second bad id stays silent until ReleaseAllTextures.
  if (!reportedBadId) {
    reportedBadId = true;
    fprintf(stderr, "Texture_Manager: texture id %d asked of a store of %zu (NULL returned)\n",
            id, textures.size());
  }
  return nullptr;
}

void Texture_Manager::ReportMisses() {
  for (const Miss& m : misses)
    if (m.count > 1)
      fprintf(stderr, "Texture_Manager: \"%s\" was not found %u times\n", m.name.c_str(),
              m.count);
  misses.clear();
}

void Texture_Manager::ReleaseAllTextures() {
  // The vectors hold raw pointers, so references must be dropped before clearing.
  for (IDirect3DTexture9* t : textures)
    if (t) t->Release();
  names.clear();
  textures.clear();
  ReportMisses();
  reportedBadId = false;
}

void Texture_Manager::ReleaseTexture(const char* name) {
  if (!name) return;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      if (textures[i]) textures[i]->Release();
      // Erasing the same index from both arrays keeps them paired; removing id 1 of three turns id
      // 2 into 1.
      names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
      textures.erase(textures.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}
