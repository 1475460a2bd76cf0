// The frame-timing report: every frame of the project's video media read
// through the media readers as fast as they deliver, and the time each took
// written into a text file named after the media with ".timing" appended
// (runs add up in one file). With `combined` all streams are read side by
// side into one file named after the first.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

constexpr wchar_t kFrameTimingExtension[] = L".timing";

// The last reader call's result (the resume's when the transport was suspended).
HRESULT MediaPool_WriteFrameTiming(QZPROJECT* project, int32_t quality, double scale, int32_t pixelFormat,
                                   int64_t frameLimit, bool combined);
// Writes the text in the system's ANSI code page at the file's position (at most 1,999 bytes).
HRESULT File_WriteAnsiText(HANDLE file, const wchar_t* text);
