/*
 * Copies, fills, premultiplies and composites pictures, and holds the pixel and colour conversions
 * these need. QzDibCopy clips both rectangles into a CopyJob and picks one path: raw bytes, 8-bit
 * rows, 8-bit scaling, or floats when levels, gamma or a float picture are involved. The paths
 * that convert read a source row into a common pixel form, work on it there and write it out in
 * the destination type. Rows are taken in memory order throughout; the sign of a header's height
 * serves only to find its size. Float copies and composites hand their rows to a shared row loop,
 * so their row code must not depend on other rows.
 */
#include "kernel/dib/qzdibops.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "kernel/dib/qzdibcompositerow.h"
#include "kernel/dib/qzdibcopyfixed.h"
#include "kernel/dib/qzdibrowloop.h"
#include "kernel/dib/qzgammapow.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/dib/qzroundbyte.h"
#include "kernel/dib/qzvideolevels.h"

namespace {

// One whole pixel in the sampling positions: the bits above the low 14 are the pixel index, the
// low 14 the fraction.
constexpr int kFixedOne = 1 << 14;
// The flag bit that selects bilinear scaling in QzDibCopy; without it the nearest source pixel is
// taken.
constexpr DWORD kCopyBilinear = 0x20;

struct Image {
  BYTE* pixels;
  int stride;
  int width;
  int height;
  int type;
};

// Reads the header unconditionally, so callers check it for null first. It does not judge the
// picture: an unknown type or an empty size is left for the caller to find.
Image Describe(const BITMAPINFOHEADER* header, const void* pixels, int stride) {
  Image image{};
  image.pixels = static_cast<BYTE*>(const_cast<void*>(pixels ? pixels : QzDib_PackedBits(header)));
  image.stride = QzDib_DefaultStride(header, stride);
  image.width = header->biWidth;
  image.height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  image.type = QzGetPixelType(header);
  return image;
}

RECT Clip(const Image& image, const RECT* rect) {
  RECT whole{0, 0, image.width, image.height};
  if (!rect) return whole;
  RECT r{std::max(rect->left, 0L), std::max(rect->top, 0L), std::min(rect->right, whole.right),
         std::min(rect->bottom, whole.bottom)};
  // A rectangle beyond the picture collapses to zero size instead of a negative one: with a width
  // of 100, 120 to 150 first becomes 120 to 100 and then 120 to 120.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

BYTE ToByte(float v) {
  // Written as a negated comparison so that a NaN also gives 0 and does not reach the cast.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  // Rounds to nearest, so 0.5 becomes 128, whereas QzDib_ColourByte truncates the same value to
  // 127.
  return static_cast<BYTE>(v * 255.0f + 0.5f);
}

// The top bits are repeated in the low ones so that the full range is reached: 31 becomes 248 | 7
// = 255, and 16 becomes 128 | 4 = 132. A plain shift would stop at 248.
BYTE Expand5(unsigned v) { return static_cast<BYTE>((v << 3) | (v >> 2)); }
// The same for six bits: 63 becomes 252 | 3 = 255.
BYTE Expand6(unsigned v) { return static_cast<BYTE>((v << 2) | (v >> 4)); }

// The table starts right after the header, whose real length is biSize, so longer header versions
// work too.
const RGBQUAD* ColourTable(const BITMAPINFOHEADER* header) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
}

}  // namespace

