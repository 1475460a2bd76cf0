// YUV frames of the layouts readers may deliver ("UYVY", "YUYV", "v210",
// "I420"; rows top-down, studio range, BT.601 below 720 lines and BT.709 from
// 720 on) turned into the engine's studio RGB (kernel/dib/qzvideolevels.h:
// luma and colour differences at unit gain, so luma 16 stays 16), at full size
// or reduced by a power of two. Chroma is interpolated linearly between its
// samples, each sited midway between the pixels it covers.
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
