#include "skins/skinimagefills.h"

#include <algorithm>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/vocabulary/results.h"
#include "skins/paint/skinpixels.h"
#include "skins/wskynmanager.h"
#include "skins/wskynvalues.h"

namespace {

// Below this area (pixels) a partly translucent image erases the whole
// rectangle at once rather than behind each translucent cell.
constexpr int kWholeEraseArea = 10000;
// Refresh flags that make a decoded image's analysis stale.
constexpr DWORD kImageRefreshFlags = 0x1F;
// The ellipse's paint flags: translucent where it does not cover, varying in every way.
constexpr uint32_t kEllipsePaintFlags = WSKYN_PF_TRANSLUCENT | WSKYN_PF_VARIATIONS;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
BYTE SkinImageFillsAlphaOf(uint32_t c) { return static_cast<BYTE>(c >> 24); }

// A premultiplied canvas of at least the size, a DIB section the DC can blend
// from; it only grows. Cleared to transparent black.
HRESULT ClearedCanvas(CQzPtr<CQzDib>* canvas, HDC dc, int width, int height) {
  CQzDib* c = canvas->Get();
  if (!c || !c->IsSection() || c->Width() < width || c->Height() < height) {
    CQzPtr<CQzDib> grown = CQzDib::Create(QZPIXEL_BGRA32, std::max(width, c ? c->Width() : 0),
                                          std::max(height, c ? c->Height() : 0), nullptr, 0, dc, DIB_RGB_COLORS,
                                          nullptr, 0);
    if (!grown.Get()) return QZSKYN_E_GDIOBJECT;
    *canvas = grown.Get();
  }
  return canvas->Get()->Fill(0);
}

// The canvas's top-left (width x height) blended onto the DC at rect.left, rect.top.
void BlendCanvas(const CQzDib* canvas, HDC dc, const RECT& rect, int alpha) {
  const int w = Width(rect), h = Height(rect);
  canvas->AlphaBlendTo(dc, rect.left, rect.top, w, h, 0, 0, w, h, static_cast<BYTE>(alpha));
}

}  // namespace

WSKYN_3X3_DEF WSkyn_GridOfImageFill(const WSKYN_IMAGE_FILL& fill) {
  const RECT edges{CQzWSkynDimension::FromWord(fill.edgeRect[0]).Value(),
                   CQzWSkynDimension::FromWord(fill.edgeRect[1]).Value(),
                   CQzWSkynDimension::FromWord(fill.edgeRect[2]).Value(),
                   CQzWSkynDimension::FromWord(fill.edgeRect[3]).Value()};
  return WSkyn_GridOfExpand(fill.expand, edges);
}

// ---- image fill ----

CQzWSkynElementImageFill::CQzWSkynElementImageFill(CQzWSkynImageRef* image, const WSKYN_3X3_DEF& grid,
                                                   const WSKYN_FILL_GEOMETRY& geometry)
    : CQzWSkynElementGDIFill(geometry), image_(image), grid_(grid) {}

CQzWSkynElementImageFill::~CQzWSkynElementImageFill() = default;

bool CQzWSkynElementImageFill::IsImageValid() const { return image_.Get() && image_->IsSubRectValid(); }

void CQzWSkynElementImageFill::Prepare() {
  if (analysed_) return;
  RECT source{};
  const CQzDib* image = IsImageValid() ? image_->GetDib(&source) : nullptr;
  analysis_ = WSKYN_GRID_ANALYSIS{};
  if (!image) {
    analysis_.invisible = WSKYN_GRID_ALL_CELLS;
    analysis_.paintFlags = WSKYN_PF_INVISIBLE;
  } else {
    analysis_ = WSkyn_AnalyzeNineGrid(image, source, grid_);
  }
  analysed_ = true;
}

void CQzWSkynElementImageFill::Invalidate(DWORD flags) {
  CQzWSkynElementGDIFill::Invalidate(flags);
  if (flags & kImageRefreshFlags) analysed_ = false;
}

