#include "d3d9_fixture.h"