// Reads count pixels starting at pixel x of the row; out must have room for count. The header is
// used only by the palette types and may be null for the others. A false result means the type
// cannot be read, and then nothing has been written to out. Types that store no alpha come out
// opaque.
bool QzPixel_ReadRow(int type, const BITMAPINFOHEADER* header, const BYTE* row, int x, int count, QZBGRA8* out) {
  switch (type) {
    case QZPIXEL_BGRA32:
    case QZPIXEL_BGRA32_MASKS:
      std::memcpy(out, row + static_cast<size_t>(x) * 4, static_cast<size_t>(count) * 4);
      return true;
    case QZPIXEL_BGR24:
      for (int i = 0; i < count; ++i) {
        const BYTE* p = row + static_cast<size_t>(x + i) * 3;
        out[i] = QZBGRA8{p[0], p[1], p[2], 255};
      }
      return true;
    case QZPIXEL_RGBAFLOAT:
      for (int i = 0; i < count; ++i) {
        const float* p = reinterpret_cast<const float*>(row) + static_cast<size_t>(x + i) * 4;
        // Going through bytes clamps float values to 0 to 1, so callers that must keep the wider
        // range copy the floats directly.
        out[i] = QZBGRA8{ToByte(p[0]), ToByte(p[1]), ToByte(p[2]), ToByte(p[3])};
      }
      return true;
    case QZPIXEL_BGR555:
    case QZPIXEL_BGR565:
      for (int i = 0; i < count; ++i) {
        const unsigned v = reinterpret_cast<const uint16_t*>(row)[x + i];
        if (type == QZPIXEL_BGR565)
          out[i] = QZBGRA8{Expand5(v & 31), Expand6((v >> 5) & 63), Expand5(v >> 11), 255};
        else
          out[i] = QZBGRA8{Expand5(v & 31), Expand5((v >> 5) & 31), Expand5((v >> 10) & 31), 255};
      }
      return true;
    case QZPIXEL_MONO1:
    case QZPIXEL_GRAY2:
    case QZPIXEL_INDEXED4:
    case QZPIXEL_INDEXED8: {
      if (!header) return false;
      const int bits = header->biBitCount;
      const RGBQUAD* table = ColourTable(header);
      // A count of 0 in the header means the full table for the bit depth, for example 16 entries
      // at 4 bits.
      const int entries = header->biClrUsed ? static_cast<int>(header->biClrUsed) : (1 << bits);
      for (int i = 0; i < count; ++i) {
        const int bit = (x + i) * bits;
        // Pixels are packed from the high bits down. At 4 bits, pixel 2 starts at bit 8 and is the
        // high half of byte 1 (shift 4), and pixel 3 starts at bit 12 and is its low half (shift
        // 0).
        const int index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        // An index past the end of a short table gives black instead of a read beyond the table.
        const RGBQUAD c = index < entries ? table[index] : RGBQUAD{0, 0, 0, 0};
        out[i] = QZBGRA8{c.rgbBlue, c.rgbGreen, c.rgbRed, 255};
      }
      return true;
    }
    default:
      return false;
  }
}

// The counterpart of QzPixel_ReadRow, but for fewer types: 16-bit and palette rows can be read and
// not written, so a copy into one ends in E_NOTIMPL. For 24-bit rows the alpha is dropped.
bool QzPixel_WriteRow(int type, BYTE* row, int x, int count, const QZBGRA8* in) {
  switch (type) {
    case QZPIXEL_BGRA32:
    case QZPIXEL_BGRA32_MASKS:
      std::memcpy(row + static_cast<size_t>(x) * 4, in, static_cast<size_t>(count) * 4);
      return true;
    case QZPIXEL_BGR24:
      for (int i = 0; i < count; ++i) {
        BYTE* p = row + static_cast<size_t>(x + i) * 3;
        p[0] = in[i].b;
        p[1] = in[i].g;
        p[2] = in[i].r;
      }
      return true;
    case QZPIXEL_RGBAFLOAT: {
      constexpr float kScale = 1.0f / 255.0f;
      for (int i = 0; i < count; ++i) {
        float* p = reinterpret_cast<float*>(row) + static_cast<size_t>(x + i) * 4;
        p[0] = in[i].b * kScale;
        p[1] = in[i].g * kScale;
        p[2] = in[i].r * kScale;
        p[3] = in[i].a * kScale;
      }
      return true;
    }
    default:
      return false;
  }
}

namespace {

QZBGRA8 Bilinear(const QZBGRA8* row0, const QZBGRA8* row1, int x0, int x1, int fx, int fy) {
  // The four weights always sum to one, so a flat picture stays exactly flat.
  const int w11 = (fx * fy) >> 14;
  const int w10 = fx - w11;
  const int w01 = fy - w11;
  // Equals (1 - fx)(1 - fy) rounded down, so it cannot go negative. With both fractions at 8192,
  // one half, all four weights are 4096.
  const int w00 = kFixedOne - fx - fy + w11;
  const BYTE* p00 = &row0[x0].b;
  const BYTE* p10 = &row0[x1].b;
  const BYTE* p01 = &row1[x0].b;
  const BYTE* p11 = &row1[x1].b;
  QZBGRA8 out;
  BYTE* o = &out.b;
  // The weights total 16384, so the sum is at most 16384 x 255 and fits an int. The shift
  // truncates.
  for (int c = 0; c < 4; ++c) o[c] = static_cast<BYTE>((w00 * p00[c] + w10 * p10[c] + w01 * p01[c] + w11 * p11[c]) >> 14);
  return out;
}

}  // namespace

