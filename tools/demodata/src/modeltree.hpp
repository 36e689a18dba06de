// The model-tree file (.mdf): little-endian, a 32-bit node count, then per node its parent
// id, its id, a signed 8-bit name length, the name (the node's mesh file, no terminator)
// and its local matrix as 16 floats row by row. Parents come before their children.
#pragma once
#include <string>
#include <vector>

#include "output.hpp"
#include "vecmath.hpp"

namespace dd {

struct TreeNodeSpec {
  int parentId;  // 0 = the root (which is not stored)
  int id;        // 1..255, unique
  std::string name;
  Mat4 local;
};

// Throws std::runtime_error when the nodes break the format's rules.
Bytes EncodeModelTree(const std::vector<TreeNodeSpec>& nodes);

}  // namespace dd
