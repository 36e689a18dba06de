#include "generators.hpp"

namespace dd {

void WriteSoundEffects(Output&) {}

}  // namespace dd
