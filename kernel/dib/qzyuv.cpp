#include "kernel/dib/qzyuv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/dib/qzpixeltype.h"

namespace {

struct Matrix {
  double rv, gu, gv, bu;
};
// Colour differences to R, G and B at unit gain (studio RGB).
constexpr Matrix kBt601 = {1.402, -0.344136, -0.714136, 1.772};
constexpr Matrix kBt709 = {1.5748, -0.187324, -0.468124, 1.8556};
constexpr int kFullHdLines = 720;

uint32_t V210Stride(int width) { return static_cast<uint32_t>(((width + 47) / 48) * 128); }

// The samples of a frame, 8-bit scale: luma per pixel, chroma per chroma
// sample (half the columns; half the rows too for I420).
class Sampler {
 public:
  Sampler(DWORD code, const BYTE* data, int width, int height) : code_(code), data_(data), w_(width), h_(height) {}
  int ChromaColumns() const { return (w_ + 1) / 2; }
  int ChromaRows() const { return code_ == QZFOURCC_I420 ? (h_ + 1) / 2 : h_; }
  bool VerticalChroma() const { return code_ == QZFOURCC_I420; }

  double Luma(int x, int y) const {
    switch (code_) {
      case QZFOURCC_UYVY: return Packed(y, x / 2)[1 + 2 * (x & 1)];
      case QZFOURCC_YUYV:
      case QZFOURCC_YUY2: return Packed(y, x / 2)[2 * (x & 1)];
      case QZFOURCC_V210: {
        static const int kLuma[6] = {1, 3, 5, 7, 9, 11};
        uint32_t v[12];
        V210Group(y, x / 6, v);
        return v[kLuma[x % 6]] / 4.0;
      }
      default: return data_[static_cast<size_t>(y) * w_ + x];  // I420
    }
  }

  // Chroma sample (cx, cy): Cb in *u, Cr in *v.
  void Chroma(int cx, int cy, double* u, double* v) const {
    switch (code_) {
      case QZFOURCC_UYVY: {
        const BYTE* p = Packed(cy, cx);
        *u = p[0], *v = p[2];
        return;
      }
      case QZFOURCC_YUYV:
      case QZFOURCC_YUY2: {
        const BYTE* p = Packed(cy, cx);
        *u = p[1], *v = p[3];
        return;
      }
      case QZFOURCC_V210: {
        // Six pixels in four 32-bit words: Cb0 Y0 Cr0 | Y1 Cb2 Y2 | Cr2 Y3 Cb4 | Y4 Cr4 Y5.
        static const int kCb[3] = {0, 4, 8};
        static const int kCr[3] = {2, 6, 10};
        uint32_t s[12];
        V210Group(cy, cx / 3, s);
        *u = s[kCb[cx % 3]] / 4.0;
        *v = s[kCr[cx % 3]] / 4.0;
        return;
      }
      default: {  // I420: Y plane, then U and V at half size
        const size_t lumaBytes = static_cast<size_t>(w_) * h_;
        const size_t c = static_cast<size_t>(cy) * ChromaColumns() + cx;
        *u = data_[lumaBytes + c];
        *v = data_[lumaBytes + static_cast<size_t>(ChromaColumns()) * ChromaRows() + c];
        return;
      }
    }
  }

 private:
  size_t Packed422Stride() const { return static_cast<size_t>((w_ + 1) / 2) * 4; }
  const BYTE* Packed(int y, int pair) const {
    return data_ + static_cast<size_t>(y) * Packed422Stride() + static_cast<size_t>(pair) * 4;
  }
  void V210Group(int y, int group, uint32_t s[12]) const {
    const uint32_t* w = reinterpret_cast<const uint32_t*>(data_ + static_cast<size_t>(y) * V210Stride(w_)) + group * 4;
    for (int i = 0; i < 4; ++i) {
      s[3 * i] = w[i] & 1023;
      s[3 * i + 1] = (w[i] >> 10) & 1023;
      s[3 * i + 2] = (w[i] >> 20) & 1023;
    }
  }
  DWORD code_;
  const BYTE* data_;
  int w_, h_;
};

// Linear weights between two neighbouring chroma samples for position `at`
// (in chroma samples), the edges repeated.
struct Tap {
  int first, second;
  double secondWeight;
};
Tap TapAt(double at, int count) {
  const double clamped = std::clamp(at, 0.0, double(count - 1));
  const int first = static_cast<int>(std::floor(clamped));
  const int second = std::min(first + 1, count - 1);
  return Tap{first, second, clamped - first};
}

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
          const int x = ox * box + i, y = oy * box + j;
          ys += sampler.Luma(x, y);
          // Chroma between its samples, each sited midway between the two
          // luma columns (and for I420 the two rows) it covers, as ffmpeg's
          // scaler sites them.
          const Tap hx = TapAt((x - 0.5) / 2.0, sampler.ChromaColumns());
          const Tap vy = sampler.VerticalChroma() ? TapAt((y - 0.5) / 2.0, sampler.ChromaRows()) : Tap{y, y, 0.0};
          const int cols[2] = {hx.first, hx.second}, rows[2] = {vy.first, vy.second};
          const double wx[2] = {1.0 - hx.secondWeight, hx.secondWeight};
          const double wy[2] = {1.0 - vy.secondWeight, vy.secondWeight};
          for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
              const double weight = wx[c] * wy[r];
              if (weight == 0.0) continue;
              double u, v;
              sampler.Chroma(cols[c], rows[r], &u, &v);
              us += weight * u;
              vs += weight * v;
            }
        }
      // Studio RGB: luma and the colour differences at unit gain.
      const double yl = ys / count, cu = us / count - 128.0, cv = vs / count - 128.0;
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
