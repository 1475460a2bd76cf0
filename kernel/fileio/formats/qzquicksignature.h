// The quick signature test: what a file is by the signature of its first
// bytes alone, with no reader plug-in asked. The open list's classifier asks
// it before it takes a file for text, and the interchange probe asks it for
// the structured-storage signature of an interchange file.
#pragma once

#include <windows.h>

#include <cstdint>

// Bytes of the file's beginning the test looks at.
constexpr uint32_t kQzQuickSignatureBytes = 64;

enum QzQuickFormat : int {
  QZQUICK_NONE = 0,
  QZQUICK_WAVE = 1,              // RIFF WAVE (and RF64 / BW64)
  QZQUICK_AVI = 2,               // RIFF AVI
  QZQUICK_COMPRESSED = 3,        // MP4, Matroska, Ogg, FLAC, ASF, ID3-tagged audio
  QZQUICK_STILL = 4,             // PNG, JPEG, GIF, TIFF, BMP
  QZQUICK_MIDI = 5,              // a standard MIDI file
  QZQUICK_STRUCTUREDSTORAGE = 6, // a compound file (the container of interchange files)
};

// The format of a file that begins with `head` (`bytes` of it) of `fileSize` bytes.
QzQuickFormat QzQuickSignature_Identify(const uint8_t* head, uint32_t bytes, int64_t fileSize);
// True for the formats that are media (every one but NONE and STRUCTUREDSTORAGE).
bool QzQuickSignature_IsMedia(QzQuickFormat format);
// The format of an open file by its first bytes; the file pointer is left at
// 0. `path` is not looked at yet (the extension never decides here); `flags`
// must be 0. QZQUICK_NONE for a handle that cannot be read.
QzQuickFormat QzIsQuicklyIdentifiableMediaFileFormat(HANDLE file, const wchar_t* path, DWORD flags);
