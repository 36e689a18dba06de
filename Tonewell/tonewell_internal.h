// What the parts of Tonewell share.
#pragma once

#include "Tonewell.h"
#include "mmreg.h"

namespace tonewell {

extern const char kCaption[];  // "Tonewell.dll"

// A message box with no owner and an OK button.
void Box(const char* text, const char* caption);

// One line on stderr: the file (completed with the current folder when relative) and why
// it cannot be used. Said besides any box, which does not name the file.
void TellUnusable(const char* path, const char* why);

// The WAVE reader. With a path the file is opened (into stream->file when a record is
// given); without one the file already in stream->file is read. With data, the whole
// sample data is read into a malloc'd block and the file is closed; without, the file is
// left open at the first sample. 1 on success; 0, with the file closed, on failure.
int ReadWaveFile(const char* path, BYTE** data, DWORD* size, WAVEFORMATEX* format,
                 StreamData* stream);

}  // namespace tonewell
