/*
 * Runs a cooked state's render inside a fault guard, judges the picture it left and replaces a bad
 * one. Filters and transitions go through Judge, which first limits colours to alpha and then
 * tests the range; generators have a range test of their own and keep their colours. On a fault a
 * filter's output gets its input back, a transition's gets the second picture and a generator's is
 * cleared, and then the fault is logged. The pixel helpers reach an image through RowsOf, which
 * reduces it to a first row, a stride and a size.
 */
#include "plumeengine/fxrenderguard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/base/qzfaultguard.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

constexpr DWORD kCopyMode = 3;

// The rows of an image's rectangle.
struct Rows {
  // The rectangle's first pixel, not the start of the image.
  BYTE* first = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
  // Bytes per pixel.
  int bytes = 0;
  int type = 0;
};

// On false some fields may already be set, so callers must not use the rows then.
bool RowsOf(const VideoFxImage& image, Rows* rows) {
  if (!image.header) return false;
  rows->type = QzGetPixelType(image.header);
  rows->bytes = QzPixelType_Bits(rows->type) / 8;
  // Types below 8 bits per pixel come out as 0 here (4 / 8 = 0) and are refused, since their
  // pixels have no byte address.
  if (rows->bytes <= 0) return false;
  // biHeight is negative for a top-down bitmap, so its absolute value gives the row count.
  const RECT whole = {0, 0, image.header->biWidth, std::abs(image.header->biHeight)};
  const RECT rect = image.rect ? *image.rect : whole;
  rows->width = rect.right - rect.left;
  rows->height = rect.bottom - rect.top;
  rows->stride = QzDib_DefaultStride(image.header, image.stride);
  BYTE* base = static_cast<BYTE*>(image.pixels ? image.pixels : QzDib_PackedBits(image.header));
  if (!base || rows->width <= 0 || rows->height <= 0) return false;
  // With a stride of 400 and 4 bytes per pixel, a rectangle at left 10, top 5 starts 5 * 400 + 10
  // * 4 = 2040 bytes past the base.
  rows->first = base + static_cast<ptrdiff_t>(rect.top) * rows->stride + rect.left * rows->bytes;
  return true;
}

// Each phrase completes the log sentence that LogFault begins with the plug-in's name.
const wchar_t* FaultText(VideoFxRenderFault fault) {
  switch (fault) {
    case kVideoFxRenderError: return L"returned a failure";
    case kVideoFxRenderNoImage: return L"returned no image";
    case kVideoFxRenderOutOfRange: return L"returned values out of range";
    case kVideoFxRenderThrew: return L"threw an exception";
    case kVideoFxRenderCrashed: return L"crashed";
    default: return L"rendered";
  }
}

void LogFault(const wchar_t* name, VideoFxRenderFault fault, HRESULT hr, int64_t time) {
  VideoFx_RenderLog().Write(kQzLogError, L"Video plug-in \"%ls\" %ls (0x%08lX) at %lld; bypassed for this frame",
                            name && name[0] ? name : L"?", FaultText(fault), static_cast<unsigned long>(hr),
                            static_cast<long long>(time));
}

VideoFxRenderFault Judge(HRESULT hr, const VideoFxImage& output) {
  if (FAILED(hr)) return kVideoFxRenderError;
  if (hr == S_FALSE) return kVideoFxRenderNoImage;
  // Must come before the range test, which refuses colours above alpha: a float colour of 0.8 over
  // alpha 0.5 becomes 0.5 here and passes.
  VideoFx_LimitColoursToAlpha(output);
  // An 8-bit picture is in range once its colours are within their alpha.
  const bool bytes = output.header && QzPixelType_IsBgra32(QzGetPixelType(output.header));
  if (!bytes && !VideoFx_PixelsInRange(output)) return kVideoFxRenderOutOfRange;
  return kVideoFxRenderFine;
}

// A generator's picture: every float value finite and within 0 to 1 (8-bit
// pictures always are).
bool GeneratorPixelsInRange(const VideoFxImage& image) {
  Rows rows;
  if (!RowsOf(image, &rows) || rows.type != QZPIXEL_RGBAFLOAT) return true;
  // Rounding allowance: 1.00005 passes, 1.001 does not.
  constexpr float kSlack = 1e-4f;
  for (int y = 0; y < rows.height; ++y) {
    const auto* p = reinterpret_cast<const float*>(rows.first + static_cast<ptrdiff_t>(y) * rows.stride);
    // Alpha is tested like the colours, so the row is walked as width * 4 plain floats. isfinite
    // is needed because comparisons with a NaN are false and would let it through.
    for (int x = 0; x < rows.width * 4; ++x)
      if (!std::isfinite(p[x]) || p[x] < -kSlack || p[x] > 1.0f + kSlack) return false;
  }
  return true;
}

// Goes row by row so that bytes outside the rectangle, row padding included, stay untouched.
void ClearRows(const VideoFxImage& image) {
  Rows rows;
  if (!RowsOf(image, &rows)) return;
  for (int y = 0; y < rows.height; ++y)
    std::memset(rows.first + static_cast<ptrdiff_t>(y) * rows.stride, 0, static_cast<size_t>(rows.width) * rows.bytes);
}