void CQzWSkynElementImageFill::Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
                                     const WSKYN_FILL_PAINT_PARAMS* params) {
  Prepare();
  RECT inner = rect;
  PaintBorder(context, &inner, flags, params);
  const int alpha = WSkyn_OpacityByte(params);
  const double scaleX = params ? params->scaleX : 1.0, scaleY = params ? params->scaleY : 1.0;
  RECT source{};
  const CQzDib* image = IsImageValid() ? image_->GetDib(&source) : nullptr;
  bool eraseCells = false;
  if (flags & WSKYN_FILL_ERASE) {
    if (alpha < 255 || analysis_.translucent == WSKYN_GRID_ALL_CELLS) {
      WSkyn_EraseBehind(context, inner);
    } else if (analysis_.translucent) {
      if (Width(rect) * Height(rect) < kWholeEraseArea) WSkyn_EraseBehind(context, inner);
      else eraseCells = true;
    }
  }
  if (alpha == 0 || !image || IsRectEmpty(&inner)) return;
  int margins[4];
  ClipInsetPixels(margins);
  if (analysis_.paintFlags & WSKYN_PF_SOLID) {
    CQzWSkynHollowCentreClip hollow;
    hollow.Begin(context.dc, inner, margins);
    WSkyn_FillRectAlpha(context.dc, context.window, WSkyn_ScaleAlpha(analysis_.solidColour, alpha), inner,
                        eraseCells ? TRUE : FALSE, params && params->hasClip ? &params->clip : nullptr);
    return;
  }
  const CQzWSkynClipGuard guard(context.dc, params);
  CQzWSkynHollowCentreClip hollow;
  hollow.Begin(context.dc, inner, margins);
  if (eraseCells) {
    WSKYN_GRID_BLIT blits[9];
    const int count = WSkyn_NineGridBlits(grid_, source, inner, scaleX, scaleY, blits);
    for (int i = 0; i < count; ++i) {
      if (blits[i].mask & analysis_.translucent) WSkyn_EraseBehind(context, blits[i].destination);
    }
  }
  const RECT canvasRect{0, 0, Width(inner), Height(inner)};
  if (FAILED(ClearedCanvas(&canvas_, context.dc, canvasRect.right, canvasRect.bottom))) {
    FillRect(context.dc, &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return;
  }
  const POINT origin = params ? params->origin : POINT{0, 0};
  if (FAILED(WSkyn_NineGridComposite(WSKYN_COMPOSITE_OVER, canvas_.Get(), image, source, grid_, canvasRect, 255,
                                     scaleX, scaleY, &scratch_, origin)))
    return;
  BlendCanvas(canvas_.Get(), context.dc, inner, alpha);
}

void CQzWSkynElementImageFill::GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) {
  if (image_.Get()) {
    Prepare();
    out[0] |= analysis_.paintFlags;
    if (analysis_.paintFlags & WSKYN_PF_SOLID) out[1] = analysis_.solidColour;
  }
  MergeBorderPaintFlags(manager, out);
}

uint32_t CQzWSkynElementImageFill::SampleColor(CQzWSkynManager* manager, const RECT& rect, int x, int y,
                                               const WSKYN_FILL_PAINT_PARAMS* params) {
  uint32_t c = 0;
  if (SampleBorderColor(manager, rect, x, y, &c)) return c;
  RECT source{};
  const CQzDib* image = IsImageValid() ? image_->GetDib(&source) : nullptr;
  if (!image) return 0;
  const WSKYN_BORDER_SIDE* b = Geometry().border;
  const RECT inner{rect.left + b[WSKYN_SIDE_LEFT].thickness, rect.top + b[WSKYN_SIDE_TOP].thickness,
                   rect.right - b[WSKYN_SIDE_RIGHT].thickness, rect.bottom - b[WSKYN_SIDE_BOTTOM].thickness};
  const POINT origin = params ? params->origin : POINT{0, 0};
  return WSkyn_NineGridSample(image, source, grid_, inner, x, y, origin.x, origin.y);
}

// ---- ellipse fill ----

