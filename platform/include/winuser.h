// winuser.h
#pragma once

#include "wintypes.h"
