/*
 * Converts whole frames between YUV layouts and RGB, in double precision. On the way to RGB, a
 * Sampler hides the byte layout while the loop gathers luma and interpolated chroma for each
 * destination pixel and applies the matrix once. On the way to YUV, ToPlanes expands the picture
 * into full-size planes, then one of three writers thins the chroma and packs the codes. Both
 * directions share the matrices, the height at which they switch and the v210 stride, so changing
 * one of these affects both. Arguments are checked before the first write, so a refused call
 * leaves the destination untouched.
 */
#include "kernel/dib/qzyuv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/dib/qzroundbyte.h"

namespace {

// Reading YUV multiplies by these gains and ToPlanes divides by rv and bu. The two undo each other
// only while rv = 2 * (1 - kr) and bu = 2 * (1 - kb), as in 2 * (1 - 0.114) = 1.772, so weights
// and gains must change together.
struct Matrix {
  double rv, gu, gv, bu;
  // Luma weights of red and blue (green's is the rest).
  double kr, kb;
};
// Colour differences to R, G and B at unit gain (studio RGB).
constexpr Matrix kBt601 = {1.402, -0.344136, -0.714136, 1.772, 0.299, 0.114};
constexpr Matrix kBt709 = {1.5748, -0.187324, -0.468124, 1.8556, 0.2126, 0.0722};
// The first height that takes BT.709: 719 lines use kBt601, 720 use kBt709. Both conversions must
// test the same limit, or a round trip would shift the colours.
constexpr int kFullHdLines = 720;

// Six pixels take 16 bytes and rows are padded to 128, so a row grows in steps of 48 pixels: width
// 1280 gives 27 steps, 3456 bytes.
uint32_t V210Stride(int width) { return static_cast<uint32_t>(((width + 47) / 48) * 128); }

// The samples of a frame, 8-bit scale: luma per pixel, chroma per chroma
// sample (half the columns; half the rows too for I420).
class Sampler {
 public:
  // Keeps the pointer without copying, so the frame must outlive the sampler. Coordinates are not
  // checked here; callers keep them within the picture.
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
        // Ten-bit codes come down to the 8-bit scale with their fraction kept: 942 becomes 235.5.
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
        // I420 chroma rows have no padding, so the row length is the rounded-up half width. A 5 x
        // 3 frame has 15 luma bytes, then 3 x 2 for U, and V starts at byte 21.
        const size_t c = static_cast<size_t>(cy) * ChromaColumns() + cx;
        *u = data_[lumaBytes + c];
        *v = data_[lumaBytes + static_cast<size_t>(ChromaColumns()) * ChromaRows() + c];
        return;
      }
    }
  }

 private:
  // An odd last column still takes a whole four-byte pair: width 5 gives 12 bytes a row.
  size_t Packed422Stride() const { return static_cast<size_t>((w_ + 1) / 2) * 4; }
  const BYTE* Packed(int y, int pair) const {
    return data_ + static_cast<size_t>(y) * Packed422Stride() + static_cast<size_t>(pair) * 4;
  }
  // Unpacks the 16 bytes of one six-pixel group into twelve codes in stream order, which the index
  // tables of Luma and Chroma then pick from. The top two bits of each word are dropped.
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
// Clamping before the floor is what repeats the edges. With 4 samples, -0.25 gives sample 0 at
// weight 0, 1.25 gives samples 1 and 2 with 0.25 on the second, and 3.25 gives sample 3 alone. The
// count must be at least 1.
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
  // The shift rounds down, so columns and rows that do not fill a box are left out: 1921 wide at
  // shift 1 gives 960, and column 1920 is never read. A 7-pixel side at shift 3 gives 0 and is
  // refused.
  if (w <= 0 || ow <= 0 || oh <= 0 || dstHeader->biWidth != ow || std::abs(dstHeader->biHeight) != oh)
    return E_INVALIDARG;
  // Chosen by the full source height, not the reduced one, so 1080 lines at shift 2 still use
  // BT.709 though the output has 270.
  const Matrix& m = h >= kFullHdLines ? kBt709 : kBt601;
  const Sampler sampler(srcHeader->biCompression, static_cast<const BYTE*>(srcPixels), w, h);
  BYTE* base = static_cast<BYTE*>(dstPixels ? dstPixels : QzDib_PackedBits(dstHeader));
  const ptrdiff_t stride = QzDib_DefaultStride(dstHeader, dstStride);
  // Source rows are read top first whatever the sign of their header's height; only the
  // destination's sign flips the order.
  const bool bottomUp = dstHeader->biHeight > 0;
  const int box = 1 << shift;
  const bool mean = quality >= 2 && box > 1;
  // The divisor must match the number of samples summed below: 64 for a mean at shift 3, 1 when a
  // single sample is taken.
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
          // Layouts with chroma on every row use that row alone; the second tap has weight zero.
          const Tap vy = sampler.VerticalChroma() ? TapAt((y - 0.5) / 2.0, sampler.ChromaRows()) : Tap{y, y, 0.0};
          const int cols[2] = {hx.first, hx.second}, rows[2] = {vy.first, vy.second};
          const double wx[2] = {1.0 - hx.secondWeight, hx.secondWeight};
          const double wy[2] = {1.0 - vy.secondWeight, vy.secondWeight};
          for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
              const double weight = wx[c] * wy[r];
              // Skips the reads that add nothing, such as the second row of the 4:2:2 layouts.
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
      // Both types take the channels blue first, with opaque alpha. Luma 16 with neutral chroma
      // stores 16 in bytes, or 16 / 255 = 0.063 as a float.
      if (type == QZPIXEL_RGBAFLOAT) {
        float* p = reinterpret_cast<float*>(row) + 4 * ox;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(std::clamp(rgb[c] / 255.0, 0.0, 1.0));
        p[3] = 1.0f;
      } else {
        BYTE* p = row + 4 * ox;
        for (int c = 0; c < 3; ++c) p[c] = QzRoundToByte(rgb[c]);
        p[3] = 255;
      }
    }
  }
  return S_OK;
}