namespace {

// The gamma 8-bit pictures are encoded with; a gamma of 0 stands for it.
constexpr double kVideoGamma = 2.222;
// Keeps a rounding difference between two equal gammas from sending a plain copy through the
// powers.
constexpr double kGammaTolerance = 1e-6;

// Zero and negative gammas both select the video gamma, in line with the <= 0 tests in QzDibCopy.
double EffectiveGamma(double gamma) { return gamma > 0.0 ? gamma : kVideoGamma; }

bool IsFloatOrExactType(int type) { return type == QZPIXEL_RGBAFLOAT; }

// Rows of the frame types as four floats per pixel (8-bit channels / 255;
// opaque alpha for 24-bit); other types through their 8-bit reading.
bool ReadRowFloat(int type, const BITMAPINFOHEADER* header, const BYTE* row, int x, int count, float* out,
                  QZBGRA8* scratch) {
  if (type == QZPIXEL_RGBAFLOAT) {
    std::memcpy(out, row + static_cast<size_t>(x) * 16, static_cast<size_t>(count) * 16);
    return true;
  }
  // The scratch row must hold count pixels. It is used only for types that are not already float.
  if (!QzPixel_ReadRow(type, header, row, x, count, scratch)) return false;
  for (int i = 0; i < count; ++i) {
    const BYTE* p = &scratch[i].b;
    for (int c = 0; c < 4; ++c) out[4 * i + c] = p[c] / 255.0f;
  }
  return true;
}

// Float rows are stored as they are, so values below 0 or above 1 survive. For the other types
// each channel is clamped and rounded by ToByte before the 8-bit writer takes over.
bool WriteRowFloat(int type, BYTE* row, int x, int count, const float* in, QZBGRA8* scratch) {
  if (type == QZPIXEL_RGBAFLOAT) {
    std::memcpy(row + static_cast<size_t>(x) * 16, in, static_cast<size_t>(count) * 16);
    return true;
  }
  for (int i = 0; i < count; ++i) {
    BYTE* p = &scratch[i].b;
    for (int c = 0; c < 4; ++c) p[c] = ToByte(in[4 * i + c]);
  }
  return QzPixel_WriteRow(type, row, x, count, scratch);
}

// Re-encodes premultiplied colour from one gamma to another: the colour is
// taken out of its alpha, raised to srcGamma / dstGamma (a negative value's
// size, its sign kept) and multiplied back. `powers` holds the row's three
// straight channels a pixel while the powers are taken together.
void ConvertGammaRow(float* pixels, int count, double exponent, double* powers) {
  constexpr double kUnused = 1.0;  // what a transparent pixel's channels are raised as, unused
  for (int i = 0; i < count; ++i) {
    const float* p = pixels + 4 * i;
    const float alpha = p[3];
    for (int c = 0; c < 3; ++c) {
      const double straight = alpha > 0.0f ? p[c] / alpha : kUnused;
      powers[3 * i + c] = straight < 0.0 ? -straight : straight;
    }
  }
  // The powers are taken for the whole row in one call between the two loops. As an example, alpha
  // 0.5 and stored colour 0.125 give a straight value of 0.25; an exponent of 0.45 makes that
  // about 0.536, stored again as 0.268.
  QzGammaPowMany(powers, 3 * count, exponent);
  for (int i = 0; i < count; ++i) {
    float* p = pixels + 4 * i;
    const float alpha = p[3];
    // Without alpha there is no straight colour to recover, so the pixel becomes black and its
    // alpha stays as it was.
    if (!(alpha > 0.0f)) {
      p[0] = p[1] = p[2] = 0.0f;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      // The pixel row still holds the values from before the power, so the sign is taken from
      // there.
      const double encoded = p[c] / alpha < 0.0 ? -powers[3 * i + c] : powers[3 * i + c];
      p[c] = static_cast<float>(encoded * alpha);
    }
  }
}

// Layouts that differ only among the 32-bit kinds can be copied byte for byte.
bool SameLayout(int a, int b) { return a == b || (QzPixelType_IsBgra32(a) && QzPixelType_IsBgra32(b)); }

// One copy: the two pictures, their headers and the clipped rectangles with
// their sizes.
struct CopyJob {
  Image dst, src;
  const BITMAPINFOHEADER* dstHeader;
  const BITMAPINFOHEADER* srcHeader;
  RECT d, s;
  int dw, dh, sw, sh;
  bool scaled, bilinear;

