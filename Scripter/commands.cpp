// The commands: chosen by the characters at fixed positions of the name, carried out
// through the layer, message and selection records lent by the game.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Pickwen.h"
#include "Quillet.h"
#include "scripter_internal.h"

namespace scripter {
namespace {

// The arguments of one command line. An argument longer than the buffer its command reads
// it into makes the command not run (one stderr line), since a cut name or number would
// act on something the script did not name.
class Args {
 public:
  // Keeps only the two pointers, so the token must outlive this object; each command handler
  // builds one on its stack for the line it carries out.
  Args(Scripter* s, const ScriptToken* token) : s_(s), token_(token) {}

  // The 8-byte buffer holds seven characters: "-123456" is read, "12345678" makes the command not
  // run. A missing argument arrives as an empty string, so it counts as 0 without a warning.
  int Num(int n) {
    char buf[kNumberSize];
    return Take(n, buf, sizeof buf) ? ToNumber(buf) : 0;
  }
  // After a failed read buf is an empty string, so it can be used as a string even before Ok() is
  // asked.
  const char* Text(int n, char* buf, size_t size) {
    Take(n, buf, size);
    return buf;
  }
  // Red, green, blue and alpha from four arguments, added as the format says (not masked).
  D3DCOLOR Color(int first) {
    // Alpha comes first in the script: 255,16,32,48 gives 0xFF102030. A value above 255 carries
    // into the next channel, so a blue of 300 (0x12C) adds 1 to green and leaves 0x2C.
    const uint32_t a = uint32_t(Num(first)), r = uint32_t(Num(first + 1)),
                   g = uint32_t(Num(first + 2)), b = uint32_t(Num(first + 3));
    return a * 0x1000000u + r * 0x10000u + g * 0x100u + b;
  }
  RECT Rect(int first) {
    RECT rc;
    rc.left = Num(first);
    rc.top = Num(first + 1);
    rc.right = Num(first + 2);
    rc.bottom = Num(first + 3);
    return rc;
  }
  bool Ok() const { return ok_; }