namespace {

// The samples of an RGB frame as luma and colour differences (8-bit scale,
// chroma about 128), pixel by pixel, top row first.
struct YuvPlanes {
  int w = 0, h = 0;
  std::vector<double> y, u, v;
};

// Expects 24 or 32 bits a pixel in blue, green, red order; a fourth byte is skipped. The resizes
// can throw std::bad_alloc, which the caller turns into a result code.
void ToPlanes(const BITMAPINFOHEADER* header, const BYTE* pixels, int stride, const Matrix& m, YuvPlanes* out) {
  const int w = header->biWidth, h = std::abs(header->biHeight);
  const int bytes = header->biBitCount / 8;
  out->w = w;
  out->h = h;
  out->y.resize(size_t(w) * h);
  out->u.resize(size_t(w) * h);
  out->v.resize(size_t(w) * h);
  const double kg = 1.0 - m.kr - m.kb;
  for (int row = 0; row < h; ++row) {
    const BYTE* p = pixels + ptrdiff_t(header->biHeight > 0 ? h - 1 - row : row) * stride;
    for (int x = 0; x < w; ++x, p += bytes) {
      const double b = p[0], g = p[1], r = p[2];
      const double yl = m.kr * r + kg * g + m.kb * b;
      const size_t at = size_t(row) * w + x;
      out->y[at] = yl;
      // Greys land on 128. Pure blue under BT.601 has luma 29.07 and gives (255 - 29.07) / 1.772 +
      // 128 = 255.5, so values can pass 255 slightly.
      out->u[at] = (b - yl) / m.bu + 128.0;
      out->v[at] = (r - yl) / m.rv + 128.0;
    }
  }
}

BYTE Code8(double value) { return QzRoundToByte(value); }
uint32_t Code10(double value) { return static_cast<uint32_t>(std::clamp(std::lround(value * 4.0), 4L, 1019L)); }

// The mean colour difference over columns [x, x + 1] of rows [y, y + rows),
// the last column repeated at an odd width's edge.
double ChromaMean(const std::vector<double>& plane, int w, int h, int x, int y, int rows) {
  double sum = 0;
  int n = 0;
  for (int j = y; j < std::min(y + rows, h); ++j)
    for (int i = x; i < x + 2; ++i, ++n) sum += plane[size_t(j) * w + std::min(i, w - 1)];
  return sum / n;
}

void WritePacked(const YuvPlanes& p, DWORD code, BYTE* out) {
  const size_t stride = size_t((p.w + 1) / 2) * 4;
  const bool uyvy = code == QZFOURCC_UYVY;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; x += 2) {
      BYTE* q = out + size_t(y) * stride + size_t(x / 2) * 4;
      const BYTE y0 = Code8(p.y[size_t(y) * p.w + x]), y1 = Code8(p.y[size_t(y) * p.w + std::min(x + 1, p.w - 1)]);
      const BYTE cb = Code8(ChromaMean(p.u, p.w, p.h, x, y, 1)), cr = Code8(ChromaMean(p.v, p.w, p.h, x, y, 1));
      if (uyvy) {
        q[0] = cb, q[1] = y0, q[2] = cr, q[3] = y1;
      } else {
        q[0] = y0, q[1] = cb, q[2] = y1, q[3] = cr;
      }
    }
}