  // Row y counts from the top of the clipped rectangle, not of the picture. The left edge is not
  // included, so callers add it themselves.
  const BYTE* SourceRow(int y) const { return src.pixels + static_cast<ptrdiff_t>(s.top + y) * src.stride; }
  BYTE* TargetRow(int y) const { return dst.pixels + static_cast<ptrdiff_t>(d.top + y) * dst.stride; }
};

// What a copy in floating point does to each row between reading and
// writing: studio to full levels, the gamma change, full to studio levels.
struct FloatConversion {
  // At most one of expand and compress is set, because they ask for opposite signs of the same two
  // gammas.
  bool expand, regamma, compress;
  double exponent;
};

// The same layout unscaled: the bytes as they stand.
HRESULT CopyBytes(const CopyJob& j) {
  // Both sides have the same bytes per pixel here, which the SameLayout test in QzDibCopy ensures,
  // so one length serves both. Bytes outside the rectangle, padding included, are not written.
  const size_t bytes = static_cast<size_t>(j.dw) * (j.dstHeader->biBitCount / 8);
  for (int y = 0; y < j.dh; ++y) {
    const BYTE* in = j.SourceRow(y) + static_cast<ptrdiff_t>(j.s.left) * (j.srcHeader->biBitCount / 8);
    BYTE* out = j.TargetRow(y) + static_cast<ptrdiff_t>(j.d.left) * (j.dstHeader->biBitCount / 8);
    std::memmove(out, in, bytes);
  }
  return S_OK;
}

bool ReadSourceRowFloat(const CopyJob& j, int y, float* into, QZBGRA8* scratch) {
  return ReadRowFloat(j.src.type, j.srcHeader, j.SourceRow(y), j.s.left, j.sw, into, scratch);
}

// Reads the target row `y` of a scaled copy into `out` as floats: bilinear
// between centre-aligned sample positions, or the nearest source pixel.
bool ReadScaledRowFloat(const CopyJob& j, int y, QZBGRA8* scratch, float* row0, float* row1, float* out) {
  const auto read = [&](int row, float* into) { return ReadSourceRowFloat(j, row, into, scratch); };
  if (!j.bilinear) {
    // The product is taken in 64 bits and rounded down: 2 source rows over 4 target rows give 0,
    // 0, 1, 1, and 5 over 2 give 0 and 2. The result stays below sh because y is below dh.
    if (!read(static_cast<int>(static_cast<int64_t>(y) * j.sh / j.dh), row0)) return false;
    for (int x = 0; x < j.dw; ++x)
      std::memcpy(&out[4 * x], &row0[4 * static_cast<size_t>(static_cast<int64_t>(x) * j.sw / j.dw)], 16);
    return true;
  }
  const int64_t fyPos =
      std::max<int64_t>(0, ((2 * static_cast<int64_t>(y) + 1) * j.sh * kFixedOne) / (2 * j.dh) - kFixedOne / 2);
  // The lower row is held at the last one, so past the final centre both reads return the same row
  // and the fraction has no effect.
  const int y0 = static_cast<int>(fyPos >> 14), y1 = std::min(y0 + 1, j.sh - 1);
  const float fy = static_cast<float>(fyPos & (kFixedOne - 1)) / kFixedOne;
  if (!read(y0, row0) || !read(y1, row1)) return false;
  for (int x = 0; x < j.dw; ++x) {
    const int64_t fxPos =
        std::max<int64_t>(0, ((2 * static_cast<int64_t>(x) + 1) * j.sw * kFixedOne) / (2 * j.dw) - kFixedOne / 2);
    const int x0 = static_cast<int>(fxPos >> 14), x1 = std::min(x0 + 1, j.sw - 1);
    const float fx = static_cast<float>(fxPos & (kFixedOne - 1)) / kFixedOne;
    for (int c = 0; c < 4; ++c) {
      const float top = row0[4 * x0 + c] + (row0[4 * x1 + c] - row0[4 * x0 + c]) * fx;
      const float bottom = row1[4 * x0 + c] + (row1[4 * x1 + c] - row1[4 * x0 + c]) * fx;
      out[4 * x + c] = top + (bottom - top) * fy;
    }
  }
  return true;
}

// A copy through floats (levels or gamma change, or a floating-point side).
// Rows are independent: a large picture's rows are shared out among
// threads, each with scratch rows of its own (a plain loop where the
// thread's kernels get one processor).
HRESULT CopyInFloat(const CopyJob& j, const FloatConversion& f) {
  struct Scratch {
    // The two source rows are as wide as the source rectangle and out as wide as the target. The
    // pixel row serves both reading and writing, so it needs the larger width.
    std::vector<float> row0, row1, out;
    std::vector<QZBGRA8> pixels;
    std::vector<double> powers;
  };
  // Rows may run on several threads, so a failure is recorded in a flag that is only ever raised.
  // The row function cannot stop the loop, and the other rows are still processed.
  std::atomic<bool> failed{false};
  QzDib_ForEachRowWith(
      j.dh,
      [&](int) {
        return Scratch{std::vector<float>(static_cast<size_t>(j.sw) * 4),
                       std::vector<float>(static_cast<size_t>(j.sw) * 4),
                       std::vector<float>(static_cast<size_t>(j.dw) * 4),
                       std::vector<QZBGRA8>(static_cast<size_t>(std::max(j.dw, j.sw))),
                       std::vector<double>(f.regamma ? static_cast<size_t>(j.dw) * 3 : 0)};
      },
      [&](Scratch& s, int y) {
        // An unscaled row is read straight into out, which is wide enough because both widths are
        // then equal.
        bool ok = j.scaled ? ReadScaledRowFloat(j, y, s.pixels.data(), s.row0.data(), s.row1.data(), s.out.data())
                           : ReadSourceRowFloat(j, y, s.out.data(), s.pixels.data());
        if (ok) {
          // The order matters: the power has to act on full-range values, so studio levels are
          // expanded before it and compressed again after it.
          if (f.expand) QzLevels_StudioToFullFloat(s.out.data(), j.dw);
          if (f.regamma) ConvertGammaRow(s.out.data(), j.dw, f.exponent, s.powers.data());
          if (f.compress) QzLevels_FullToStudioFloat(s.out.data(), j.dw);
          ok = WriteRowFloat(j.dst.type, j.TargetRow(y), j.d.left, j.dw, s.out.data(), s.pixels.data());
        }
        if (!ok) failed.store(true, std::memory_order_relaxed);
      });
  return failed.load() ? E_NOTIMPL : S_OK;
}

// Unscaled between 8-bit layouts: each row read and written through BGRA.
HRESULT CopyRows8(const CopyJob& j) {
  std::vector<QZBGRA8> line(static_cast<size_t>(std::max(j.dw, j.sw)));
  for (int y = 0; y < j.dh; ++y) {
    // Used only when the sizes match, so sw pixels read are exactly the dw pixels written.
    if (!QzPixel_ReadRow(j.src.type, j.srcHeader, j.SourceRow(y), j.s.left, j.sw, line.data())) return E_NOTIMPL;
    if (!QzPixel_WriteRow(j.dst.type, j.TargetRow(y), j.d.left, j.dw, line.data())) return E_NOTIMPL;
  }
  return S_OK;
}

// Scaled between 8-bit layouts: bilinear in 14-bit fixed point between
// centre-aligned sample positions, or the nearest source pixel.
HRESULT CopyScaled8(const CopyJob& j) {
  std::vector<QZBGRA8> line(static_cast<size_t>(std::max(j.dw, j.sw)));
  std::vector<QZBGRA8> row0(static_cast<size_t>(j.sw)), row1(static_cast<size_t>(j.sw));
  const auto read = [&](int y, QZBGRA8* into) {
    return QzPixel_ReadRow(j.src.type, j.srcHeader, j.SourceRow(y), j.s.left, j.sw, into);
  };
  for (int y = 0; y < j.dh; ++y) {
    if (j.bilinear) {
      const int64_t fyPos = ((2 * static_cast<int64_t>(y) + 1) * j.sh * kFixedOne) / (2 * j.dh) - kFixedOne / 2;
      const int64_t clampedY = std::max<int64_t>(0, fyPos);
      const int y0 = static_cast<int>(clampedY >> 14), y1 = std::min(y0 + 1, j.sh - 1);
      const int fy = static_cast<int>(clampedY & (kFixedOne - 1));
      // Both source rows are read afresh for each target row, so a target row does not rely on
      // what the one before it left in the buffers.
      if (!read(y0, row0.data()) || !read(y1, row1.data())) return E_NOTIMPL;
      for (int x = 0; x < j.dw; ++x) {
        const int64_t fxPos =
            std::max<int64_t>(0, ((2 * static_cast<int64_t>(x) + 1) * j.sw * kFixedOne) / (2 * j.dw) - kFixedOne / 2);
        const int x0 = static_cast<int>(fxPos >> 14), x1 = std::min(x0 + 1, j.sw - 1);
        line[x] = Bilinear(row0.data(), row1.data(), x0, x1, static_cast<int>(fxPos & (kFixedOne - 1)), fy);
      }
    } else {
      // The same rounding down as in the float path, so both paths pick the same source pixel.
      const int sy = static_cast<int>(static_cast<int64_t>(y) * j.sh / j.dh);
      if (!read(sy, row0.data())) return E_NOTIMPL;
      for (int x = 0; x < j.dw; ++x) line[x] = row0[static_cast<size_t>(static_cast<int64_t>(x) * j.sw / j.dw)];
    }
    if (!QzPixel_WriteRow(j.dst.type, j.TargetRow(y), j.d.left, j.dw, line.data())) return E_NOTIMPL;
  }
  return S_OK;
}

}  // namespace

