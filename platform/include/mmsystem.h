// mmsystem.h
#pragma once

#include "wintypes.h"
