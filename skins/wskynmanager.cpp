/*
 * Keeps a table of elements in which a row pairs a built-in element with the one the loaded skin
 * puts in its place. Init opens the drawing resources and registers the built-in elements in id
 * order; LoadSkin then replaces the previous skin's elements, and Refresh makes elements forget
 * what they cached. The Create methods build elements for a caller, who hands them to a row
 * through SetElement or SetSkinElement. Lookups go through FindElement, which prefers the skin's
 * element. ReleaseAll undoes Init, whether after a failed start, from Cleanup or from the
 * destructor.
 */
#include "skins/wskynmanager.h"

#include <new>

#include "framework/errorlog.h"
#include "kernel/ui/qzdibgdi.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/results.h"
#include "skins/defaultskin.h"
#include "skins/skinimagefills.h"
#include "skins/skinsource.h"
#include "skins/skynxmlapply.h"
#include "skins/wskynlook.h"
#include "ui/images/dib.h"

namespace {

// "System.Font.Default.Font": the font of a text that names none.
constexpr int32_t kDefaultFontElementId = 1031;

// The value is filled blue first, while a COLORREF keeps red in its low byte: 0x00112233 becomes
// 0x11, 0x22, 0x33 with 0xFF, fully opaque, as the last byte.
WSKYN_COLORVALUE ValueOf(COLORREF c) { return WSKYN_COLORVALUE{GetBValue(c), GetGValue(c), GetRValue(c), 0xFF}; }

}  // namespace

int32_t WSkyn_ColourIdOfIndex(int index) {
  // Ids from 1001 follow the system indices 0 to 30; index 25 has no colour element.
  if (index < 0 || index > 30 || index == 25) return 0;
  // The gap at 25 shifts the later ids down by one: index 24 gives 1025, 26 gives 1026 and 30
  // gives 1030. A result of 0 means there is no element.
  return 1001 + (index < 25 ? index : index - 1);
}

// Nothing is evaluated here. The pair may name elements that are not loaded yet, so the work waits
// for the first Value call, which needs the manager to look them up.
CQzWSkynElementColor::CQzWSkynElementColor(const WSKYN_COLOR_PAIR& pair, CQzWSkynManager* manager)
    : CQzWSkynElement(WSKYN_KIND_COLOR), value_{0, 0, 0, 0}, cached_(false), hasPair_(true), pair_(pair),
      manager_(manager) {}

CQzWSkynElementColor* CQzWSkynElementColor::System(int index) {
  auto* element = new (std::nothrow) CQzWSkynElementColor(WSKYN_COLORVALUE{0, 0, 0, 0});
  if (element) {
    element->systemIndex_ = index;
    // Keeps the zero value passed above from being taken for the colour; the first Value call
    // reads the system colour instead.
    element->cached_ = false;
  }
  return element;
}

WSKYN_COLORVALUE CQzWSkynElementColor::Value() {
  if (hasPair_) {
    if (!cached_) {
      // A colour that refers back to itself through other elements arrives here during its own
      // evaluation. Returning zeros ends the recursion, which would otherwise never stop.
      if (evaluating_) return WSKYN_COLORVALUE{0, 0, 0, 0};
      evaluating_ = true;
      // The pair carries a cached mark of its own, reset together with this element's.
      pair_.cached = 0;
      const uint32_t c = WSkyn_EvaluateColourPair(&pair_, manager_);
      evaluating_ = false;
      // The packed colour is taken apart from the low byte up: 0xFF112233 gives 0x33, 0x22, 0x11,
      // 0xFF.
      value_ = WSKYN_COLORVALUE{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16),
                                static_cast<BYTE>(c >> 24)};
      cached_ = true;
    }
    return value_;
  }
  if (!cached_) {
    value_ = ValueOf(GetSysColor(systemIndex_));
    cached_ = true;
  }
  return value_;
}

void CQzWSkynElementColor::Invalidate(DWORD flags) {
  // A skin's colour may name system colours and other elements: any refresh.
  if (hasPair_ || ((flags & WSKYN_REFRESH_SYSCOLORS) && IsSystem())) cached_ = false;
}

// The low bit of the word tells how to read it. When it is clear, the rest is the plain value, so
// 20 means 10; when it is set, as in 21, Value decodes the whole word along the axis.
CQzWSkynElementMetric* CQzWSkynElementMetric::FromWord(int32_t word, int32_t axis) {
  auto* metric = new (std::nothrow) CQzWSkynElementMetric(false, word >> 1);
  if (metric) {
    metric->word_ = word;
    metric->axis_ = axis;
    metric->fromWord_ = true;
  }
  return metric;
}

