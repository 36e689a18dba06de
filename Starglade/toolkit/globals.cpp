// The toolkit's global objects, built before the entry runs and destroyed after it returns.
#include "toolkit/toolkit.h"

Texture_Manager g_TextureManager;
CCamera g_Camera;
ViewFrustum g_ViewFrustum;  // all zero until the first BuildViewFrustum
// The items first: they are destroyed after the queue, whose destructor clears them.
std::vector<SpriteItem> g_SpriteItems;
CSpriteQueue g_SpriteQueue;
CRenderTarget g_RenderTarget;
CEdgeOutline g_EdgeOutline;
