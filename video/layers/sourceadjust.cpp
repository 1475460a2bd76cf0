/*
 * Passes one layer's picture through geometry, alpha and mask steps that hand on a working buffer,
 * and ends by fitting it into an output frame. A copying step fills a new buffer, carries the
 * alpha flag over and releases the old one; if that fails it returns its input, so the chain goes
 * on. Steps that write in place ask the pool for a writable buffer and return null without one.
 * Rectangles in shown rows become memory rows before a copy, since pictures may be stored
 * bottom-up. Source_FitToFrame consumes the source and records failures in the context's
 * pendingError.
 */
#include "video/layers/sourceadjust.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/dib/qzdibalpha.h"
#include "kernel/dib/qzdibcopyfixed.h"
#include "kernel/dib/qzdibgeometry.h"
#include "kernel/dib/qzdibfill.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/clippolygon.h"
#include "video/buffers/framefill.h"
#include "video/frameformats.h"
#include "video/kernels/framereduce.h"
#include "video/buffers/imagebufferpool.h"
#include "video/kernels/polyfill.h"
#include "video/layers/streamalpha.h"

namespace {

constexpr DWORD kSourceAdjustPlainCopy = 3;
constexpr float kOpaqueBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kSourceAdjustTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// Copy flag bits asking for the source in the output's format before the copy.
constexpr DWORD kCopyConvertFirst = 0x6000000;
// A copy flag of the fit alone: a source shrunk by four or more is first
// averaged down by halvings until the bilinear copy shrinks it by two to
// four, so that every source pixel counts (a bilinear copy alone samples
// four pixels of each destination pixel's footprint).
constexpr DWORD kCopyReduceFirst = 0x8000000;
constexpr int32_t kMostReductionShift = 3;
constexpr double kSourceAdjustMinAspect = 0.01, kSourceAdjustMaxAspect = 100.0;
// Where a polygon vertex keeps its output position and texture coordinates.
constexpr int kVertexX = 0, kVertexY = 1, kVertexU = 4, kVertexV = 5;

int32_t Rows(CImageBuffer* b) { return std::abs(b->GetHeight()); }

// Shown rows [top, bottom) of a picture `height` rows high as memory rows.
RECT MemoryRect(const RECT& shown, int32_t height, bool bottomUp) {
  // Shown rows 0 to 10 of a bottom-up picture 100 rows high are memory rows 90 to 100. Top and
  // bottom trade places in the subtraction, which keeps top the smaller value.
  if (!bottomUp) return shown;
  return RECT{shown.left, height - shown.bottom, shown.right, height - shown.top};
}

bool IsBottomUp(CImageBuffer* b) { return b->GetHeight() > 0; }

// A copy of `rect` of the source into the whole of a new buffer of the size.
CImageBuffer* CopyInto(CImageBufferPool* pool, CImageBuffer* source, const RECT& memoryRect, int srcStride,
                       const BYTE* srcPixels, const BITMAPINFOHEADER* srcHeader, int32_t width, int32_t height,
                       DWORD flags) {
  // `source` gives the type, gamma and alpha flag; the pixels come by way of srcHeader, srcPixels
  // and srcStride. That lets Source_ExtractEye pass a longer stride and a shorter header over the
  // same memory.
  CImageBuffer* out = pool->Acquire(width, height, source->GetPixelType(), source->GetGamma(), 1);
  if (!out) return nullptr;
  const RECT all{0, 0, width, height};
  const HRESULT hr = QzDibCopy(out->GetHeader(), out->GetData(0), &all, out->GetStride(0), srcHeader, srcPixels,
                               &memoryRect, srcStride, flags, out->GetGamma(), source->GetGamma());
  if (FAILED(hr)) {
    pool->Release(out);
    return nullptr;
  }
  out->SetAlpha(source->GetAlpha());
  return out;
}

// Replaces the buffer with its successor when there is one.
CImageBuffer* Replace(CImageBufferPool* pool, CImageBuffer* old, CImageBuffer* next) {
  if (!next) return old;
  pool->Release(old);
  return next;
}

// The layer's polygon drawn with the source as its texture; texture
// coordinates given on the full media move onto the part the source holds.
HRESULT FillPolygon(CImageBuffer* out, CImageBuffer* source, const EventLayerRecord* layer, bool remap) {
  const ClipPolygon& poly = layer->polygon;
  const int count = std::min(poly.count, kClipPolygonMaxVertices);
  PolyFillVertex corners[kClipPolygonMaxVertices];
  const RECT& sub = layer->mediaRegion;
  const double W = layer->fullMediaSize.cx, H = layer->fullMediaSize.cy;
  // `remap` is true just for a non-empty media region, so the widths and heights divided by below
  // are above zero.
  const bool move = remap && W > 0 && H > 0;
  for (int i = 0; i < count; ++i) {
    const float* v = poly.vertices[i];
    double u = v[kVertexU], t = v[kVertexV];
    if (move) {
      // On media 1000 wide with region 200 to 700, u = 0.45 is column 450, which lies 250 into the
      // 500 columns held, so it becomes 0.5.
      u = (u - sub.left / W) * W / (sub.right - sub.left);
      t = (t - sub.top / H) * H / (sub.bottom - sub.top);
    }
    corners[i] = PolyFillVertex{v[kVertexX], v[kVertexY], u, t};
  }
  return TexturedPolygon_Fill(out->GetHeader(), out->GetData(0), out->GetStride(0), source->GetHeader(),
                              source->GetData(0), source->GetStride(0), corners, count);
}

// The halvings that leave a reduction of `from` into `to` (18.14 rectangles)
// between two and four both ways: 0 for a reduction below four.
int32_t ReductionShift(const RECT& from, const RECT& to) {
  const double w = double(to.right - to.left), h = double(to.bottom - to.top);
  if (w <= 0.0 || h <= 0.0) return 0;
  // The direction that shrinks less decides, so neither is halved to less than two. Reductions of
  // 10 across and 4 down give 4, hence one halving, and leave 5 and 2 to the copy.
  const double least = std::min(double(from.right - from.left) / w, double(from.bottom - from.top) / h);
  int32_t shift = 0;
  while (shift < kMostReductionShift && least >= double(4 << shift)) ++shift;
  // A reduction of 10 passes 4 and 8 but not 16, so the shift is 2 and the copy still shrinks by
  // 2.5.
  return shift;
}

// The source averaged down by 2^shift (its rectangle with it), or null when
// its type has no such reduction (the copy then shrinks it alone).
CImageBuffer* ReducedSource(CImageBufferPool* pool, CImageBuffer* source, int32_t shift, RECT* from) {
  const int32_t w = source->GetWidth() >> shift, h = Rows(source) >> shift;
  if (w < 1 || h < 1) return nullptr;
  // Reduced in the source's layout (24-bit becomes 32-bit); rows as shown.
  const int32_t kind = source->GetPixelType();
  const int32_t type = kind == QZPIXEL_RGBAFLOAT ? QZPIXEL_RGBAFLOAT
                       : kind == QZPIXEL_BGRA32_MASKS ? QZPIXEL_BGRA32_MASKS
                                                      : QZPIXEL_BGRA32;
  CImageBuffer* reduced = pool->Acquire(w, h, type, source->GetGamma(), 0);
  if (!reduced) return nullptr;
  if (FAILED(Frame_ReduceBox(reduced->GetHeader(), reduced->GetData(0), reduced->GetStride(0), source->GetHeader(),
                             source->GetData(0), source->GetStride(0), shift))) {
    pool->Release(reduced);
    return nullptr;
  }
  reduced->SetAlpha(source->GetAlpha());
  // `from` changes only after the averaging has succeeded, so on a null return it still fits the
  // unreduced source. The fraction bits survive the shift: 5 pixels are 81920 in 18.14, and halved
  // give 40960, or 2.5.
  from->left >>= shift;
  from->top >>= shift;
  from->right >>= shift;
  from->bottom >>= shift;
  return reduced;
}

double SourceAdjustSaneAspect(double aspect) {
  // Zero and NaN fail the test and give 1 as well, which keeps the divisions in Fit_CenteredRect
  // off a zero aspect.
  return aspect >= kSourceAdjustMinAspect && aspect <= kSourceAdjustMaxAspect ? aspect : 1.0;
}

}  // namespace

