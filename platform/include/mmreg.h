// mmreg.h: wave formats
#pragma once

#include "wintypes.h"
