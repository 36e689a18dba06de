/*
 * Formats a printf-style reason and writes it to stderr behind the failing call's name.
 */
#include <cstdarg>
#include <cstdio>

#include "plat.h"

namespace plat {

void LogFailure(const char* call, const char* fmt, ...) {
  char reason[512];
  va_list ap;
  va_start(ap, fmt);
  // Text beyond 511 characters is cut, leaving room for the terminator.
  vsnprintf(reason, sizeof reason, fmt, ap);
  va_end(ap);
  fprintf(stderr, "[platform] %s: %s\n", call, reason);
}

}  // namespace plat
