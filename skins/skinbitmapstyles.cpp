/*
 * Draws a caller's picture inside a frame, by one of two routes that share the same insets and
 * minimum size. PaintDib paints straight to a device context, while the renderer from GetRenderer
 * composes picture, overlay and mask into a bitmap. The renderer is made once, cached in the style
 * and dropped by Invalidate. It holds its own image references and a copy of the definition, so it
 * can outlive the style.
 */
#include "skins/skinbitmapstyles.h"

#include <algorithm>
#include <new>

#include "kernel/vocabulary/results.h"
#include "skins/skinfills.h"
#include "skins/skinimagefills.h"
#include "skins/wskynvalues.h"
#include "ui/images/dib.h"

namespace {

// The result holds four edge widths, not a rectangle; left and right decode horizontally, top and
// bottom vertically.
RECT InsetsOf(const WSKYN_FRAMED_STYLE_DEF& d) {
  return RECT{WSkyn_DecodeX(d.contentRect[0]), WSkyn_DecodeY(d.contentRect[1]), WSkyn_DecodeX(d.contentRect[2]),
              WSkyn_DecodeY(d.contentRect[3])};
}

const CQzDib* WholeDib(CQzWSkynImageRef* ref) {
  RECT area{};
  return ref ? ref->GetDib(&area) : nullptr;
}

}  // namespace

CQzWSkynFramedBSR::CQzWSkynFramedBSR(CQzWSkynImageRef* overlay, CQzWSkynImageRef* mask,
                                     const WSKYN_FRAMED_STYLE_DEF& definition)
    : overlay_(overlay), mask_(mask), definition_(definition) {}

RECT CQzWSkynFramedBSR::Insets() const { return InsetsOf(definition_); }

HRESULT CQzWSkynFramedBSR::Render(CQzDib* target, const CQzDib* picture, CQzPtr<CQzDib>* scratch) {
  // Stands in when the caller gives no scratch and is released on return.
  CQzPtr<CQzDib> own;
  return WSkyn_FramedRender(target, picture, Insets(), definition_.minimumSize, WholeDib(overlay_.Get()),
                            definition_.overlayGrid, WholeDib(mask_.Get()), definition_.maskGrid,
                            scratch ? scratch : &own);
}

HRESULT CQzWSkynElementBitmapStyle::GetRenderer(CQzPtr<CQzWSkynBitmapStyleRenderer>* out) {
  if (!out) return E_POINTER;
  if (!renderer_) {
    const HRESULT hr = CreateRenderer(&renderer_);
    if (FAILED(hr)) {
      out->Reset();
      return hr;
    }
  }
  *out = renderer_.Get();
  return S_OK;
}

void CQzWSkynElementBitmapStyle::Invalidate(DWORD flags) {
  // Only the style's own reference goes; a renderer already handed out lives until its holder
  // releases it.
  if (flags & 0x1F) renderer_.Reset();
}

CQzWSkynElementFramedBitmapStyle::CQzWSkynElementFramedBitmapStyle(CQzWSkynImageRef* overlay, CQzWSkynImageRef* mask,
                                                                   const WSKYN_FRAMED_STYLE_DEF& definition)
    : overlay_(overlay), mask_(mask), definition_(definition) {
  // If the allocation fails overlayFill_ stays null, and PaintDib then draws the picture without
  // its frame.
  if (overlay) {
    WSKYN_FILL_GEOMETRY geometry = WSkyn_FillGeometry();
    // The fill gets the raw dimension words, not the decoded pixels of Insets().
    for (int i = 0; i < 4; ++i) geometry.contentInsets[i] = definition.contentRect[i];
    overlayFill_ = new (std::nothrow) CQzWSkynElementImageFill(overlay, definition.overlayGrid, geometry);
  }
}

CQzWSkynElementFramedBitmapStyle::~CQzWSkynElementFramedBitmapStyle() { delete overlayFill_; }

RECT CQzWSkynElementFramedBitmapStyle::Insets() const { return InsetsOf(definition_); }

int CQzWSkynElementFramedBitmapStyle::MinimumSize() const { return std::clamp(definition_.minimumSize, 1, 10000); }

// With insets of 4 and a minimum of 1, bounds of 100 by 80 give content of 92 by 72, but bounds 8
// wide leave 0 and come back whole.
void CQzWSkynElementFramedBitmapStyle::GetContentRect(const RECT& bounds, RECT* out) const {
  if (!out) return;
  const RECT i = Insets();
  const RECT content{bounds.left + i.left, bounds.top + i.top, bounds.right - i.right, bounds.bottom - i.bottom};
  const int m = MinimumSize();
  *out = content.right - content.left < m || content.bottom - content.top < m ? bounds : content;
}

void CQzWSkynElementFramedBitmapStyle::GetBoundsRect(const RECT& content, RECT* out) const {
  if (!out) return;
  const RECT i = Insets();
  const int m = MinimumSize();
  if (content.right - content.left >= m && content.bottom - content.top >= m)
    *out = RECT{content.left - i.left, content.top - i.top, content.right + i.right, content.bottom + i.bottom};
  else
    *out = content;
}

HRESULT CQzWSkynElementFramedBitmapStyle::PaintDib(HDC dc, const CQzDib* picture, const RECT& rect, BOOL,
                                                   const WSKYN_IMAGE_PAINT_PARAMS* params, const RECT* source) {
  if (!picture || !picture->HasImage()) return QZSKYN_E_BADIMAGE;
  const RECT whole{0, 0, picture->Width(), picture->Height()};
  const RECT from = source ? *source : whole;
  if (mask_.Get()) return WSkyn_PaintDibWithParams(dc, picture, from, rect, params);
  RECT content{};
  GetContentRect(rect, &content);
  const HRESULT hr = WSkyn_PaintDibWithParams(dc, picture, from, content, params);
  // Content equal to rect means no insets, or a rect too small for them, so there is no border to
  // draw.
  if (FAILED(hr) || EqualRect(&content, &rect) || !overlayFill_) return hr;
  WSKYN_FILL_PAINT_PARAMS fill{1.0f, 0, RECT{}, 0, POINT{0, 0}, 1.0f, 1.0f};
  // The frame takes the picture's opacity and clip so that both fade and clip together.
  if (params) {
    fill.opacity = params->opacity;
    fill.hasClip = params->hasClip;
    fill.clip = params->clip;
  }
  const CQzWSkynPaintContext context{nullptr, nullptr, dc, nullptr};
  overlayFill_->Paint(context, rect, 0, &fill);
  return hr;
}

HRESULT CQzWSkynElementFramedBitmapStyle::CreateRenderer(CQzPtr<CQzWSkynBitmapStyleRenderer>* out) {
  if (!out) return E_POINTER;
  // A renderer starts with a count of zero; the assignment to *out below takes the first
  // reference.
  auto* renderer = new (std::nothrow) CQzWSkynFramedBSR(overlay_.Get(), mask_.Get(), definition_);
  if (!renderer) {
    out->Reset();
    return E_OUTOFMEMORY;
  }
  *out = renderer;
  return S_OK;
}
