// TreeData: building, reading, walking and drawing model trees.
#include "toolkit/tree_data.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "toolkit/folders.h"

TreeData* NewTreeData(IDirect3DDevice9* device) {
  TreeData* tree = static_cast<TreeData*>(calloc(1, sizeof(TreeData)));
  if (!tree) return nullptr;
  tree->Init = TreeData_Init;
  tree->Init(tree, device);
  return tree;
}

void TreeData_Init(TreeData* tree, IDirect3DDevice9* device) {
  // The root's mesh lies in the subfolder MDF of the current directory.
  std::string cwd = WorkingDirectory();
  std::string sub = cwd + "/MDF";

  TreeNode* root = new (std::nothrow) TreeNode();
  if (root) {
    root->id = 0;
    strcpy(root->name, "root.x");
    if (SetCurrentDirectoryA(sub.c_str())) {
      root->meshLoaded = root->mesh.Load(device, "root.x");
      SetCurrentDirectoryA(cwd.c_str());
    }
    D3DXMatrixIdentity(&root->local);
    D3DXMatrixIdentity(&root->world);
  }
  tree->Release = TreeData_Release;
  tree->AddNode = TreeData_AddNode;
  tree->DeleteNodes = TreeData_DeleteNodes;
  tree->UpdateMatrices = TreeData_UpdateMatrices;
  tree->Draw = TreeData_Draw;
  tree->DrawOutlined = TreeData_DrawOutlined;
  tree->SelectNodeByName = TreeData_SelectNodeByName;
  tree->Load = TreeData_Load;
  tree->root = root;
  tree->current = root;
  tree->nodeCount = 0;
  tree->lastId = 0;
}

void TreeData_Release(TreeData* tree) {
  if (!tree) return;
  TreeData_DeleteNodes(tree, &tree->root);
  tree->current = nullptr;
  tree->lastId = 0;
  tree->nodeCount = 0;
  free(tree);
}

void TreeData_AddNode(TreeData* tree, TreeNode* node, BOOL keepIds) {
  TreeNode* parent = tree->current;
  if (!node || !parent) return;
  node->parent = parent;
  node->firstChild = nullptr;
  node->nextSibling = nullptr;
  if (!keepIds) {
    tree->lastId = static_cast<BYTE>(tree->lastId + 1);
    node->id = tree->lastId;
    tree->nodeCount += 1;
    node->parentId = parent->id;
  }
  D3DXMatrixMultiply(&node->world, &node->local, &parent->world);
  if (!parent->firstChild) {
    node->prevSibling = nullptr;
    parent->firstChild = node;
  } else {
    TreeNode* last = parent->firstChild;
    while (last->nextSibling) last = last->nextSibling;
    node->prevSibling = last;
    last->nextSibling = node;
  }
}

void TreeData_DeleteNodes(TreeData* tree, TreeNode** link) {
  TreeNode* node = *link;
  if (!node) return;
  TreeData_DeleteNodes(tree, &node->firstChild);
  TreeData_DeleteNodes(tree, &node->nextSibling);
  // The cursor never points at a freed node: it falls back to the root (or NULL with it).
  if (tree->current == node) tree->current = (node == tree->root) ? nullptr : tree->root;
  delete node;  // the node's destructor frees its mesh
  *link = nullptr;
  tree->nodeCount -= 1;
}

// Children first, then later siblings, then the node: each node combines with its parent's
// world as it stood before this pass, so level d below a moved node follows d passes later.
void TreeData_UpdateMatrices(TreeNode** link) {
  TreeNode* node = *link;
  if (!node) return;
  TreeData_UpdateMatrices(&node->firstChild);
  TreeData_UpdateMatrices(&node->nextSibling);
  if (!node->parent)
    node->world = node->local;
  else
    D3DXMatrixMultiply(&node->world, &node->local, &node->parent->world);
}

void TreeData_Draw(TreeNode** link, IDirect3DDevice9* device) {
  TreeNode* node = *link;
  if (!node) return;
  TreeData_Draw(&node->firstChild, device);
  TreeData_Draw(&node->nextSibling, device);
  device->SetTransform(D3DTS_WORLD, &node->world);  // hidden nodes too
  if (node->meshLoaded) node->mesh.Draw(device);
}

