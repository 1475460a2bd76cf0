#include "video/sources/streamthumbnail.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/dib/qzdibfill.h"
#include "kernel/dib/qzdibgeometry.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/vocabulary/results.h"
#include "video/frameformats.h"
#include "video/sources/deliveredframe.h"
#include "video/sources/mediaframeread.h"

namespace {

constexpr int32_t kStereoAlternate = 6;
constexpr int32_t kMaxFullSizeSide = 4096;
constexpr double kMinAspect = 0.01, kMaxAspect = 100.0;
constexpr int32_t kInfoFlags = 0x10;

double SaneAspect(double a) { return a >= kMinAspect && a <= kMaxAspect ? a : 1.0; }

// A picture in memory: header, the first row in memory, the step between rows.
struct StreamThumbnailPicture {
  BITMAPINFOHEADER header;
  BYTE* pixels;
  int32_t stride;
};

// Fills, copies the picture into the fitted rectangle and turns by half.
HRESULT DrawUpright(const StreamThumbnailPicture& dst, const StreamThumbnailPicture& src, const RECT& shownRect, const BYTE* background,
                    int32_t quality, double gamma, bool halfTurn) {
  const float colour[4] = {background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f,
                           background[3] / 255.0f};
  HRESULT hr = QzDibSet(&dst.header, dst.pixels, dst.stride, colour, 0);
  if (FAILED(hr)) return hr;
  const int32_t h = std::abs(dst.header.biHeight);
  const RECT memory = dst.header.biHeight > 0 ? RECT{shownRect.left, h - shownRect.bottom, shownRect.right, h - shownRect.top}
                                              : shownRect;
  hr = QzDibCopy(&dst.header, dst.pixels, &memory, dst.stride, &src.header, src.pixels, nullptr, src.stride,
                 static_cast<DWORD>(quality), 0.0, gamma);
  if (FAILED(hr)) return hr;
  // The copy keeps the rows' memory order: a picture whose rows run the
  // other way from the frame's is turned over within its rectangle.
  if ((dst.header.biHeight < 0) != (src.header.biHeight < 0)) {
    const size_t left = static_cast<size_t>(memory.left) * (dst.header.biBitCount / 8);
    const size_t bytes = static_cast<size_t>(memory.right - memory.left) * (dst.header.biBitCount / 8);
    for (int32_t top = memory.top, bottom = memory.bottom - 1; top < bottom; ++top, --bottom) {
      BYTE* a = dst.pixels + static_cast<ptrdiff_t>(top) * dst.stride + left;
      BYTE* b = dst.pixels + static_cast<ptrdiff_t>(bottom) * dst.stride + left;
      std::swap_ranges(a, a + bytes, b);
    }
  }
  return halfTurn ? QzDibRotate180InPlace(&dst.header, dst.pixels, dst.stride, 0) : S_OK;
}

// Shows the picture's alpha over the checkerboard (premultiplied colour
// unless `straight`); the result is opaque.
void OverCheckers(const StreamThumbnailPicture& dst, bool straight) {
  BYTE checkers[2][3];  // blue, green, red
  for (int i = 0; i < 2; ++i) {
    const uint32_t colour = g_appPrefs.video.checkerColours[i];  // 0x00BBGGRR
    checkers[i][0] = static_cast<BYTE>(colour >> 16);
    checkers[i][1] = static_cast<BYTE>(colour >> 8);
    checkers[i][2] = static_cast<BYTE>(colour);
  }
  const int32_t w = dst.header.biWidth, h = std::abs(dst.header.biHeight);
  const bool floats = QzGetPixelType(&dst.header) == QZPIXEL_RGBAFLOAT;
  for (int32_t y = 0; y < h; ++y) {
    const int32_t shown = dst.header.biHeight > 0 ? h - 1 - y : y;
    BYTE* row = dst.pixels + static_cast<ptrdiff_t>(y) * dst.stride;
    for (int32_t x = 0; x < w; ++x) {
      const BYTE* c = checkers[(x / kCheckerSquare + shown / kCheckerSquare) & 1];
      if (floats) {
        float* p = reinterpret_cast<float*>(row) + 4 * x;
        const float a = p[3];
        for (int i = 0; i < 3; ++i) p[i] = (straight ? p[i] * a : p[i]) + c[i] / 255.0f * (1.0f - a);
        p[3] = 1.0f;
        continue;
      }
      BYTE* p = row + 4 * x;
      const int a = p[3];
      for (int i = 0; i < 3; ++i) {
        const int colour = straight ? (p[i] * a + 127) / 255 : p[i];
        p[i] = static_cast<BYTE>(std::min(255, colour + (c[i] * (255 - a) + 127) / 255));
      }
      p[3] = 255;
    }
  }
}

}  // namespace

