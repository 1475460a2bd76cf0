#include "skins/skinimagesets.h"

#include <cstring>

#include "kernel/ui/qzdibgdi.h"
#include "kernel/vocabulary/results.h"
#include "skins/wskynmanager.h"
#include "ui/images/dib.h"

namespace {

// The resampling of a smooth paint: the picture copy's bilinear filter.
constexpr DWORD kSmoothStretch = kDibCopyFlags;

// A rectangle given from the top row, in the rows of the picture's memory.
RECT SmoothSourceRect(const CQzDib* picture, const RECT& r) {
  if (picture->Header()->biHeight < 0) return r;
  const LONG h = picture->Height();
  return RECT{r.left, h - r.bottom, r.right, h - r.top};
}

}  // namespace

HRESULT WSkyn_PaintDibWithParams(HDC dc, const CQzDib* picture, const RECT& source, const RECT& rect,
                                 const WSKYN_IMAGE_PAINT_PARAMS* params) {
  if (!dc) return E_INVALIDARG;
  if (!picture || !picture->HasImage() || IsRectEmpty(&source)) return QZSKYN_E_BADIMAGE;
  float opacity = params ? params->opacity : 1.0f;
  opacity = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity;
  const auto alpha = static_cast<BYTE>(static_cast<int>(opacity * 255.0f + 0.5f));
  if (alpha == 0 || IsRectEmpty(&rect)) return S_OK;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (params && (params->flags & WSKYN_IMAGE_PAINT_SMOOTH) &&
      (width != source.right - source.left || height != source.bottom - source.top)) {
    // Resampled smoothly to the rectangle's size first, then drawn one to one.
    CQzPtr<CQzDib> scaled(CQzDib::Create(picture->GetPixelType(), width, height));
    if (scaled.Get()) {
      const RECT from = SmoothSourceRect(picture, source);
      if (SUCCEEDED(scaled->CopyFrom(picture, nullptr, &from, kSmoothStretch))) {
        WSKYN_IMAGE_PAINT_PARAMS plain = *params;
        plain.flags &= ~WSKYN_IMAGE_PAINT_SMOOTH;
        return WSkyn_PaintDibWithParams(dc, scaled.Get(), RECT{0, 0, width, height}, rect, &plain);
      }
    }
  }
  BITMAPINFO info{};
  info.bmiHeader = *picture->Header();
  info.bmiHeader.biSizeImage = 0;
  HDC memory = CreateCompatibleDC(dc);
  void* bits = nullptr;
  HBITMAP section = memory ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!section) {
    if (memory) DeleteDC(memory);
    return QZSKYN_E_GDIOBJECT;
  }
  memcpy(bits, picture->GetBits(), static_cast<size_t>(picture->Stride()) * picture->Height());
  HGDIOBJ old = SelectObject(memory, section);
  const int saved = params && params->hasClip ? SaveDC(dc) : 0;
  if (saved) IntersectClipRect(dc, params->clip.left, params->clip.top, params->clip.right, params->clip.bottom);
  const bool perPixel = picture->Header()->biBitCount == 32;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, static_cast<BYTE>(perPixel ? AC_SRC_ALPHA : 0)};
  BOOL ok;
  if (perPixel || alpha < 255) {
    ok = GdiAlphaBlend(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory, source.left,
                       source.top, source.right - source.left, source.bottom - source.top, blend);
  } else {
    ok = StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory, source.left,
                    source.top, source.right - source.left, source.bottom - source.top, SRCCOPY);
  }
  if (saved) RestoreDC(dc, saved);
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
  return ok ? S_OK : E_FAIL;
}

// ---- image sets ----

CQzWSkynElementImageSet::CQzWSkynElementImageSet(CQzWSkynImageRef* image, int32_t itemWidth, bool smooth,
                                                 int32_t kind)
    : CQzWSkynElement(kind), ref_(image), itemWidth_(itemWidth), smooth_(smooth) {}

CQzWSkynElementImageSet::CQzWSkynElementImageSet(QZDIB* image, int32_t frameWidth, int32_t kind)
    : CQzWSkynElement(kind), image_(image), itemWidth_(frameWidth) {}

