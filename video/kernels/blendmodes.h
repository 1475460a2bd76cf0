// The separable composite modes of a track (add, subtract, multiply, and the
// kernel's compositors of mode -1: kernel/dib/qzoverlaycompositors.h) on the
// engine's premultiplied studio-RGB BGRA pictures. Each pixel pair is taken to
// computer RGB (kernel/dib/qzvideolevels.h), blended there as the user sees
// the colours, and brought back, so that multiplying by white keeps the
// picture and adding black changes nothing. The level is the source's
// opacity: over opaque pixels the result is below + level x (B(below, source)
// - below); over transparent ones the source is laid as source-over.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/dib/qzoverlay.h"

// True for the modes Blend_Composite draws (1 add, 2 subtract, 3 multiply).
bool Blend_IsSeparableMode(int32_t mode);
// The blend of one of those modes; null for another.
QzOverlayBlend Blend_ForMode(int32_t mode);

// Blends `width` x `height` pixels of `src` onto `dst` (same size, 32-bit
// premultiplied BGRA rows `stride` bytes apart). E_INVALIDARG for another mode
// or missing pixels.
HRESULT Blend_Composite(BYTE* dst, int dstStride, const BYTE* src, int srcStride, int width, int height,
                        int32_t mode, float level);

// The same on premultiplied float BGRA rows (`stride` bytes apart) of a
// floating-point project's pictures: `studio` ones (video levels, gamma 0)
// are blended in computer RGB as the 8-bit ones are; full-range ones hold
// computer RGB at the project's gamma and are blended as they stand (in
// linear light for a gamma of 1).
HRESULT Blend_CompositeFloat(float* dst, int dstStride, const float* src, int srcStride, int width, int height,
                             int32_t mode, float level, bool studio);

// The same with a compositor's blend (a kernel compositor of mode -1) in place
// of a mode's; E_INVALIDARG without one.
HRESULT Blend_CompositeWith(BYTE* dst, int dstStride, const BYTE* src, int srcStride, int width, int height,
                            QzOverlayBlend blend, float level);
HRESULT Blend_CompositeFloatWith(float* dst, int dstStride, const float* src, int srcStride, int width, int height,
                                 QzOverlayBlend blend, float level, bool studio);