CQzWSkynElementEllipseFill::CQzWSkynElementEllipseFill(const WSKYN_ELLIPSE_FILL& ellipse)
    : thickness_(ellipse.thickness), fill_(WSkyn_PairOfColourEx(ellipse.fill)),
      border_(WSkyn_PairOfColourEx(ellipse.border)) {
  std::copy(ellipse.contentRect, ellipse.contentRect + 4, content_);
  std::copy(ellipse.preferredSize, ellipse.preferredSize + 2, preferred_);
  std::copy(ellipse.offset, ellipse.offset + 2, offset_);
}

CQzWSkynElementEllipseFill::~CQzWSkynElementEllipseFill() = default;

int CQzWSkynElementEllipseFill::Thickness() const {
  return thickness_ > 0 ? static_cast<int>(thickness_ + 0.5f) : 0;
}

void CQzWSkynElementEllipseFill::Invalidate(DWORD) {
  fill_.cached = 0;
  border_.cached = 0;
}

void CQzWSkynElementEllipseFill::Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
                                       const WSKYN_FILL_PAINT_PARAMS* params) {
  if (flags & WSKYN_FILL_ERASE) WSkyn_EraseBehind(context, rect);
  const int alpha = WSkyn_OpacityByte(params);
  if (alpha == 0 || IsRectEmpty(&rect)) return;
  const CQzWSkynClipGuard guard(context.dc, params);
  const uint32_t fill = WSkyn_EvaluateColourPair(&fill_, context.manager);
  const uint32_t border = WSkyn_EvaluateColourPair(&border_, context.manager);
  const RECT canvasRect{0, 0, Width(rect), Height(rect)};
  if (FAILED(ClearedCanvas(&canvas_, context.dc, canvasRect.right, canvasRect.bottom))) {
    FillRect(context.dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return;
  }
  WSkyn_RasterizeEllipse(canvas_.Get(), canvasRect, fill, Thickness(), border);
  BlendCanvas(canvas_.Get(), context.dc, rect, alpha);
}

void CQzWSkynElementEllipseFill::GetContentRect(CQzWSkynManager*, const RECT& bounds, RECT* out) {
  if (!out) return;
  *out = RECT{bounds.left + WSkyn_DecodeX(content_[0]), bounds.top + WSkyn_DecodeY(content_[1]),
              bounds.right - WSkyn_DecodeX(content_[2]), bounds.bottom - WSkyn_DecodeY(content_[3])};
}

void CQzWSkynElementEllipseFill::GetBoundsRect(CQzWSkynManager*, const RECT& content, RECT* out) {
  if (!out) return;
  *out = RECT{content.left - WSkyn_DecodeX(content_[0]), content.top - WSkyn_DecodeY(content_[1]),
              content.right + WSkyn_DecodeX(content_[2]), content.bottom + WSkyn_DecodeY(content_[3])};
}

void CQzWSkynElementEllipseFill::GetPreferredSize(SIZE* out) {
  if (out) *out = SIZE{WSkyn_DecodeX(preferred_[0]), WSkyn_DecodeY(preferred_[1])};
}

void CQzWSkynElementEllipseFill::GetOffset(POINT* out) {
  if (out) *out = POINT{WSkyn_DecodeX(offset_[0]), WSkyn_DecodeY(offset_[1])};
}

void CQzWSkynElementEllipseFill::GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) {
  out[0] = kEllipsePaintFlags;
  const bool borderShows = Thickness() > 0 && SkinImageFillsAlphaOf(WSkyn_EvaluateColourPair(&border_, manager)) != 0;
  if (SkinImageFillsAlphaOf(WSkyn_EvaluateColourPair(&fill_, manager)) == 0 && !borderShows) out[0] |= WSKYN_PF_INVISIBLE;
}

uint32_t CQzWSkynElementEllipseFill::SampleColor(CQzWSkynManager* manager, const RECT& rect, int x, int y,
                                                 const WSKYN_FILL_PAINT_PARAMS*) {
  return WSkyn_EllipseColorAt(rect, x, y, Thickness(), WSkyn_EvaluateColourPair(&fill_, manager),
                              WSkyn_EvaluateColourPair(&border_, manager));
}
