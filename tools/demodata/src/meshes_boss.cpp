#include "generators.hpp"

namespace dd {

void WriteBossModels(Output&) {}

}  // namespace dd
