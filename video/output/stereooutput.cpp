/*
 * Merges a left and a right view into one output frame. Stereo3D_CombineViews works on pooled
 * buffers: it picks the output size, acquires the frame, cancels crosstalk on the views where the
 * mode needs that, and passes plain StereoImage descriptions to Stereo3D_CombineImages. That
 * function chooses between two rectangle copies, the line or checkerboard interleave, and a colour
 * matrix. The pixel kernels keep no state between calls and compute their rows independently,
 * which lets the row loop split them up.
 */
#include "video/output/stereooutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzdibrowloop.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"

namespace {

constexpr int kRowDoubles = 6;
// The offset follows the 3 x 6 weights as the last of the 19 values and is added to all three
// output channels.
constexpr int kOffset = 18;

// The weights of a row add up to 1 in this and the next three matrices, so a grey that is equal in
// both views keeps its value.
constexpr StereoMatrix kRedCyan{{0.65, 0.295, 0.055, 0, 0, 0,  //
                                 0, 0, 0, 0.15, 0.795, 0.055,  //
                                 0, 0, 0, 0.15, 0.295, 0.555,  //
                                 0}};
constexpr StereoMatrix kAmberBlue{{0.65, 0.295, 0.055, 0, 0, 0,  //
                                   0.15, 0.795, 0.055, 0, 0, 0,  //
                                   0, 0, 0, 0.15, 0.295, 0.555,  //
                                   0}};
constexpr StereoMatrix kGreenMagenta{{0, 0, 0, 0.65, 0.295, 0.055,  //
                                      0.15, 0.795, 0.055, 0, 0, 0,  //
                                      0, 0, 0, 0.15, 0.295, 0.555,  //
                                      0}};
constexpr StereoMatrix kBlend{{0.5, 0, 0, 0.5, 0, 0,  //
                               0, 0.5, 0, 0, 0.5, 0,  //
                               0, 0, 0.5, 0, 0, 0.5,  //
                               0}};
constexpr StereoMatrix kDifference{{0.15, 0.295, 0.055, -0.15, -0.295, -0.055,  //
                                    0.15, 0.295, 0.055, -0.15, -0.295, -0.055,  //
                                    0.15, 0.295, 0.055, -0.15, -0.295, -0.055,  //
                                    0.5}};

int Bits(const StereoImage& i) { return i.header ? i.header->biBitCount : 0; }
int32_t Width(const StereoImage& i) { return i.header->biWidth; }
int32_t Rows(const StereoImage& i) { return std::abs(i.header->biHeight); }
// The default rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which take
// 16 bytes.
int32_t Stride(const StereoImage& i) {
  return i.stride ? i.stride : (Width(i) * Bits(i) + 31) / 32 * 4;
}
BYTE* Row(const StereoImage& i, int32_t y) { return static_cast<BYTE*>(i.pixels) + static_cast<ptrdiff_t>(y) * Stride(i); }

bool Supported(int bits) { return bits == 24 || bits == 32 || bits == 128; }

// Heights are compared without their sign and strides are not compared at all, since the kernels
// step through each image with its own stride.
bool Same(const StereoImage& a, const StereoImage& b) {
  return a.header && b.header && a.pixels && b.pixels && Width(a) == Width(b) && Rows(a) == Rows(b) &&
         Bits(a) == Bits(b) && Supported(Bits(a));
}

// The clamp must come before the conversion, because matrix and crosstalk results can fall below 0
// or above 255.
BYTE Byte(double v) { return static_cast<BYTE>(std::lrint(std::clamp(v, 0.0, 255.0))); }

// Takes no use of the buffer, so the description is good only while the caller holds one.
StereoImage Of(CImageBuffer* b) { return StereoImage{b->GetHeader(), b->GetData(0), b->GetStride(0)}; }

}  // namespace

// The single-view modes 10 and 11 also count two views; Stereo3D_NeedsView tells which of them is
// really wanted.
int32_t Stereo3D_GetViewCount(int32_t mode) { return mode >= 1 && mode <= 14 ? 2 : 1; }