 private:
  // GetArgument leaves a cut text in buf when it fails, so buf is emptied here. Only the first
  // failure of a line is told; ok_ then stays false, and the handlers can read all their arguments
  // first and ask Ok() once before acting.
  bool Take(int n, char* buf, size_t size) {
    if (GetArgument(token_->args, n, buf, size)) return true;
    buf[0] = '\0';
    if (ok_)
      Warn(s_, "'%s': argument %d longer than %d characters: command not run", token_->name, n,
           int(size) - 1);
    ok_ = false;
    return false;
  }
  Scripter* s_;
  const ScriptToken* token_;
  bool ok_ = true;
};

// Notes a group for RemoveMadeGroups. The name is copied, so that a later check can tell whether
// the record at this address is still the same group without relying on the pointer alone.
void RememberGroup(Scripter* s, LayerGroup* g) {
  ScripterImpl* p = Impl(s);
  if (p->madeCount == p->madeCapacity) {
    const int capacity = p->madeCapacity ? p->madeCapacity * 2 : 8;
    // The result goes into a separate pointer because a failed realloc leaves the old array valid
    // and still owned by p->made.
    auto* grown = static_cast<MadeGroup*>(realloc(p->made, sizeof(MadeGroup) * capacity));
    if (!grown) return;  // out of memory: the group stays the layer manager's alone
    p->made = grown;
    p->madeCapacity = capacity;
  }
  MadeGroup& m = p->made[p->madeCount++];
  m.group = g;
  memcpy(m.name, g->name, sizeof m.name);
}

// The comparison is exact and case-sensitive; with duplicate names the earliest in list order
// wins, which RemoveMadeGroups relies on to know what a delete by name would hit.
LayerGroup* FirstGroupNamed(LayerManager* L, const char* name) {
  for (LayerGroup* g = L->groups; g; g = g->next)
    if (strcmp(g->name, name) == 0) return g;
  return nullptr;
}

// A delete by name takes the first group of that name: when the scripts made it, it is no
// longer theirs to remove.
void ForgetGroup(Scripter* s, LayerManager* L, const char* name) {
  // Must run before the group is deleted, since it finds the record through the live list. An
  // unknown name gives null and the loop does not start.
  ScripterImpl* p = Impl(s);
  LayerGroup* g = FirstGroupNamed(L, name);
  for (int i = 0; g && i < p->madeCount; ++i) {
    if (p->made[i].group != g) continue;
    // Closes the gap and keeps the order of making: with five records and a match at index 1,
    // three move down.
    memmove(&p->made[i], &p->made[i + 1], sizeof(MadeGroup) * (p->madeCount - i - 1));
    --p->madeCount;
    return;
  }
}

// The third letter picks the family, later letters the command within it. UpdateScript zeroes the
// token, so positions beyond a short name read as 0 and fall to the else branch or to default.
// Without a layer manager the line does nothing.
int LayerCommand(Scripter* s, ScriptToken* token, LayerManager* L) {
  const char* name = token->name;
  Args a(s, token);
  char layer[kNameArgSize], element[kNameArgSize], path[kNameArgSize];
  if (!L) return 1;
  switch (name[2]) {
    case 'a':
      if (name[4] == 'p') {  // LayerAddSprite: argument 4 is not read
        a.Text(1, layer, sizeof layer);
        a.Text(2, element, sizeof element);
        const uint32_t item = uint32_t(a.Num(3));
        const int x = a.Num(5), y = a.Num(6);
        // Rect takes four arguments, 7 to 10, so the centre starts at 11.
        const RECT src = a.Rect(7);
        const int cx = a.Num(11), cy = a.Num(12), angle = a.Num(13);
        if (a.Ok()) L->AddSprite(L, layer, element, item, x, y, src, cx, cy, angle);
      } else {  // LayerLoadElement
        a.Text(1, layer, sizeof layer);
        a.Text(2, element, sizeof element);
        a.Text(3, path, sizeof path);
        if (a.Ok()) L->LoadTexture(L, layer, element, path);
      }
      break;
    case 'c':
      // This test has to precede the one for 'r' alone, which would also accept these names.
      if (name[3] == 'r' && name[4] == 'l') {  // LayerCreate
        const uint32_t number = uint32_t(a.Num(1));
        a.Text(2, layer, sizeof layer);
        if (a.Ok()) {
          LayerGroup* g = L->AddGroup(L, number, layer);
          if (g) RememberGroup(s, g);
        }
      } else if (name[3] == 'r') {  // LayerLoadSprite: the element's file is argument 4
        a.Text(1, layer, sizeof layer);
        const uint32_t item = uint32_t(a.Num(2));
        a.Text(3, element, sizeof element);
        a.Text(4, path, sizeof path);
        const int x = a.Num(5), y = a.Num(6);
        const RECT src = a.Rect(7);
        const int cx = a.Num(11), cy = a.Num(12), angle = a.Num(13);
        if (a.Ok()) L->LoadSprite(L, layer, item, element, path, x, y, src, cx, cy, angle);
      } else {  // LayerColor
        a.Text(1, layer, sizeof layer);
        const uint32_t item = uint32_t(a.Num(2));
        const D3DCOLOR color = a.Color(3);
        if (a.Ok()) L->SetSpriteColor(L, layer, item, color);
      }
      break;
    case 'd':
      if (name[4] == 'g') {  // LayerRotate
        a.Text(1, layer, sizeof layer);
        const uint32_t item = uint32_t(a.Num(2));
        const int angle = a.Num(3);
        if (a.Ok()) L->SetSpriteRotation(L, layer, item, angle);
      } else {  // LayerDelete
        a.Text(1, layer, sizeof layer);
        if (a.Ok()) {
          // Forget first: once the group is gone, its name could find a later group of the same
          // name and drop the wrong record.
          ForgetGroup(s, L, layer);
          L->DeleteGroup(L, layer);
        }
      }
      break;
    case 'p': {  // LayerMove: the layer by its number
      const uint32_t number = uint32_t(a.Num(1)), item = uint32_t(a.Num(2));
      const int x = a.Num(3), y = a.Num(4);
      if (a.Ok()) L->SetSpritePosition(L, number, item, x, y);
      break;
    }
    case 'r': {  // LayerCenter
      a.Text(1, layer, sizeof layer);
      const uint32_t item = uint32_t(a.Num(2));
      const int cx = a.Num(3), cy = a.Num(4);
      if (a.Ok()) L->SetSpriteCenter(L, layer, item, cx, cy);
      break;
    }
    case 'v': {  // LayerVisible
      a.Text(1, layer, sizeof layer);
      const int flag = a.Num(2);
      if (a.Ok()) L->SetGroupVisible(L, layer, flag);
      break;
    }
    default:
      break;
  }
  return 1;
}

// Works like LayerCommand, with the third letter as selector. Window and frame numbers are
// narrowed to a byte, so 256 becomes 0 and -1 becomes 255.
int MessageCommand(Scripter* s, ScriptToken* token, QLManager* Q) {
  const char* name = token->name;
  Args a(s, token);
  if (!Q) return 1;
  switch (name[2]) {
    case 'm': {  // MessagePrint
      const BYTE id = BYTE(a.Num(1));
      // As large as the token's whole argument text, so only the window number can be too long
      // here.
      char msg[kTextSize];
      a.Text(2, msg, sizeof msg);
      if (a.Ok()) Q->PrintText(Q, id, msg);
      break;
    }
    case 'p': {  // MessageMove
      const BYTE id = BYTE(a.Num(1));
      const int x = a.Num(2), y = a.Num(3);
      if (a.Ok()) Q->SetWindowPosition(Q, id, x, y);
      break;
    }
    case 'a': {  // MessageAddWindow
      const BYTE id = BYTE(a.Num(1)), frame = BYTE(a.Num(2));
      const int x = a.Num(3), y = a.Num(4);
      if (a.Ok()) Q->AddWindow(Q, id, frame, x, y);
      break;
    }
    case 'v': {  // MessageVisible
      const BYTE id = BYTE(a.Num(1)), flag = BYTE(a.Num(2));
      if (a.Ok()) Q->SetWindowVisible(Q, id, flag);
      break;
    }
    case 'c': {  // MessageClear
      const BYTE id = BYTE(a.Num(1));
      if (a.Ok()) Q->ClearWindow(Q, id);
      break;
    }
    case 'f':
      if (name[3] == 'r') {  // MessageAddFrame
        const BYTE id = BYTE(a.Num(1));
        char path[kNameArgSize];
        a.Text(2, path, sizeof path);
        const RECT area = a.Rect(3);
        if (a.Ok()) Q->AddFrame(Q, id, path, area);
      } else {  // MessageFont
        const int height = a.Num(1);
        char face[kFontSize];
        a.Text(2, face, sizeof face);
        const D3DCOLOR color = a.Color(3);
        if (a.Ok()) Q->SetFont(Q, unsigned(height), face, color);
      }
      break;
    case 'd':  // MessageDeleteAll
      // Reads no arguments, so there is no Ok() to ask.
      Q->DeleteAll(Q);
      break;
    default:
      break;
  }
  return 1;
}

// Each assignment replaces the whole state byte, including marks that ParseCommand took from this
// same line. A resume becomes running at the next UpdateScript; while stopped, UpdateScript
// returns before its frame callback.
int FlowCommand(Scripter* s, ScriptToken* token) {
  switch (token->name[0]) {
    case 'e':  // EndScript
      s->state = kScriptFinished;
      // Closes the files directly, without the summing-up line that ReadCommand gives at the end
      // of a file. It also puts the frame callback back to DrawScriptScreen.
      CloseAllScripts(s);
      break;
    case 's':
      s->state = token->name[2] == 'a' ? kScriptResume : kScriptStopped;
      break;
  }
  return 1;
}

}  // namespace

// Looks up each record in the live list and never reads through m.group, which may point to a
// freed record. The name must match too, in case another group now sits at that address.
void RemoveMadeGroups(Scripter* s) {
  ScripterImpl* p = Impl(s);
  LayerManager* L = s->layers;
  for (int i = 0; L && i < p->madeCount; ++i) {
    const MadeGroup& m = p->made[i];
    LayerGroup* linked = nullptr;
    for (LayerGroup* g = L->groups; g && !linked; g = g->next)
      if (g == m.group && strcmp(g->name, m.name) == 0) linked = g;
    if (!linked) continue;  // deleted by someone else already
    // DeleteGroup knows only names. If the game has a "bg" ahead of the script's "bg", deleting by
    // name would take the game's, so the script's is hidden instead.
    if (FirstGroupNamed(L, m.name) == linked)
      L->DeleteGroup(L, m.name);
    else
      linked->visible = 0;
  }
  // Runs even without a layer manager, and leaves an empty array that RememberGroup can grow
  // again.
  free(p->made);
  p->made = nullptr;
  p->madeCount = p->madeCapacity = 0;
}

int ExecuteCommand(Scripter* s, ScriptToken* token) {
  // strchr also finds the terminator of "belms", so the second test keeps an empty name, as in a
  // line starting with '[', from counting as a command. Counting comes before the dispatch because
  // ending the script brings depth to 0, where NoteCommand does nothing.
  if (strchr("belms", token->name[0]) && token->name[0]) NoteCommand(s);
  switch (token->name[0]) {
    case 'b':
      return BgmCommand(s, token);
    case 'e':
      // Any other name starting with 'e' goes to FlowCommand and ends all scripts.
      if (token->name[1] == 'f') {
        if (s->choices) s->choices->SetActive(s->choices, 0);
        return EffectCommand(s, token);
      }
      return FlowCommand(s, token);
    case 'l':
      return LayerCommand(s, token, s->layers);
    case 'm':
      return MessageCommand(s, token, s->messages);
    case 's':
      return FlowCommand(s, token);
    default:
      NoteUnknownCommand(s);
      return 1;  // no command: the line is ignored
  }
}

}  // namespace scripter
