// The line-21 waveform of one CEA-608 byte pair as a UYVY video row: blanking
// at black, seven cycles of clock run-in, the start bits 0 0 1 and the two
// bytes (least significant bit first) as NRZ bits at 32 times the NTSC line
// rate, spread over the row's width as over the 720 samples of a full row.
// The line-21 decoder of media/line21.h reads it back.
//
// A stand-in for the caption library's waveform generator, which replaces
// it behind the same call.
#pragma once

#include <windows.h>

#include <cstdint>

// Luma levels of the waveform: black and the data high level (50 IRE).
constexpr uint8_t kLine21Black = 16;
constexpr uint8_t kLine21High = 126;
// Where the run-in starts, in samples of a 720-sample row: the run-in and
// the 19 bits fill nearly the whole active line.
constexpr double kLine21RunInStart = 12.0;

// Writes `width` pixels (width x 2 bytes) of UYVY into `row`; E_INVALIDARG
// for a width below 64.
HRESULT CC608_LineWaveform(uint8_t first, uint8_t second, int width, uint8_t* row);
