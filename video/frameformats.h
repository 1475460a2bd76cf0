// Small format facts the engine's frame reading relies on: the YUV layouts a
// reader may deliver reduced, pixel types with alpha, the alpha type a video
// extension carries, the rounding and logarithm of the frame arithmetic and
// the memory token over a frame buffer.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/base/qzmemorytoken.h"
#include "kernel/dib/qzdibalpha.h"
#include "kernel/dib/qzvideoextension.h"
#include "kernel/dib/qzyuv.h"

// The four YUV layouts of readers that can deliver frames reduced.
inline bool VideoFrame_IsYUVFourCC(DWORD compression) {
  return compression == QZFOURCC_UYVY || compression == QZFOURCC_YUYV || compression == QZFOURCC_V210 ||
         compression == QZFOURCC_I420;
}

// 1 for the pixel types with an alpha channel: 28, 29, 31 and 32.
inline int PixelType_HasAlpha(int32_t pixelType) {
  return pixelType == 28 || pixelType == 29 || pixelType == 31 || pixelType == 32;
}

// Nearest integer: 1.5e-8 added first, then rounded to nearest.
inline int32_t Math_RoundToInt(double value) { return static_cast<int32_t>(std::lround(value + 1.5e-8)); }
inline double Math_Log2(double value) { return std::log(value) / std::log(2.0); }

// The alpha type a video extension carries (its first reserved word, as the
// media profiles store it; -1 undefined) and the 16 bytes of alpha data
// after it: the companion value and the matte colour.
inline int32_t VideoExtension_AlphaMode(const tQZVIDEOEXTENSION& extension) { return extension.reserved1; }
inline QZALPHAPREP VideoExtension_AlphaPrep(const tQZVIDEOEXTENSION& extension) {
  QZALPHAPREP prep{};
  prep.mode = extension.reserved1;
  std::memcpy(&prep.companion, extension.reserved, sizeof(prep.companion) + sizeof(prep.matte));
  return prep;
}
// The alpha types that mean "no alpha".
inline bool AlphaMode_IsNone(int32_t mode) { return mode == 0 || mode == -1; }

// A memory token over `size` bytes at `data`. With a mapping handle (not
// INVALID_HANDLE_VALUE) the token names the mapping the data lie in: 0. For
// plain memory: 1.
inline long MemoryToken_Init(_qzmemorytoken* token, void* data, HANDLE mapping, uint32_t size) {
  QzMemoryToken_Init(token, data, size);
  if (mapping == INVALID_HANDLE_VALUE || !mapping) return 1;
  token->section = reinterpret_cast<uint64_t>(mapping);
  token->hasSection = 1;
  return 0;
}