HRESULT QzDibCopy(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                  const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
                  DWORD flags, double dstGamma, double srcGamma) {
  // Tested before anything else because the fixed-point copy reads the rectangles in other units
  // and does its own checks.
  if (flags & QZDIBCOPY_FIXEDPOINT)
    return QzDibCopyFixedPoint(dstHeader, dstPixels, dstRect, dstStride, srcHeader, srcPixels, srcRect, srcStride,
                               flags, dstGamma, srcGamma);
  if (!dstHeader || !srcHeader) return E_INVALIDARG;
  CopyJob j{};
  j.dst = Describe(dstHeader, dstPixels, dstStride);
  j.src = Describe(srcHeader, srcPixels, srcStride);
  j.dstHeader = dstHeader;
  j.srcHeader = srcHeader;
  if (!j.dst.type || !j.src.type) return E_NOTIMPL;
  j.d = Clip(j.dst, dstRect);
  j.s = Clip(j.src, srcRect);
  j.dw = j.d.right - j.d.left, j.dh = j.d.bottom - j.d.top;
  j.sw = j.s.right - j.s.left, j.sh = j.s.bottom - j.s.top;
  // An empty rectangle is an error here, unlike in QzDibFillRect and QzDibComposite, which return
  // S_OK. The check also keeps the scaling divisions from dividing by zero.
  if (j.dw <= 0 || j.dh <= 0 || j.sw <= 0 || j.sh <= 0) return E_INVALIDARG;
  // The sizes are compared after clipping, so the scale follows the parts of both rectangles that
  // lie inside their pictures.
  j.scaled = j.dw != j.sw || j.dh != j.sh;
  j.bilinear = (flags & kCopyBilinear) != 0;
  FloatConversion f{};
  // A source of gamma 1.0 going to gamma 0 gives 1 / 2.222, about 0.45, and is compressed to
  // studio levels as well. A source of gamma 0 going to gamma 2.222 gives 1, so only its levels
  // are expanded.
  f.exponent = EffectiveGamma(srcGamma) / EffectiveGamma(dstGamma);
  f.regamma = std::fabs(f.exponent - 1.0) > kGammaTolerance;
  // Pictures of a gamma of their own (a floating-point full-range project's)
  // hold computer RGB; those of gamma 0 (the video gamma) hold the engine's
  // studio RGB. Levels change, in the video gamma, between the two.
  f.expand = srcGamma <= 0.0 && dstGamma > 0.0;
  f.compress = srcGamma > 0.0 && dstGamma <= 0.0;
  const int st = j.src.type, dt = j.dst.type;
  const bool inFloat = f.regamma || f.expand || f.compress || IsFloatOrExactType(st) || IsFloatOrExactType(dt);
  // Raw bytes are right only if nothing about the values changes. Equal 16-bit or palette types
  // are kept out of this path and go through the row reader and writer.
  if (!j.scaled && !f.regamma && !f.expand && !f.compress && SameLayout(st, dt) && st != QZPIXEL_NONE &&
      (st == QZPIXEL_BGR24 || QzPixelType_IsBgra32(st) || st == QZPIXEL_RGBAFLOAT))
    return CopyBytes(j);
  if (inFloat) return CopyInFloat(j, f);
  return j.scaled ? CopyScaled8(j) : CopyRows8(j);
}

