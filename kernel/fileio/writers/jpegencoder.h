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
#include "kernel/fileio/writers/jpegrows.h"

// What the picture's RGB holds: computer RGB (0..255), or the engine's studio
// RGB (kernel/dib/qzvideolevels.h), expanded to full range as it is encoded.
enum class QzJpegLevels { kComputerRgb, kStudioRgb };

// The kernels an encode runs; the fastest unless a test names others.
struct QzJpegKernels {
  QzJpegRowKernel rows = QzJpegRow_Fast();
  QzJpegDctKernel dct = QzJpegDct_Fast();
  // The entropy coder written plainly, one coefficient after another, in
  // place of the fast one (the same bytes; for the tests that hold them to it).
  bool plainEntropy = false;
};

// Encodes a 24-bit BGR picture whose top row is at `top` (`stride` bytes
// between rows, negative for a bottom-up buffer) into `out` as a whole JFIF
// file. E_INVALIDARG for a size outside 1..65535.
HRESULT QzJpeg_Encode(const uint8_t* top, int stride, int width, int height, int quality, QzJpegLevels levels,
                      std::vector<uint8_t>* out, const QzJpegKernels& kernels = QzJpegKernels());

// The quantiser steps for `quality` in natural order: luminance, then
// chrominance.
void QzJpeg_QuantiserSteps(int quality, uint16_t luma[kQzJpegBlock], uint16_t chroma[kQzJpegBlock]);
