// A whole mask into one coverage buffer (positive paths add, negative paths
// cut, each with its opacity and feather), and that coverage applied to an
// event's rendered picture.
#pragma once

#include <windows.h>

#include <cstdint>

#include "motion/masks/mask.h"

// The feather radius (x, y pixels) of a feather fraction on a target size:
// relative to the smaller side, the vertical radius scaled by a pixel aspect
// up to 1, the horizontal one divided by an aspect above 1.
void Mask_GetFeatherRadius(const SIZE* size, double pixelAspect, double feather, double radius[2]);

// Draws every path of mask into coverage (zeroed by the caller, width x
// height bytes, rows of stride bytes, top row first). scale and offset (two
// doubles each) or null map mask coordinates into the buffer. 1 when no path
// counts (buffer untouched).
HRESULT Mask_RenderCoverage(const Mask* mask, const SIZE* coverageSize, uint8_t* coverage, int stride,
                            const SIZE* targetSize, double pixelAspect, const double* scale, const double* offset,
                            BOOL useOpacity);

// Multiplies a 32-bit (B, G, R, A bytes) or 128-bit (four floats) picture by
// the mask. maskSpace is the frame the mask coordinates are in; target the
// size the source is rendered at; coverage the picture's size. stride 0
// computes a bottom-up stride; a negative stride is top-down. layerRect
// (or null) places the picture in the full frame. 1 when no path draws.
HRESULT EventPanCrop_ApplyMask(const Mask* mask, const SIZE* maskSpace, const SIZE* coverageSize,
                               const BITMAPINFOHEADER* header, void* bits, int stride, double pixelAspect,
                               const SIZE* targetSize, const RECT* layerRect);

// The layer digest's picture format tag ("QZDB", first character lowest).
constexpr DWORD kMaskDibCompression = 'Q' | ('Z' << 8) | ('D' << 16) | ('B' << 24);