int32_t CQzWSkynElementMetric::Value() const {
  if (!fromWord_ || !(word_ & 1)) return value_;
  // Decoded at each call rather than stored, so Invalidate has nothing to drop for it. Axis 2 is
  // vertical; other axis values are decoded as horizontal.
  return axis_ == 2 ? WSkyn_DecodeY(word_) : WSkyn_DecodeX(word_);
}

void CQzWSkynElementFont::Invalidate(DWORD flags) {
  // Only the reference goes. The LOGFONT stays, so the next Font call can ask the manager for the
  // font again.
  if (flags & WSKYN_REFRESH_FONTS) font_ = nullptr;
}

CQzWSkynElementImage::CQzWSkynElementImage(CQzWSkynImageRef* image) : CQzWSkynElement(WSKYN_KIND_IMAGE), image_(image) {}
CQzWSkynElementImage::~CQzWSkynElementImage() = default;

// Takes one of two routes: a smooth image whose size differs from the target goes to the
// resampling painter, and the rest is blended by GDI from a temporary DIB section.
HRESULT CQzWSkynElementImage::Draw(HDC dc, const RECT* rect, BYTE opacity) const {
  if (!dc || !rect) return E_INVALIDARG;
  RECT from{};
  const CQzDib* image = image_.Get() ? image_->GetDib(&from) : nullptr;
  if (!image || IsRectEmpty(&from)) return QZSKYN_E_BADIMAGE;
  if (smooth_ && (rect->right - rect->left != from.right - from.left || rect->bottom - rect->top != from.bottom - from.top)) {
    // The painter expects opacity as a fraction, so 255 becomes 1.0 and 51 becomes 0.2.
    const WSKYN_IMAGE_PAINT_PARAMS params{opacity / 255.0f, 0, {}, WSKYN_IMAGE_PAINT_SMOOTH};
    return WSkyn_PaintDibWithParams(dc, image, from, *rect, &params);
  }
  BITMAPINFO info{};
  info.bmiHeader = *image->Header();
  info.bmiHeader.biSizeImage = 0;
  HDC memory = CreateCompatibleDC(dc);
  void* bits = nullptr;
  HBITMAP section = memory ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!section) {
    if (memory) DeleteDC(memory);
    return QZSKYN_E_GDIOBJECT;
  }
  // Copying in one block relies on the section having the image's row layout, which is why it is
  // created from the image's own header.
  memcpy(bits, image->GetBits(), static_cast<size_t>(image->Stride()) * image->Height());
  HGDIOBJ old = SelectObject(memory, section);
  // The opacity scales the alpha that the pixels already carry; GDI expects their colours to be
  // premultiplied by that alpha.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
  const BOOL ok = GdiAlphaBlend(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, memory,
                                from.left, from.top, from.right - from.left, from.bottom - from.top, blend);
  // The section has to leave the DC before it is deleted, since GDI does not delete a bitmap that
  // is still selected.
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
  return ok ? S_OK : E_FAIL;
}



CQzWSkynElementFont::~CQzWSkynElementFont() = default;

// The font is made on the first request and kept until a font refresh. The handle belongs to the
// shared reference, so a caller must not delete it. Without a manager, a font not made yet gives
// null.
HFONT CQzWSkynElementFont::Font(CQzWSkynManager* manager) {
  if (!font_ && manager) {
    WSKYN_FONT_DEF definition{};
    definition.kind = WSKYN_FONTDEF_EXPLICIT;
    definition.font = logFont_;
    manager->GetFontResource(definition, 1.0, &font_);
  }
  return font_ ? font_->Font() : nullptr;
}

// ---- manager ----

CQzWSkynManager::CQzWSkynManager() { lstrcpynW(config_.skinFolder, L"skins", MAX_PATH); config_.themed = TRUE; }

CQzWSkynManager::~CQzWSkynManager() {
  // Detaches the look only if it still reads from this manager, leaving another manager's
  // connection alone.
  if (WSkyn_SkinLook()->Manager() == this) WSkyn_SkinLook()->SetManager(nullptr);
  ReleaseAll();
}

// An element's id is its position in rows_ plus kFirstId, so no search is needed. The pointer is
// good only until a row is added or the table is cleared.
CQzWSkynManager::Row* CQzWSkynManager::RowOf(int32_t id) {
  if (id < kFirstId || id - kFirstId >= static_cast<int32_t>(rows_.size())) return nullptr;
  return &rows_[static_cast<size_t>(id - kFirstId)];
}

CQzWSkynElement* CQzWSkynManager::FindElement(int32_t id) {
  Row* row = RowOf(id);
  if (!row) return nullptr;
  return row->skin ? row->skin : row->builtin;
}