// The output's rectangle kept before an in-place render.
struct KeptRows {
  Rows rows;
  std::vector<BYTE> bytes;
  HRESULT Keep(const VideoFxImage& image) {
    // S_FALSE is not a failure: the render goes ahead with nothing kept, and Restore then does
    // nothing.
    if (!RowsOf(image, &rows)) return S_FALSE;
    // The copy is packed without padding, so row y starts at y * line whatever the image's stride.
    const size_t line = static_cast<size_t>(rows.width) * rows.bytes;
    try {
      bytes.resize(line * rows.height);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    for (int y = 0; y < rows.height; ++y)
      std::memcpy(bytes.data() + y * line, rows.first + static_cast<ptrdiff_t>(y) * rows.stride, line);
    return S_OK;
  }
  // Writes through the row pointers taken by Keep, so the image's pixels must still be at the same
  // place.
  void Restore() const {
    const size_t line = static_cast<size_t>(rows.width) * rows.bytes;
    // The empty test matters because RowsOf can fail after it has set a height.
    for (int y = 0; y < rows.height && !bytes.empty(); ++y)
      std::memcpy(rows.first + static_cast<ptrdiff_t>(y) * rows.stride, bytes.data() + y * line, line);
  }
};

void CopyInto(const VideoFxImage& output, const VideoFxImage& input) {
  if (!input.header || !output.header) return;
  QzDibCopy(output.header, output.pixels, output.rect, output.stride, input.header, input.pixels, input.rect,
            input.stride, kCopyMode, 0.0, 0.0);
}

}  // namespace

CLog& VideoFx_RenderLog() {
  // Built on the first call, so it does not depend on the order in which other statics start.
  static CLog log;
  return log;
}

void VideoFx_LimitColoursToAlpha(const VideoFxImage& image) {
  Rows rows;
  if (!RowsOf(image, &rows)) return;
  constexpr int kAlpha = 3;
  if (QzPixelType_IsBgra32(rows.type)) {
    for (int y = 0; y < rows.height; ++y) {
      BYTE* p = rows.first + static_cast<ptrdiff_t>(y) * rows.stride;
      // Alpha is the fourth byte: a colour of 200 over alpha 120 becomes 120.
      for (int x = 0; x < rows.width; ++x, p += 4)
        for (int c = 0; c < kAlpha; ++c) p[c] = std::min(p[c], p[kAlpha]);
    }
    return;
  }
  if (rows.type != QZPIXEL_RGBAFLOAT) return;
  for (int y = 0; y < rows.height; ++y) {
    auto* p = reinterpret_cast<float*>(rows.first + static_cast<ptrdiff_t>(y) * rows.stride);
    for (int x = 0; x < rows.width; ++x, p += 4) {
      // There is no usable limit in such a pixel; left as it is, it fails the range test.
      if (!std::isfinite(p[kAlpha])) continue;
      // A negative alpha limits the colours to 0; the alpha itself is not changed, so the range
      // test still sees it.
      const float most = std::max(p[kAlpha], 0.0f);
      // An infinite colour is skipped, since lowering it to the alpha would hide the fault from
      // the range test.
      for (int c = 0; c < kAlpha; ++c)
        if (std::isfinite(p[c]) && p[c] > most) p[c] = most;
    }
  }
}

bool VideoFx_PixelsInRange(const VideoFxImage& image) {
  Rows rows;
  // An image without reachable rows has no pixel to refuse and counts as in range.
  if (!RowsOf(image, &rows)) return true;
  if (QzPixelType_IsBgra32(rows.type)) {
    for (int y = 0; y < rows.height; ++y) {
      const BYTE* p = rows.first + static_cast<ptrdiff_t>(y) * rows.stride;
      for (int x = 0; x < rows.width; ++x, p += 4)
        if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) return false;
    }
    return true;
  }
  if (rows.type == QZPIXEL_RGBAFLOAT) {
    constexpr float kSlack = 1e-4f;
    for (int y = 0; y < rows.height; ++y) {
      const auto* p = reinterpret_cast<const float*>(rows.first + static_cast<ptrdiff_t>(y) * rows.stride);
      for (int x = 0; x < rows.width; ++x, p += 4) {
        for (int c = 0; c < 4; ++c)
          if (!std::isfinite(p[c]) || p[c] < -kSlack || p[c] > 1.0f + kSlack) return false;
        // The allowance applies here too: over alpha 0.5, a colour of 0.50005 passes and 0.501
        // does not.
        if (p[0] > p[3] + kSlack || p[1] > p[3] + kSlack || p[2] > p[3] + kSlack) return false;
      }
    }
  }
  return true;
}