DWORD Quality_FitCopyFlags(int32_t quality) {
  // These bits include both of kCopyConvertFirst, so quality 4 converts to the output format, then
  // averages down, then scales; the other qualities scale straight from the source's format.
  if (quality == 4) return 0x7000003 | kCopyReduceFirst;
  if (quality == 1) return 0x1000002;
  return 0x1000003;
}

CImageBuffer* Source_ExtractEye(CImageBuffer* buffer, CImageBufferPool* pool, DWORD copyFlags, int32_t layout,
                                int32_t swapEyes, int32_t eye, int32_t views) {
  if (!buffer || layout < kStereoSideBySideHalf || layout > kStereoAlternateLines || views < 1) return buffer;
  const int32_t w = buffer->GetWidth(), h = Rows(buffer);
  const int32_t index = swapEyes ? views - 1 - eye : eye;
  BYTE* pixels = buffer->GetData(0);
  if (!pixels) return buffer;
  // A copy, because the alternate-lines case below changes the height and the buffer's own header
  // must stay as it is.
  BITMAPINFOHEADER header = *buffer->GetHeader();
  int stride = buffer->GetStride(0);
  // A zero stride stands for the default one. It has to be worked out before the alternate-lines
  // case multiplies it, as zero times `views` would stay zero.
  if (!stride) stride = static_cast<int>(QzDib_DefaultStride(&header, 0));
  RECT view{0, 0, w, h};
  if (layout == kStereoSideBySideHalf || layout == kStereoSideBySideFull) {
    view.left = index * (w / views);
    view.right = view.left + w / views;
  } else if (layout == kStereoOverUnderHalf || layout == kStereoOverUnderFull) {
    // View 0 is the top one: in a bottom-up picture the last rows in memory.
    const int32_t part = h / views;
    // Of 1080 bottom-up rows in two views, index 0 takes memory rows 540 to 1080, the upper half
    // as shown.
    const int32_t first = IsBottomUp(buffer) ? (views - 1 - index) * part : index * part;
    view = RECT{0, first, w, first + part};
  } else {
    // Every views-th line from line views - 1 - index in memory order.
    const int32_t start = views - 1 - index;
    pixels += static_cast<ptrdiff_t>(start) * stride;
    // A stride of `views` rows makes the view's lines look adjacent: 1080 rows in two views read
    // as a 540-row picture. The sign of the height is kept so that the row order stays the same.
    stride *= views;
    header.biHeight = (buffer->GetHeight() > 0 ? 1 : -1) * (h / views);
    view = RECT{0, 0, w, h / views};
  }
  if (view.right <= view.left || view.bottom <= view.top) return buffer;
  return Replace(pool, buffer, CopyInto(pool, buffer, view, stride, pixels, &header, w, h, copyFlags));
}

