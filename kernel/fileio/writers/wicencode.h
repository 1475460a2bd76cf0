// Still pictures through the system imaging component's encoders: a PNG or
// JPEG of one frame, into memory. Any thread; each call makes its own
// factory, so calls on several threads run side by side.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

enum class QzStillCoding { kPng, kJpeg };

// Encodes a 24-bit BGR picture whose top row is at `top` (`stride` bytes
// between rows, negative for a bottom-up buffer) at `quality` (1..100, JPEG
// only). QZ_E_NOCODEC when the machine has no such encoder.
HRESULT QzStill_Encode(QzStillCoding coding, const uint8_t* top, int stride, int width, int height, int quality,
                       std::vector<uint8_t>* out);
// S_OK when the encoder of the coding is on this machine.
HRESULT QzStill_CheckEncoder(QzStillCoding coding);
