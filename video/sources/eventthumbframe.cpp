#include "video/sources/eventthumbframe.h"

#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "kernel/dib/qzvideolevels.h"
#include "video/sources/streamthumbnail.h"

namespace {

// The quality the timeline's thumbnails are drawn at: the smaller reduction
// ratio, so the read covers the box.
constexpr int32_t kThumbQuality = 3;
constexpr BYTE kThumbBackground[4] = {0, 0, 0, 255};
constexpr float kByteScale = 255.0f;

uint32_t ErrorColour() {
  const float* c = g_appPrefs.video.errorColour;  // red, green, blue
  auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * kByteScale)); };
  return 0xFF000000u | (byte(c[0]) << 16) | (byte(c[1]) << 8) | byte(c[2]);
}

}  // namespace

HRESULT EventThumb_DrawFrame(const ThumbFrameSource& source, int64_t frame, int32_t width, int32_t height,
                             uint32_t* pixels) {
  if (!pixels || width <= 0 || height <= 0) return E_INVALIDARG;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = -height;  // rows from the top
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  header.biSizeImage = DWORD(width) * DWORD(height) * 4;
  HRESULT hr = E_POINTER;
  if (source.video && frame >= 0)
    hr = VideoStream_DrawToDib(source.video, frame, &header, pixels, 0, kThumbQuality, source.rotation & 3, nullptr,
                               kThumbBackground, nullptr, 0, &source.extension, 1.0);
  if (hr != S_OK) {
    std::fill(pixels, pixels + size_t(width) * height, ErrorColour());
    return S_FALSE;
  }
  // The reader's studio RGB made computer RGB for the screen, as the preview shows it.
  QzLevels_StudioToFull(reinterpret_cast<uint8_t*>(pixels), ptrdiff_t(width) * 4, width, height, 4);
  return S_OK;
}
