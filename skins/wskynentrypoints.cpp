// The manager's drawing and lookup entry points: each looks the id up, checks
// the element's kind, hands the work to the element, and otherwise gives a
// neutral result (a black rectangle, light-grey text, a zero size, the
// rectangle unchanged, transparent black).
#include <new>

#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/results.h"
#include "skins/windowcontext.h"
#include "skins/wskynmanager.h"

namespace {

constexpr COLORREF kFallbackTextColour = RGB(0xC8, 0xC8, 0xC8);
constexpr int32_t kTooltipFontId = 1102;
constexpr int32_t kDialogBackgroundsSkinnedId = 1046, kDialogControlsSkinnedId = 1047;
constexpr int32_t kFirstStandardControlId = 1056, kLastStandardControlId = 1101;
constexpr int32_t kParentDialogBackgroundId = 1050, kChildDialogBackgroundId = 1051;
constexpr int64_t kOneSecond = 10000000;

void FillBlack(HDC dc, const RECT* rect) {
  if (!dc || !rect) return;
  SetBkColor(dc, 0);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

void DrawFallbackText(HDC dc, int x, int y, const wchar_t* text) {
  if (!dc) return;
  SetTextColor(dc, kFallbackTextColour);
  SetBkMode(dc, TRANSPARENT);
  ExtTextOutW(dc, x, y, 0, nullptr, text ? text : L"", text ? static_cast<UINT>(lstrlenW(text)) : 0, nullptr);
}

bool Empty(const RECT* rect) { return !rect || IsRectEmpty(rect); }

WSKYN_COLORVALUE ValueOf(uint32_t bgra) {
  return WSKYN_COLORVALUE{static_cast<BYTE>(bgra), static_cast<BYTE>(bgra >> 8), static_cast<BYTE>(bgra >> 16),
                          static_cast<BYTE>(bgra >> 24)};
}

// The sampled colour with its alpha times the opacity; transparent black for
// an empty rectangle, a point outside it or an opacity of 0 or less.
bool SampleWanted(const RECT& rect, int x, int y, const float* opacity) {
  if (IsRectEmpty(&rect) || (opacity && *opacity <= 0)) return false;
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}
WSKYN_COLORVALUE WithOpacity(uint32_t bgra, const float* opacity) {
  WSKYN_COLORVALUE v = ValueOf(bgra);
  const double o = opacity ? (*opacity > 1 ? 1.0 : *opacity) : 1.0;
  v.alpha = static_cast<BYTE>(static_cast<int>(v.alpha * o + 0.5));
  return v;
}

template <class T>
T* As(CQzWSkynElement* element) {
  return element ? dynamic_cast<T*>(element) : nullptr;
}

}  // namespace

// ---- fonts and control states ----

HRESULT CQzWSkynManager::ResolveFontDef(const WSKYN_FONT_DEF& definition, LOGFONTW* out) {
  if (!out) return E_POINTER;
  LOGFONTW font{};
  switch (definition.kind) {
    case WSKYN_FONTDEF_EXPLICIT: font = definition.font; break;
    case WSKYN_FONTDEF_STOCK:
      if (!GetObjectW(QzGetUIFont(definition.id), sizeof font, &font)) return QZSKYN_E_NOELEMENT;
      break;
    case WSKYN_FONTDEF_ELEMENT: {
      CQzWSkynElementFont* element = GetFontElement(definition.id, nullptr);
      if (!element) return QZSKYN_E_NOELEMENT;
      font = element->LogFont();
      break;
    }
    default: return QZSKYN_E_NOELEMENT;
  }
  if (definition.style & WSKYN_FONTSTYLE_BOLD) font.lfWeight = FW_BOLD;
  if (definition.style & WSKYN_FONTSTYLE_ITALIC) font.lfItalic = TRUE;
  if (definition.style & WSKYN_FONTSTYLE_UNDERLINE) font.lfUnderline = TRUE;
  *out = font;
  return S_OK;
}

HRESULT CQzWSkynManager::GetFontResource(const WSKYN_FONT_DEF& definition, double scale,
                                         CQzPtr<CQzWSkynFontResource>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  LOGFONTW font{};
  const HRESULT hr = ResolveFontDef(definition, &font);
  if (FAILED(hr)) return hr;
  font.lfHeight = WSkyn_ScaleFontHeight(font.lfHeight, scale > 0 ? scale : 1.0);
  return fontRefs_.FindOrCreate(font, out);
}

HRESULT CQzWSkynManager::AddControlFillState(int32_t controlId, int32_t state, CQzWSkynElementFill* fill) {
  if (!fill) return E_OUTOFMEMORY;
  auto* control = As<CQzWSkynElementUserControl>(GetBuiltInElement(controlId));
  if (!control) {
    delete fill;
    return E_INVALIDARG;
  }
  return control->AddFillState(state, fill);
}

HRESULT CQzWSkynManager::AddControlTextState(int32_t controlId, int32_t state, CQzWSkynElementText* text) {
  if (!text) return E_OUTOFMEMORY;
  auto* control = As<CQzWSkynElementUserControl>(GetBuiltInElement(controlId));
  if (!control) {
    delete text;
    return E_INVALIDARG;
  }
  return control->AddTextState(state, text);
}

// ---- fills ----

void CQzWSkynManager::PaintFillRect(HWND window, HDC dc, int32_t id, const RECT* rect, BOOL erase,
                                    const WSKYN_FILL_PAINT_PARAMS* params) {
  auto* fill = As<CQzWSkynElementFill>(FindElement(id));
  if (!fill) return FillBlack(dc, rect);
  if (Empty(rect) || !dc) return;
  const CQzWSkynPaintContext context{this, window, dc, nullptr};
  fill->Paint(context, *rect, erase ? WSKYN_FILL_ERASE : 0, params);
}

void CQzWSkynManager::GetFillContentRect(int32_t id, const RECT& rect, RECT* out) {
  if (!out) return;
  if (auto* fill = As<CQzWSkynElementFill>(FindElement(id))) fill->GetContentRect(this, rect, out);
  else *out = rect;
}

void CQzWSkynManager::GetFillBoundsRect(int32_t id, const RECT& rect, RECT* out) {
  if (!out) return;
  if (auto* fill = As<CQzWSkynElementFill>(FindElement(id))) fill->GetBoundsRect(this, rect, out);
  else *out = rect;
}

void CQzWSkynManager::GetFillPreferredSize(int32_t id, SIZE* out) {
  if (!out) return;
  *out = SIZE{0, 0};
  if (auto* fill = As<CQzWSkynElementFill>(FindElement(id))) fill->GetPreferredSize(out);
}

void CQzWSkynManager::GetFillOffset(int32_t id, POINT* out) {
  if (!out) return;
  *out = POINT{0, 0};
  if (auto* fill = As<CQzWSkynElementFill>(FindElement(id))) fill->GetOffset(out);
}

void CQzWSkynManager::GetFillPaintFlags(int32_t id, uint32_t out[2]) {
  out[0] = out[1] = 0;
  if (auto* fill = As<CQzWSkynElementFill>(FindElement(id))) fill->GetPaintFlags(this, out);
}

void CQzWSkynManager::SampleFillColor(WSKYN_COLORVALUE* out, int32_t id, const RECT& rect, int x, int y,
                                      const float* opacity) {
  if (!out) return;
  *out = WSKYN_COLORVALUE{0, 0, 0, 0};
  auto* fill = As<CQzWSkynElementFill>(FindElement(id));
  if (!fill || !SampleWanted(rect, x, y, opacity)) return;
  *out = WithOpacity(fill->SampleColor(this, rect, x, y, nullptr), opacity);
}

// ---- controls ----

namespace {

// The operation on the current control, then on the built-in control of the
// id when the current one fails; false when both fail or the id is no control.
template <class Operation>
bool OnControl(CQzWSkynManager* manager, int32_t id, Operation operation) {
  auto* current = As<CQzWSkynElementControl>(manager->FindElement(id));
  if (!current) return false;
  if (SUCCEEDED(operation(current))) return true;
  auto* builtin = As<CQzWSkynElementControl>(manager->GetBuiltInElement(id));
  return builtin && builtin != current && SUCCEEDED(operation(builtin));
}

}  // namespace

void CQzWSkynManager::PaintElementRect(HWND window, HDC dc, int32_t id, int32_t state, const RECT* rect, BOOL erase,
                                       const WSKYN_FILL_PAINT_PARAMS* params) {
  if (!As<CQzWSkynElementControl>(FindElement(id))) return FillBlack(dc, rect);
  if (Empty(rect) || !dc) return;
  const CQzWSkynPaintContext context{this, window, dc, nullptr};
  if (!OnControl(this, id, [&](CQzWSkynElementControl* c) {
        return c->PaintState(context, state, *rect, erase ? WSKYN_FILL_ERASE : 0, params);
      }))
    FillBlack(dc, rect);
}

void CQzWSkynManager::DrawControlText(HDC dc, int32_t id, int32_t state, const wchar_t* text, const RECT* rect,
                                      const WSKYN_TEXT_FORMAT* format, const WSKYN_TEXT_PAINT_PARAMS* params) {
  if (!rect) return;
  const CQzWSkynPaintContext context{this, nullptr, dc, nullptr};
  if (!OnControl(this, id, [&](CQzWSkynElementControl* c) {
        return c->DrawStateText(context, state, text, *rect, format, params, nullptr);
      }))
    DrawFallbackText(dc, rect->left, rect->top, text);
}

int CQzWSkynManager::IsControlStateTransparent(int32_t id, int32_t state) {
  int transparent = 0;
  if (!OnControl(this, id, [&](CQzWSkynElementControl* c) { return c->IsStateTransparent(this, state, &transparent); }))
    return 0;
  return transparent ? 1 : 0;
}

void CQzWSkynManager::GetControlStateSize(int32_t id, int32_t state, SIZE* out) {
  if (!out) return;
  if (!OnControl(this, id, [&](CQzWSkynElementControl* c) { return c->GetStateSize(state, out); })) *out = SIZE{0, 0};
}

void CQzWSkynManager::GetControlStateOffset(int32_t id, int32_t state, POINT* out) {
  if (!out) return;
  if (!OnControl(this, id, [&](CQzWSkynElementControl* c) { return c->GetStateOffset(state, out); }))
    *out = POINT{0, 0};
}

void CQzWSkynManager::GetControlContentRect(int32_t id, int32_t state, const RECT& rect, RECT* out) {
  if (!out) return;
  if (!OnControl(this, id, [&](CQzWSkynElementControl* c) { return c->GetStateContentRect(this, state, rect, out); }))
    *out = rect;
}

void CQzWSkynManager::GetControlBoundsRect(int32_t id, int32_t state, const RECT& rect, RECT* out) {
  if (!out) return;
  if (!OnControl(this, id, [&](CQzWSkynElementControl* c) { return c->GetStateBoundsRect(this, state, rect, out); }))
    *out = rect;
}

void CQzWSkynManager::GetControlCharSize(int32_t id, int32_t state, SIZE* out) {
  if (!out) return;
  if (!OnControl(this, id, [&](CQzWSkynElementControl* c) { return c->GetStateFontSize(this, state, out, nullptr); }))
    *out = SIZE{0, 0};
}

void CQzWSkynManager::GetControlFontDef(int32_t id, int32_t state, WSKYN_FONT_DEF* out) {
  if (!out) return;
  if (!OnControl(this, id, [&](CQzWSkynElementControl* c) { return c->GetStateFontDef(this, state, out); }))
    *out = WSKYN_FONT_DEF{};
}

int CQzWSkynManager::GetControlPaintFlags(int32_t id, int32_t state, uint32_t out[2]) {
  if (!OnControl(this, id, [&](CQzWSkynElementControl* c) { return c->GetStatePaintFlags(this, state, out); }))
    out[0] = out[1] = 0;
  return 0;
}

void CQzWSkynManager::GetControlTextExtent(int32_t id, int32_t state, const wchar_t* text, SIZE* out) {
  if (!out) return;
  const int count = text ? lstrlenW(text) : 0;
  if (!OnControl(this, id, [&](CQzWSkynElementControl* c) {
        return c->GetStateTextExtent(this, state, text, count, out, nullptr);
      }))
    *out = SIZE{0, 0};
}

void CQzWSkynManager::CalcControlTextRect(int32_t id, int32_t state, const wchar_t* text, const RECT& rect,
                                          const WSKYN_TEXT_FORMAT* format, RECT* out) {
  if (!out) return;
  const int count = text ? lstrlenW(text) : 0;
  if (!OnControl(this, id, [&](CQzWSkynElementControl* c) {
        return c->CalcStateTextRect(this, state, text, count, rect, format, out, nullptr);
      }))
    *out = rect;
}

int CQzWSkynManager::ControlHasState(int32_t id, int32_t state) {
  auto* control = As<CQzWSkynElementControl>(FindElement(id));
  return control && control->HasState(WSKYN_STATE_FILLS, state) ? 1 : 0;
}

void CQzWSkynManager::SampleControlColor(WSKYN_COLORVALUE* out, int32_t id, int32_t state, const RECT& rect, int x,
                                         int y, const float* opacity) {
  if (!out) return;
  *out = WSKYN_COLORVALUE{0, 0, 0, 0};
  if (!SampleWanted(rect, x, y, opacity)) return;
  uint32_t colour = 0;
  if (OnControl(this, id, [&](CQzWSkynElementControl* c) {
        return c->SampleStateColor(this, state, rect, x, y, nullptr, &colour);
      }))
    *out = WithOpacity(colour, opacity);
}

// ---- texts ----

void CQzWSkynManager::DrawSkinText(HDC dc, int32_t id, const wchar_t* text, const RECT* rect,
                                   const WSKYN_TEXT_FORMAT* format, const WSKYN_TEXT_PAINT_PARAMS* params) {
  auto* element = As<CQzWSkynElementText>(FindElement(id));
  if (!element) {
    if (rect) DrawFallbackText(dc, rect->left, rect->top, text);
    return;
  }
  if (Empty(rect)) return;
  const CQzWSkynPaintContext context{this, nullptr, dc, nullptr};
  element->PaintText(context, text, 0, 0, rect, format, params, nullptr);
}

void CQzWSkynManager::DrawSkinTextAt(HDC dc, int32_t id, const wchar_t* text, int x, int y,
                                     const WSKYN_TEXT_PAINT_PARAMS* params) {
  auto* element = As<CQzWSkynElementText>(FindElement(id));
  if (!element) return DrawFallbackText(dc, x, y, text);
  const CQzWSkynPaintContext context{this, nullptr, dc, nullptr};
  element->PaintText(context, text, x, y, nullptr, nullptr, params, nullptr);
}

void CQzWSkynManager::GetTextFontDef(int32_t id, WSKYN_FONT_DEF* out) {
  if (!out) return;
  *out = WSKYN_FONT_DEF{};
  auto* element = As<CQzWSkynElementText>(FindElement(id));
  if (!element) return;
  WSKYN_FONT_DEF definition{};
  element->GetFontDef(this, &definition);
  out->kind = WSKYN_FONTDEF_EXPLICIT;
  if (FAILED(ResolveFontDef(definition, &out->font))) GetObjectW(QzGetUIFont(100), sizeof(LOGFONTW), &out->font);
}

HRESULT CQzWSkynManager::GetTextFont(const wchar_t* name, WSKYN_FONT_DEF* out) {
  if (!out) return E_POINTER;
  const int32_t id = FindElementId(name, WSKYN_KIND_TEXT);
  if (id == -1) return QZSKYN_E_NOELEMENT;
  GetTextFontDef(id, out);
  return S_OK;
}

void CQzWSkynManager::GetTextCharSize(int32_t id, SIZE* out) {
  if (!out) return;
  *out = SIZE{0, 0};
  if (auto* element = As<CQzWSkynElementText>(FindElement(id))) element->GetFontSize(this, out, nullptr);
}

void CQzWSkynManager::GetSkinTextExtent(int32_t id, const wchar_t* text, SIZE* out) {
  if (!out) return;
  *out = SIZE{0, 0};
  if (auto* element = As<CQzWSkynElementText>(FindElement(id)))
    element->GetTextExtent(this, text, text ? lstrlenW(text) : 0, out, nullptr);
}

void CQzWSkynManager::CalcSkinTextRect(int32_t id, const wchar_t* text, const RECT& rect,
                                       const WSKYN_TEXT_FORMAT* format, RECT* out) {
  if (!out) return;
  *out = rect;
  if (auto* element = As<CQzWSkynElementText>(FindElement(id)))
    element->CalcTextRect(this, text, text ? lstrlenW(text) : 0, rect, format, out, nullptr);
}

// ---- fonts ----

HRESULT CQzWSkynManager::GetFontDefById(int32_t id, WSKYN_FONT_DEF* out) {
  CQzWSkynElementFont* font = GetFontElement(id, nullptr);
  if (!font) return QZSKYN_E_NOELEMENT;
  if (out) {
    *out = WSKYN_FONT_DEF{};
    out->kind = WSKYN_FONTDEF_EXPLICIT;
    out->font = font->LogFont();
  }
  return S_OK;
}

namespace {

SIZE MeasureWith(HFONT font, const wchar_t* text, int count) {
  SIZE size{0, 0};
  HDC dc = GetDC(nullptr);
  if (!dc) return size;
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, text ? text : L"", count, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

}  // namespace

void CQzWSkynManager::GetFontCharSize(int32_t id, SIZE* out) {
  if (!out) return;
  CQzWSkynElementFont* font = GetFontElement(id, nullptr);
  *out = font ? MeasureWith(font->Font(this), L"0", 1) : SIZE{0, 0};
}

void CQzWSkynManager::GetFontTextExtent(int32_t id, const wchar_t* text, SIZE* out) {
  if (!out) return;
  CQzWSkynElementFont* font = GetFontElement(id, nullptr);
  *out = font ? MeasureWith(font->Font(this), text, text ? lstrlenW(text) : 0) : SIZE{0, 0};
}

void CQzWSkynManager::CalcFontTextRect(int32_t id, const wchar_t* text, const RECT& rect,
                                       const WSKYN_TEXT_FORMAT* format, RECT* out) {
  if (!out) return;
  *out = rect;
  CQzWSkynElementFont* font = GetFontElement(id, nullptr);
  if (!font) return;
  HDC dc = GetDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, font->Font(this));
  DrawTextW(dc, text ? text : L"", text ? lstrlenW(text) : 0, out, (format ? format->drawTextFlags : 0) | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}

void CQzWSkynManager::SetWindowFont(HWND window, int32_t id, int32_t part) {
  if (id == -1) id = kTooltipFontId;
  CQzWSkynElement* element = FindElement(id);
  HFONT font = nullptr;
  if (auto* text = As<CQzWSkynElementText>(element)) {
    font = text->GetFont(this, nullptr);
  } else if (auto* fontElement = As<CQzWSkynElementFont>(element)) {
    font = fontElement->Font(this);
  } else if (As<CQzWSkynElementControl>(element)) {
    OnControl(this, id, [&](CQzWSkynElementControl* c) { return c->GetStateFont(this, part, &font, nullptr); });
  }
  if (font && window) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// ---- colours and metrics ----

void CQzWSkynManager::GetColorRGBA(WSKYN_COLORVALUE* out, int32_t id) {
  if (out) *out = GetColorValue(id);
}

COLORREF CQzWSkynManager::GetColorRef(int32_t id) {
  const WSKYN_COLORVALUE v = GetColorValue(id);
  return RGB(v.red, v.green, v.blue);
}

int32_t CQzWSkynManager::GetSystemMetric(int32_t metricId) {
  int32_t value = 0;
  if (OverrideSystemMetric(metricId, &value)) return value;
  switch (metricId) {
    case 1048: return LOWORD(GetDialogBaseUnits());
    case 1049: return HIWORD(GetDialogBaseUnits());
    case 1052:
    case 1053: return theme_.themed && QzIsOSVersionAtLeast(7, 0) ? 0 : 1;
    case 1054:
    case 1055: return 1;
    case 1177: return GetSystemMetrics(SM_CXHSCROLL);
    case 1178: return GetSystemMetrics(SM_CYHSCROLL);
    case 1179: return GetSystemMetrics(SM_CXVSCROLL);
    case 1180: return GetSystemMetrics(SM_CYVSCROLL);
    default: return 0;
  }
}

int32_t CQzWSkynManager::UpdateDialogBaseUnits() {
  const int32_t x = GetMetric(1048);
  WSkyn_SetDialogBaseUnits(x, GetMetric(1049));
  return x;
}

int32_t CQzWSkynManager::GetDialogBackgroundId(HWND window, IQzWSkynWindowContext* context) {
  int32_t id = -1;
  if (context && SUCCEEDED(context->GetBackgroundElement(&id))) return id;
  if (!GetMetric(kDialogBackgroundsSkinnedId)) return -1;
  const LONG style = window ? GetWindowLongW(window, GWL_STYLE) : 0;
  return (style & WS_CHILD) ? kChildDialogBackgroundId : kParentDialogBackgroundId;
}

BOOL CQzWSkynManager::AreDialogControlsSkinned(IQzWSkynWindowContext* context) {
  if (GetMetric(kDialogControlsSkinnedId)) return TRUE;
  return context && context->WantsSkinnedControls() ? TRUE : FALSE;
}

HRESULT CQzWSkynManager::GetStandardControlId(IQzWSkynWindowContext* context, int32_t controlClass, int32_t index,
                                              int32_t* out) {
  if (!out) return E_POINTER;
  *out = -1;
  if (context && context->WantsSkinnedControls() &&
      SUCCEEDED(context->GetControlElement(controlClass, index, out)))
    return S_OK;
  if (!GetMetric(kDialogControlsSkinnedId)) return QZSKYN_E_NOELEMENT;
  if (index < 0 || index > kLastStandardControlId - kFirstStandardControlId) return E_INVALIDARG;
  *out = kFirstStandardControlId + index;
  return S_OK;
}

// ---- images, image sets, animations ----

void CQzWSkynManager::PaintImageRect(HDC dc, int32_t id, const RECT* rect, float opacity) {
  auto* image = As<CQzWSkynElementImage>(FindElement(id));
  if (!image) return FillBlack(dc, rect);
  if (Empty(rect)) return;
  const float o = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity;
  image->Draw(dc, rect, static_cast<BYTE>(o * 255 + 0.5f));
}

void CQzWSkynManager::GetImageSize(int32_t id, SIZE* out) {
  if (!out) return;
  *out = SIZE{0, 0};
  auto* image = As<CQzWSkynElementImage>(FindElement(id));
  RECT from{};
  if (image && image->ImageRef() && image->ImageRef()->GetDib(&from))
    *out = SIZE{from.right - from.left, from.bottom - from.top};
}