CImageBuffer* Source_CropShiftBorders(CImageBuffer* buffer, CImageBufferPool* pool, const EventLayerRecord* layer) {
  if (!buffer || !layer) return buffer;
  if (layer->cropOn) {
    const RECT& c = layer->crop;
    if (c.right > c.left && c.bottom > c.top) {
      const RECT memory = MemoryRect(c, Rows(buffer), IsBottomUp(buffer));
      buffer = Replace(pool, buffer,
                       CopyInto(pool, buffer, memory, buffer->GetStride(0), buffer->GetData(0), buffer->GetHeader(),
                                c.right - c.left, c.bottom - c.top, kSourceAdjustPlainCopy));
    }
  }
  // Read again after the crop, because the shift and the borders work on the cropped size.
  const int32_t w = buffer->GetWidth(), h = Rows(buffer);
  // A single row has no neighbour to repeat, so at least two are needed.
  if (layer->lineShift != 0 && h >= 2) {
    // The shift goes to a second buffer because the repeated row is read from the unshifted
    // picture after the other rows have been written.
    CImageBuffer* out = pool->Acquire(w, h, buffer->GetPixelType(), buffer->GetGamma(), 1);
    if (out) {
      // Memory rows: up moves 1..h-1 to 0..h-2 and repeats row h-2 at h-1;
      // down moves 0..h-2 to 1..h-1 and repeats row 1 at 0.
      const bool up = layer->lineShift < 0;
      // Rows 0 1 2 3 become 1 2 3 2 going up and 1 0 1 2 going down. Repeating the last-but-one or
      // second row, not the edge row, keeps odd and even source rows alternating, and with them
      // the fields of an interlaced picture.
      const RECT from{0, up ? 1 : 0, w, up ? h : h - 1};
      const RECT to{0, up ? 0 : 1, w, up ? h - 1 : h};
      const RECT repeatFrom{0, up ? h - 2 : 1, w, up ? h - 1 : 2};
      const RECT repeatTo{0, up ? h - 1 : 0, w, up ? h : 1};
      HRESULT hr = QzDibCopy(out->GetHeader(), out->GetData(0), &to, out->GetStride(0), buffer->GetHeader(),
                             buffer->GetData(0), &from, buffer->GetStride(0), kSourceAdjustPlainCopy, out->GetGamma(),
                             buffer->GetGamma());
      if (SUCCEEDED(hr))
        hr = QzDibCopy(out->GetHeader(), out->GetData(0), &repeatTo, out->GetStride(0), buffer->GetHeader(),
                       buffer->GetData(0), &repeatFrom, buffer->GetStride(0), kSourceAdjustPlainCopy, out->GetGamma(),
                       buffer->GetGamma());
      if (FAILED(hr)) {
        pool->Release(out);
        out = nullptr;
      } else {
        out->SetAlpha(buffer->GetAlpha());
      }
      buffer = Replace(pool, buffer, out);
    }
  }
  const int32_t above = std::max(0, layer->rowsAbove), below = std::max(0, layer->rowsBelow);
  if (above + below > 0) {
    CImageBuffer* out = pool->Acquire(w, h + above + below, buffer->GetPixelType(), buffer->GetGamma(), 1);
    if (out) {
      const int32_t H = h + above + below;
      // With 100 rows, 10 above and 20 below, the picture is shown at rows 10 to 110 of 130; in a
      // bottom-up buffer that is memory rows 20 to 120.
      const RECT picture = MemoryRect(RECT{0, above, w, above + h}, H, IsBottomUp(out));
      const RECT whole{0, 0, w, h};
      HRESULT hr = QzDibCopy(out->GetHeader(), out->GetData(0), &picture, out->GetStride(0), buffer->GetHeader(),
                             buffer->GetData(0), &whole, buffer->GetStride(0), kSourceAdjustPlainCopy, out->GetGamma(),
                             buffer->GetGamma());
      if (SUCCEEDED(hr) && above > 0) {
        const RECT band = MemoryRect(RECT{0, 0, w, above}, H, IsBottomUp(out));
        hr = QzDibFillRect(out->GetHeader(), out->GetData(0), &band, out->GetStride(0), kOpaqueBlack, 0);
      }
      if (SUCCEEDED(hr) && below > 0) {
        const RECT band = MemoryRect(RECT{0, above + h, w, H}, H, IsBottomUp(out));
        hr = QzDibFillRect(out->GetHeader(), out->GetData(0), &band, out->GetStride(0), kOpaqueBlack, 0);
      }
      if (FAILED(hr)) {
        pool->Release(out);
        out = nullptr;
      } else {
        out->SetAlpha(buffer->GetAlpha());
      }
      buffer = Replace(pool, buffer, out);
    }
  }
  return buffer;
}

