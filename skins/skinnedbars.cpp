#include "skins/skinnedbars.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "skins/skintexts.h"
#include "skins/wskynmanager.h"

namespace {

constexpr int kDoneBarTextMax = 520;
constexpr int kThumbInset = 2;
// Thumb control states.
constexpr int32_t kThumbNormal = 1, kThumbHot = 2, kThumbPressed = 3, kThumbDisabled = 4;

int32_t ThumbState(UINT itemState) {
  if (itemState & kKrnCtlStatePressed) return kThumbPressed;
  if (itemState & kKrnCtlStateHot) return kThumbHot;
  if (itemState & kKrnCtlStateDisabled) return kThumbDisabled;
  return kThumbNormal;
}

// The guide at the fill's own width (vertical) or height, centred across the rectangle.
RECT PlaceGuide(CQzWSkynManager* manager, int32_t guide, const RECT& place, bool vertical) {
  SIZE size{};
  manager->GetFillPreferredSize(guide, &size);
  RECT r = place;
  if (vertical) {
    r.left += (r.right - size.cx - r.left) / 2;
    r.right = r.left + size.cx;
  } else {
    r.top += (r.bottom - size.cy - r.top) / 2;
    r.bottom = r.top + size.cy;
  }
  return r;
}

// The shadow across the guide's content.
RECT PlaceShadow(CQzWSkynManager* manager, int32_t guide, const RECT& guideRect, const RECT& shadow, bool vertical) {
  RECT content{};
  manager->GetFillContentRect(guide, guideRect, &content);
  RECT r = shadow;
  if (vertical) {
    r.left = content.left;
    r.right = content.right;
  } else {
    r.top = content.top;
    r.bottom = content.bottom;
  }
  return r;
}

// Tells a kernel slider window to ask its parent, or no longer.
void SetParentDraws(HWND control, bool on) {
  if (!control || !IsWindow(control)) return;
  SendMessageW(control, kKrnCtlSetParentDraw, 0, on ? 1 : 0);
  InvalidateRect(control, nullptr, TRUE);
}

}  // namespace

BOOL CQzWSkynCustomDrawCtl::OnParentMessage(HWND, UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message != WM_NOTIFY || !lParam) return FALSE;
  const auto* record = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
  if (record->hdr.code != static_cast<UINT>(NM_CUSTOMDRAW) || record->dwDrawStage != kKrnCtlDrawStage) return FALSE;
  if (!record->hdc) return FALSE;
  Paint(record->hdr.hwndFrom, *record);
  if (result) *result = CDRF_SKIPDEFAULT;
  return TRUE;
}

HRESULT CQzWSkynFaderCtl::Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) {
  HRESULT hr = CQzWSkynCtl::Attach(context, parent, control, id);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_FADER_BACKGROUND, WSKYN_KIND_FILL, &background_);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_FADER_GUIDE, WSKYN_KIND_FILL, &guide_);
  if (SUCCEEDED(hr))
    hr = LookupPartElement(context, WSKYN_PART_FADER_GUIDE_DISABLED, WSKYN_KIND_FILL, &disabledGuide_);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_FADER_SHADOW, WSKYN_KIND_FILL, &shadow_);
  if (SUCCEEDED(hr))
    hr = LookupPartElement(context, WSKYN_PART_FADER_SHADOW_DISABLED, WSKYN_KIND_FILL, &disabledShadow_);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_FADER_THUMB, WSKYN_KIND_CONTROL, &thumb_);
  if (FAILED(hr)) return hr;
  SetParentDraws(control, true);
  return S_OK;
}

void CQzWSkynFaderCtl::Detach() {
  SetParentDraws(control_, false);
  control_ = nullptr;
}

