#include "generators.hpp"

namespace dd {

void WriteEffectImages(Output&) {}

}  // namespace dd
