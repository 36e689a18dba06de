/*
 * Encodes a list of nodes into bytes in memory, checking ids, parent order and name length as it
 * goes and throwing at the first bad node.
 */
#include "modeltree.hpp"

#include <set>
#include <stdexcept>

namespace dd {

Bytes EncodeModelTree(const std::vector<TreeNodeSpec>& nodes) {
  Bytes b;
  PutU32(b, static_cast<std::uint32_t>(nodes.size()));
  // The unstored root counts as seen from the start, so nodes directly below it pass the parent
  // check.
  std::set<int> seen = {0};
  for (const auto& n : nodes) {
    if (n.id < 1 || n.id > 255 || seen.count(n.id)) throw std::runtime_error("model tree: bad or repeated id " + n.name);
    if (!seen.count(n.parentId)) throw std::runtime_error("model tree: parent after child at " + n.name);
    if (n.name.size() > 127) throw std::runtime_error("model tree: name too long: " + n.name);
    seen.insert(n.id);
    PutU8(b, static_cast<unsigned>(n.parentId));
    PutU8(b, static_cast<unsigned>(n.id));
    PutU8(b, static_cast<unsigned>(n.name.size()));
    PutText(b, n.name);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) PutF32(b, n.local.m[r][c]);
  }
  return b;
}

}  // namespace dd
