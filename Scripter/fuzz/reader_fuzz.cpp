// Fuzz target: any bytes as a script file through the line reader, the tokenizer and the
// argument reader, with buffers of every size the commands use.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "scripter_internal.h"

// The reader's one tie to the rest of the interpreter.
int scripter::DrawScriptScreen(Scripter*) { return 1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scripter;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (!f) return 0;
  ScripterImpl impl{};
  Scripter* s = &impl.pub;
  s->files[0] = f;
  s->depth = 1;
  s->state = kScriptRunning;
  char command[kCommandSize];
  static const size_t sizes[] = {kNumberSize, kFontSize, kNameArgSize, kBgmSize, kTextSize};
  while (s->depth > 0 && ReadCommand(s, command) == 1) {
    ScriptToken token;
    memset(&token, 0, sizeof token);
    if (!ParseCommand(&token, command, s)) continue;
    for (int n = 0; n < 16; ++n) {
      for (size_t sz : sizes) {
        char* out = new char[sz];  // exactly sized, so an overrun is seen
        GetArgument(token.args, n, out, sz);
        ToNumber(out);
        delete[] out;
      }
    }
  }
  if (s->depth > 0) CloseScript(s);
  return 0;
}