CQzWSkynElementImageSet::~CQzWSkynElementImageSet() { QzDib_Destroy(image_); }

const CQzDib* CQzWSkynElementImageSet::Strip(RECT* area) const {
  *area = RECT{0, 0, 0, 0};
  return ref_.Get() ? ref_->GetDib(area) : nullptr;
}

bool CQzWSkynElementImageSet::HasPicture() const {
  if (image_) return true;
  RECT area{};
  const CQzDib* picture = Strip(&area);
  return picture && !IsRectEmpty(&area);
}

void CQzWSkynElementImageSet::GetItemSize(SIZE* out) const {
  if (!out) return;
  int32_t info[3] = {0, 0, 0};
  GetStripInfo(info);
  *out = SIZE{info[0], info[1]};
}

void CQzWSkynElementImageSet::GetStripInfo(int32_t out[3]) const {
  if (!out) return;
  int width = 0, height = 0;
  if (image_) {
    width = QzDib_Width(image_);
    height = QzDib_Height(image_);
  } else {
    RECT area{};
    if (Strip(&area)) {
      width = area.right - area.left;
      height = area.bottom - area.top;
    }
  }
  const int w = itemWidth_ < width ? itemWidth_ : width;
  out[0] = w > 0 ? w : 0;
  out[1] = height;
  out[2] = w > 0 ? (width + w - 1) / w : 0;
}

HRESULT CQzWSkynElementImageSet::PaintItem(HDC dc, int item, const RECT& rect,
                                           const WSKYN_IMAGE_PAINT_PARAMS* params) const {
  if (image_) {
    WSKYN_DRAW_OPTIONS options{params ? params->opacity : 1.0f, 0};
    const CQzWSkynPaintContext context{nullptr, nullptr, dc, nullptr};
    return const_cast<CQzWSkynElementImageSet*>(this)->DrawFrame(context, item, &rect, &options);
  }
  RECT area{};
  const CQzDib* picture = Strip(&area);
  if (!picture) return QZSKYN_E_BADIMAGE;
  int32_t info[3] = {0, 0, 0};
  GetStripInfo(info);
  // An item past the strip shows the last one; before it, the first.
  if (info[2] <= 0) return E_INVALIDARG;
  const int n = item < 0 ? 0 : item >= info[2] ? info[2] - 1 : item;
  RECT source{area.left + n * info[0], area.top, area.left + (n + 1) * info[0], area.bottom};
  if (source.right > area.right) source.right = area.right;
  WSKYN_IMAGE_PAINT_PARAMS own = params ? *params : WSKYN_IMAGE_PAINT_PARAMS{1.0f, 0, {}, 0};
  if (smooth_) own.flags |= WSKYN_IMAGE_PAINT_SMOOTH;
  return WSkyn_PaintDibWithParams(dc, picture, source, rect, &own);
}

HRESULT CQzWSkynElementImageSet::PaintStrip(HDC dc, const RECT& rect, const WSKYN_IMAGE_PAINT_PARAMS* params) const {
  if (image_) {
    int32_t info[3] = {0, 0, 0};
    GetStripInfo(info);
    // The own picture's strip: item by item across the rectangle.
    const int width = rect.right - rect.left;
    HRESULT hr = S_OK;
    for (int i = 0; i < info[2] && SUCCEEDED(hr); ++i) {
      const RECT cell{rect.left + MulDiv(i, width, info[2]), rect.top, rect.left + MulDiv(i + 1, width, info[2]),
                      rect.bottom};
      hr = PaintItem(dc, i, cell, params);
    }
    return hr;
  }
  RECT area{};
  const CQzDib* picture = Strip(&area);
  if (!picture) return QZSKYN_E_BADIMAGE;
  WSKYN_IMAGE_PAINT_PARAMS own = params ? *params : WSKYN_IMAGE_PAINT_PARAMS{1.0f, 0, {}, 0};
  if (smooth_) own.flags |= WSKYN_IMAGE_PAINT_SMOOTH;
  return WSkyn_PaintDibWithParams(dc, picture, area, rect, &own);
}

