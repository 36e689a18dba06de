#include "generators.hpp"

namespace dd {

void WriteScreenImages(Output&) {}

}  // namespace dd