bool Stereo3D_NeedsView(int32_t mode, int32_t view) {
  if (mode == kStereoOff || mode == kStereoLeftOnly) return view == 0;
  if (mode == kStereoRightOnly) return view == 1;
  return true;
}

int Stereo3D_AdjustFrameSize(int32_t mode, SIZE* size) {
  if (mode == kStereoSideBySideFull) size->cx *= 2;
  else if (mode == kStereoTopBottomFull) size->cy *= 2;
  else return 0;
  return 1;
}

// Undoes Stereo3D_AdjustFrameSize; the halving drops the remainder of an odd size.
int Stereo3D_ReduceFrameSize(int32_t mode, SIZE* size) {
  if (mode == kStereoSideBySideFull) size->cx /= 2;
  else if (mode == kStereoTopBottomFull) size->cy /= 2;
  else return 0;
  return 1;
}

// Takes a media layout code, not an output mode. The numbers overlap: 3 is full side by side here
// but half top/bottom as a mode.
int Stereo3D_AdjustPixelAspect(int32_t layout, double* pixelAspect) {
  if (layout == kStereoMediaSideBySideFull) *pixelAspect *= 0.5;
  else if (layout == kStereoMediaTopBottomFull) *pixelAspect *= 2.0;
  else return 0;
  return 1;
}

bool Stereo3D_SameSettings(int32_t modeA, const StereoParams& a, int32_t modeB, const StereoParams& b) {
  return modeA == modeB && a.swap == b.swap && a.crosstalk == b.crosstalk;
}

// Folds crosstalk and swap into the weights, so the matrix modes need no pass over the views.
// Replacing L by L - c*R and R by R - c*L in the weighted sum gives l - c*r and r - c*l as the new
// weights. With c = 0.1 the first red weights of red/cyan, 0.65 and 0, become 0.65 and -0.065. An
// unknown mode gives an all-zero matrix.
void Stereo3D_BuildMatrix(int32_t mode, StereoMatrix* out, const StereoParams& params) {
  switch (mode) {
    case kStereoAnaglyphRedCyan: *out = kRedCyan; break;
    case kStereoAnaglyphAmberBlue: *out = kAmberBlue; break;
    case kStereoAnaglyphGreenMagenta: *out = kGreenMagenta; break;
    case kStereoBlend: *out = kBlend; break;
    case kStereoDifference: *out = kDifference; break;
    default: *out = StereoMatrix{}; break;
  }
  const double c = params.crosstalk;
  for (int row = 0; row < 3; ++row) {
    double* l = &out->m[row * kRowDoubles];
    double* r = l + 3;
    if (c > 0)
      for (int i = 0; i < 3; ++i) {
        // Both old weights are read first, since each result needs the other side's unchanged
        // value.
        const double L = l[i], R = r[i];
        l[i] = L - c * R;
        r[i] = R - c * L;
      }
    if (params.swap)
      for (int i = 0; i < 3; ++i) std::swap(l[i], r[i]);
  }
}

// Works in place on both views and leaves alpha alone. Views that do not match in size or depth
// are left as they are, without an error. With an amount of 0.1, bytes 200 and 100 become 190 and
// 80.
void Stereo3D_CancelCrosstalk(const StereoImage& left, const StereoImage& right, float amount) {
  if (!Same(left, right)) return;
  const int bits = Bits(left);
  const int32_t width = Width(left), rows = Rows(left);
  const double c = amount;
  QzDib_ForEachRow(rows, [&](int32_t y) {
    BYTE* a = Row(left, y);
    BYTE* b = Row(right, y);
    for (int32_t x = 0; x < width; ++x) {
      if (bits == 128) {
        float* p = reinterpret_cast<float*>(a) + 4 * x;
        float* q = reinterpret_cast<float*>(b) + 4 * x;
        for (int i = 0; i < 3; ++i) {
          const float L = p[i], R = q[i];
          // Float pixels are not clamped, so a result may be negative.
          p[i] = static_cast<float>(L - c * R);
          q[i] = static_cast<float>(R - c * L);
        }
      } else {
        const int n = bits / 8;
        BYTE* p = a + n * x;
        BYTE* q = b + n * x;
        for (int i = 0; i < 3; ++i) {
          const double L = p[i], R = q[i];
          p[i] = Byte(L - c * R);
          q[i] = Byte(R - c * L);
        }
      }
    }
  });
}

