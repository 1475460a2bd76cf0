#include "kernel/dib/qzyuv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/dib/qzpixeltype.h"

namespace {

struct Matrix {
  double rv, gu, gv, bu;
};
constexpr Matrix kBt601 = {1.596027, -0.391762, -0.812968, 2.017232};
constexpr Matrix kBt709 = {1.792741, -0.213249, -0.532909, 2.112402};
constexpr double kLumaScale = 255.0 / 219.0;
constexpr int kFullHdLines = 720;

uint32_t V210Stride(int width) { return static_cast<uint32_t>(((width + 47) / 48) * 128); }

// One luma and the two chroma samples of pixel (x, y), 8-bit scale.
class Sampler {
 public:
  Sampler(DWORD code, const BYTE* data, int width, int height) : code_(code), data_(data), w_(width), h_(height) {}
  void At(int x, int y, double* yv, double* u, double* v) const {
    switch (code_) {
      case QZFOURCC_UYVY: {
        const BYTE* p = data_ + static_cast<size_t>(y) * Packed422Stride() + static_cast<size_t>(x / 2) * 4;
        *u = p[0];
        *yv = p[1 + 2 * (x & 1)];
        *v = p[2];
        return;
      }
      case QZFOURCC_YUYV:
      case QZFOURCC_YUY2: {
        const BYTE* p = data_ + static_cast<size_t>(y) * Packed422Stride() + static_cast<size_t>(x / 2) * 4;
        *yv = p[2 * (x & 1)];
        *u = p[1];
        *v = p[3];
        return;
      }
      case QZFOURCC_V210: {
        // Six pixels in four 32-bit words: Cb0 Y0 Cr0 | Y1 Cb2 Y2 | Cr2 Y3 Cb4 | Y4 Cr4 Y5.
        const uint32_t* w = reinterpret_cast<const uint32_t*>(data_ + static_cast<size_t>(y) * V210Stride(w_)) +
                            (x / 6) * 4;
        uint32_t s[12];
        for (int i = 0; i < 4; ++i) {
          s[3 * i] = w[i] & 1023;
          s[3 * i + 1] = (w[i] >> 10) & 1023;
          s[3 * i + 2] = (w[i] >> 20) & 1023;
        }
        static const int kLuma[6] = {1, 3, 5, 7, 9, 11};
        static const int kCb[3] = {0, 4, 8};
        static const int kCr[3] = {2, 6, 10};
        const int k = x % 6;
        *yv = s[kLuma[k]] / 4.0;
        *u = s[kCb[k / 2]] / 4.0;
        *v = s[kCr[k / 2]] / 4.0;
        return;
      }
      default: {  // I420: Y plane, then U and V at half size
        const size_t lumaBytes = static_cast<size_t>(w_) * h_;
        const int cw = (w_ + 1) / 2, ch = (h_ + 1) / 2;
        *yv = data_[static_cast<size_t>(y) * w_ + x];
        const size_t c = static_cast<size_t>(y / 2) * cw + x / 2;
        *u = data_[lumaBytes + c];
        *v = data_[lumaBytes + static_cast<size_t>(cw) * ch + c];
        return;
      }
    }
  }

 private:
  size_t Packed422Stride() const { return static_cast<size_t>((w_ + 1) / 2) * 4; }
  DWORD code_;
  const BYTE* data_;
  int w_, h_;
};

}  // namespace

bool QzYUV_IsKnownFourCC(DWORD c) {
  return c == QZFOURCC_UYVY || c == QZFOURCC_YUYV || c == QZFOURCC_YUY2 || c == QZFOURCC_V210 || c == QZFOURCC_I420;
}

uint32_t QzYUV_FrameBytes(DWORD c, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  switch (c) {
    case QZFOURCC_UYVY:
    case QZFOURCC_YUYV:
    case QZFOURCC_YUY2:
      return static_cast<uint32_t>((width + 1) / 2) * 4 * height;
    case QZFOURCC_V210:
      return V210Stride(width) * height;
    case QZFOURCC_I420:
      return static_cast<uint32_t>(width) * height + 2u * ((width + 1) / 2) * ((height + 1) / 2);
    default:
      return 0;
  }
}

HRESULT QzYUV_YUVToRGB(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                       const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int shift, int quality, DWORD) {
  if (!dstHeader || !srcHeader || !srcPixels) return E_INVALIDARG;
  if (!QzYUV_IsKnownFourCC(srcHeader->biCompression)) return E_NOTIMPL;
  const int type = QzGetPixelType(dstHeader);
  if (!QzPixelType_IsBgra32(type) && type != QZPIXEL_RGBAFLOAT) return E_NOTIMPL;
  if (shift < 0 || shift > 3) return E_INVALIDARG;
  const int w = srcHeader->biWidth, h = std::abs(srcHeader->biHeight);
  const int ow = w >> shift, oh = h >> shift;
  if (w <= 0 || ow <= 0 || oh <= 0 || dstHeader->biWidth != ow || std::abs(dstHeader->biHeight) != oh)
    return E_INVALIDARG;
  const Matrix& m = h >= kFullHdLines ? kBt709 : kBt601;
  const Sampler sampler(srcHeader->biCompression, static_cast<const BYTE*>(srcPixels), w, h);
  BYTE* base = static_cast<BYTE*>(dstPixels ? dstPixels : QzDib_PackedBits(dstHeader));
  const ptrdiff_t stride = QzDib_DefaultStride(dstHeader, dstStride);
  const bool bottomUp = dstHeader->biHeight > 0;
  const int box = 1 << shift;
  const bool mean = quality >= 2 && box > 1;
  const double count = mean ? box * box : 1;
  for (int oy = 0; oy < oh; ++oy) {
    BYTE* row = base + static_cast<ptrdiff_t>(bottomUp ? oh - 1 - oy : oy) * stride;
    for (int ox = 0; ox < ow; ++ox) {
      double ys = 0, us = 0, vs = 0;
      const int n = mean ? box : 1;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          double yv, u, v;
          sampler.At(ox * box + i, oy * box + j, &yv, &u, &v);
          ys += yv;
          us += u;
          vs += v;
        }
      const double yl = (ys / count - 16.0) * kLumaScale, cu = us / count - 128.0, cv = vs / count - 128.0;
      const double rgb[3] = {yl + m.bu * cu, yl + m.gu * cu + m.gv * cv, yl + m.rv * cv};  // blue, green, red
      if (type == QZPIXEL_RGBAFLOAT) {
        float* p = reinterpret_cast<float*>(row) + 4 * ox;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(std::clamp(rgb[c] / 255.0, 0.0, 1.0));
        p[3] = 1.0f;
      } else {
        BYTE* p = row + 4 * ox;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>(std::clamp(std::lround(rgb[c]), 0L, 255L));
        p[3] = 255;
      }
    }
  }
  return S_OK;
}