HRESULT QzDibFillRect(const BITMAPINFOHEADER* header, void* pixels, const RECT* rect, int stride, const float colour[4],
                      DWORD) {
  if (!header || !colour) return E_INVALIDARG;
  Image image = Describe(header, pixels, stride);
  const RECT r = Clip(image, rect);
  const int w = r.right - r.left;
  // An empty area succeeds before the type is looked at.
  if (w <= 0 || r.bottom <= r.top) return S_OK;
  // One row is prepared in the common pixel form and written to every target row. Float pictures
  // skip it and take the colour unclamped.
  std::vector<QZBGRA8> line(static_cast<size_t>(w), QZBGRA8{ToByte(colour[0]), ToByte(colour[1]), ToByte(colour[2]), ToByte(colour[3])});
  for (int y = r.top; y < r.bottom; ++y) {
    BYTE* row = image.pixels + static_cast<ptrdiff_t>(y) * image.stride;
    if (image.type == QZPIXEL_RGBAFLOAT) {
      for (int x = r.left; x < r.right; ++x) std::memcpy(row + static_cast<size_t>(x) * 16, colour, 16);
    } else if (!QzPixel_WriteRow(image.type, row, r.left, w, line.data())) {
      return E_NOTIMPL;
    }
  }
  return S_OK;
}