// Both output rows of a pair are taken from the same even source row, one from each view; odd
// source rows are not used.
HRESULT Stereo3D_LineAlternate(const StereoImage& left, const StereoImage& right, const StereoImage& dst,
                               int32_t parity) {
  if (!Same(left, right) || !Same(left, dst) || Rows(left) <= 0) return E_NOTIMPL;
  const int32_t rows = Rows(left);
  const size_t length = static_cast<size_t>(Bits(left)) * Width(left) / 8;
  // Tying the order to the row count fixes which view the last row in memory shows: with parity 0
  // it is the left one for 1080 rows (right first) and for 1079 rows (left first).
  const bool rightFirst = parity == (rows & 1);
  const int32_t pairs = (rows + 1) / 2;
  QzDib_ForEachRow(pairs, [&](int32_t k) {
    const int32_t y = 2 * k;
    std::memcpy(Row(dst, y), Row(rightFirst ? right : left, y), length);
    // With an odd number of rows the last pair has only its first row.
    if (y + 1 < rows) std::memcpy(Row(dst, y + 1), Row(rightFirst ? left : right, y), length);
  });
  return S_OK;
}

HRESULT Stereo3D_Checkerboard(const StereoImage& left, const StereoImage& right, const StereoImage& dst,
                              int32_t parity) {
  if (!Same(left, right) || !Same(left, dst) || Rows(left) <= 0) return E_NOTIMPL;
  const int32_t rows = Rows(left), width = Width(left);
  const int n = Bits(left) / 8;
  // As with line alternation, the pattern is anchored to the last row in memory: with parity 0
  // that row starts with a left pixel whether the row count is odd or even.
  const int32_t effective = (parity ^ (rows & 1)) & 1;
  QzDib_ForEachRow(rows, [&](int32_t y) {
    const bool rightEven = (y & 1) == effective;
    BYTE* d = Row(dst, y);
    const BYTE* l = Row(left, y);
    const BYTE* r = Row(right, y);
    for (int32_t x = 0; x < width; ++x) {
      // Each pixel keeps its own position, so unlike line alternation no source row is repeated.
      const bool fromRight = ((x & 1) == 0) == rightEven;
      std::memcpy(d + n * x, (fromRight ? r : l) + n * x, n);
    }
  });
  return S_OK;
}

