// wingdi.h
#pragma once

#include "wintypes.h"
