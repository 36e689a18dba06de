// The toolkit's global objects, built before the entry runs and destroyed after it returns.
#include "toolkit/toolkit.h"

Texture_Manager g_TextureManager;
CCamera g_Camera;
ViewFrustum g_ViewFrustum;  // all zero until the first BuildViewFrustum
CSpriteQueue g_SpriteQueue;
std::vector<SpriteItem> g_SpriteItems;
CRenderTarget g_RenderTarget;
CEdgeOutline g_EdgeOutline;