// Weighs the stored channel values directly, with no gamma step. For red/cyan, a left pixel of R
// 200, G 100, B 50 gives red 130 + 29.5 + 2.75 = 162.25, stored as 162 in a byte.
HRESULT Stereo3D_ApplyMatrix(const StereoImage& left, const StereoImage& right, const StereoImage& dst,
                             const StereoMatrix& matrix) {
  if (!Same(left, right) || !Same(left, dst)) return E_INVALIDARG;
  const int bits = Bits(left);
  const int32_t rows = Rows(left), width = Width(left);
  const double* m = matrix.m;
  // Channels in memory: B, G, R (, A); matrix rows red, green, blue.
  constexpr int kRed = 2, kGreen = 1, kBlue = 0;
  const int channel[3] = {kRed, kGreen, kBlue};
  QzDib_ForEachRow(rows, [&](int32_t y) {
    const BYTE* lrow = Row(left, y);
    const BYTE* rrow = Row(right, y);
    BYTE* drow = Row(dst, y);
    for (int32_t x = 0; x < width; ++x) {
      double in[6], alpha = 0;
      if (bits == 128) {
        const float* l = reinterpret_cast<const float*>(lrow) + 4 * x;
        const float* r = reinterpret_cast<const float*>(rrow) + 4 * x;
        for (int i = 0; i < 3; ++i) {
          // Reorders memory's B, G, R into the R, G, B order of the matrix columns, left view in 0
          // to 2 and right view in 3 to 5.
          in[i] = l[channel[i]];
          in[3 + i] = r[channel[i]];
        }
        // Alpha bypasses the matrix and becomes the mean of the two views.
        alpha = 0.5 * (l[3] + r[3]);
      } else {
        const int n = bits / 8;
        const BYTE* l = lrow + n * x;
        const BYTE* r = rrow + n * x;
        for (int i = 0; i < 3; ++i) {
          in[i] = l[channel[i]];
          in[3 + i] = r[channel[i]];
        }
        if (n == 4) alpha = 0.5 * (l[3] + r[3]);
      }
      // The matrix states its offset for a full scale of 1, so byte pixels need it times 255.
      const double offset = bits == 128 ? m[kOffset] : 255.0 * m[kOffset];
      for (int row = 0; row < 3; ++row) {
        const double* k = &m[row * kRowDoubles];
        double v = offset;
        for (int i = 0; i < 6; ++i) v += k[i] * in[i];
        if (bits == 128)
          reinterpret_cast<float*>(drow)[4 * x + channel[row]] = static_cast<float>(v);
        else
          drow[(bits / 8) * x + channel[row]] = Byte(v);
      }
      if (bits == 128)
        reinterpret_cast<float*>(drow)[4 * x + 3] = static_cast<float>(alpha);
      else if (bits == 32)
        drow[4 * x + 3] = Byte(alpha);
    }
  });
  return S_OK;
}

bool Stereo3D_CancelsOnViews(int32_t mode, float crosstalk, int32_t quality) {
  const bool reorders = (mode > kStereoOff && mode <= kStereoTopBottomFull) || mode == kStereoLineAlternate ||
                        mode == kStereoCheckerboard;
  // Only the low four bits of quality hold the level. The matrix modes apply their crosstalk at
  // any quality, as Stereo3D_BuildMatrix does not look at it.
  return reorders && crosstalk > 0 && (quality & 0xF) >= kStereoCrosstalkQuality;
}

HRESULT Stereo3D_CombineViews(int32_t mode, const StereoParams& params, CImageBuffer* const views[2],
                              CImageBufferPool* pool, CImageBuffer** slot, int32_t quality) {
  // Cleared before the checks, so a caller finds null in the slot after a failure.
  if (slot) *slot = nullptr;
  if (!views || !views[0] || !views[1] || !pool || !slot) return E_POINTER;
  if (mode == kStereoLeftOnly || mode == kStereoRightOnly) {
    CImageBuffer* v = views[mode == kStereoLeftOnly ? 0 : 1];
    // The extra use lets the caller release the result the same way whether it is a view or a new
    // frame.
    pool->AddUses(v, 1);
    *slot = v;
    return S_OK;
  }
  // S_FALSE passes a SUCCEEDED test although the slot is null, so callers must look at the slot
  // too.
  if (mode == kStereoBothOutputs || mode == kStereoOff || mode < 0 || mode > kStereoBothOutputs) return S_FALSE;
  CImageBuffer* left = views[0];
  CImageBuffer* right = views[1];
  SIZE size{left->GetWidth(), left->GetHeight()};
  Stereo3D_AdjustFrameSize(mode, &size);
  CImageBuffer* out = pool->Acquire(size.cx, size.cy, left->GetPixelType(), left->GetGamma(), 1);
  if (!out) return E_OUTOFMEMORY;
  *slot = out;
  quality &= 0xF;
  CImageBuffer* copies[2] = {nullptr, nullptr};
  if (Stereo3D_CancelsOnViews(mode, params.crosstalk, quality)) {
    CImageBuffer* pair[2] = {left, right};
    for (int v = 0; v < 2; ++v)
      if (pair[v]->IsTagged()) {
        pool->AddUses(pair[v], 1);
        copies[v] = pool->MakeWritable(pair[v], pair[v]->GetPixelType(), pair[v]->GetGamma(), 0, 1);
        if (!copies[v]) {
          // Only the first view's copy can exist here; it and the output frame are given back
          // before leaving.
          if (copies[0]) pool->Release(copies[0]);
          pool->Release(out);
          *slot = nullptr;
          return E_OUTOFMEMORY;
        }
        pair[v] = copies[v];
      }
    left = pair[0];
    right = pair[1];
    Stereo3D_CancelCrosstalk(Of(left), Of(right), params.crosstalk);
  }
  HRESULT hr = Stereo3D_CombineImages(mode, params, Of(left), Of(right), Of(out), quality, left->GetGamma(),
                                      right->GetGamma(), out->GetGamma());
  // The copies are needed only during the combination and are released whether it succeeded or
  // not.
  for (CImageBuffer* c : copies)
    if (c) pool->Release(c);
  if (FAILED(hr)) {
    pool->Release(out);
    *slot = nullptr;
  }
  return hr;
}

