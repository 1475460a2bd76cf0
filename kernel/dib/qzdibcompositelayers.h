// Several rows of premultiplied 32-bit pixels laid over one row in a single
// pass: each pixel's layers are combined in registers, first to last, and
// its result written once, where one QzDibCompositeRow32 a layer reads and
// writes the row again for every layer. Each layer goes over as
// QzDibCompositeRow32 lays it at its opacity k / 256 (0..256), so every form
// gives the same bytes as those rows in turn.
#pragma once

#include <windows.h>

// One layer's row and its opacity k / 256 (0..256).
struct QzDibLayerRow {
  const BYTE* pixels;
  unsigned k;
};

// The most layers one pass of the vector rows holds; more go over in
// passes of this many.
constexpr int kQzDibMostFusedLayers = 8;

// The layers over the `width` pixels of `out`, first to last. With
// `overNothing` the row starts as transparent black and its bytes are not
// read: the vector rows write it with non-temporal stores (a finished
// frame's memory written without being read in first), ordered before the
// call returns. In the processor's fastest form below.
void QzDibCompositeLayersRow32(BYTE* out, const QzDibLayerRow* layers, int count, int width, bool overNothing);
// Four pixels at a time in 16-bit lanes (SSE2).
void QzDibCompositeLayersRow32_Sse2(BYTE* out, const QzDibLayerRow* layers, int count, int width, bool overNothing);
// Eight pixels at a time (AVX2; only where the processor has it).
void QzDibCompositeLayersRow32_Avx2(BYTE* out, const QzDibLayerRow* layers, int count, int width, bool overNothing);
// The reference the fast forms must equal byte for byte: the row cleared
// (with `overNothing`), then QzDibCompositeRow32_Plain for each layer in turn.
void QzDibCompositeLayersRow32_Plain(BYTE* out, const QzDibLayerRow* layers, int count, int width, bool overNothing);
