// The program's exit code, set by whatever ends the program on a failure.
#include "shell/shell.h"

int g_ExitCode = kExitNormal;
