// Our own baseline JPEG encoder for the Motion JPEG frames of AVI renders:
// 8-bit, three components at full resolution (4:4:4), JFIF full-range
// YCbCr, the standard quantiser tables scaled by a 1..100 quality (50 gives
// the tables as they stand) and the standard Huffman tables, one scan, no
// restart markers. Any thread; calls share nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/fileio/writers/jpegdct.h"

// Encodes a 24-bit BGR picture at computer levels whose top row is at `top`
// (`stride` bytes between rows, negative for a bottom-up buffer) into `out`
// as a whole JFIF file. `dct` is the transform kernel (the fastest unless a
// test names one). E_INVALIDARG for a size outside 1..65535.
HRESULT QzJpeg_Encode(const uint8_t* top, int stride, int width, int height, int quality, std::vector<uint8_t>* out,
                      QzJpegDctKernel dct = QzJpegDct_Fast());

// The quantiser steps for `quality` in natural order: luminance, then
// chrominance.
void QzJpeg_QuantiserSteps(int quality, uint16_t luma[kQzJpegBlock], uint16_t chroma[kQzJpegBlock]);