// Leaves the cull mode counter-clockwise and lighting the opposite of the argument.
void TreeData_DrawOutlined(TreeNode** link, IDirect3DDevice9* device, float scale, BOOL lighting) {
  TreeNode* node = *link;
  if (!node) return;
  TreeData_DrawOutlined(&node->firstChild, device, scale, lighting);
  TreeData_DrawOutlined(&node->nextSibling, device, scale, lighting);
  if (!node->meshLoaded) return;
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  D3DXMATRIX hull;
  D3DXMatrixScaling(&hull, scale, scale, scale);
  D3DXMatrixMultiply(&hull, &hull, &node->world);
  device->SetTransform(D3DTS_WORLD, &hull);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  D3DMATERIAL9 black;
  memset(&black, 0, sizeof black);
  black.Diffuse.a = 1.0f;
  node->mesh.DrawWithMaterial(device, black);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, lighting);
  device->SetTransform(D3DTS_WORLD, &node->world);
  node->mesh.Draw(device);
  device->SetRenderState(D3DRS_LIGHTING, !lighting);
}

// Later siblings and the subtree are tested before the node, so the first match in pre-order
// is the one left current.
void TreeData_SelectNodeByName(TreeData* tree, TreeNode** link, const char* name) {
  TreeNode* node = *link;
  if (!node || !name) return;
  TreeData_SelectNodeByName(tree, &node->nextSibling, name);
  TreeData_SelectNodeByName(tree, &node->firstChild, name);
  if (strcmp(node->name, name) == 0) tree->current = node;
}

void TreeData_SelectNodeById(TreeData* tree, TreeNode** link, BYTE id) {
  TreeNode* node = *link;
  if (!node) return;
  TreeData_SelectNodeById(tree, &node->firstChild, id);
  TreeData_SelectNodeById(tree, &node->nextSibling, id);
  if (node->id == id) tree->current = node;
}

void TreeData_Load(TreeData* tree, const char* file, IDirect3DDevice9* device, BOOL loadMeshes) {
  FILE* f = file ? fopen(file, "rb") : nullptr;
  if (!f) {
    MessageBoxA(nullptr, "File Open Error!!", "TreeData", MB_OK);
    return;
  }
  TreeData_ReadNodes(tree, f, device, loadMeshes);
  fclose(f);
}

namespace {

// True when the id names a node of the tree (the root is 0).
bool HasNode(const TreeNode* node, BYTE id) {
  for (; node; node = node->nextSibling) {
    if (node->id == id) return true;
    if (HasNode(node->firstChild, id)) return true;
  }
  return false;
}

}  // namespace

// The file is outside input: the count is capped at the 255 ids a tree can hold, a negative
// name length or a short read ends the reading with one line on stderr, and what was read
// whole stays in the tree.
void TreeData_ReadNodes(TreeData* tree, FILE* file, IDirect3DDevice9* device, BOOL loadMeshes) {
  uint8_t countBytes[4];
  if (fread(countBytes, 1, 4, file) != 4) {
    fprintf(stderr, "TreeData: the model-tree file is too short for its node count\n");
    return;
  }
  DWORD count = DWORD(countBytes[0]) | DWORD(countBytes[1]) << 8 | DWORD(countBytes[2]) << 16 |
                DWORD(countBytes[3]) << 24;
  tree->nodeCount = count;
  if (count > kMaxTreeNodes) {
    fprintf(stderr, "TreeData: the model-tree file claims %u nodes; at most %u are read\n",
            count, kMaxTreeNodes);
    count = kMaxTreeNodes;
  }
  bool any = false;
  BYTE last = tree->lastId;
  for (DWORD i = 0; i < count; ++i) {
    uint8_t head[3];
    if (fread(head, 1, 3, file) != 3) {
      fprintf(stderr, "TreeData: the model-tree file ends in node record %u of %u\n", i + 1,
              count);
      break;
    }
    int length = static_cast<int8_t>(head[2]);
    if (length < 0) {
      fprintf(stderr, "TreeData: node record %u has a negative name length (%d); reading stops\n",
              i + 1, length);
      break;
    }
    TreeNode* node = new (std::nothrow) TreeNode();
    if (!node) break;
    node->parentId = head[0];
    node->id = head[1];
    float m[16];
    if (fread(node->name, 1, size_t(length), file) != size_t(length) ||
        fread(m, 1, sizeof m, file) != sizeof m) {
      fprintf(stderr, "TreeData: the model-tree file ends in node record %u of %u\n", i + 1,
              count);
      delete node;
      break;
    }
    node->name[length] = '\0';
    memcpy(&node->local, m, sizeof m);  // little-endian floats, as the host stores them
    node->meshLoaded = loadMeshes ? node->mesh.Load(device, node->name) : 0;
    if (!HasNode(tree->root, node->parentId))
      fprintf(stderr, "TreeData: node %u (\"%s\") names parent %u, which is not in the tree; "
              "it is attached to the current node\n", node->id, node->name, node->parentId);
    TreeData_SelectNodeById(tree, &tree->root, node->parentId);
    tree->AddNode(tree, node, 1);
    if (!node->parent) {  // no node to attach to (the root could not be made)
      delete node;
      break;
    }
    last = node->id;
    any = true;
  }
  if (any) tree->lastId = last;
}
