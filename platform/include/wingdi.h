// wingdi.h: GDI fonts, device contexts and glyph outlines, declared from the public
// documentation in fixed-width types. GetDC and ReleaseDC are user32 entry points; they are
// declared here because a device context is a GDI object.
#pragma once

#include "wintypes.h"

// Counts the terminating null, so a face name has at most 31 bytes.
#define LF_FACESIZE 32
// The failure value of calls that return a DWORD. It is unsigned and not zero, so test for it
// before using the result as a size.
#define GDI_ERROR 0xFFFFFFFFu
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// Weights.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

// Character sets.
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255

// Output precisions.
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8
#define OUT_SCREEN_OUTLINE_PRECIS 9
#define OUT_PS_ONLY_PRECIS 10

// Clipping precisions.
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
// The low four bits hold one clipping mode as a number; the values from 0x10 up are flags that can
// be added to it.
#define CLIP_MASK 0x0f
#define CLIP_LH_ANGLES 0x10
#define CLIP_TT_ALWAYS 0x20
#define CLIP_DFA_DISABLE 0x40
#define CLIP_EMBEDDED 0x80

// Qualities.
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define CLEARTYPE_NATURAL_QUALITY 6

// Pitch (low two bits) and family (bits 4 to 7).
#define DEFAULT_PITCH 0
// One pitch and one family are combined into a single byte: FIXED_PITCH with FF_MODERN gives 0x31.
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// TEXTMETRIC tmPitchAndFamily bits. TMPF_FIXED_PITCH set means a variable-pitch font.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04

// GetGlyphOutline formats.
#define GGO_METRICS 0
#define GGO_BITMAP 1
#define GGO_NATIVE 2
#define GGO_BEZIER 3
// The grey formats store one byte per pixel, with 5, 17 and 65 levels. GRAY8 thus runs from 0 to
// 64, not 255, and must be scaled for use as 8-bit alpha. Rows are padded to a multiple of 4
// bytes.
#define GGO_GRAY2_BITMAP 4
#define GGO_GRAY4_BITMAP 5
#define GGO_GRAY8_BITMAP 6
// This and GGO_UNHINTED are flags to combine with one of the formats above.
#define GGO_GLYPH_INDEX 0x0080
#define GGO_UNHINTED 0x0100

typedef struct tagLOGFONTA {
  // A positive height is that of the whole cell; a negative one is the character height, which
  // leaves out the internal leading. Zero asks for a default size.
  LONG lfHeight;
  LONG lfWidth;
  // Angles are in tenths of a degree, so 900 is a quarter turn.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
// Five LONGs take 20 bytes, the eight BYTE fields 8 and the name 32, which makes 60 with no
// padding.
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA");

typedef struct tagTEXTMETRICA {
  // The sum of tmAscent and tmDescent. Internal leading is part of it; external leading is extra
  // space between lines and is not.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
// Eleven LONGs and nine BYTEs make 53 bytes, padded to 56 for alignment.
static_assert(sizeof(TEXTMETRICA) == 56, "TEXTMETRICA");

typedef struct _GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  // The black box's upper left corner relative to the pen position on the baseline, with y
  // upwards. To draw downwards from a text line's top, the row is tmAscent minus this y.
  POINT gmptGlyphOrigin;
  // The distance to the next character's origin, which can differ from the black box width.
  SHORT gmCellIncX;
  SHORT gmCellIncY;
} GLYPHMETRICS, *LPGLYPHMETRICS;
static_assert(sizeof(GLYPHMETRICS) == 20, "GLYPHMETRICS");

typedef struct _FIXED {
  // The fraction in units of 1/65536, always added to value: 1.5 is value 1 and fract 0x8000,
  // while -0.5 is value -1 and fract 0x8000.
  WORD fract;
  SHORT value;
} FIXED;
typedef struct _MAT2 {
  // For an untransformed glyph, eM11 and eM22 are 1.0 and the other two are 0.
  FIXED eM11;
  FIXED eM12;
  FIXED eM21;
  FIXED eM22;
} MAT2, *LPMAT2;
static_assert(sizeof(MAT2) == 16, "MAT2");

WIN_EXTERN_C_BEGIN

// Device contexts (user32). A null window gives a context for the whole screen.
HDC WINAPI GetDC(HWND hWnd);
// Each context from GetDC is given back here with the same window handle.
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation,
                         int cWeight, DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut,
                         DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                         DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName);
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
// Returns the object that was selected before. Keep it and select it back before deleting the new
// one, since GDI objects must not be deleted while selected.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL WINAPI DeleteObject(HGDIOBJ ho);
BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
// Usually called twice: with no buffer it returns the size in bytes needed, then with a buffer of
// that size it fills it. A blank glyph such as a space can need 0 bytes, which is not GDI_ERROR. A
// double-byte character has its lead byte in the high byte of uChar.
DWORD WINAPI GetGlyphOutlineA(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm,
                              DWORD cjBuffer, LPVOID pvBuffer, const MAT2* lpmat2);

WIN_EXTERN_C_END

#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
#define GetTextMetrics GetTextMetricsA
#define GetGlyphOutline GetGlyphOutlineA
