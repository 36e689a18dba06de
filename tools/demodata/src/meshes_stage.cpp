#include "generators.hpp"

namespace dd {

void WriteStageMeshes(Output&) {}

}  // namespace dd