// The gammas and the quality reach only the rectangle copies of modes 1 to 4; the other modes
// ignore them.
HRESULT Stereo3D_CombineImages(int32_t mode, const StereoParams& params, const StereoImage& left,
                               const StereoImage& right, const StereoImage& dst, int32_t quality, double leftGamma,
                               double rightGamma, double dstGamma) {
  if (!left.header || !right.header || !dst.header || !left.pixels || !right.pixels || !dst.pixels) return E_POINTER;
  quality &= 0xF;
  if (mode <= kStereoOff || mode >= kStereoLeftOnly && mode <= kStereoRightOnly || mode >= kStereoBothOutputs)
    return E_INVALIDARG;
  // The range tests rely on the enum order: 1 and 2 split the width, 3 and 4 the height.
  if (mode <= kStereoTopBottomFull) {
    const bool alongX = mode <= kStereoSideBySideFull;
    const int32_t extent = alongX ? Width(dst) : Rows(dst);
    const int32_t half = extent / 2;
    const bool bottomUp = dst.header->biHeight > 0;
    const StereoImage* pair[2] = {&left, &right};
    const double gammas[2] = {leftGamma, rightGamma};
    HRESULT hr = S_OK;
    for (int view = 0; view < 2 && SUCCEEDED(hr); ++view) {
      // Swap exchanges the places, not the sources: in a 1920-wide frame the left view then starts
      // at 960 and still uses its own gamma.
      const int32_t start = (params.swap ? 1 - view : view) * half;
      RECT r{0, 0, Width(dst), Rows(dst)};
      if (alongX) {
        r.left = start;
        r.right = start + half;
      } else {
        // Rows in memory order; the first half as shown is the last in memory for a bottom-up picture.
        const int32_t top = bottomUp ? extent - start - half : start;
        // For 1080 bottom-up rows the unswapped left view gets rows 540 to 1079 in memory, which
        // are the upper half on screen.
        r.top = top;
        r.bottom = top + half;
      }
      const StereoImage& src = *pair[view];
      hr = QzDibCopy(dst.header, static_cast<BYTE*>(dst.pixels), &r, Stride(dst), src.header,
                     static_cast<const BYTE*>(src.pixels), nullptr, Stride(src), static_cast<DWORD>(quality), dstGamma,
                     gammas[view]);
    }
    return hr;
  }
  // Swap serves as the parity in both interleaved modes, which exchanges the views' rows or
  // pixels.
  if (mode == kStereoLineAlternate) return Stereo3D_LineAlternate(left, right, dst, params.swap);
  if (mode == kStereoCheckerboard) return Stereo3D_Checkerboard(left, right, dst, params.swap);
  StereoMatrix m;
  Stereo3D_BuildMatrix(mode, &m, params);
  return Stereo3D_ApplyMatrix(left, right, dst, m);
}