void CQzWSkynFaderCtl::Paint(HWND window, const NMCUSTOMDRAW& header) {
  const auto& record = reinterpret_cast<const QZKRN_SLIDER_CUSTOMDRAW&>(header);
  CQzWSkynManager* manager = Manager();
  HDC dc = header.hdc;
  const bool vertical = (record.flags & kKrnSliderDrawVertical) != 0;
  const bool disabled = (header.uItemState & kKrnCtlStateDisabled) != 0;
  manager->PaintFillRect(window, dc, background_, &record.background, TRUE, nullptr);
  if (!(record.flags & kKrnSliderDrawNoGuide)) {
    const int32_t guide = disabled ? disabledGuide_ : guide_;
    const RECT guideRect = PlaceGuide(manager, guide, record.guide, vertical);
    manager->PaintFillRect(window, dc, guide, &guideRect, FALSE, nullptr);
    if (!(record.flags & kKrnSliderDrawNoShadow)) {
      const RECT shadow = PlaceShadow(manager, guide, guideRect, record.shadow, vertical);
      manager->PaintFillRect(window, dc, disabled ? disabledShadow_ : shadow_, &shadow, FALSE, nullptr);
    }
  }
  if (record.flags & kKrnSliderDrawNoThumb) return;
  const int32_t state = ThumbState(header.uItemState);
  SIZE size{};
  manager->GetControlStateSize(thumb_, state, &size);
  const RECT& place = record.thumb;
  RECT thumb{place.left + (place.right - size.cx - place.left) / 2, place.top + (place.bottom - place.top - size.cy) / 2,
             0, 0};
  thumb.right = thumb.left + size.cx;
  thumb.bottom = thumb.top + size.cy;
  manager->PaintElementRect(window, dc, thumb_, state, &thumb, FALSE, nullptr);
}

HRESULT CQzWSkynTrackbarCtl::Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) {
  HRESULT hr = CQzWSkynCtl::Attach(context, parent, control, id);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_TRACKBAR_BACKGROUND, WSKYN_KIND_FILL, &background_);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_TRACKBAR_GUIDE, WSKYN_KIND_FILL, &guide_);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_TRACKBAR_SHADOW, WSKYN_KIND_FILL, &shadow_);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_TRACKBAR_THUMB, WSKYN_KIND_CONTROL, &thumb_);
  if (FAILED(hr)) return hr;
  SetParentDraws(control, true);
  return S_OK;
}

void CQzWSkynTrackbarCtl::Detach() {
  SetParentDraws(control_, false);
  control_ = nullptr;
}

void CQzWSkynTrackbarCtl::Paint(HWND window, const NMCUSTOMDRAW& header) {
  const auto& record = reinterpret_cast<const QZKRN_SLIDER_CUSTOMDRAW&>(header);
  CQzWSkynManager* manager = Manager();
  HDC dc = header.hdc;
  const bool vertical = (record.flags & kKrnSliderDrawVertical) != 0;
  manager->PaintFillRect(window, dc, background_, &record.background, TRUE, nullptr);
  RECT inner{};
  manager->GetFillContentRect(background_, header.rc, &inner);
  if (!(record.flags & kKrnSliderDrawNoGuide)) {
    const RECT guideRect = PlaceGuide(manager, guide_, record.guide, vertical);
    manager->PaintFillRect(window, dc, guide_, &guideRect, FALSE, nullptr);
    if (!(record.flags & kKrnSliderDrawNoShadow)) {
      const RECT shadow = PlaceShadow(manager, guide_, guideRect, record.shadow, vertical);
      manager->PaintFillRect(window, dc, shadow_, &shadow, FALSE, nullptr);
    }
  }
  if (record.flags & kKrnSliderDrawNoThumb) return;
  RECT thumb = record.thumb;
  if (vertical) {
    thumb.left = std::max<LONG>(thumb.left, inner.left + kThumbInset);
    thumb.right = std::min<LONG>(thumb.right, inner.right - kThumbInset);
  } else {
    thumb.top = std::max<LONG>(thumb.top, inner.top + kThumbInset);
    thumb.bottom = std::min<LONG>(thumb.bottom, inner.bottom - kThumbInset);
  }
  manager->PaintElementRect(window, dc, thumb_, ThumbState(header.uItemState), &thumb, FALSE, nullptr);
}