// The rectangle is used as given, with no picture size to clip it against, so the caller must keep
// it inside the memory. Each call multiplies again, so pixels that are already premultiplied must
// not be passed.
HRESULT QzDibPremultiply(void* firstRow, const RECT* rect, int stride, const RECT*, int bytesPerPixel) {
  if (!firstRow || !rect) return E_INVALIDARG;
  if (bytesPerPixel != 4 && bytesPerPixel != 16) return E_INVALIDARG;
  for (LONG y = rect->top; y < rect->bottom; ++y) {
    BYTE* row = static_cast<BYTE*>(firstRow) + static_cast<ptrdiff_t>(y) * stride;
    for (LONG x = rect->left; x < rect->right; ++x) {
      if (bytesPerPixel == 4) {
        BYTE* p = row + x * 4;
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c) {
          const unsigned t = p[c] * a + 128;
          // Divides by 255 with rounding: 200 at alpha 128 gives t = 25728 and (100 + 25728) >> 8
          // = 100. Alpha 255 leaves the channel unchanged.
          p[c] = static_cast<BYTE>(((t >> 8) + t) >> 8);
        }
      } else {
        float* p = reinterpret_cast<float*>(row + x * 16);
        for (int c = 0; c < 3; ++c) p[c] *= p[3];
      }
    }
  }
  return S_OK;
}

namespace {

// A row of premultiplied float pixels over another at the opacity: each
// channel becomes the source's times the opacity plus the destination's times
// the inverse of the weighted source alpha (no cap: float keeps what lies
// above white).
void CompositeRowFloat(float* out, const float* in, int width, float opacity) {
  for (int x = 0; x < width; ++x, out += 4, in += 4) {
    // With source alpha 0.5 at opacity 0.5, three quarters of the destination is kept. A
    // premultiplied 0.5 over 1.0 then gives 0.25 + 0.75 = 1.0, so white over white stays white.
    const float keep = 1.0f - in[3] * opacity;
    for (int c = 0; c < 4; ++c) out[c] = in[c] * opacity + out[c] * keep;
  }
}

}  // namespace

HRESULT QzDibComposite(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                       const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
                       const QZCOMPOSITEPARAMS* params, int) {
  if (!dstHeader || !srcHeader) return E_INVALIDARG;
  Image dst = Describe(dstHeader, dstPixels, dstStride);
  Image src = Describe(srcHeader, srcPixels, srcStride);
  const bool floats = dst.type == QZPIXEL_RGBAFLOAT && src.type == QZPIXEL_RGBAFLOAT;
  // Both sides must be float or both 32-bit; no conversion is made between them.
  if (!floats && (!QzPixelType_IsBgra32(dst.type) || !QzPixelType_IsBgra32(src.type))) return E_NOTIMPL;
  RECT d = Clip(dst, dstRect);
  RECT s = Clip(src, srcRect);
  // Both rectangles keep the size they have in common from their origins.
  const LONG offsetX = (dstRect ? d.left - dstRect->left : 0) - (srcRect ? s.left - srcRect->left : 0);
  const LONG offsetY = (dstRect ? d.top - dstRect->top : 0) - (srcRect ? s.top - srcRect->top : 0);
  // A destination starting at -10 is clipped to 0, so the source skips its first 10 columns. A
  // source starting at -4 makes the offset -4 and moves the destination 4 to the right.
  if (offsetX > 0) s.left += offsetX; else d.left -= offsetX;
  if (offsetY > 0) s.top += offsetY; else d.top -= offsetY;
  // There is no scaling: the smaller size wins, and nothing is drawn if the shifts above used up
  // the whole width or height.
  const int w = std::min(d.right - d.left, s.right - s.left);
  const int h = std::min(d.bottom - d.top, s.bottom - s.top);
  if (w <= 0 || h <= 0) return S_OK;
  const float opacity = params ? std::clamp(params->opacity, 0.0f, 1.0f) : 1.0f;
  if (floats) {
    constexpr int kFloatPixelBytes = 16;
    QzDib_ForEachRow(h, [&](int y) {
      BYTE* out = dst.pixels + static_cast<ptrdiff_t>(d.top + y) * dst.stride +
                  static_cast<ptrdiff_t>(d.left) * kFloatPixelBytes;
      const BYTE* in = src.pixels + static_cast<ptrdiff_t>(s.top + y) * src.stride +
                       static_cast<ptrdiff_t>(s.left) * kFloatPixelBytes;
      CompositeRowFloat(reinterpret_cast<float*>(out), reinterpret_cast<const float*>(in), w, opacity);
    });
    return S_OK;
  }
  // The opacity in 256ths, from 0 to 256, so that full opacity is a whole power of two and 0.5 is
  // 128.
  const unsigned k = static_cast<unsigned>(opacity * 256.0f + 0.5f);
  QzDib_ForEachRow(h, [&](int y) {
    BYTE* out = dst.pixels + static_cast<ptrdiff_t>(d.top + y) * dst.stride + static_cast<ptrdiff_t>(d.left) * 4;
    const BYTE* in = src.pixels + static_cast<ptrdiff_t>(s.top + y) * src.stride + static_cast<ptrdiff_t>(s.left) * 4;
    QzDibCompositeRow32(out, in, w, k);
  });
  return S_OK;
}