CImageBuffer* Source_PrepareAlpha(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType, double attribute,
                                  const QZALPHAPREP* alpha) {
  if (!buffer || !alpha) return buffer;
  // A picture whose bytes the preparation would leave as they are (a decoded
  // picture without alpha, opaque already) is used as it is: no copy of a
  // shared picture, no pass that writes what is there. A picture its reader
  // made opaque is not read to find it so.
  const int32_t alphaFlag = AlphaMode_IsNone(alpha->mode) ? 0 : 1;
  if (buffer->GetPixelType() == pixelType && buffer->GetGamma() == attribute && buffer->GetAlpha() == alphaFlag &&
      (buffer->IsKnownOpaque()
           ? QzDibPrepAlpha_LeavesOpaqueAsIs(buffer->GetHeader(), alpha)
           : QzDibPrepAlpha_LeavesAsIs(buffer->GetHeader(), buffer->GetData(0), buffer->GetStride(0), alpha)))
    return buffer;
  CImageBuffer* writable = pool->MakeWritable(buffer, pixelType, attribute, kSourceAdjustPlainCopy, 1);
  if (!writable) return nullptr;
  // An alpha type the user named holds over the reader's word: the picture's
  // fourth channel is its alpha.
  const int state = EventLayer_AlphaNamesChannel(*alpha) ? 1 : writable->GetAlpha();
  // `state` tells what the picture held on arrival, so it is read before SetAlpha stores the flag
  // for the result.
  QzDibPrepAlpha(writable->GetHeader(), writable->GetData(0), writable->GetStride(0), alpha, state, 0);
  writable->SetAlpha(alphaFlag);
  return writable;
}

