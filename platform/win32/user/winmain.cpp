// The program's entry: the test driver's switches are checked, then the game's WinMain runs
// with no command line.
#include <SDL.h>

#include "plat.h"
#include "windows.h"

int main(int, char**) {
  // A malformed input journal stops the run before any window opens.
  if (!plat::LoadInputJournal()) return 2;
  plat::Driver();
  SDL_SetMainReady();
  // The game's instance handle: any non-null value that stays the same for the whole run.
  static HINSTANCE__ instance;
  char commandLine[1] = "";
  int result = WinMain(&instance, nullptr, commandLine, SW_SHOWNORMAL);
  plat::EndFrameShots();  // the last frame, for STARGLADE_SHOTS without a list of frames
  SDL_Quit();
  return result;
}
