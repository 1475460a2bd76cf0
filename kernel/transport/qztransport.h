// The kernel transport's length, tempo and time offset: how far playback and
// the time display run, the tempo a MIDI clock master's beats are counted at
// when no tempo map converts them, and the program-wide time offset the time
// displays and time code outputs start from.
#pragma once

#include <windows.h>

#include <cstdint>

// A transport length that bounds nothing: the length until one is told, and
// while recording or following an external master.
constexpr int64_t QZT_UNBOUNDED_LENGTH = 0x0FFFFFFFFFFFFFFF;

// Sets the transport length (100-ns units; negative values become 0). A
// forward play that starts before the length stops there at the latest (its
// own end may come first); a length at or beyond QZT_UNBOUNDED_LENGTH bounds
// nothing.
HRESULT Transport_SetLength(int64_t length);
int64_t Transport_GetLength();

// 500,000 microseconds per quarter note (120 beats per minute) until set.
constexpr uint32_t QZT_DEFAULT_TEMPO = 500000;
// Microseconds per quarter note; E_INVALIDARG for 0 (the tempo stays).
HRESULT Transport_SetTempo(uint32_t microsecondsPerQuarter);
uint32_t Transport_GetTempo();

// The program-wide time offset (100-ns units, any sign; 0 until set).
HRESULT Transport_SetOffset(int64_t offset);
int64_t Transport_GetOffset();
