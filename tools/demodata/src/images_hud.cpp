#include "generators.hpp"

namespace dd {

void WriteHudImages(Output&) {}

}  // namespace dd
