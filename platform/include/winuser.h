// winuser.h: windows, messages, keyboard, message boxes, cursors and icons.
// Declared from the public documentation, in fixed-width types.
#pragma once

#include "wintypes.h"

// ---------------------------------------------------------------- window procedure, class
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagWNDCLASSEXA {
  // The caller sets this to sizeof(WNDCLASSEXA) before registering the class.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  // Extra bytes to reserve for the class, and in the next field for each window; 0 when none are
  // used.
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // Either a real brush or a system colour index plus 1 cast to HBRUSH. The 1 keeps index 0
  // distinct from a null brush: COLOR_WINDOW is passed as 6.
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXA, *PWNDCLASSEXA, *LPWNDCLASSEXA;
typedef WNDCLASSEXA WNDCLASSEX;
// Checked only with 8-byte pointers: the four 4-byte fields fall in pairs, so 16 bytes of them and
// eight pointers make 80 without padding.
static_assert(sizeof(void*) != 8 || sizeof(WNDCLASSEXA) == 80, "WNDCLASSEXA");

typedef struct tagCREATESTRUCTA {
  // The last argument of CreateWindowExA. WM_CREATE passes this structure in lParam, which lets a
  // window procedure receive its own data.
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  // Size and position run in the reverse of CreateWindowExA's argument order, which matters when
  // filling the structure by position.
  int cy;
  int cx;
  int y;
  int x;
  // Signed, unlike the DWORD that CreateWindowExA takes, so a style with WS_POPUP is negative
  // here.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
static_assert(sizeof(void*) != 8 || sizeof(CREATESTRUCTA) == 80, "CREATESTRUCTA");

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  // The cursor position in screen coordinates when the message was posted, not in client
  // coordinates.
  POINT pt;
} MSG, *PMSG, *LPMSG;
// With 8-byte pointers, 4 bytes of padding follow message and 4 more end the structure: 44 bytes
// of offsets and fields become 48.
static_assert(sizeof(void*) != 8 || sizeof(MSG) == 48, "MSG");

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_NOCLOSE 0x0200

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// WS_BORDER and WS_DLGFRAME together, so a test for a caption must compare both bits: (style &
// WS_CAPTION) == WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// The same bit as WS_GROUP, as WS_MAXIMIZEBOX is the same as WS_TABSTOP. The meaning depends on
// the window: the box on a framed window, the group or tab stop on a control.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_SIZEBOX WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
// The combined value is 0x80880000.
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_APPWINDOW 0x00040000L

// GetSystemMetrics indices
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

// The lowest int, 0x80000000, which no real position or size would use.
#define CW_USEDEFAULT ((int)0x80000000)

// ShowWindow commands.
#define SW_HIDE 0
// Commands are single numbers, not flags, and must not be combined.
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// System colours (a class background brush is the colour index + 1).
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15

// ---------------------------------------------------------------- messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
// Sent while the window is being destroyed. A main window's procedure usually calls
// PostQuitMessage here to end the message loop.
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
// lParam holds the new client size: the width in LOWORD and the height in HIWORD.
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
// A request to close. DefWindowProcA answers it by destroying the window, so a procedure that
// handles it and returns can keep the window open.
#define WM_CLOSE 0x0010
// Ends a message loop. It is not meant for a window procedure, so a PeekMessageA loop must check
// for it itself.
#define WM_QUIT 0x0012
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_NCDESTROY 0x0082
// Equal to WM_KEYDOWN: with WM_KEYLAST it bounds the keyboard messages for the filter arguments of
// PeekMessageA and GetMessageA.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
// Made by TranslateMessage from a key press. It carries a character code, while WM_KEYDOWN carries
// a virtual key.
#define WM_CHAR 0x0102
// Sent in place of WM_KEYDOWN for keys pressed with Alt and for F10, so code that reads only
// WM_KEYDOWN misses them.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
// Windows uses the low four bits of wParam itself, so mask it with 0xFFF0 before comparing it with
// a command.
#define WM_SYSCOMMAND 0x0112
// Private messages of a window class start here and end at 0x7FFF; those of the application start
// at WM_APP.
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_SIZE wParam.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// WM_ACTIVATE wParam.
#define WA_INACTIVE 0
// The state is in the low word of wParam. The high word tells whether the window is minimized, so
// compare LOWORD(wParam) and not the whole value.
#define WA_ACTIVE 1

// PeekMessage options.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// ---------------------------------------------------------------- virtual keys
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
// Shift on either side; VK_LSHIFT and VK_RSHIFT tell the sides apart. The same holds for
// VK_CONTROL and VK_MENU, the Alt key.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_KANA 0x15
#define VK_KANJI 0x19
#define VK_ESCAPE 0x1B
#define VK_CONVERT 0x1C
#define VK_NONCONVERT 0x1D
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// The keypad digits run in order, so digit n is VK_NUMPAD0 + n. They differ from the digits of the
// main row, '0' to '9'.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// Function keys are consecutive: Fn is VK_F1 + n - 1, so F5 is 0x70 + 4 = 0x74.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_F17 0x80
#define VK_F18 0x81
#define VK_F19 0x82
#define VK_F20 0x83
#define VK_F21 0x84
#define VK_F22 0x85
#define VK_F23 0x86
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
// The character on the numbered OEM keys depends on the keyboard layout, so do not take one for a
// fixed symbol.
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2

// ---------------------------------------------------------------- message boxes
#define MB_OK 0x00000000L
// The button set is a number in the low four bits, not a flag. One value from each group is
// combined: MB_YESNO, MB_ICONQUESTION and MB_DEFBUTTON2 give 0x124.
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
// Has the bits of both MB_ICONHAND and MB_ICONQUESTION, so mask with MB_ICONMASK and compare the
// whole value instead of testing one bit.
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_MODEMASK 0x00003000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L

// The results of MessageBoxA, named after the button pressed. They start at 1, since 0 means the
// box could not be shown.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// ---------------------------------------------------------------- cursors, icons, images
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
// Tells the two uses of a name argument apart: a number of up to 16 bits made by MAKEINTRESOURCEA,
// or a pointer to a string. Check this before reading the name as text.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
// The same number as IDI_APPLICATION; only the loading function, for cursors or for icons, decides
// which one is meant.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
// The name is then a file path and not a resource.
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_VGACOLOR 0x00000080
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
// The system keeps and shares the loaded image, so the caller must not destroy it.
#define LR_SHARED 0x00008000

// ---------------------------------------------------------------- functions
WIN_EXTERN_C_BEGIN

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc);
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Our windows have no non-client area of their own (the window manager frames the SDL
// window): AdjustWindowRect leaves the rectangle as it is, and the size given to
// CreateWindowExA is the client size.
BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
// SM_CXSCREEN / SM_CYSCREEN: the size of the primary display in pixels.
int WINAPI GetSystemMetrics(int index);
// In Win32, WM_CREATE reaches the window procedure before this call returns, so the procedure
// cannot yet rely on a handle that the caller stores from the result.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND hwnd);
// Returns whether the window was visible before, not whether the call succeeded.
BOOL WINAPI ShowWindow(HWND hwnd, int cmdShow);
BOOL WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Returns at once, with FALSE if no message waits, which suits a loop that draws frames in
// between. Filters of 0 and 0 let all messages through.
BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Waits for a message. It returns 0 for WM_QUIT and -1 on error, so a loop should test for a
// result above 0.
BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Call it before DispatchMessageA: it posts the WM_CHAR for a key press and leaves the message
// itself unchanged.
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
void WINAPI PostQuitMessage(int exitCode);
// Queues the message and returns without waiting, while SendMessageA returns only once the window
// procedure has handled it and gives back its result.
BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The top bit is set while the key is down, which makes the SHORT negative; test with & 0x8000.
// The low bit is no reliable sign of an earlier press.
SHORT WINAPI GetAsyncKeyState(int vKey);

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI LoadCursorFromFileA(LPCSTR fileName);
HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy,
                         UINT flags);
// Returns the previous cursor; null removes the cursor from the screen. A window with a class
// cursor gets that one back on mouse moves unless it handles WM_SETCURSOR.
HCURSOR WINAPI SetCursor(HCURSOR cursor);
BOOL WINAPI DestroyIcon(HICON icon);
BOOL WINAPI DestroyCursor(HCURSOR cursor);

// The game's entry point, defined by the game; the platform's main calls it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int cmdShow);

WIN_EXTERN_C_END

#define RegisterClassEx RegisterClassExA
#define CreateWindowEx CreateWindowExA
#define DefWindowProc DefWindowProcA
#define PeekMessage PeekMessageA
#define GetMessage GetMessageA
#define DispatchMessage DispatchMessageA
#define PostMessage PostMessageA
#define SendMessage SendMessageA
#define MessageBox MessageBoxA
#define LoadCursor LoadCursorA
#define LoadIcon LoadIconA
#define LoadCursorFromFile LoadCursorFromFileA
#define LoadImage LoadImageA
#define MAKEINTRESOURCE MAKEINTRESOURCEA