HRESULT CQzWSkynDoneBarCtl::Attach(IQzWSkynWindowContext* context, HWND parent, HWND control, int32_t id) {
  HRESULT hr = CQzWSkynCtl::Attach(context, parent, control, id);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_DONEBAR_BAR, WSKYN_KIND_FILL, &bar_);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_DONEBAR_CHUNK, WSKYN_KIND_FILL, &chunk_);
  if (SUCCEEDED(hr))
    hr = LookupPartElement(context, WSKYN_PART_DONEBAR_CHUNK_SPACE, WSKYN_KIND_METRIC, &chunkSpace_);
  if (SUCCEEDED(hr)) hr = LookupPartElement(context, WSKYN_PART_DONEBAR_TEXT, WSKYN_KIND_TEXT, &text_);
  if (SUCCEEDED(hr))
    hr = LookupPartElement(context, WSKYN_PART_DONEBAR_MARQUEE_CHUNKS, WSKYN_KIND_METRIC, &marqueeChunks_);
  if (FAILED(hr)) return hr;
  InvalidateRect(control, nullptr, TRUE);
  return S_OK;
}

void CQzWSkynDoneBarCtl::Paint(HWND window, const NMCUSTOMDRAW& header) {
  const auto& record = reinterpret_cast<const QZKRN_DONEBAR_CUSTOMDRAW&>(header);
  CQzWSkynManager* manager = Manager();
  HDC dc = header.hdc;
  manager->PaintFillRect(window, dc, bar_, &record.bar, TRUE, nullptr);
  RECT inner{};
  manager->GetFillContentRect(bar_, record.bar, &inner);
  // The controls never send an empty range; one would show nothing done.
  const int32_t range = record.range > 0 ? record.range : 1;
  const int32_t position = record.range > 0 ? record.position : 0;
  const int x = inner.left + static_cast<int>(static_cast<int64_t>(inner.right - inner.left) * position / range);
  WSKYN_FILL_PAINT_PARAMS clipped{};
  clipped.opacity = 1.0f;
  clipped.hasClip = 1;
  clipped.clip = RECT{inner.left, inner.top, x, inner.bottom};
  clipped.scaleX = clipped.scaleY = 1.0f;
  SIZE chunk{};
  manager->GetFillPreferredSize(chunk_, &chunk);
  const int space = manager->GetMetric(chunkSpace_);
  auto paintChunk = [&](int left, int right) {
    const RECT r{left, inner.top, right, inner.bottom};
    manager->PaintFillRect(window, dc, chunk_, &r, FALSE, &clipped);
  };
  if (record.mode == kKrnDoneBarDrawProgress) {
    if (space == 0) {
      paintChunk(inner.left, inner.right);
    } else if (space > 0 && chunk.cx + space > 0) {
      for (int left = inner.left; left < x; left += chunk.cx + space) paintChunk(left, left + chunk.cx);
    }
  } else if (record.mode == kKrnDoneBarDrawMarquee) {
    const int count = manager->GetMetric(marqueeChunks_);
    int left = x - space * (count - 1) - count * chunk.cx;
    for (int i = 0; i < count; ++i, left += chunk.cx + space) paintChunk(left, left + chunk.cx);
  }
  wchar_t text[kDoneBarTextMax] = {};
  if (record.flags & kKrnDoneBarDrawNoText || GetWindowTextW(window, text, kDoneBarTextMax) <= 0) {
    text[0] = 0;
    if (record.mode == kKrnDoneBarDrawProgress)
      swprintf(text, kDoneBarTextMax, L"%d %%", static_cast<int>(static_cast<int64_t>(position) * 100 / range));
  }
  const WSKYN_TEXT_FORMAT format{WSkynCtl_DrawTextFlags(WSKYN_TF_CENTER | WSKYN_TF_VCENTER, 0) | DT_NOPREFIX};
  if (text[0]) manager->DrawSkinText(dc, text_, text, &inner, &format, nullptr);
}
