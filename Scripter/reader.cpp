// Script files: the stack of open files, the line reader and the tokenizer.
#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "scripter_internal.h"

namespace scripter {

void Box(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, MB_OK); }

void Warn(Scripter* s, const char* fmt, ...) {
  ScripterImpl* p = Impl(s);
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  if (s->depth > 0) {
    // A file that is not a script at all would give a line for every line: the first few
    // are told, the rest counted for the line at the end of the file.
    if (++p->tally[s->depth - 1].warnings > kWarningsShown) return;
    fprintf(stderr, "[Scripter] %s:%u: %s\n", p->paths[s->depth - 1], p->lines[s->depth - 1],
            text);
  } else
    fprintf(stderr, "[Scripter] %s\n", text);
}

void NoteUnknownCommand(Scripter* s) {
  if (s->depth == 0) return;
  ScripterImpl* p = Impl(s);
  FileTally& t = p->tally[s->depth - 1];
  if (t.unknown++ == 0) t.firstUnknown = p->lines[s->depth - 1];
}

void NoteCommand(Scripter* s) {
  if (s->depth > 0) ++Impl(s)->tally[s->depth - 1].commands;
}

int IsLeadByte(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFD); }

int PushScript(Scripter* s, const char* path) {
  if (s->depth >= kScriptStackDepth) {
    // Pushing past the stack would lose track of a file; the open scripts run on.
    fprintf(stderr, "[Scripter] %s: %d scripts already open\n", path ? path : "",
            int(s->depth));
    Box("スクリプトファイルをこれ以上開けません", kDllCaption);
    return 0;
  }
  FILE* f = path ? fopen(path, "r") : nullptr;
  if (!f) {
    Box("スクリプトファイルが見つかりません", kDllCaption);
    return 0;
  }
  ScripterImpl* p = Impl(s);
  snprintf(p->paths[s->depth], kNoteSize, "%s", path);
  p->lines[s->depth] = 0;
  p->tally[s->depth] = FileTally{};
  s->files[s->depth] = f;
  ++s->depth;
  return 1;
}

void CloseScript(Scripter* s) {
  if (s->depth == 0) return;
  --s->depth;
  if (s->files[s->depth]) fclose(s->files[s->depth]);
  s->files[s->depth] = nullptr;
}

void CloseAllScripts(Scripter* s) {
  while (s->depth > 0) CloseScript(s);
  for (FILE*& f : s->files) f = nullptr;
  s->FrameCallback = DrawScriptScreen;
}

namespace {

// At the end of a file: one line when it did not work as a script, naming it with what was
// wrong (cut inside a line, no command at all, lines that name none, further problems).
void SumUpFile(Scripter* s) {
  ScripterImpl* p = Impl(s);
  const int d = s->depth - 1;
  const FileTally& t = p->tally[d];
  std::string text;
  char part[160];
  auto add = [&text](const char* what) { text += text.empty() ? what : std::string("; ") + what; };
  if (t.cut)
    add("it ends inside a line (no newline after the last line, which was not run): the file "
        "may be cut short");
  if (t.commands == 0) {
    snprintf(part, sizeof part, "not a script: none of its %u lines names a command", p->lines[d]);
    add(part);
  } else if (t.unknown > 0) {
    snprintf(part, sizeof part, "%u of its lines name no command and were ignored (the first is line %u)",
             t.unknown, t.firstUnknown);
    add(part);
  }
  if (t.warnings > kWarningsShown) {
    snprintf(part, sizeof part, "%u more problems not shown", t.warnings - kWarningsShown);
    add(part);
  }
  if (!text.empty()) fprintf(stderr, "[Scripter] %s: %s\n", p->paths[d], text.c_str());
}

// The end of the file being read: pop it; the interpreter waits (or finishes, Update).
int EndOfFile(Scripter* s) {
  SumUpFile(s);
  CloseScript(s);
  s->state = kScriptWaiting;
  return -1;
}

}  // namespace

