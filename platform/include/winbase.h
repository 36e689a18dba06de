// winbase.h
#pragma once

#include "wintypes.h"
