// YUV frames of the layouts readers may deliver and writers may ask for
// ("UYVY", "YUYV", "v210", "I420"; rows top-down, studio range, BT.601 below
// 720 lines and BT.709 from 720 on) turned into the engine's studio RGB
// (kernel/dib/qzvideolevels.h: luma and colour differences at unit gain, so
// luma 16 stays 16), at full size or reduced by a power of two, and the
// engine's RGB made into them. Chroma is interpolated linearly between its
// samples, each sited midway between the pixels it covers; made, each chroma
// sample is the mean of the pixels it covers.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr DWORD QzYUV_FourCC(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
         (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}
constexpr DWORD QZFOURCC_UYVY = QzYUV_FourCC('U', 'Y', 'V', 'Y');
constexpr DWORD QZFOURCC_YUYV = QzYUV_FourCC('Y', 'U', 'Y', 'V');
constexpr DWORD QZFOURCC_YUY2 = QzYUV_FourCC('Y', 'U', 'Y', '2');
constexpr DWORD QZFOURCC_V210 = QzYUV_FourCC('v', '2', '1', '0');
constexpr DWORD QZFOURCC_I420 = QzYUV_FourCC('I', '4', '2', '0');

// True for the four-character codes QzYUV_YUVToRGB reads.
bool QzYUV_IsKnownFourCC(DWORD compression);
// Bytes of one frame of the layout (0 for another code or an empty size).
uint32_t QzYUV_FrameBytes(DWORD compression, int width, int height);

// Converts the YUV frame (its header's compression names the layout, its
// width and height the full frame) into the destination, whose size must be
// (width >> shift, height >> shift): each destination pixel is the mean of
// the 2^shift x 2^shift samples it covers, converted once. Destination types
// 28, 29 (opaque 8-bit) and 32 (floats in 0..1). `quality` below 2 takes the
// sample at the box's top-left in place of the mean. E_INVALIDARG for a shift
// outside 0..3 or sizes that do not fit, E_NOTIMPL for another layout or
// destination type.
HRESULT QzYUV_YUVToRGB(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                       const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int shift, int quality,
                       DWORD flags);

// Row stride of the first plane of the layout (the luma plane of I420); 0
// for another code.
uint32_t QzYUV_RowBytes(DWORD compression, int width);
// Converts the RGB frame (24- or 32-bit BI_RGB, bottom-up for a positive
// height; `srcStride` 0 for the DWORD-aligned row) into the YUV frame of the
// layout the destination header's compression names, of the same size, in
// `dstBytes` bytes (QzYUV_FrameBytes): the inverse of QzYUV_YUVToRGB at full
// size. v210 holds the 8-bit codes at 10 bits (times four, 4 to 1019) and
// zeroes its rows' padding. E_NOTIMPL for another layout or source type,
// E_INVALIDARG for sizes that do not fit.
HRESULT QzYUV_RGBToYUV(const BITMAPINFOHEADER* dstHeader, void* dstPixels, uint32_t dstBytes,
                       const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride);
