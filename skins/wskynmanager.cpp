#include "skins/wskynmanager.h"

#include "skins/wskynlook.h"

#include <new>

#include "framework/errorlog.h"
#include "kernel/vocabulary/results.h"
#include "kernel/ui/qzdibgdi.h"

namespace {

LONG gBaseUnitX = 8;
LONG gBaseUnitY = 16;

constexpr int32_t kLastBuiltinId = 1180;

struct BuiltinElement {
  int32_t id;
  const wchar_t* name;
  int32_t kind;
  bool systemMetric;
};

// The built-in elements with a fixed role in the framework.
const BuiltinElement kBuiltins[] = {
    {1047, L"System.Dialog.Controls.Skynned.Metric", WSKYN_KIND_METRIC, false},
    {1048, L"System.Dialog.BaseUnitX.Metric", WSKYN_KIND_METRIC, true},
    {1049, L"System.Dialog.BaseUnitY.Metric", WSKYN_KIND_METRIC, true},
    {1052, L"System.Button.XOffset.Metric", WSKYN_KIND_METRIC, true},
    {1053, L"System.Button.YOffset.Metric", WSKYN_KIND_METRIC, true},
    {1054, L"System.Button.FocusX.Metric", WSKYN_KIND_METRIC, true},
    {1055, L"System.Button.FocusY.Metric", WSKYN_KIND_METRIC, true},
    {1131, L"Dezu.ToolBar.Button.Control", WSKYN_KIND_CONTROL, false},
    {1132, L"Dezu.ToolBar.DropDownButton.Control", WSKYN_KIND_CONTROL, false},
    {1133, L"Dezu.ToolBar.DropDownButton.Arrow.Fill", WSKYN_KIND_FILL, false},
    {1134, L"Dezu.ToolBar.Separator.Control", WSKYN_KIND_CONTROL, false},
    {1135, L"Dezu.ToolBar.SeparatorVert.Control", WSKYN_KIND_CONTROL, false},
    {1136, L"Dezu.ToolBar.SplitButton.Control", WSKYN_KIND_CONTROL, false},
    {1137, L"Dezu.ToolBar.SplitButtonDropDown.Control", WSKYN_KIND_CONTROL, false},
    {1138, L"Dezu.ToolBar.ImageToTextSpace.Metric", WSKYN_KIND_METRIC, false},
    {1177, L"System.HScroll.Width.Metric", WSKYN_KIND_METRIC, true},
    {1178, L"System.HScroll.Height.Metric", WSKYN_KIND_METRIC, true},
    {1179, L"System.VScroll.Width.Metric", WSKYN_KIND_METRIC, true},
    {1180, L"System.VScroll.Height.Metric", WSKYN_KIND_METRIC, true},
};

}  // namespace

// ---- values ----

void WSkyn_SetDialogBaseUnits(int32_t horizontal, int32_t vertical) {
  InterlockedExchange(&gBaseUnitX, horizontal > 0 ? horizontal : 8);
  InterlockedExchange(&gBaseUnitY, vertical > 0 ? vertical : 16);
}

void WSkyn_GetDialogBaseUnits(int32_t* horizontal, int32_t* vertical) {
  if (horizontal) *horizontal = InterlockedCompareExchange(&gBaseUnitX, 0, 0);
  if (vertical) *vertical = InterlockedCompareExchange(&gBaseUnitY, 0, 0);
}

int32_t CQzWSkynDimension::PixelsAcross() const {
  if (!InDialogUnits()) return Value();
  int32_t x = 8;
  WSkyn_GetDialogBaseUnits(&x, nullptr);
  return MulDiv(Value(), x, 4);
}

int32_t CQzWSkynDimension::PixelsDown() const {
  if (!InDialogUnits()) return Value();
  int32_t y = 16;
  WSkyn_GetDialogBaseUnits(nullptr, &y);
  return MulDiv(Value(), y, 8);
}

RECT* WSkyn_EmptyRect(RECT* rect) {
  if (rect) *rect = RECT{0, 0, 0, 0};
  return rect;
}

// ---- elements ----

CQzWSkynElementFont::~CQzWSkynElementFont() {
  if (font_) DeleteObject(font_);
}

