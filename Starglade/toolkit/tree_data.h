// Model trees: a hierarchy of parts, each with its own .x mesh and a matrix relative to its
// parent, read from a model-tree file (.mdf). TreeData is a record of function slots: the
// creator allocates it with malloc (or NewTreeData), stores TreeData_Init in Init and calls
// it through that slot; Release frees the record itself.
//
// Model-tree file, little-endian, read front to back: a 32-bit node count N, then N records of
// parentId (u8), id (u8), name length L (s8, 0..127), L name bytes (the mesh file name, no
// terminator), the local matrix as 16 floats row by row.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include <cstdio>

#include "toolkit/xmesh.h"

struct TreeNode {
  TreeNode() = default;
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  BYTE parentId = 0;
  BYTE id = 0;
  D3DXMATRIX local{};
  D3DXMATRIX world{};
  CXMesh mesh;  // freed by the node's destructor
  char name[260] = {};
  BOOL meshLoaded = 0;  // drawn only when non-zero
  TreeNode* firstChild = nullptr;
  TreeNode* parent = nullptr;
  TreeNode* nextSibling = nullptr;
  TreeNode* prevSibling = nullptr;
};

struct TreeData {
  void (*Init)(TreeData* tree, IDirect3DDevice9* device);
  void (*Release)(TreeData* tree);
  void (*AddNode)(TreeData* tree, TreeNode* node, BOOL keepIds);
  void (*DeleteNodes)(TreeData* tree, TreeNode** link);
  void (*UpdateMatrices)(TreeNode** link);
  void (*Draw)(TreeNode** link, IDirect3DDevice9* device);
  void (*DrawOutlined)(TreeNode** link, IDirect3DDevice9* device, float scale, BOOL lighting);
  void (*SelectNodeByName)(TreeData* tree, TreeNode** link, const char* name);
  void (*Load)(TreeData* tree, const char* file, IDirect3DDevice9* device, BOOL loadMeshes);

  TreeNode* root;     // owned
  TreeNode* current;  // borrowed: last selection, and the parent AddNode attaches to
  DWORD nodeCount;
  BYTE lastId;
};

// The most node records a file may hold: ids are 8-bit and 0 is the root's.
constexpr DWORD kMaxTreeNodes = 255;

void TreeData_Init(TreeData* tree, IDirect3DDevice9* device);
void TreeData_Release(TreeData* tree);
void TreeData_AddNode(TreeData* tree, TreeNode* node, BOOL keepIds);
void TreeData_DeleteNodes(TreeData* tree, TreeNode** link);
void TreeData_UpdateMatrices(TreeNode** link);
void TreeData_Draw(TreeNode** link, IDirect3DDevice9* device);
void TreeData_DrawOutlined(TreeNode** link, IDirect3DDevice9* device, float scale, BOOL lighting);
void TreeData_SelectNodeByName(TreeData* tree, TreeNode** link, const char* name);
void TreeData_Load(TreeData* tree, const char* file, IDirect3DDevice9* device, BOOL loadMeshes);
void TreeData_SelectNodeById(TreeData* tree, TreeNode** link, BYTE id);
void TreeData_ReadNodes(TreeData* tree, FILE* file, IDirect3DDevice9* device, BOOL loadMeshes);

// Allocates a record, stores TreeData_Init in its first slot and calls it. NULL when out of
// memory.
TreeData* NewTreeData(IDirect3DDevice9* device);