CImageBuffer* Source_Rotate90(CImageBuffer* buffer, CImageBufferPool* pool, int32_t direction) {
  if (!buffer) return buffer;
  // A quarter turn exchanges the sides: 1920x1080 goes into a 1080x1920 buffer, so the turn needs
  // a second buffer of the new shape.
  CImageBuffer* out = pool->Acquire(Rows(buffer), buffer->GetWidth(), buffer->GetPixelType(), buffer->GetGamma(), 1);
  if (!out) return buffer;
  if (FAILED(QzDibRotate90(out->GetHeader(), out->GetData(0), out->GetStride(0), buffer->GetHeader(),
                           buffer->GetData(0), buffer->GetStride(0), direction == 1, 0))) {
    pool->Release(out);
    return buffer;
  }
  out->SetAlpha(buffer->GetAlpha());
  pool->Release(buffer);
  return out;
}

CImageBuffer* Source_Rotate180(CImageBuffer* buffer, CImageBufferPool* pool) {
  if (!buffer) return buffer;
  // A half turn keeps the size and so runs in place, but on a writable buffer, because a shared
  // picture must not change for its other users.
  CImageBuffer* writable = pool->MakeWritable(buffer, buffer->GetPixelType(), buffer->GetGamma(), kSourceAdjustPlainCopy, 1);
  if (!writable) return nullptr;
  QzDibRotate180InPlace(writable->GetHeader(), writable->GetData(0), writable->GetStride(0), 0);
  return writable;
}

CImageBuffer* Source_TurnByRotation(CImageBuffer* buffer, CImageBufferPool* pool, int32_t rotation) {
  if (rotation == 1 || rotation == 3) return Source_Rotate90(buffer, pool, rotation);
  if (rotation == 2) return Source_Rotate180(buffer, pool);
  return buffer;
}

CImageBuffer* Source_ApplyMask(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType, double attribute,
                               int64_t time, IPanCropMask* mask) {
  if (!buffer || !mask) return buffer;
  CImageBuffer* writable = pool->MakeWritable(buffer, pixelType, attribute, kSourceAdjustPlainCopy, 1);
  if (!writable) return nullptr;
  mask->Render(writable->GetHeader(), writable->GetData(0), writable->GetStride(0), time);
  return writable;
}

RECT Fit_CenteredRect(int32_t width, int32_t height, double pixelAspect, int32_t frameWidth, int32_t frameHeight,
                      double framePixelAspect) {
  // Display aspects, pixel shape included, are what is compared. A 640x480 picture in a 1920x1080
  // frame, both with square pixels, has 1.33 against 1.78, so it takes the full height and 1440
  // columns, from 240 to 1680.
  const double frameAspect = frameWidth * SourceAdjustSaneAspect(framePixelAspect) / std::abs(frameHeight);
  const double aspect = SourceAdjustSaneAspect(pixelAspect) * width / std::abs(height);
  int32_t w = frameWidth, h = std::abs(frameHeight);
  if (aspect < frameAspect)
    w = static_cast<int32_t>(std::lround(aspect * h / SourceAdjustSaneAspect(framePixelAspect)));
  else
    h = static_cast<int32_t>(std::lround(frameWidth * SourceAdjustSaneAspect(framePixelAspect) / aspect));
  const int32_t left = (frameWidth - w) / 2, top = (std::abs(frameHeight) - h) / 2;
  return RECT{left * QZDIB_FIXED_ONE, top * QZDIB_FIXED_ONE, (left + w) * QZDIB_FIXED_ONE,
              (top + h) * QZDIB_FIXED_ONE};
}

