// The texture store of the 3D scenes: textures by file name and by id (position in the
// store order). One store for the program, g_TextureManager.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include <string>
#include <vector>

class Texture_Manager {
 public:
  Texture_Manager();
  // Frees the arrays but releases no texture: every scene empties the store when it leaves,
  // and at exit the graphics system may already be shut down.
  ~Texture_Manager();

  // Loads the file unscaled into power-of-two sides and appends it, unless the name is stored.
  void StoreTexture(IDirect3DDevice9* device, const char* name);
  // Loads with a chosen size (0: the image's) and colour key; no duplicate test.
  void StoreTextureEx(IDirect3DDevice9* device, const char* name, UINT width, UINT height,
                      D3DCOLOR colorKey);
  // Appends the name with no texture, so that a file that did not load keeps its id: the id
  // gives NULL, the name is found as missing. StoreTexture of that name later fills the slot.
  void StoreEmpty(const char* name);
  // The first entry of that name, or NULL (one box per missing name, repeats counted; an
  // empty slot counts as missing).
  IDirect3DTexture9* FindTexture(const char* name);
  // The texture of that id, or NULL when the id lies outside the store.
  IDirect3DTexture9* GetTexture(int id);
  void ReleaseAllTextures();
  void ReleaseTexture(const char* name);

  int Count() const { return static_cast<int>(textures.size()); }

 private:
  void Append(const char* name, IDirect3DTexture9* texture);
  void ReportMisses();

  std::vector<IDirect3DTexture9*> textures;
  std::vector<std::string> names;
  // Names FindTexture did not find since the last ReleaseAllTextures, with how often.
  struct Miss {
    std::string name;
    unsigned count;
  };
  std::vector<Miss> misses;
  bool reportedBadId = false;
};

extern Texture_Manager g_TextureManager;