HRESULT QzDibOver(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                  const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
                  int mode) {
  // Full opacity, the same value QzDibComposite takes when it gets no parameters.
  const QZCOMPOSITEPARAMS full{sizeof(QZCOMPOSITEPARAMS), 4, 1.0f, 0};
  return QzDibComposite(dstHeader, dstPixels, dstRect, dstStride, srcHeader, srcPixels, srcRect, srcStride, &full, mode);
}

void QzGetSubPixel32Safe(QZBGRA8* result, const BYTE* rows, int width, int height, int stride, int fixedX, int fixedY) {
  if (!result) return;
  if (!rows || width < 1 || height < 1) {
    *result = QZBGRA8{0, 0, 0, 0};
    return;
  }
  // The limits are the positions of the last pixels, so a point outside takes the nearest edge.
  // The shift fits an int up to a size of 131072.
  const int maxX = (width - 1) << 14, maxY = (height - 1) << 14;
  fixedX = std::clamp(fixedX, 0, maxX);
  fixedY = std::clamp(fixedY, 0, maxY);
  const int x0 = fixedX >> 14, y0 = fixedY >> 14;
  // On the last column or row the second sample falls back to the same pixel. Whole positions
  // return a pixel exactly, with no half-pixel step here: 16384 is pixel 1, and 24576 lies midway
  // between pixels 1 and 2.
  const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
  const auto* row0 = reinterpret_cast<const QZBGRA8*>(rows + static_cast<ptrdiff_t>(y0) * stride);
  const auto* row1 = reinterpret_cast<const QZBGRA8*>(rows + static_cast<ptrdiff_t>(y1) * stride);
  *result = Bilinear(row0, row1, x0, x1, fixedX & (kFixedOne - 1), fixedY & (kFixedOne - 1));
}

void QZRGBA_To_QZHSL(const QZBGRA8& colour, QZHSL* hsl) {
  const double r = colour.r / 255.0, g = colour.g / 255.0, b = colour.b / 255.0;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  const double l = (hi + lo) / 2.0;
  double h = 0.0, s = 0.0;
  const double chroma = hi - lo;
  // Grey, black and white have no chroma; they keep hue and saturation 0, and both divisors below
  // stay above zero.
  if (chroma > 0.0) {
    s = l <= 0.5 ? chroma / (hi + lo) : chroma / (2.0 - hi - lo);
    if (hi == r)
      h = (g - b) / chroma + (g < b ? 6.0 : 0.0);
    else if (hi == g)
      h = (b - r) / chroma + 2.0;
    else
      h = (r - g) / chroma + 4.0;
    // The hue so far counts sixths of the circle and is scaled to 0 to 1. Red 255, green 128, blue
    // 0 gives 0.502 / 6, about 0.084. The 6 added when green is below blue keeps reddish purples
    // from going negative.
    h /= 6.0;
  }
  hsl->hue = h;
  hsl->saturation = s;
  hsl->lightness = l;
}

namespace {

double HueToChannel(double p, double q, double t) {
  // Wraps by one turn only, which is enough for a hue from 0 to 1 moved by a third either way.
  if (t < 0.0) t += 1.0;
  if (t > 1.0) t -= 1.0;
  // Over one turn the channel climbs from p to q in the first sixth, holds q until one half, falls
  // back by two thirds and stays at p for the rest.
  if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}

BYTE Channel(double v) { return QzRoundToByte(v * 255.0); }

}  // namespace

void QZHSL_To_QZRGBA(const QZHSL& hsl, BYTE alpha, QZBGRA8* colour) {
  // Lightness and saturation are clamped, but the hue is used as given and is expected in 0 to 1.
  const double l = std::clamp(hsl.lightness, 0.0, 1.0), s = std::clamp(hsl.saturation, 0.0, 1.0);
  double r = l, g = l, b = l;
  if (s > 0.0) {
    // q is the highest channel and p the lowest, with the lightness halfway between them.
    // Lightness 0.5 at saturation 1 gives q = 1 and p = 0, and a hue of one third then yields pure
    // green.
    const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double p = 2.0 * l - q;
    r = HueToChannel(p, q, hsl.hue + 1.0 / 3.0);
    g = HueToChannel(p, q, hsl.hue);
    b = HueToChannel(p, q, hsl.hue - 1.0 / 3.0);
  }
  *colour = QZBGRA8{Channel(b), Channel(g), Channel(r), alpha};
}