CQzWSkynElement* CQzWSkynManager::GetBuiltInElement(int32_t id) {
  Row* row = RowOf(id);
  return row ? row->builtin : nullptr;
}

// A linear search in which case matters; the first match wins and -1 means not found.
int32_t CQzWSkynManager::FindElementId(const wchar_t* name) {
  if (!name) return -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (lstrcmpW(rows_[i].name.c_str(), name) == 0) return kFirstId + static_cast<int32_t>(i);
  }
  return -1;
}

// The kind is compared with the built-in element's, not with the skin's, so the answer for a name
// does not depend on which skin is loaded.
int32_t CQzWSkynManager::FindElementId(const wchar_t* name, int32_t kind) {
  const int32_t id = FindElementId(name);
  CQzWSkynElement* builtin = GetBuiltInElement(id);
  return builtin && builtin->Kind() == kind ? id : -1;
}

void CQzWSkynManager::DescribeElement(int32_t id, int32_t* kind, std::wstring* name, int* overridden) {
  Row* row = RowOf(id);
  CQzWSkynElement* current = FindElement(id);
  if (kind) *kind = current ? current->Kind() : -1;
  // A current element can only come from an existing row, so testing it also guards the row
  // pointer here and on the next line.
  if (name) *name = current ? row->name : std::wstring();
  if (overridden) *overridden = current && row->skin ? 1 : 0;
}

// Both ends are inclusive, and both are -1 until Init has made the registry. A registry with no
// rows yet gives a last id one below the first.
void CQzWSkynManager::GetIdRange(int32_t* first, int32_t* last) const {
  if (first) *first = registryMade_ ? kFirstId : -1;
  if (last) *last = registryMade_ ? kFirstId + static_cast<int32_t>(rows_.size()) - 1 : -1;
}