HRESULT VideoFx_ApplyFilterGuarded(CVideoPluginCookedInfo* cooked, const wchar_t* pluginName,
                                   const VideoFxImage& output, const VideoFxImage& input, BOOL inputTagged,
                                   IUnknown* frameSource, int view, int viewCount, int fieldMode, double gamma,
                                   DWORD quality, VideoFxRenderFault* fault) {
  // Set before the early returns, so after E_POINTER or E_OUTOFMEMORY it still reads as fine; the
  // result has to be checked first.
  if (fault) *fault = kVideoFxRenderFine;
  if (!cooked) return E_POINTER;
  const bool inPlace = input.header == nullptr;
  KeptRows kept;
  if (inPlace) {
    // An in-place render overwrites its only input, so the copy must exist before the plug-in
    // runs.
    const HRESULT keep = kept.Keep(output);
    if (FAILED(keep)) return keep;
  }
  // Stays E_FAIL when ApplyFilter throws, which is the code the log line then shows.
  HRESULT hr = E_FAIL;
  VideoFxRenderFault found = kVideoFxRenderFine;
  QZGUARDFAULT crash{};
  if (FAILED(QzGuard_Try(
          [&] {
            hr = cooked->ApplyFilter(output, input, inputTagged, frameSource, view, viewCount, fieldMode, gamma, 0,
                                     quality);
            // Judged inside the guard, so a fault while reading the picture is caught as well.
            found = Judge(hr, output);
          },
          &crash))) {
    // A code is present for a processor fault and 0 for an exception. An access violation,
    // 0xC0000005, is logged as 0xD0000005 after HRESULT_FROM_NT.
    found = crash.code ? kVideoFxRenderCrashed : kVideoFxRenderThrew;
    if (crash.code) hr = HRESULT_FROM_NT(crash.code);
  }
  if (fault) *fault = found;
  if (found == kVideoFxRenderFine) return S_OK;
  if (inPlace)
    kept.Restore();
  else
    CopyInto(output, input);
  // For a picture out of range hr is still the plug-in's own success code, so the line can show
  // 0x00000000.
  LogFault(pluginName, found, hr, output.time);
  // S_FALSE passes SUCCEEDED, so the caller's frame goes on; only a comparison with S_OK tells
  // that the effect was bypassed.
  return S_FALSE;
}

HRESULT VideoFx_RenderGeneratorGuarded(CVideoPluginCookedInfo* cooked, const wchar_t* pluginName,
                                       const VideoFxImage& output, VideoFxRenderFault* fault) {
  if (fault) *fault = kVideoFxRenderFine;
  if (!cooked) return E_POINTER;
  // An input without a header asks for an in-place render; it carries only the time.
  VideoFxImage none{};
  none.time = output.time;
  HRESULT hr = E_FAIL;
  VideoFxRenderFault found = kVideoFxRenderFine;
  QZGUARDFAULT crash{};
  if (FAILED(QzGuard_Try(
          [&] {
            hr = cooked->ApplyFilter(output, none, TRUE, nullptr, 0, 1, 0, 0.0, 0, 0);
            // Judge is not used because it would lower the colours to the alpha.
            if (FAILED(hr))
              found = kVideoFxRenderError;
            else if (hr == S_FALSE)
              found = kVideoFxRenderNoImage;
            else if (!GeneratorPixelsInRange(output))
              found = kVideoFxRenderOutOfRange;
          },
          &crash))) {
    found = crash.code ? kVideoFxRenderCrashed : kVideoFxRenderThrew;
    if (crash.code) hr = HRESULT_FROM_NT(crash.code);
  }
  if (fault) *fault = found;
  if (found == kVideoFxRenderFine) return S_OK;
  // Wipes whatever the generator drew before it failed, so no partial picture is shown.
  ClearRows(output);
  LogFault(pluginName, found, hr, output.time);
  return S_FALSE;
}

HRESULT VideoFx_ApplyTransitionGuarded(CVideoPluginCookedInfo* cooked, const wchar_t* pluginName,
                                       const VideoFxImage& output, const VideoFxImage& from, const VideoFxImage& to,
                                       IUnknown* frameSource, int view, int viewCount, int fieldMode, double gamma,
                                       DWORD quality, VideoFxRenderFault* fault) {
  if (fault) *fault = kVideoFxRenderFine;
  if (!cooked) return E_POINTER;
  HRESULT hr = E_FAIL;
  VideoFxRenderFault found = kVideoFxRenderFine;
  QZGUARDFAULT crash{};
  if (FAILED(QzGuard_Try(
          [&] {
            // Both inputs are separate images, so nothing is kept beforehand as it is for an
            // in-place filter.
            hr = cooked->ApplyTransition(output, from, TRUE, to, TRUE, frameSource, view, viewCount, fieldMode, gamma,
                                         quality);
            found = Judge(hr, output);
          },
          &crash))) {
    found = crash.code ? kVideoFxRenderCrashed : kVideoFxRenderThrew;
    if (crash.code) hr = HRESULT_FROM_NT(crash.code);
  }
  if (fault) *fault = found;
  if (found == kVideoFxRenderFine) return S_OK;
  // Overwrites a partly drawn output; without a header on either image the copy does nothing.
  CopyInto(output, to);
  LogFault(pluginName, found, hr, output.time);
  return S_FALSE;
}
