#include "generators.hpp"

namespace dd {

void WriteMusic(Output&) {}

}  // namespace dd
