// Base types, handles, results and the COM base of the Win32 surface.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifndef WINAPI
#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV
#define __stdcall
#define __cdecl
#endif

#ifdef __cplusplus
// C linkage keeps function names unmangled, so C and C++ sources link to the same functions.
#define WIN_EXTERN_C extern "C"
#define WIN_EXTERN_C_BEGIN extern "C" {
#define WIN_EXTERN_C_END }
#else
#define WIN_EXTERN_C
#define WIN_EXTERN_C_BEGIN
#define WIN_EXTERN_C_END
#endif

#define CONST const
#define VOID void
#define FAR
#define NEAR
#define IN
#define OUT
#define OPTIONAL

typedef uint8_t BYTE;
typedef uint16_t WORD;
// Fixed at 32 bits instead of unsigned long, which is 64 bits wide on many 64-bit systems and
// would change the layout of the structures.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int INT;
typedef unsigned int UINT;
// An int in which every nonzero value counts as true, so test against 0 and not against TRUE.
typedef int BOOL;
typedef BYTE BOOLEAN;
typedef char CHAR;
typedef unsigned char UCHAR;
// A 16-bit UTF-16 unit. The compiler's wchar_t may be 32 bits wide, so L"" literals do not fit
// this type.
typedef char16_t WCHAR;
typedef float FLOAT;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* PVOID;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef CHAR* PSTR;
typedef const CHAR* PCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef WORD* LPWORD;
typedef BOOL* LPBOOL;
typedef INT* LPINT;
// The _PTR types are as wide as a pointer, so a pointer survives the trip through them; DWORD and
// LONG would cut it on a 64-bit build.
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Signed on purpose: the top bit marks failure, so SUCCEEDED and FAILED need only look at the
// sign.
typedef LONG HRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WORD) == 2, "Win32 widths");

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif
// Counts the terminating null, which leaves 259 characters for the path.
#define MAX_PATH 260

typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
// Gives each handle its own pointer type, so an HDC passed where an HWND is expected does not
// compile. Any of them still converts to HANDLE, which is void*; the way back needs a cast in C++.
#define DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HMONITOR);
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
// All bits set, not null: a check against null does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// In Win32 use, right and bottom lie just outside the rectangle, so the width is right - left with
// no 1 added.
typedef struct tagRECT { LONG left, top, right, bottom; } RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
typedef struct tagPOINT { LONG x, y; } POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE { LONG cx, cy; } SIZE, *PSIZE, *LPSIZE;
static_assert(sizeof(RECT) == 16, "RECT");
// A palette colour (GDI's; also what D3DX fills for palettised textures).
typedef struct tagPALETTEENTRY { BYTE peRed, peGreen, peBlue, peFlags; } PALETTEENTRY, *LPPALETTEENTRY;

#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
// The result is unsigned. A negative coordinate packed in a message parameter must be cast to
// SHORT: 0xFFFF reads as 65535 here but means -1.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// The first argument is the low byte: MAKEWORD(0x34, 0x12) is 0x1234.
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
// The high half is widened to DWORD before the shift, so a set top bit does not overflow a signed
// int. MAKELONG(0x5678, 0x1234) is 0x12345678.
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))

#define ZeroMemory(p, n) memset((p), 0, (n))
// The length comes before the fill value, the reverse of memset's order.
#define FillMemory(p, n, v) memset((p), (v), (n))
// The two ranges must not overlap; MoveMemory allows it.
#define CopyMemory(d, s, n) memcpy((d), (s), (n))
#define MoveMemory(d, s, n) memmove((d), (s), (n))

// Results.
#define S_OK ((HRESULT)0)
// A success code that is not zero, so SUCCEEDED accepts it while a comparison with S_OK fails.
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Severity goes in bit 31, the facility from bit 16 and the code in the low 16 bits. The cast then
// keeps 32 bits even where unsigned long has 64.
#define MAKE_HRESULT(sev, fac, code) \
  ((HRESULT)(((unsigned long)(sev) << 31) | ((unsigned long)(fac) << 16) | ((unsigned long)(code))))

// COM.
typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID, IID, CLSID;
// The fields add up to 16 bytes, so there is no padding and the operators below can compare with
// memcmp.
static_assert(sizeof(GUID) == 16, "GUID");
typedef GUID* LPGUID;
typedef const GUID* LPCGUID;
#ifdef __cplusplus
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
inline bool operator==(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
#endif
// Being static, each source file that includes a definition has its own copy, so GUIDs must be
// compared by value and not by address.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  static const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

#define STDMETHODCALLTYPE
// With PURE and THIS, STDMETHOD(Name)(THIS) PURE expands to virtual HRESULT Name(void) = 0.
#define STDMETHOD(method) virtual HRESULT method
#define STDMETHOD_(type, method) virtual type method
#define PURE = 0
#define THIS_
#define THIS void
#define DECLARE_INTERFACE(iface) struct iface
#define DECLARE_INTERFACE_(iface, base) struct iface : public base

#ifdef __cplusplus
DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// There is no virtual destructor: users end their use of an object with Release and do not delete
// it through an interface pointer.
struct IUnknown {
  // By COM's rules, success adds a reference that the caller must release, and an unknown riid
  // gives E_NOINTERFACE and a null pointer.
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};
typedef IUnknown* LPUNKNOWN;
#endif
