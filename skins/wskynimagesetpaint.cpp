// The manager's entry points of image sets, animations and bitmap styles:
// each looks the id up and checks the element's kind; another id paints a
// black rectangle (the point forms paint nothing), measures 0 and places the
// item at the whole rectangle.
#include "kernel/vocabulary/results.h"
#include "skins/paint/ninegrid.h"
#include "skins/placement.h"
#include "skins/wskynmanager.h"
#include "ui/images/dib.h"

namespace {

constexpr int64_t kSecond100ns = 10000000;

void BlackOut(HDC dc, const RECT* rect) {
  if (!dc || !rect) return;
  SetBkColor(dc, 0);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

bool NoArea(const RECT* rect) { return !rect || IsRectEmpty(rect); }

CQzWSkynElementImageSet* SetOf(CQzWSkynElement* element) {
  return element && element->Kind() == WSKYN_KIND_IMAGESET ? static_cast<CQzWSkynElementImageSet*>(element)
                                                             : nullptr;
}

CQzWSkynElementImageSetAnimation* AnimationOf(CQzWSkynElement* element) {
  return element && element->Kind() == WSKYN_KIND_ANIMATION
             ? static_cast<CQzWSkynElementImageSetAnimation*>(element)
             : nullptr;
}

CQzWSkynElementBitmapStyle* StyleOf(CQzWSkynElement* element) {
  return element && element->Kind() == WSKYN_KIND_BITMAPSTYLE ? static_cast<CQzWSkynElementBitmapStyle*>(element)
                                                                : nullptr;
}

RECT ItemAt(int x, int y, const SIZE& size) { return RECT{x, y, x + size.cx, y + size.cy}; }

// The parameters clipped to rect when the flags clip and the placed item
// reaches outside it.
const WSKYN_IMAGE_PAINT_PARAMS* Clipped(const RECT& rect, DWORD flags, const RECT& placed,
                                        WSKYN_IMAGE_PAINT_PARAMS* scratch, const WSKYN_IMAGE_PAINT_PARAMS* params) {
  if (!(flags & WSKYN_PLACE_CLIP)) return params;
  if (placed.left >= rect.left && placed.top >= rect.top && placed.right <= rect.right &&
      placed.bottom <= rect.bottom)
    return params;
  *scratch = params ? *params : WSKYN_IMAGE_PAINT_PARAMS{1.0f, 0, RECT{}, 0};
  RECT clip = rect;
  if (scratch->hasClip) IntersectRect(&clip, &clip, &scratch->clip);
  scratch->hasClip = 1;
  scratch->clip = clip;
  return scratch;
}

}  // namespace

void CQzWSkynManager::GetImageInfo(int32_t id, int32_t out[3]) {
  if (!out) return;
  out[0] = out[1] = out[2] = 0;
  CQzWSkynElement* element = FindElement(id);
  if (!element || element->Kind() != WSKYN_KIND_IMAGE) return;
  auto* image = static_cast<CQzWSkynElementImage*>(element);
  RECT from{};
  const CQzDib* picture = image->ImageRef() ? image->ImageRef()->GetDib(&from) : nullptr;
  if (!picture || IsRectEmpty(&from)) return;
  // The whole picture as one cell.
  const WSKYN_3X3_DEF grid = WSkyn_GridOfExpand(0x11111111, RECT{0, 0, 0, 0});
  out[0] = static_cast<int32_t>(WSkyn_AnalyzeNineGrid(picture, from, grid).paintFlags);
  out[1] = from.right - from.left;
  out[2] = from.bottom - from.top;
}

// ---- image sets ----

void CQzWSkynManager::PaintImageSetItemRect(HDC dc, int32_t id, int32_t item, const RECT* rect,
                                            const WSKYN_IMAGE_PAINT_PARAMS* params) {
  CQzWSkynElementImageSet* set = SetOf(FindElement(id));
  if (!set) return BlackOut(dc, rect);
  if (NoArea(rect)) return;
  set->PaintItem(dc, item, *rect, params);
}

void CQzWSkynManager::PaintImageSetItemPlaced(HDC dc, int32_t id, int32_t item, const RECT* rect, DWORD placeFlags,
                                              const WSKYN_IMAGE_PAINT_PARAMS* params) {
  CQzWSkynElementImageSet* set = SetOf(FindElement(id));
  if (!set) return BlackOut(dc, rect);
  if (NoArea(rect)) return;
  RECT target{};
  if (!PlaceImageSetItem(id, &target, *rect, placeFlags)) return;
  WSKYN_IMAGE_PAINT_PARAMS scratch{};
  set->PaintItem(dc, item, target, Clipped(*rect, placeFlags, target, &scratch, params));
}

void CQzWSkynManager::PaintImageSetItemAt(HDC dc, int32_t id, int32_t item, int x, int y,
                                          const WSKYN_IMAGE_PAINT_PARAMS* params) {
  CQzWSkynElementImageSet* set = SetOf(FindElement(id));
  if (!set) return;
  SIZE size{};
  set->GetItemSize(&size);
  const RECT rect = ItemAt(x, y, size);
  if (!IsRectEmpty(&rect)) set->PaintItem(dc, item, rect, params);
}

void CQzWSkynManager::PaintImageSetStrip(HDC dc, int32_t id, const RECT* rect, const WSKYN_IMAGE_PAINT_PARAMS* params) {
  CQzWSkynElementImageSet* set = SetOf(FindElement(id));
  if (!set) return BlackOut(dc, rect);
  if (NoArea(rect)) return;
  set->PaintStrip(dc, *rect, params);
}

void CQzWSkynManager::GetImageSetItemSize(int32_t id, SIZE* out) {
  if (!out) return;
  *out = SIZE{0, 0};
  if (CQzWSkynElementImageSet* set = SetOf(FindElement(id))) set->GetItemSize(out);
}

void CQzWSkynManager::GetImageSetStripInfo(int32_t id, int32_t out[3]) {
  if (!out) return;
  out[0] = out[1] = out[2] = 0;
  if (CQzWSkynElementImageSet* set = SetOf(FindElement(id))) set->GetStripInfo(out);
}

int CQzWSkynManager::PlaceImageSetItem(int32_t id, RECT* out, const RECT& rect, DWORD placeFlags) {
  if (!out) return 0;
  CQzWSkynElementImageSet* set = SetOf(FindElement(id));
  if (!set) {
    *out = rect;
    return 1;
  }
  SIZE size{};
  set->GetItemSize(&size);
  return WSkyn_PlaceInRect(out, size.cx, size.cy, rect, placeFlags);
}

// ---- animations ----

void CQzWSkynManager::PaintAnimationRect(HDC dc, int32_t id, int64_t time100ns, const RECT* rect,
                                         const WSKYN_IMAGE_PAINT_PARAMS* params) {
  CQzWSkynElementImageSetAnimation* animation = AnimationOf(FindElement(id));
  if (!animation) return BlackOut(dc, rect);
  if (NoArea(rect)) return;
  animation->PaintFrame(dc, time100ns, *rect, params);
}

void CQzWSkynManager::PaintAnimationPlaced(HDC dc, int32_t id, int64_t time100ns, const RECT* rect, DWORD placeFlags,
                                           const WSKYN_IMAGE_PAINT_PARAMS* params) {
  CQzWSkynElementImageSetAnimation* animation = AnimationOf(FindElement(id));
  if (!animation) return BlackOut(dc, rect);
  if (NoArea(rect)) return;
  RECT target{};
  if (!PlaceAnimationFrame(id, &target, *rect, placeFlags)) return;
  WSKYN_IMAGE_PAINT_PARAMS scratch{};
  animation->PaintFrame(dc, time100ns, target, Clipped(*rect, placeFlags, target, &scratch, params));
}

void CQzWSkynManager::PaintAnimationAt(HDC dc, int32_t id, int64_t time100ns, int x, int y,
                                       const WSKYN_IMAGE_PAINT_PARAMS* params) {
  CQzWSkynElementImageSetAnimation* animation = AnimationOf(FindElement(id));
  if (!animation) return;
  SIZE size{};
  animation->GetItemSize(&size);
  const RECT rect = ItemAt(x, y, size);
  if (!IsRectEmpty(&rect)) animation->PaintFrame(dc, time100ns, rect, params);
}

void CQzWSkynManager::GetAnimationInfo(int32_t id, WSKYN_ANIMATION_INFO* out) {
  if (!out) return;
  *out = WSKYN_ANIMATION_INFO{};
  if (CQzWSkynElementImageSetAnimation* animation = AnimationOf(FindElement(id))) animation->GetInfo(out);
}

int CQzWSkynManager::PlaceAnimationFrame(int32_t id, RECT* out, const RECT& rect, DWORD placeFlags) {
  if (!out) return 0;
  CQzWSkynElementImageSetAnimation* animation = AnimationOf(FindElement(id));
  if (!animation) {
    *out = rect;
    return 1;
  }
  SIZE size{};
  animation->GetItemSize(&size);
  return WSkyn_PlaceInRect(out, size.cx, size.cy, rect, placeFlags);
}

double CQzWSkynManager::GetAnimationFrameRate(int32_t id) {
  CQzWSkynElementImageSetAnimation* animation = AnimationOf(FindElement(id));
  if (!animation) return 1.0;
  const double rate = animation->FrameRate();
  return rate < 1 ? 1.0 : rate > 30 ? 30.0 : rate;
}

int64_t CQzWSkynManager::GetAnimationNextTime(int32_t id, int64_t time100ns) {
  if (!AnimationOf(FindElement(id))) return time100ns + kSecond100ns;
  const double rate = GetAnimationFrameRate(id);
  const auto frame = static_cast<int64_t>(static_cast<double>(time100ns) * rate / 1e7);
  return static_cast<int64_t>(static_cast<double>(frame + 1) * 1e7 / rate + 0.5);
}

// ---- bitmap styles ----

HRESULT CQzWSkynManager::PaintDibWithStyle(HDC dc, int32_t id, const CQzDib* picture, const RECT* rect,
                                           BOOL perPixelAlpha, const WSKYN_IMAGE_PAINT_PARAMS* params,
                                           const RECT* source) {
  if (!rect || !picture || !picture->HasImage()) return E_INVALIDARG;
  CQzWSkynElementBitmapStyle* style = id != -1 ? StyleOf(FindElement(id)) : nullptr;
  if (style) return style->PaintDib(dc, picture, *rect, perPixelAlpha, params, source);
  const RECT whole{0, 0, picture->Width(), picture->Height()};
  return WSkyn_PaintDibWithParams(dc, picture, source ? *source : whole, *rect, params);
}

void CQzWSkynManager::GetStyleContentRect(int32_t id, const RECT& rect, RECT* out) {
  if (!out) return;
  *out = rect;
  if (CQzWSkynElementBitmapStyle* style = StyleOf(FindElement(id))) style->GetContentRect(rect, out);
}

void CQzWSkynManager::GetStyleBoundsRect(int32_t id, const RECT& rect, RECT* out) {
  if (!out) return;
  *out = rect;
  if (CQzWSkynElementBitmapStyle* style = StyleOf(FindElement(id))) style->GetBoundsRect(rect, out);
}

HRESULT CQzWSkynManager::GetStyleRenderer(int32_t id, CQzPtr<CQzWSkynBitmapStyleRenderer>* renderer) {
  if (!renderer) return E_POINTER;
  CQzWSkynElementBitmapStyle* style = StyleOf(FindElement(id));
  if (!style) {
    renderer->Reset();
    return E_INVALIDARG;
  }
  return style->GetRenderer(renderer);
}