void WriteI420(const YuvPlanes& p, BYTE* out) {
  const int cw = (p.w + 1) / 2, ch = (p.h + 1) / 2;
  for (size_t i = 0; i < p.y.size(); ++i) out[i] = Code8(p.y[i]);
  // The plane holds exactly width times height values, so its size is also the offset of U.
  BYTE* u = out + p.y.size();
  BYTE* v = u + size_t(cw) * ch;
  for (int cy = 0; cy < ch; ++cy)
    for (int cx = 0; cx < cw; ++cx) {
      u[size_t(cy) * cw + cx] = Code8(ChromaMean(p.u, p.w, p.h, 2 * cx, 2 * cy, 2));
      v[size_t(cy) * cw + cx] = Code8(ChromaMean(p.v, p.w, p.h, 2 * cx, 2 * cy, 2));
    }
}

void WriteV210(const YuvPlanes& p, BYTE* out) {
  const uint32_t stride = V210Stride(p.w);
  const int groups = (p.w + 5) / 6;
  for (int y = 0; y < p.h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(out + size_t(y) * stride);
    // Groups may end well before the stride does: width 50 fills 9 groups, 36 of the row's 64
    // words, and the rest keep this zero.
    std::fill(row, row + stride / 4, 0u);
    auto luma = [&](int x) { return Code10(p.y[size_t(y) * p.w + std::min(x, p.w - 1)]); };
    // Places past the right edge repeat the last column. At width 8 the second group covers
    // columns 6 to 11, and its last two chroma pairs come from column 7 alone.
    auto cb = [&](int x) { return Code10(ChromaMean(p.u, p.w, p.h, std::min(x, p.w - 1), y, 1)); };
    auto cr = [&](int x) { return Code10(ChromaMean(p.v, p.w, p.h, std::min(x, p.w - 1), y, 1)); };
    for (int g = 0; g < groups; ++g) {
      const int x = g * 6;
      // Cb0 Y0 Cr0 | Y1 Cb2 Y2 | Cr2 Y3 Cb4 | Y4 Cr4 Y5, ten bits each from the low end.
      const uint32_t s[12] = {cb(x),     luma(x),     cr(x),     luma(x + 1), cb(x + 2), luma(x + 2),
                              cr(x + 2), luma(x + 3), cb(x + 4), luma(x + 4), cr(x + 4), luma(x + 5)};
      // No code exceeds 1019, so none spills into its neighbour and the top two bits stay zero.
      for (int i = 0; i < 4; ++i) row[g * 4 + i] = s[3 * i] | s[3 * i + 1] << 10 | s[3 * i + 2] << 20;
    }
  }
}

}  // namespace

// Times the height this equals QzYUV_FrameBytes for all layouts but I420, whose chroma planes
// follow the luma.
uint32_t QzYUV_RowBytes(DWORD c, int width) {
  if (width <= 0) return 0;
  switch (c) {
    case QZFOURCC_UYVY:
    case QZFOURCC_YUYV:
    case QZFOURCC_YUY2: return static_cast<uint32_t>((width + 1) / 2) * 4;
    case QZFOURCC_V210: return V210Stride(width);
    case QZFOURCC_I420: return static_cast<uint32_t>(width);
    default: return 0;
  }
}

HRESULT QzYUV_RGBToYUV(const BITMAPINFOHEADER* dstHeader, void* dstPixels, uint32_t dstBytes,
                       const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride) {
  if (!dstHeader || !dstPixels || !srcHeader || !srcPixels) return E_INVALIDARG;
  const DWORD code = dstHeader->biCompression;
  if (!QzYUV_IsKnownFourCC(code)) return E_NOTIMPL;
  if (srcHeader->biCompression != BI_RGB || (srcHeader->biBitCount != 24 && srcHeader->biBitCount != 32))
    return E_NOTIMPL;
  const int w = srcHeader->biWidth, h = std::abs(srcHeader->biHeight);
  // The signs of the two heights may differ: the source's sets its row order, and the output is
  // written top row first either way.
  if (w <= 0 || h <= 0 || dstHeader->biWidth != w || std::abs(dstHeader->biHeight) != h ||
      dstBytes < QzYUV_FrameBytes(code, w, h))
    return E_INVALIDARG;
  const int stride = QzDib_DefaultStride(srcHeader, srcStride);
  YuvPlanes planes;
  // Only this step allocates; the writers work straight into the destination.
  try {
    ToPlanes(srcHeader, static_cast<const BYTE*>(srcPixels), stride, h >= kFullHdLines ? kBt709 : kBt601, &planes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  BYTE* out = static_cast<BYTE*>(dstPixels);
  if (code == QZFOURCC_I420) WriteI420(planes, out);
  else if (code == QZFOURCC_V210) WriteV210(planes, out);
  else WritePacked(planes, code, out);
  return S_OK;
}