CImageBuffer* Source_FitToFrame(FrameRenderContext* context, const EventLayerRecord* layer, CImageBuffer* source,
                                const FrameOutputFormat& output, DWORD copyFlags, int32_t* uncovered) {
  if (uncovered) *uncovered = 0;
  CImageBufferPool* pool = context->pool;
  CImageBuffer* out = pool->Acquire(output.width, output.height, output.pixelType, output.gamma, 1);
  if (!out) {
    // An earlier error is kept; the source is released here because its use was taken even when
    // nothing is drawn.
    if (SUCCEEDED(context->pendingError)) context->pendingError = E_OUTOFMEMORY;
    if (source) pool->Release(source);
    return nullptr;
  }
  int32_t open = 0;
  const RECT& sub = layer->mediaRegion;
  // A source exactly as large as the media region is taken to hold that part alone. The layer's
  // coordinates count on the full media, so they then have to be moved onto it.
  const bool remap = source && sub.right > sub.left && sub.bottom > sub.top &&
                     source->GetWidth() == sub.right - sub.left && Rows(source) == sub.bottom - sub.top;
  const RECT& d = layer->destination;
  const bool polygon = (layer->flags & kLayerPolygon) && layer->polygon.count > 2;
  // In 18.14 units less than 1 means no extent at all or an inverted rectangle; a fraction of a
  // pixel still counts as a picture.
  const bool empty = d.right - d.left < 1 || d.bottom - d.top < 1;
  if (polygon && source) {
    QzDibSet(out->GetHeader(), out->GetData(0), out->GetStride(0), kSourceAdjustTransparent, 0);
    open = 1;
    source = pool->ConvertFormat(source, output.pixelType, output.gamma, kSourceAdjustPlainCopy, 1);
    const HRESULT hr = source ? FillPolygon(out, source, layer, remap) : E_OUTOFMEMORY;
    if (FAILED(hr) && SUCCEEDED(context->pendingError)) context->pendingError = hr;
  } else if (polygon || empty || !source) {
    QzDibSet(out->GetHeader(), out->GetData(0), out->GetStride(0), kSourceAdjustTransparent, 0);
    open = 1;
  } else {
    // Just the part outside the destination is cleared, as the copy writes the inside; the return
    // value tells whether there was such a part.
    open = Frame_FillOutsideRect(out->GetHeader(), out->GetData(0), out->GetStride(0), &d, nullptr,
                                 kSourceAdjustTransparent, 0);
    // Conversion comes before the reduction, so ReducedSource picks its type from the output's
    // format.
    if (copyFlags & kCopyConvertFirst) {
      CImageBuffer* converted = pool->ConvertFormat(source, output.pixelType, output.gamma, kSourceAdjustPlainCopy, 1);
      source = converted;
    }
    if (source) {
      RECT from = layer->source;
      if (remap) OffsetRect(&from, -sub.left * QZDIB_FIXED_ONE, -sub.top * QZDIB_FIXED_ONE);
      const int32_t shift = (copyFlags & kCopyReduceFirst) ? ReductionShift(from, d) : 0;
      if (shift > 0) {
        // ReducedSource leaves the original to its caller, so it is released here. On null the
        // full source and the unchanged `from` go to the copy.
        if (CImageBuffer* reduced = ReducedSource(pool, source, shift, &from)) {
          pool->Release(source);
          source = reduced;
        }
      }
      const HRESULT hr = QzDibCopy(out->GetHeader(), out->GetData(0), &d, out->GetStride(0), source->GetHeader(),
                                   source->GetData(0), &from, source->GetStride(0), copyFlags & ~kCopyReduceFirst,
                                   out->GetGamma(), source->GetGamma());
      // `out` is returned even after a failed copy, so the caller has to look at pendingError and
      // not just for null.
      if (FAILED(hr) && SUCCEEDED(context->pendingError)) context->pendingError = hr;
      if (source->GetAlpha()) out->SetAlpha(1);
    } else if (SUCCEEDED(context->pendingError)) {
      context->pendingError = E_OUTOFMEMORY;
    }
  }
  if (source) pool->Release(source);
  if (open) out->SetAlpha(1);
  if (uncovered) *uncovered = open;
  return out;
}
