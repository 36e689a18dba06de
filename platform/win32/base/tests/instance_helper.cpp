// A small program for the single-instance test, run as
//   instance_helper first <class>   : holds the mutex and shows a window of <class>; prints
//                                     "ready", then "raised" once asked to come forward,
//                                     and exits 0 (3 when not asked within 20 s)
//   instance_helper second <class>  : what a second copy of the game does; exit 0 when the
//                                     mutex existed and the first window was asked forward
#include <cstdio>
#include <cstring>

#include "instance.h"
#include "windows.h"

namespace {

const char kMutex[] = "Multiplex_Starting_Prevention";

LRESULT WINAPI Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, msg, w, l); }

int First(const char* className) {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, kMutex);
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return 2;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = className;
  if (!RegisterClassExA(&wc)) return 4;
  HWND hwnd = CreateWindowExA(0, className, "first", WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                              320, 240, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return 4;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  printf("ready\n");
  fflush(stdout);
  // The game's loop: pump messages (which carries out a raise handed over by the
  // listener) and run frames.
  for (int i = 0; i < 2000; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (base::InstanceRaisesServed() > 0) {
      printf("raised\n");
      fflush(stdout);
      ReleaseMutex(mutex);
      CloseHandle(mutex);
      return 0;
    }
    Sleep(10);
  }
  return 3;
}

int Second(const char* className) {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, kMutex);
  if (!mutex) return 10;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return 11;
  ReleaseMutex(mutex);  // not the owner: fails, as on Windows
  CloseHandle(mutex);
  if (FindWindowA("NoSuchClass", nullptr) != nullptr) return 12;
  HWND other = FindWindowA(className, nullptr);
  if (!other) return 13;
  if (!SetForegroundWindow(other)) return 14;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  if (strcmp(argv[1], "first") == 0) return First(argv[2]);
  if (strcmp(argv[1], "second") == 0) return Second(argv[2]);
  return 64;
}