HFONT CQzWSkynElementFont::Font() {
  if (!font_) font_ = CreateFontIndirectW(&logFont_);
  return font_;
}

CQzWSkynElementImageSet::~CQzWSkynElementImageSet() { QzDib_Destroy(image_); }

int CQzWSkynElementImageSet::FrameCount() const {
  const int width = QzDib_Width(image_);
  const int cell = frameWidth_ > 0 && frameWidth_ < width ? frameWidth_ : width;
  return cell > 0 ? width / cell : 0;
}

HRESULT CQzWSkynElementImageSet::DrawFrame(const CQzWSkynPaintContext& context, int frame, const RECT* rect,
                                           const WSKYN_DRAW_OPTIONS* options) {
  if (!context.dc || !rect || !image_) return E_INVALIDARG;
  const int width = QzDib_Width(image_);
  const int height = QzDib_Height(image_);
  const int cell = frameWidth_ > 0 && frameWidth_ < width ? frameWidth_ : width;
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

int CQzWSkynElementImageSetAnimation::FrameAt(int64_t time100ns) const {
  if (frameCount_ <= 0) return firstFrame_;
  const auto elapsed = static_cast<int64_t>(static_cast<double>(time100ns) * frameRate_ / 1e7);
  int64_t step = elapsed % frameCount_;
  if (step < 0) step += frameCount_;
  return firstFrame_ + static_cast<int>(step);
}

HRESULT CQzWSkynElementImageSetAnimation::Paint(const CQzWSkynPaintContext& context, int64_t time100ns,
                                                const RECT* rect) {
  if (!context.manager) return E_INVALIDARG;
  return context.manager->DrawImageSetFrame(context.dc, this, FrameAt(time100ns), rect, nullptr);
}

HRESULT CQzWSkynElementPatternFill::Paint(const CQzWSkynPaintContext& context, const RECT* rect) {
  if (!context.manager || !context.dc || !rect) return E_INVALIDARG;
  HGDIOBJ brush = context.manager->GetGdiObject(0);
  if (!brush) return QZ_E_SYSOBJECT;
  HGDIOBJ old = SelectObject(context.dc, brush);
  const COLORREF oldText = SetTextColor(context.dc, foreground_);
  const COLORREF oldBack = SetBkColor(context.dc, background_);
  PatBlt(context.dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, PATCOPY);
  SetBkColor(context.dc, oldBack);
  SetTextColor(context.dc, oldText);
  SelectObject(context.dc, old);
  return S_OK;
}

// ---- manager ----

CQzWSkynManager::CQzWSkynManager() = default;

CQzWSkynManager::~CQzWSkynManager() {
  if (WSkyn_SkinLook()->Manager() == this) WSkyn_SkinLook()->SetManager(nullptr);
  ReleaseAll();
}

CQzWSkynManager::Row* CQzWSkynManager::RowOf(int32_t id) {
  if (!QzList_IsListFast(elements_) || id < kFirstId || id - kFirstId >= elements_->count) return nullptr;
  return QzList_Item<Row>(elements_, id - kFirstId);
}

CQzWSkynElement* CQzWSkynManager::FindElement(int32_t id) {
  Row* row = RowOf(id);
  if (!row) return nullptr;
  return row->skin ? row->skin : row->builtin;
}

int32_t CQzWSkynManager::FindElementId(const wchar_t* name) {
  if (!name || !QzList_IsListFast(elements_)) return -1;
  for (int i = 0; i < elements_->count; ++i) {
    if (lstrcmpiW(QzList_Item<Row>(elements_, i)->name, name) == 0) return kFirstId + i;
  }
  return -1;
}

int CQzWSkynManager::ElementRowCount() const { return QzList_IsListFast(elements_) ? elements_->count : 0; }

HRESULT CQzWSkynManager::AddElement(int32_t id, const wchar_t* name, CQzWSkynElement* element) {
  if (!element) return E_POINTER;
  if (id < kFirstId || !QzList_IsListFast(elements_)) {
    delete element;
    return E_INVALIDARG;
  }
  if (id - kFirstId >= elements_->count) {
    HRESULT hr = QzList_ArrayForceItemCount(elements_, id - kFirstId + 1, 0);
    if (FAILED(hr)) {
      delete element;
      return hr;
    }
  }
  Row* row = RowOf(id);
  delete row->builtin;
  row->builtin = element;
  lstrcpynW(row->name, name ? name : L"", 64);
  return S_OK;
}

HRESULT CQzWSkynManager::SetSkinElement(int32_t id, CQzWSkynElement* element) {
  Row* row = RowOf(id);
  if (!row) {
    delete element;
    return QZ_E_NOTFOUND;
  }
  delete row->skin;
  row->skin = element;
  return S_OK;
}

HRESULT CQzWSkynManager::AddSystemMetric(int32_t id, const wchar_t* name) {
  auto* metric = new (std::nothrow) CQzWSkynElementMetric(true, 0);
  if (!metric) return E_OUTOFMEMORY;
  return AddElement(id, name, metric);
}

HRESULT CQzWSkynManager::AddBuiltinElements() {
  HRESULT hr = QzList_ArrayForceItemCount(elements_, kLastBuiltinId - kFirstId + 1, 0);
  for (const BuiltinElement& b : kBuiltins) {
    if (FAILED(hr)) break;
    if (b.systemMetric) {
      hr = AddSystemMetric(b.id, b.name);
      continue;
    }
    CQzWSkynElement* element = b.kind == WSKYN_KIND_METRIC
                                   ? static_cast<CQzWSkynElement*>(new (std::nothrow) CQzWSkynElementMetric(false, 0))
                                   : new (std::nothrow) CQzWSkynElement(b.kind);
    hr = element ? AddElement(b.id, b.name, element) : E_OUTOFMEMORY;
  }
  return hr;
}

HRESULT CQzWSkynManager::Start(const WSKYN_START* start, DWORD) {
  if (!start) return E_POINTER;
  if (started_) return S_FALSE;
  instance_ = start->instance;
  language_ = start->language;
  HRESULT hr = S_OK;
  drawDib_ = DrawDibOpen();
  if (!drawDib_) hr = QZ_E_SYSOBJECT;
  if (SUCCEEDED(hr)) hr = XPTheme_Initialize(&theme_, 0, start->themed);
  if (SUCCEEDED(hr)) hr = QzList_CreateExZ(&elements_, sizeof(Row), -1, -1, QZLIST_F_ZEROED, nullptr, nullptr, nullptr);
  if (SUCCEEDED(hr)) {
    // One-pixel checkerboard.
    const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    if (!pattern) {
      hr = E_OUTOFMEMORY;
    } else {
      gdiObjects_[0] = CreatePatternBrush(pattern);
      DeleteObject(pattern);
      if (!gdiObjects_[0]) hr = QZ_E_SYSOBJECT;
    }
  }
  if (SUCCEEDED(hr)) hr = AddBuiltinElements();
  if (SUCCEEDED(hr)) hr = AddAppElements(this);
  if (FAILED(hr)) {
    ReleaseAll();
    return hr;
  }
  started_ = true;
  return S_OK;
}

void CQzWSkynManager::Shutdown() {
  if (gdiObjects_[0]) DeleteObject(gdiObjects_[0]);
  gdiObjects_[0] = nullptr;
  if (drawDib_) DrawDibClose(drawDib_);
  drawDib_ = nullptr;
  XPTheme_Cleanup(&theme_);
  started_ = false;
}

void CQzWSkynManager::ReleaseAll() {
  CQzWSkynManager::Shutdown();
  if (elements_) {
    for (int i = 0; i < elements_->count; ++i) {
      Row* row = QzList_Item<Row>(elements_, i);
      delete row->builtin;
      delete row->skin;
    }
    QzList_Destroy(elements_);
    elements_ = nullptr;
  }
  QzDib_Destroy(scratch_);
  scratch_ = nullptr;
}

HRESULT CQzWSkynManager::DrawDibToDC(HDC dc, const QZDIB* dib, int x, int y, BOOL perPixelAlpha) {
  if (!dc || !dib) return E_INVALIDARG;
  const int w = QzDib_Width(dib), h = QzDib_Height(dib);
  if (perPixelAlpha && dib->header.biBitCount == 32) {
    QZDIB* source = const_cast<QZDIB*>(dib);
    HDC sdc = QzDib_BeginGdi(source);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    BOOL ok = GdiAlphaBlend(dc, x, y, w, h, sdc, 0, 0, w, h, blend);
    QzDib_EndGdi(source);
    return ok ? S_OK : E_FAIL;
  }
  BITMAPINFO info{};
  info.bmiHeader = dib->header;
  if (drawDib_ && DrawDibDraw(drawDib_, dc, x, y, w, h, &info.bmiHeader, dib->bits, 0, 0, w, h, 0)) return S_OK;
  return StretchDIBits(dc, x, y, w, h, 0, 0, w, h, dib->bits, &info, DIB_RGB_COLORS, SRCCOPY) ? S_OK : E_FAIL;
}

QZDIB* CQzWSkynManager::GetScratchDib(int width, int height) {
  if (scratch_ && QzDib_Width(scratch_) >= width && QzDib_Height(scratch_) >= height) return scratch_;
  const int w = scratch_ && QzDib_Width(scratch_) > width ? QzDib_Width(scratch_) : width;
  const int h = scratch_ && QzDib_Height(scratch_) > height ? QzDib_Height(scratch_) : height;
  QZDIB* grown = nullptr;
  if (FAILED(QzDib_Create(w, h, 32, &grown))) return scratch_;
  QzDib_Destroy(scratch_);
  scratch_ = grown;
  return scratch_;
}

tXPTHEME* CQzWSkynManager::GetThemeData() { return &theme_; }

WSKYN_COLORVALUE CQzWSkynManager::GetColorValue(int32_t id) {
  WSKYN_COLORVALUE value{0, 0, 0, 0};
  CQzWSkynElement* element = FindElement(id);
  if (element && element->Kind() == WSKYN_KIND_COLOR) value = static_cast<CQzWSkynElementColor*>(element)->Value();
  return value;
}

CQzWSkynElementFont* CQzWSkynManager::GetFontElement(int32_t id, CQzWSkynElementFont** out) {
  CQzWSkynElement* element = FindElement(id);
  CQzWSkynElementFont* font =
      element && element->Kind() == WSKYN_KIND_FONT ? static_cast<CQzWSkynElementFont*>(element) : nullptr;
  if (out) *out = font;
  return font;
}

HRESULT CQzWSkynManager::DrawImageSetFrame(HDC dc, CQzWSkynElementImageSet* element, int frame, const RECT* rect,
                                           const WSKYN_DRAW_OPTIONS* options) {
  if (!element) return E_POINTER;
  CQzWSkynPaintContext context{this, nullptr, dc, nullptr};
  return element->DrawFrame(context, frame, rect, options);
}

HGDIOBJ CQzWSkynManager::GetGdiObject(int index) { return index == 0 ? gdiObjects_[0] : nullptr; }

HRESULT CQzWSkynManager::AddAppElements(IQzWSkynManagerAdd*) { return S_OK; }

LRESULT CQzWSkynManager::BroadcastSkinChange(void*, LPARAM) { return 0; }

HRESULT CQzWSkynManager::LoadSkinFile(const wchar_t* path, CQzErrorLog* log) {
  if (!path || !*path) return S_OK;  // no skin: the built-in elements stay
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (log) log->Add(1, 0, L"Specified skin file or folder is invalid", 0, 0, FALSE);
    return QZ_E_NOPROJECT;
  }
  return S_OK;
}

BOOL CQzWSkynManager::OverrideSystemMetric(int32_t, int32_t*) { return FALSE; }

int32_t CQzWSkynManager::GetMetric(int32_t id) {
  CQzWSkynElement* element = FindElement(id);
  if (!element || element->Kind() != WSKYN_KIND_METRIC) return 0;
  auto* metric = static_cast<CQzWSkynElementMetric*>(element);
  if (!metric->IsSystem()) return metric->Value();
  int32_t value = 0;
  if (OverrideSystemMetric(id, &value)) return value;
  switch (id) {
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