int ReadCommand(Scripter* s, char* command) {
  if (s->depth == 0) return -1;
  ScripterImpl* p = Impl(s);
  for (;;) {
    FILE* f = s->files[s->depth - 1];
    // One line: at most 511 characters through its newline. A longer line is read to its
    // end and skipped whole (a comment silently), so that its rest is never read as a line.
    int len = 0, c = 0;
    bool nul = false;
    while (len < kCommandSize - 1 && (c = getc(f)) != EOF) {
      if (c == 0) nul = true;
      command[len++] = char(c);
      if (c == '\n') break;
    }
    command[len] = '\0';
    if (c == EOF) {  // a last line without a newline is not run
      if (len > 0) p->tally[s->depth - 1].cut = true;
      return EndOfFile(s);
    }
    ++p->lines[s->depth - 1];
    if (command[len - 1] != '\n') {
      while ((c = getc(f)) != EOF && c != '\n') {
      }
      if (c == EOF) return EndOfFile(s);
      if (command[0] != ';') Warn(s, "line longer than %d characters: skipped", kCommandSize - 1);
      continue;
    }
    if (command[0] == ';' || command[0] == '\n') continue;
    if (nul) {
      Warn(s, "NUL byte in the line: skipped");
      continue;
    }
    return 1;
  }
}

int ParseCommand(ScriptToken* token, const char* command, Scripter* s) {
  // The name: everything before the first '[', cut to 15 characters (only its first five
  // positions select a command).
  size_t i = 0, n = 0;
  while (command[i] && command[i] != '[' && command[i] != '\n') {
    if (n < kNameSize - 1) token->name[n++] = command[i];
    ++i;
  }
  token->name[n] = '\0';
  if (command[i] != '[') {
    Warn(s, "no '[' after the command name: line skipped");
    return 0;
  }
  if (i > size_t(kNameSize - 1)) Warn(s, "command name longer than %d characters: cut", kNameSize - 1);
  ++i;

  // The argument text. The marks are applied to the state byte only when the whole line is
  // in the format. The text can never outgrow args: it is part of a 511-character line.
  BYTE state = s->state;
  char* a = token->args;
  size_t k = 0;
  for (;;) {
    const BYTE c = BYTE(command[i]);
    if (c == '\0' || c == '\n') break;
    const BYTE next = BYTE(command[i + 1]);
    if (IsLeadByte(c) && next != '\0' && next != '\n') {
      a[k++] = char(c);
      a[k++] = char(next);
      i += 2;
      continue;
    }
    ++i;
    switch (c) {
      case ' ':
      case ']':
        break;
      case '"':
        while (command[i] && command[i] != '"' && command[i] != '\n') a[k++] = command[i++];
        if (command[i] != '"') {
          Warn(s, "quoted text does not close on its line: line skipped");
          token->args[0] = '\0';
          return 0;
        }
        ++i;
        break;
      case '@':
        state = kScriptWaiting;  // the whole byte
        break;
      case '|':
        state |= kScriptRunOn;
        break;
      default:
        a[k++] = char(c);
    }
  }
  a[k] = '\0';
  s->state = state;
  return 1;
}

int GetArgument(const char* text, int n, char* out, size_t size) {
  if (n <= 0 || size == 0) return 0;
  const char* p = text;
  for (int commas = 0; commas < n - 1 && *p; ++p)
    if (*p == ',') ++commas;
  // p is behind the (n-1)-th comma, or at the terminator when there are fewer.
  size_t k = 0;
  while (p[k] && p[k] != ',') {
    const size_t step = (IsLeadByte(BYTE(p[k])) && p[k + 1] && p[k + 1] != ',') ? 2 : 1;
    if (k + step > size - 1) {
      out[k] = '\0';
      return 0;
    }
    memcpy(out + k, p + k, step);
    k += step;
  }
  out[k] = '\0';
  return 1;
}

}  // namespace scripter

namespace scripter {

int ToNumber(const char* text) {
  long long v = strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

}  // namespace scripter