int32_t DrawToDib_MipLevel(int32_t frameWidth, int32_t frameHeight, int32_t width, int32_t height, int32_t quality,
                           int32_t stereoLayout) {
  const double rx = static_cast<double>(frameWidth) / width, ry = static_cast<double>(frameHeight) / std::abs(height);
  double factor = quality <= 2 ? (rx + ry) / 2.0 : std::min(rx, ry);
  if (stereoLayout == kStereoAlternate && std::max(frameWidth, frameHeight) <= kMaxFullSizeSide) factor = 1.0;
  if (!(factor > 1.0)) return 0;
  return static_cast<int32_t>(std::floor(Math_Log2(factor)));
}

namespace {

// A frame read into a block of its own at a reduction: its record and bytes.
struct ReadFrame {
  QzFrameRecord record{};
  std::vector<BYTE> block;
  int32_t mip = 0;
};

// The frame's format, the reduction that fits it to the destination, and
// the read into a temporary block.
HRESULT ReadReduced(IQzReadVideoStream* stream, int64_t position, int32_t dw, int32_t dh, int32_t quality,
                    const StereoSelection* stereo, ReadFrame* out) {
  MediaFrameReadRequest request{};
  request.flags = kInfoFlags;
  request.bitCount = 32;
  QzFrameRecord info{};
  HRESULT hr = stream->GetFrameInfo(position, reinterpret_cast<const QzFrameRequest*>(&request), &info);
  if (FAILED(hr)) return hr;
  const int32_t mip = DrawToDib_MipLevel(info.header.biWidth, std::abs(info.header.biHeight), dw, dh, quality,
                                         stereo ? stereo->layout : 0);
  out->mip = mip;
  request.flags = 0;
  request.quality = quality;
  request.mipLevel = mip;
  request.scale = std::ldexp(1.0, -mip);
  int32_t bytes = 0;
  hr = stream->GetFrameBufferSize(position, reinterpret_cast<const QzFrameRequest*>(&request), &bytes);
  if (FAILED(hr)) return hr;
  if (bytes <= 0) return E_UNEXPECTED;
  try {
    out->block.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  _qzmemorytoken token;
  MemoryToken_Init(&token, out->block.data(), INVALID_HANDLE_VALUE, static_cast<uint32_t>(bytes));
  int32_t written = 0;
  hr = stream->ReadFrame(position, reinterpret_cast<const QzFrameRequest*>(&request), token, &out->record, &written);
  if (FAILED(hr)) return hr;
  if (hr != S_OK || written <= 0) return hr == S_OK ? E_FAIL : hr;
  // Rows that reach past the block would be read from memory not the frame's.
  if (!VideoFrame_IsYUVFourCC(out->record.header.biCompression) && !DeliveredFrame_FitsBuffer(out->record, bytes))
    return QZ_E_MALFORMED;
  return S_OK;
}

// A YUV frame as 32-bit RGB at the reduction the read left to do (an
// interlaced frame reduced loses its field order).
HRESULT ToRgb(const ReadFrame& frame, int32_t quality, std::vector<BYTE>* converted, StreamThumbnailPicture* src, int32_t* fieldOrder) {
  const QzFrameRecord& record = frame.record;
  const int32_t shift = FrameRead_ReductionShift(frame.mip, record.scale, 0);
  if (shift) *fieldOrder = 0;
  const int32_t w = record.header.biWidth >> shift, h = std::abs(record.header.biHeight) >> shift;
  BITMAPINFOHEADER rgb{};
  DWORD rgbBytes = 0;
  HRESULT hr = QzDibInfo(QZPIXEL_BGRA32, w, h, nullptr, 0, &rgb, nullptr, &rgbBytes);
  if (FAILED(hr)) return hr;
  try {
    converted->assign(rgbBytes, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  hr = QzYUV_YUVToRGB(&rgb, converted->data(), 0, &record.header, frame.block.data(), shift, quality, 0);
  if (FAILED(hr)) return hr;
  *src = StreamThumbnailPicture{rgb, converted->data(), static_cast<int32_t>(QzDib_DefaultStride(&rgb, 0))};
  return S_OK;
}

// One eye of a stereoscopic frame (rows of a bottom-up picture counted from
// its top); true when the layout's lines alternate, so the fields are taken.
bool SelectEye(const StereoSelection& stereo, StreamThumbnailPicture* src, double* aspect) {
  const int32_t sh = std::abs(src->header.biHeight);
  const bool bottomUp = src->header.biHeight > 0;
  const int32_t eye = stereo.eye ? 1 : 0;
  const int32_t bpp = src->header.biBitCount / 8;
  if (stereo.layout == 2 || stereo.layout == 3) {
    src->header.biWidth /= 2;
    src->pixels += static_cast<ptrdiff_t>(eye) * src->header.biWidth * bpp;
    if (stereo.layout == 2) *aspect *= 2.0;
    return false;
  }
  if (stereo.layout == 4 || stereo.layout == 5) {
    const int32_t half = sh / 2;
    // The top half is the last rows in memory of a bottom-up picture.
    const int32_t first = bottomUp ? (eye == 0 ? sh - half : 0) : (eye == 0 ? 0 : half);
    src->pixels += static_cast<ptrdiff_t>(first) * src->stride;
    src->header.biHeight = (bottomUp ? 1 : -1) * half;
    if (stereo.layout == 4) *aspect *= 0.5;
    return false;
  }
  const int32_t topRow = bottomUp ? sh - 1 - eye : eye;
  const int32_t rows = (sh - eye + 1) / 2;
  src->pixels += static_cast<ptrdiff_t>(topRow) * src->stride;
  if (bottomUp) src->pixels -= static_cast<ptrdiff_t>(rows - 1) * 2 * src->stride;
  src->stride *= 2;
  src->header.biHeight = (bottomUp ? 1 : -1) * rows;
  return true;
}

// The source at its pixel aspect fitted into a frame fw x fh of the
// destination's pixel aspect, centred.
RECT FittedRect(const StreamThumbnailPicture& src, double aspect, int32_t fw, int32_t fh, double destinationAspect) {
  const double dAspect = destinationAspect > 0.0 ? destinationAspect : 1.0;
  const double frameAspect = fw * dAspect / fh;
  double sourceAspect = aspect * src.header.biWidth / std::abs(src.header.biHeight);
  int32_t w = fw, h = fh;
  if (sourceAspect < frameAspect)
    w = static_cast<int32_t>(std::lround(sourceAspect * fh / dAspect));
  else
    h = static_cast<int32_t>(std::lround(fw * dAspect / sourceAspect));
  return RECT{(fw - w) / 2, (fh - h) / 2, (fw - w) / 2 + w, (fh - h) / 2 + h};
}

// A quarter turn: drawn upright into a turned temporary picture fw x fh,
// then turned into place.
HRESULT DrawTurned(const StreamThumbnailPicture& dst, const BITMAPINFOHEADER* header, const StreamThumbnailPicture& src, const RECT& rect, int32_t fw,
                   int32_t fh, const BYTE* background, int32_t quality, double gamma, int32_t rotation) {
  BITMAPINFOHEADER turned{};
  DWORD turnedBytes = 0;
  const int32_t type = QzGetPixelType(header);
  HRESULT hr = QzDibInfo(type, fw, fh, nullptr, 0, &turned, nullptr, &turnedBytes);
  std::vector<BYTE> temp;
  if (SUCCEEDED(hr)) {
    try {
      temp.assign(turnedBytes, 0);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  if (SUCCEEDED(hr)) {
    const StreamThumbnailPicture t{turned, temp.data(), static_cast<int32_t>(QzDib_DefaultStride(&turned, 0))};
    hr = DrawUpright(t, src, rect, background, quality, gamma, false);
    if (SUCCEEDED(hr))
      hr = QzDibRotate90(&dst.header, dst.pixels, dst.stride, &t.header, t.pixels, t.stride, rotation == 1, 0);
  }
  return hr;
}

}  // namespace

HRESULT VideoStream_DrawToDib(IQzReadVideoStream* stream, int64_t position, const BITMAPINFOHEADER* header,
                              void* pixels, int32_t stride, int32_t quality, int32_t rotation,
                              const StereoSelection* stereo, const BYTE* background, RECT* fitted, int checkerboard,
                              const tQZVIDEOEXTENSION* extension, double destinationAspect) {
  if (!stream || !header || header->biWidth <= 0 || header->biHeight == 0) return E_INVALIDARG;
  static const BYTE kOpaqueBlack[4] = {0, 0, 0, 255};
  if (!background) background = kOpaqueBlack;
  const int32_t dw = header->biWidth, dh = std::abs(header->biHeight);
  StreamThumbnailPicture dst{*header, static_cast<BYTE*>(pixels ? pixels : QzDib_PackedBits(header)),
              stride ? stride : static_cast<int32_t>(QzDib_DefaultStride(header, 0))};
  const bool quarter = rotation == 1 || rotation == 3;
  const int32_t fw = quarter ? dh : dw, fh = quarter ? dw : dh;
  // Read for the picture as it is drawn: into the turned DIB for a quarter turn.
  ReadFrame frame;
  HRESULT hr = ReadReduced(stream, position, fw, fh, quality, stereo, &frame);
  if (FAILED(hr) || hr != S_OK) return hr;
  const QzFrameRecord& record = frame.record;
  // The extension given, else the frame's.
  const tQZVIDEOEXTENSION ext = extension ? *extension : record.extension;
  int32_t fieldOrder = ext.fieldWord;
  StreamThumbnailPicture src{record.header, frame.block.data(),
              record.stride ? static_cast<int32_t>(record.stride)
                            : static_cast<int32_t>(QzDib_DefaultStride(&record.header, 0))};
  std::vector<BYTE> converted;
  if (VideoFrame_IsYUVFourCC(record.header.biCompression)) {
    hr = ToRgb(frame, quality, &converted, &src, &fieldOrder);
    if (FAILED(hr)) return hr;
  }
  double aspect = SaneAspect(ext.pixelAspect);
  const bool fieldsDone = stereo && stereo->layout >= 2 && stereo->layout <= 6 && SelectEye(*stereo, &src, &aspect);
  // An interlaced frame shows one field.
  if (!fieldsDone && (fieldOrder == 1 || fieldOrder == 2) && std::abs(src.header.biHeight) >= 2) {
    src.stride *= 2;
    src.header.biHeight /= 2;
    aspect *= 0.5;
  }
  src.header.biSizeImage = 0;
  const RECT rect = FittedRect(src, aspect, fw, fh, destinationAspect);
  const double gamma = ext.reserved3;
  if (!quarter) hr = DrawUpright(dst, src, rect, background, quality, gamma, rotation == 2);
  else hr = DrawTurned(dst, header, src, rect, fw, fh, background, quality, gamma, rotation);
  if (FAILED(hr)) return hr;
  // Alpha over the checkerboard.
  const int32_t alphaMode = VideoExtension_AlphaMode(ext);
  if (checkerboard && PixelType_HasAlpha(QzGetPixelType(header)) && !AlphaMode_IsNone(alphaMode))
    OverCheckers(dst, alphaMode == QZALPHA_STRAIGHT);
  // The fitted rectangle, as it lies in the destination.
  if (fitted) *fitted = quarter ? RECT{rect.top, rect.left, rect.bottom, rect.right} : rect;
  return S_OK;
}