// Takes ownership of the element whatever the outcome: it ends up in a row or is deleted here.
// That lets the Add methods pass the result of new straight in, with null reported as lack of
// memory.
HRESULT CQzWSkynManager::AddElement(int32_t id, const wchar_t* name, CQzWSkynElement* element) {
  if (!element) return E_OUTOFMEMORY;
  // Ids must arrive in sequence, because the position is the id: with three rows present, only
  // kFirstId + 3 is accepted. A gap or a repeat would give later elements the wrong ids.
  if (!registryMade_ || id != kFirstId + static_cast<int32_t>(rows_.size())) {
    delete element;
    return E_INVALIDARG;
  }
  HRESULT hr = element->OnRegister(config_.instance);
  if (FAILED(hr)) {
    delete element;
    return hr;
  }
  // Copying the name or growing the table can throw, and at that point no row owns the element
  // yet.
  try {
    rows_.push_back(Row{name ? name : L"", element, nullptr});
  } catch (...) {
    delete element;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CQzWSkynManager::AddColor(int32_t id, const wchar_t* name, WSKYN_COLORVALUE value) {
  return AddElement(id, name, new (std::nothrow) CQzWSkynElementColor(value));
}

HRESULT CQzWSkynManager::AddMetric(int32_t id, const wchar_t* name, int32_t value) {
  return AddElement(id, name, new (std::nothrow) CQzWSkynElementMetric(false, value));
}

// The value 0 is only a placeholder; GetMetric sees the system mark and asks GetSystemMetric by
// id.
HRESULT CQzWSkynManager::AddSystemMetric(int32_t id, const wchar_t* name) {
  return AddElement(id, name, new (std::nothrow) CQzWSkynElementMetric(true, 0));
}

// Owns the element from the moment of the call and deletes it if the id has no row. Passing null
// removes the skin's element, so the built-in one shows through again.
HRESULT CQzWSkynManager::SetSkinElement(int32_t id, CQzWSkynElement* element) {
  Row* row = RowOf(id);
  if (!row) {
    delete element;
    return QZSKYN_E_NOELEMENT;
  }
  delete row->skin;
  row->skin = element;
  return S_OK;
}

// Ownership differs from SetSkinElement: if the name is unknown or its built-in element is of
// another kind, the element is left untouched and still belongs to the caller.
HRESULT CQzWSkynManager::SetElement(const wchar_t* name, int32_t kind, CQzWSkynElement* element) {
  if (!element) return E_POINTER;
  const int32_t id = FindElementId(name, kind);
  if (id < 0) return QZSKYN_E_NOELEMENT;
  return SetSkinElement(id, element);
}

HRESULT CQzWSkynManager::GetMetricAxis(const wchar_t* name, int32_t* axis) {
  if (axis) *axis = 0;
  const int32_t id = FindElementId(name, WSKYN_KIND_METRIC);
  if (id < 0) return QZSKYN_E_NOELEMENT;
  // The cast holds because FindElementId has just matched the built-in element's kind, and it is
  // the built-in element that is read here.
  if (axis) *axis = static_cast<CQzWSkynElementMetric*>(GetBuiltInElement(id))->Axis();
  return S_OK;
}

// As with the other Create methods, the new element belongs to the caller until a row takes it,
// and lack of memory leaves null in the output.
HRESULT CQzWSkynManager::CreateMetric(CQzWSkynElement** out, int32_t word, int32_t axis) {
  if (!out) return E_POINTER;
  *out = CQzWSkynElementMetric::FromWord(word, axis);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The element receives this manager so that it can resolve colours naming other elements, which
// makes it unusable once the manager is gone.
HRESULT CQzWSkynManager::CreateColor(CQzWSkynElement** out, const WSKYN_COLOREX& colour) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CQzWSkynElementColor(WSkyn_PairOfColourEx(colour), this);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::CreateColorFill(CQzWSkynElement** out, const WSKYN_COLOREX& colour,
                                         const WSKYN_FILL_FRAME& frame) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CQzWSkynElementColorFill(WSkyn_PairOfColourEx(colour), frame, this);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::CreateGradientFill(CQzWSkynElement** out, const WSKYN_GRADIENT_FILL& gradient,
                                            const WSKYN_FILL_FRAME& frame) {
  if (!out) return E_POINTER;
  // Each end of the gradient is a single colour, so it is first widened to the extended form that
  // the pair conversion takes.
  const WSKYN_COLOR_PAIR first = WSkyn_PairOfColourEx(WSkyn_SingleColourEx(gradient.first));
  const WSKYN_COLOR_PAIR second = WSkyn_PairOfColourEx(WSkyn_SingleColourEx(gradient.second));
  *out = new (std::nothrow) CQzWSkynElementGradientFill(first, second, gradient.mode, WSkyn_GeometryOfFrame(frame));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::CreatePatternFill(CQzWSkynElement** out, const WSKYN_PATTERN_FILL& pattern,
                                           const WSKYN_FILL_FRAME& frame) {
  if (!out) return E_POINTER;
  const WSKYN_PATTERN_PARAMS params{pattern.type, static_cast<DWORD>(pattern.rop), pattern.originX, pattern.originY,
                                    WSkyn_PairOfColourEx(pattern.a), WSkyn_PairOfColourEx(pattern.b)};
  *out = new (std::nothrow) CQzWSkynElementPatternFill(params, WSkyn_GeometryOfFrame(frame));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::CreateThemeFill(CQzWSkynElement** out, const WSKYN_THEME_FILL& theme) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CQzWSkynElementThemeFill(theme.themeClass, theme.part, theme.state, theme.preferredSize[0],
                                                     theme.preferredSize[1], theme.offset[0], theme.offset[1]);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::CreateThemeControl(CQzWSkynElement** out, const WSKYN_THEME_CONTROL& theme) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CQzWSkynElementThemeControl(theme.themeClass, theme.part);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::CreateUserControl(CQzWSkynElementUserControl** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CQzWSkynElementUserControl();
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::CreateText(CQzWSkynElement** out, const WSKYN_TEXT_COLORS& colours,
                                    const WSKYN_FONT_DEF& font) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CQzWSkynElementGDIText(colours, font);
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool CQzWSkynManager::ControlSupportsState(const wchar_t* name, int32_t state) {
  // An unknown name, or one that is not a control, yields -1 from the inner lookup and so no
  // element, and the answer is false.
  auto* control = static_cast<CQzWSkynElementControl*>(FindElement(FindElementId(name, WSKYN_KIND_CONTROL)));
  return control && control->HasState(WSKYN_STATE_FILLS, state);
}

void CQzWSkynManager::GetControlStateFont(const wchar_t* name, int32_t state, WSKYN_FONT_DEF* out) {
  if (!out) return;
  *out = WSkyn_DerivedFontDef(kDefaultFontElementId);
  auto* control = static_cast<CQzWSkynElementControl*>(FindElement(FindElementId(name, WSKYN_KIND_CONTROL)));
  // Filled separately, so that a control that fails halfway cannot spoil the default already
  // placed in the output.
  WSKYN_FONT_DEF font{};
  if (control && SUCCEEDED(control->GetStateFontDef(this, state, &font))) *out = font;
}

// The image comes from the shared references, so elements naming the same picture can use one
// copy. The output is cleared before the lookup, so a failure never leaves a stale pointer with
// the caller.
HRESULT CQzWSkynManager::CreateImage(CQzWSkynElement** out, const WSKYN_IMAGE_REF_DEF& definition,
                                     const CQzWSkynSkinSource* source) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CQzPtr<CQzWSkynImageRef> ref;
  const HRESULT hr = imageRefs_.GetImageRef(definition, source, &ref);
  if (FAILED(hr)) return hr;
  *out = new (std::nothrow) CQzWSkynElementImage(ref.Get());
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::CreateImageFill(CQzWSkynElement** out, const WSKYN_IMAGE_FILL& image,
                                         const WSKYN_FILL_FRAME& frame, const CQzWSkynSkinSource* source) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CQzPtr<CQzWSkynImageRef> ref;
  const HRESULT hr = imageRefs_.GetImageRef(image.image, source, &ref);
  if (FAILED(hr)) return hr;
  *out = new (std::nothrow)
      CQzWSkynElementImageFill(ref.Get(), WSkyn_GridOfImageFill(image), WSkyn_GeometryOfFrame(frame));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::CreateEllipseFill(CQzWSkynElement** out, const WSKYN_ELLIPSE_FILL& ellipse) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CQzWSkynElementEllipseFill(ellipse);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::CreateImageSet(CQzWSkynElement** out, const WSKYN_IMAGESET_DEF& definition,
                                        const CQzWSkynSkinSource* source) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CQzPtr<CQzWSkynImageRef> ref;
  const HRESULT hr = imageRefs_.GetImageRef(definition.image, source, &ref);
  if (FAILED(hr)) return hr;
  *out = new (std::nothrow) CQzWSkynElementImageSet(ref.Get(), definition.itemWidth, definition.bicubic != 0);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::CreateAnimation(CQzWSkynElement** out, const WSKYN_IMAGESET_DEF& definition,
                                         double frameRate, const CQzWSkynSkinSource* source) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CQzPtr<CQzWSkynImageRef> ref;
  const HRESULT hr = imageRefs_.GetImageRef(definition.image, source, &ref);
  if (FAILED(hr)) return hr;
  *out = new (std::nothrow)
      CQzWSkynElementImageSetAnimation(ref.Get(), definition.itemWidth, definition.bicubic != 0, frameRate);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::CreateBitmapStyle(CQzWSkynElement** out, const WSKYN_BITMAP_STYLE& style,
                                           const CQzWSkynSkinSource* source) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CQzPtr<CQzWSkynImageRef> overlay, mask;
  // Overlay and mask are both optional: an empty file name leaves the reference null and the style
  // is still created. A name that is given but cannot be resolved fails the whole call.
  if (style.overlay.image.fileName && *style.overlay.image.fileName) {
    const HRESULT hr = imageRefs_.GetImageRef(style.overlay.image, source, &overlay);
    if (FAILED(hr)) return hr;
  }
  if (style.mask.image.fileName && *style.mask.image.fileName) {
    const HRESULT hr = imageRefs_.GetImageRef(style.mask.image, source, &mask);
    if (FAILED(hr)) return hr;
  }
  WSKYN_FRAMED_STYLE_DEF definition{};
  for (int i = 0; i < 4; ++i) definition.contentRect[i] = style.contentRect[i];
  definition.minimumSize = style.minimumSize;
  definition.overlayGrid = WSkyn_GridOfImageFill(style.overlay);
  definition.maskGrid = WSkyn_GridOfImageFill(style.mask);
  *out = new (std::nothrow) CQzWSkynElementFramedBitmapStyle(overlay.Get(), mask.Get(), definition);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQzWSkynManager::AddBuiltinElements() { return WSkyn_AddDefaultSkin(this); }

// A second call while started changes nothing and returns S_FALSE. A failure in a later step
// releases everything opened so far, so Init can be tried again, as it can after Cleanup.
HRESULT CQzWSkynManager::Init(const WSKYN_START* config) {
  if (!config) return E_INVALIDARG;
  if (started_) return S_FALSE;
  config_ = *config;
  if (!config_.skinFolder[0]) lstrcpynW(config_.skinFolder, L"skins", MAX_PATH);
  HRESULT hr = S_OK;
  drawDib_ = DrawDibOpen();
  if (!drawDib_) hr = QZSKYN_E_GDIOBJECT;
  if (SUCCEEDED(hr)) hr = XPTheme_Initialize(&theme_, 0, config_.themed);
  if (SUCCEEDED(hr)) {
    rows_.clear();
    // Must be set before any element is added, because AddElement refuses elements while there is
    // no registry.
    registryMade_ = true;
    // One-pixel checkerboard.
    const WORD pattern[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    // Monochrome rows are word aligned, hence one WORD for each row of 8 pixels. The bytes are
    // 01010101 and 10101010 in turn, so neighbours differ both across and down.
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, pattern);
    if (!bitmap) {
      hr = E_OUTOFMEMORY;
    } else {
      gdiObjects_[0] = CreatePatternBrush(bitmap);
      // The pattern brush keeps its own copy of the pattern, so the bitmap can go at once.
      DeleteObject(bitmap);
      if (!gdiObjects_[0]) hr = QZSKYN_E_GDIOBJECT;
    }
  }
  if (SUCCEEDED(hr)) hr = AddBuiltinElements();
  // Comes after the built-in elements, so the application's ids continue where theirs end.
  if (SUCCEEDED(hr)) hr = AddAppElements(this);
  if (FAILED(hr)) {
    ReleaseAll();
    return hr;
  }
  paintBuffer_ = new (std::nothrow) CQzWSkynCachedPaintInfo();
  if (!paintBuffer_.Get()) {
    ReleaseAll();
    return E_OUTOFMEMORY;
  }
  started_ = true;
  Refresh(WSKYN_REFRESH_ALL, FALSE);
  // The skins folder beside the program; without it no skin loads.
  wchar_t module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(config_.instance, module, MAX_PATH);
  // A length of MAX_PATH means the path was cut off. The folder then stays empty: Init still
  // succeeds, but LoadSkin returns QZSKYN_E_NOSKIN.
  if (length > 0 && length < MAX_PATH) {
    wchar_t* slash = wcsrchr(module, L'\\');
    // Cuts behind the last backslash and keeps it: C:\App\tool.exe becomes C:\App\, and the
    // finished folder is C:\App\skins\.
    if (slash) slash[1] = 0;
    // The extra 1 leaves room for the closing backslash, and the strict comparison leaves room for
    // the terminating null.
    if (lstrlenW(module) + lstrlenW(config_.skinFolder) + 1 < MAX_PATH) {
      lstrcpyW(skinsFolder_, module);
      lstrcatW(skinsFolder_, config_.skinFolder);
      const int end = lstrlenW(skinsFolder_);
      if (end > 0 && skinsFolder_[end - 1] != L'\\') lstrcatW(skinsFolder_, L"\\");
    }
  }
  return S_OK;
}

void CQzWSkynManager::Cleanup() { ReleaseAll(); }

// The rows and their built-in elements stay, so ids remain valid and lookups fall back to the
// built-in elements.
void CQzWSkynManager::DropSkinElements() {
  for (Row& row : rows_) {
    delete row.skin;
    row.skin = nullptr;
  }
}

// Copes with a start that stopped halfway and with repeated calls, since handles are tested before
// release and cleared afterwards. Elements go first because they hold references to the images and
// fonts cleared after them.
void CQzWSkynManager::ReleaseAll() {
  for (Row& row : rows_) {
    delete row.builtin;
    delete row.skin;
  }
  rows_.clear();
  registryMade_ = false;
  imageRefs_.Clear();
  fontRefs_.Clear();
  if (gdiObjects_[0]) DeleteObject(gdiObjects_[0]);
  gdiObjects_[0] = nullptr;
  if (drawDib_) DrawDibClose(drawDib_);
  drawDib_ = nullptr;
  XPTheme_Cleanup(&theme_);
  QzDib_Destroy(scratch_);
  scratch_ = nullptr;
  // The installed paint buffer is uninstalled only if it is this manager, and before the buffer
  // behind it goes.
  if (QzPaintBuffer_Get() == this) QzPaintBuffer_Install(nullptr);
  paintBuffer_ = nullptr;
  skinsFolder_[0] = 0;
  skinName_.clear();
  started_ = false;
}

HBITMAP CQzWSkynManager::Acquire(HDC dc, int width, int height) {
  if (!paintBuffer_.Get() || !dc) return nullptr;
  // Colour depth is bits per pixel times planes: 16, 24 and 32 bits count as high colour, 8 bits
  // do not.
  const bool highColour = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) > 8;
  return paintBuffer_->Acquire(dc, highColour, width, height);
}

void CQzWSkynManager::RealizePalette(HDC target) {
  if (!drawDib_ || !target) return;
  DrawDibSetPalette(drawDib_, nullptr);
  // TRUE realizes the palette as a background one, so it does not push out the colours of the
  // window in front.
  DrawDibRealize(drawDib_, target, TRUE);
}

HRESULT CQzWSkynManager::ReadSkin(CQzWSkynSkinSource* source, CQzErrorLog* log) {
  return WSkyn_LoadDescription(this, source, log);
}

// An empty or null name returns to the built-in elements. The source is opened before anything is
// dropped, so a skin that cannot be opened leaves the present one in place; once reading has
// begun, the previous skin is gone even if reading fails.
HRESULT CQzWSkynManager::LoadSkin(const wchar_t* name, CQzErrorLog* log) {
  if (!skinsFolder_[0]) return QZSKYN_E_NOSKIN;
  const std::wstring skin = name ? name : L"";
  CQzWSkynSkinSource source;
  if (!skin.empty()) {
    const std::wstring path = std::wstring(skinsFolder_) + skin;
    if (path.size() >= 2 * MAX_PATH) return QZSKYN_E_NOSKIN;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    HRESULT hr = S_OK;
    // A plain file is opened as a zip archive, a directory as a folder.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      hr = source.OpenZip(path.c_str());
    } else if (attributes != INVALID_FILE_ATTRIBUTES) {
      hr = source.SetFolder(path.c_str());
    } else {
      if (log) log->Add(1, 0, L"Specified skin file or folder is invalid", 0, 0, FALSE);
      return QZSKYN_E_NOSKIN;
    }
    if (FAILED(hr)) {
      if (log) {
        wchar_t text[128];
        wsprintfW(text, L"The skin could not be opened (Error code: 0x%.8lX)", static_cast<unsigned long>(hr));
        log->Add(1, 0, text, 0, 0, FALSE);
      }
      return hr;
    }
  }
  DropSkinElements();
  // Purging has to follow the deletion of the elements; while they exist, their images and fonts
  // still count as in use.
  imageRefs_.Purge();
  fontRefs_.Purge();
  skinName_ = skin;
  HRESULT hr = S_OK;
  if (source.IsOpen()) {
    hr = ReadSkin(&source, log);
    if (FAILED(hr)) skinName_.clear();
  }
  // Images the skin's elements do not hold are let go of at once.
  imageRefs_.Purge();
  // Runs after a failed read too, because the previous skin's elements are already gone and
  // whatever was drawn from them is out of date.
  Refresh(WSKYN_REFRESH_ALL, TRUE);
  source.Close();
  return hr;
}

HRESULT CQzWSkynManager::ReloadSkin(CQzErrorLog* log) {
  // A copy, because LoadSkin changes skinName_ as it works. After a failed read the name is empty,
  // so reloading then gives the built-in elements.
  const std::wstring name = skinName_;
  return LoadSkin(name.c_str(), log);
}

void CQzWSkynManager::Refresh(DWORD flags, BOOL broadcast) {
  // A call made from within a refresh, for example from OnSkinChanged, is dropped rather than
  // queued, which prevents endless recursion. Its flags are lost.
  if (refreshing_) return;
  refreshing_ = true;
  ++refreshCount_;
  if (flags & WSKYN_REFRESH_METRICS) {
    // A value that is not positive gives the defaults, 8 and 16.
    WSkyn_SetDialogBaseUnits(GetMetric(1048), GetMetric(1049));
  }
  for (Row& row : rows_) {
    // Built-in elements hidden by a skin are invalidated as well, so they are up to date when the
    // skin is dropped.
    if (row.builtin) row.builtin->Invalidate(flags);
    if (row.skin) row.skin->Invalidate(flags);
  }
  // Fonts the elements let go of are made again from their LOGFONTs as asked for.
  if (flags & WSKYN_REFRESH_FONTS) fontRefs_.Purge();
  // Called last, when elements have already dropped their old values, so an override that reads
  // them gets fresh ones.
  OnSkinChanged(flags, broadcast);
  refreshing_ = false;
}

// The return value is 0 for every message; the result is written only for the three messages that
// trigger a refresh.
LRESULT CQzWSkynManager::HandleMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
  switch (message) {
    case WM_THEMECHANGED:
      // Theme data opened before the change is stale, so it is closed and opened again. This case
      // does not call Refresh.
      XPTheme_Cleanup(&theme_);
      XPTheme_Initialize(&theme_, 0, config_.themed);
      break;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE: {
      const DWORD flags = message == WM_SYSCOLORCHANGE ? WSKYN_REFRESH_SYSCOLORS
                          : message == WM_SETTINGCHANGE ? WSKYN_REFRESH_SETTINGS | WSKYN_REFRESH_FONTS
                                                        : WSKYN_REFRESH_DISPLAY | WSKYN_REFRESH_FONTS;
      // Metrics are refreshed for all three messages, so a settings change, for instance,
      // refreshes settings, fonts and metrics.
      Refresh(flags | WSKYN_REFRESH_METRICS, FALSE);
      if (result) *result = 0;
      break;
    }
    default: break;
  }
  return 0;
}

HRESULT CQzWSkynManager::DrawDibToDC(HDC dc, const QZDIB* dib, int x, int y, BOOL perPixelAlpha) {
  if (!dc || !dib) return E_INVALIDARG;
  const int w = QzDib_Width(dib), h = QzDib_Height(dib);
  // Only 32-bit pixels have room for alpha; other depths are drawn opaque even when alpha is asked
  // for.
  if (perPixelAlpha && dib->header.biBitCount == 32) {
    // BeginGdi takes a non-const bitmap, but here it serves only as the source of the blend.
    QZDIB* source = const_cast<QZDIB*>(dib);
    HDC sdc = QzDib_BeginGdi(source);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    BOOL ok = GdiAlphaBlend(dc, x, y, w, h, sdc, 0, 0, w, h, blend);
    QzDib_EndGdi(source);
    return ok ? S_OK : E_FAIL;
  }
  BITMAPINFO info{};
  info.bmiHeader = dib->header;
  // StretchDIBits below is the fallback, both when there is no DrawDib handle and when its drawing
  // fails.
  if (drawDib_ && DrawDibDraw(drawDib_, dc, x, y, w, h, &info.bmiHeader, dib->bits, 0, 0, w, h, 0)) return S_OK;
  return StretchDIBits(dc, x, y, w, h, 0, 0, w, h, dib->bits, &info, DIB_RGB_COLORS, SRCCOPY) ? S_OK : E_FAIL;
}

// The bitmap only grows, each side on its own: after 200 by 50, a request for 100 by 80 gives 200
// by 80. It can therefore be larger than asked, and growing discards the old pixels and makes
// earlier pointers invalid.
QZDIB* CQzWSkynManager::GetScratchDib(int width, int height) {
  if (scratch_ && QzDib_Width(scratch_) >= width && QzDib_Height(scratch_) >= height) return scratch_;
  const int w = scratch_ && QzDib_Width(scratch_) > width ? QzDib_Width(scratch_) : width;
  const int h = scratch_ && QzDib_Height(scratch_) > height ? QzDib_Height(scratch_) : height;
  QZDIB* grown = nullptr;
  // The old bitmap is kept when the larger one cannot be made, so the result may be too small, or
  // null if there was none; callers have to check it.
  if (FAILED(QzDib_Create(w, h, 32, &grown))) return scratch_;
  QzDib_Destroy(scratch_);
  scratch_ = grown;
  return scratch_;
}

tXPTHEME* CQzWSkynManager::GetThemeData() { return &theme_; }

// A missing element or one of another kind gives all zeros, alpha included, which cannot be told
// apart from a colour that is really zero.
WSKYN_COLORVALUE CQzWSkynManager::GetColorValue(int32_t id) {
  WSKYN_COLORVALUE value{0, 0, 0, 0};
  CQzWSkynElement* element = FindElement(id);
  if (element && element->Kind() == WSKYN_KIND_COLOR) value = static_cast<CQzWSkynElementColor*>(element)->Value();
  return value;
}

// The font is returned both ways, and the output is set to null when the id does not name a font.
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
  // The context carries only the manager and the DC, with its other two members null.
  CQzWSkynPaintContext context{this, nullptr, dc, nullptr};
  return element->DrawFrame(context, frame, rect, options);
}

// Index 0 is the checkerboard brush made in Init. The manager keeps ownership, and the handle is
// null before Init and after Cleanup.
HGDIOBJ CQzWSkynManager::GetGdiObject(int index) { return index == 0 ? gdiObjects_[0] : nullptr; }

// The default adds nothing. An override runs inside Init, and a failure it returns undoes the
// whole start.
HRESULT CQzWSkynManager::AddAppElements(IQzWSkynManagerAdd*) { return S_OK; }

void CQzWSkynManager::OnSkinChanged(DWORD, BOOL) {}

BOOL CQzWSkynManager::OverrideSystemMetric(int32_t, int32_t*) { return FALSE; }

// Returns 0 when the element is missing or not a metric, so callers cannot tell that from a metric
// whose value is 0.
int32_t CQzWSkynManager::GetMetric(int32_t id) {
  CQzWSkynElement* element = FindElement(id);
  if (!element || element->Kind() != WSKYN_KIND_METRIC) return 0;
  auto* metric = static_cast<CQzWSkynElementMetric*>(element);
  if (!metric->IsSystem()) return metric->Value();
  return GetSystemMetric(id);
}