int CQzWSkynElementImageSet::FrameCount() const {
  if (!image_) {
    int32_t info[3] = {0, 0, 0};
    GetStripInfo(info);
    return info[2];
  }
  const int width = QzDib_Width(image_);
  const int cell = itemWidth_ > 0 && itemWidth_ < width ? itemWidth_ : width;
  return cell > 0 ? width / cell : 0;
}

HRESULT CQzWSkynElementImageSet::DrawFrame(const CQzWSkynPaintContext& context, int frame, const RECT* rect,
                                           const WSKYN_DRAW_OPTIONS* options) {
  if (!context.dc || !rect) return E_INVALIDARG;
  if (!image_) {
    if (frame < 0 || frame >= FrameCount()) return E_INVALIDARG;
    WSKYN_IMAGE_PAINT_PARAMS params{options ? options->opacity : 1.0f, 0, RECT{}, 0};
    return PaintItem(context.dc, frame, *rect, &params);
  }
  const int width = QzDib_Width(image_);
  const int height = QzDib_Height(image_);
  const int cell = itemWidth_ > 0 && itemWidth_ < width ? itemWidth_ : width;
  const int left = frame * cell;
  if (frame < 0 || left + cell > width) return E_INVALIDARG;
  WSKYN_DRAW_OPTIONS settings{1.0f, 0};
  if (options) settings = *options;
  float opacity = settings.opacity < 0 ? 0 : settings.opacity > 1 ? 1 : settings.opacity;
  HDC source = QzDib_BeginGdi(image_);
  if (!source) return QZ_E_SYSOBJECT;
  BOOL ok;
  if (image_->header.biBitCount == 32 || opacity < 1.0f) {
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(opacity * 255.0f + 0.5f),
                        static_cast<BYTE>(image_->header.biBitCount == 32 ? AC_SRC_ALPHA : 0)};
    ok = GdiAlphaBlend(context.dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, source,
                       left, 0, cell, height, blend);
  } else {
    ok = StretchBlt(context.dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, source,
                    left, 0, cell, height, SRCCOPY);
  }
  QzDib_EndGdi(image_);
  return ok ? S_OK : E_FAIL;
}

// ---- animations ----

int CQzWSkynElementImageSetAnimation::Frames() const {
  return frameCount_ > 0 ? frameCount_ : FrameCount() - firstFrame_;
}

int CQzWSkynElementImageSetAnimation::FrameAt(int64_t time100ns) const {
  const int frames = Frames();
  if (frames <= 0) return firstFrame_;
  const auto elapsed = static_cast<int64_t>(static_cast<double>(time100ns) * frameRate_ / 1e7);
  int64_t step = elapsed % frames;
  if (step < 0) step += frames;
  return firstFrame_ + static_cast<int>(step);
}

void CQzWSkynElementImageSetAnimation::GetInfo(WSKYN_ANIMATION_INFO* out) const {
  if (!out) return;
  *out = WSKYN_ANIMATION_INFO{};
  int32_t strip[3] = {0, 0, 0};
  GetStripInfo(strip);
  const int frames = Frames() > 0 ? Frames() : 0;
  out->frameCount = frames;
  out->frameWidth = strip[0];
  out->frameHeight = strip[1];
  out->frameRate = frameRate_;
  out->duration = frameRate_ > 0 ? static_cast<int64_t>(static_cast<double>(frames) * 1e7 / frameRate_ + 0.5) : 0;
}

HRESULT CQzWSkynElementImageSetAnimation::PaintFrame(HDC dc, int64_t time100ns, const RECT& rect,
                                                     const WSKYN_IMAGE_PAINT_PARAMS* params) const {
  return PaintItem(dc, FrameAt(time100ns), rect, params);
}

HRESULT CQzWSkynElementImageSetAnimation::Paint(const CQzWSkynPaintContext& context, int64_t time100ns,
                                                const RECT* rect) {
  if (!context.manager) return E_INVALIDARG;
  return context.manager->DrawImageSetFrame(context.dc, this, FrameAt(time100ns), rect, nullptr);
}
