/*
 * Writes colours into a clipped rectangle of a picture, pixel by pixel and in memory order. Both
 * working routines check their pointers, let Prepare turn the header and rectangle into an Area,
 * and then walk that area through Pixel. QzDibSet is the channel fill with no rectangle and all
 * four channels chosen. Float pictures take the colour as given, while 8-bit pictures take it
 * through QzDib_ColourByte.
 */
#include "kernel/dib/qzdibfill.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kernel/dib/qzpixeltype.h"

namespace {

struct Area {
  BYTE* pixels;
  int stride;
  int type;
  int bytesPerPixel;
  RECT rect;
};

bool IsFrameType(int type) { return type == QZPIXEL_BGR24 || QzPixelType_IsBgra32(type) || type == QZPIXEL_RGBAFLOAT; }

// E_NOTIMPL for types outside the frame types, S_FALSE for an empty rectangle.
HRESULT Prepare(const BITMAPINFOHEADER* header, void* pixels, const RECT* rect, int stride, Area* area) {
  // The header is read without a null check here, so callers must test it first.
  area->type = QzGetPixelType(header);
  if (!IsFrameType(area->type)) return E_NOTIMPL;
  area->pixels = static_cast<BYTE*>(pixels ? pixels : QzDib_PackedBits(header));
  area->stride = QzDib_DefaultStride(header, stride);
  area->bytesPerPixel = header->biBitCount / 8;
  const LONG width = header->biWidth, height = std::abs(header->biHeight);
  RECT r{0, 0, width, height};
  if (rect) {
    // Clipping keeps the loops inside the picture: in a width of 100, left -5 and right 120 become
    // 0 and 100. A rectangle wholly outside ends with right <= left and is reported as S_FALSE.
    r.left = std::max(rect->left, 0L);
    r.top = std::max(rect->top, 0L);
    r.right = std::min(rect->right, width);
    r.bottom = std::min(rect->bottom, height);
  }
  area->rect = r;
  return r.right > r.left && r.bottom > r.top ? S_OK : S_FALSE;
}

BYTE* Pixel(const Area& area, LONG x, LONG y) {
  return area.pixels + static_cast<ptrdiff_t>(y) * area.stride + static_cast<ptrdiff_t>(x) * area.bytesPerPixel;
}

int Channels(const Area& area) { return area.type == QZPIXEL_BGR24 ? 3 : 4; }

}  // namespace

BYTE QzDib_ColourByte(float value) {
  const float clamped = std::clamp(value, 0.0f, 1.0f);
  // Truncates, so 0.5 gives 127 and only 1.0 or more reaches 255.
  return static_cast<BYTE>(clamped * 255.0f);
}

HRESULT QzDibSet(const BITMAPINFOHEADER* header, void* pixels, int stride, const float colour[4], DWORD flags) {
  return QzDibChannelSet(header, pixels, nullptr, stride, colour,
                         QZDIB_CHANNEL_BLUE | QZDIB_CHANNEL_GREEN | QZDIB_CHANNEL_RED | QZDIB_CHANNEL_ALPHA, flags);
}

HRESULT QzDibChannelSet(const BITMAPINFOHEADER* header, void* pixels, const RECT* rect, int stride,
                        const float colour[4], DWORD channels, DWORD) {
  if (!header || !colour) return E_INVALIDARG;
  Area area{};
  const HRESULT hr = Prepare(header, pixels, rect, stride, &area);
  // S_FALSE is internal to Prepare; an empty rectangle counts as success for the caller.
  if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
  const int count = Channels(area);
  BYTE bytes[4];
  for (int c = 0; c < 4; ++c) bytes[c] = QzDib_ColourByte(colour[c]);
  for (LONG y = area.rect.top; y < area.rect.bottom; ++y) {
    for (LONG x = area.rect.left; x < area.rect.right; ++x) {
      BYTE* p = Pixel(area, x, y);
      for (int c = 0; c < count; ++c) {
        // Bit c of the mask stands for channel c in memory order, so the loop index serves for
        // both.
        if (!(channels & (1u << c))) continue;
        if (area.type == QZPIXEL_RGBAFLOAT)
          std::memcpy(p + 4 * c, &colour[c], sizeof(float));
        else
          p[c] = bytes[c];
      }
    }
  }
  return S_OK;
}

HRESULT QzDibFadeToColor(const BITMAPINFOHEADER* header, void* pixels, const RECT* rect, int stride,
                         const float colour[4], float amount, DWORD) {
  if (!header || !colour) return E_INVALIDARG;
  Area area{};
  const HRESULT hr = Prepare(header, pixels, rect, stride, &area);
  if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
  const float a = std::clamp(amount, 0.0f, 1.0f);
  const int count = Channels(area);
  // The amount as 0 to 255; 0.5 becomes 127.
  const int k = static_cast<int>(a * 255.0f);
  int target[4];
  for (int c = 0; c < 4; ++c) target[c] = QzDib_ColourByte(colour[c]);
  for (LONG y = area.rect.top; y < area.rect.bottom; ++y) {
    for (LONG x = area.rect.left; x < area.rect.right; ++x) {
      BYTE* p = Pixel(area, x, y);
      if (area.type == QZPIXEL_RGBAFLOAT) {
        float* f = reinterpret_cast<float*>(p);
        for (int c = 0; c < 4; ++c) f[c] = f[c] + (colour[c] - f[c]) * a;
        continue;
      }
      for (int c = 0; c < count; ++c) {
        // The two shifts divide by 255 with rounding. From 100 toward 200 with k = 127, t is
        // 12828, the step is (12828 + 50) >> 8 = 50 and the result is 150. With k = 255 the target
        // is reached exactly.
        const int t = (target[c] - p[c]) * k + 128;
        p[c] = static_cast<BYTE>(std::clamp(p[c] + ((t + (t >> 8)) >> 8), 0, 255));
      }
    }
  }
  return S_OK;
}
