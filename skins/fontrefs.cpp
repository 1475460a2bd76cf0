#include "skins/fontrefs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "kernel/vocabulary/results.h"

namespace {

constexpr double kNegativeHeightNudge = 0.000000015;

// A screen DC with the font selected, for measuring.
class FontMeasureDc {
 public:
  explicit FontMeasureDc(HFONT font) : dc_(GetDC(nullptr)) {
    if (dc_ && font) old_ = SelectObject(dc_, font);
  }
  ~FontMeasureDc() {
    if (!dc_) return;
    if (old_) SelectObject(dc_, old_);
    ReleaseDC(nullptr, dc_);
  }
  FontMeasureDc(const FontMeasureDc&) = delete;
  FontMeasureDc& operator=(const FontMeasureDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// The C width of the text's last character when it is negative (the ink
// reaching past its advance), else 0; 0 for fonts without ABC widths.
int LastOverhang(HDC dc, const wchar_t* text, int count) {
  if (!text || count <= 0) return 0;
  ABC abc{};
  if (!GetCharABCWidthsW(dc, text[count - 1], text[count - 1], &abc)) return 0;
  return abc.abcC < 0 ? static_cast<int>(abc.abcC) : 0;
}

}  // namespace

SIZE WSkyn_FontTextExtent(HFONT font, const wchar_t* text, int count) {
  SIZE size{0, 0};
  FontMeasureDc dc(font);
  if (!dc.Get() || !text || count <= 0) return size;
  GetTextExtentPoint32W(dc.Get(), text, count, &size);
  size.cx -= LastOverhang(dc.Get(), text, count);
  return size;
}

void WSkyn_FontCalcTextRect(HFONT font, const wchar_t* text, int count, UINT drawTextFlags, RECT* inOut) {
  if (!inOut) return;
  FontMeasureDc dc(font);
  if (!dc.Get()) return;
  const int c = LastOverhang(dc.Get(), text, count);
  inOut->right += c;
  DrawTextW(dc.Get(), text ? text : L"", text ? count : 0, inOut, drawTextFlags | DT_CALCRECT);
  inOut->right -= c;
}

LONG WSkyn_ScaleFontHeight(LONG height, double scale) {
  const double x = height * scale;
  if (height > 0) return std::max(1L, static_cast<LONG>(x + 0.5));
  return std::min(-1L, static_cast<LONG>(std::nearbyint(x + kNegativeHeightNudge)));
}

CQzWSkynFontResource::CQzWSkynFontResource() : QzRefCounted(0) {}

CQzWSkynFontResource::~CQzWSkynFontResource() {
  if (font_) DeleteObject(font_);
}

HRESULT CQzWSkynFontResource::Create(const LOGFONTW& font) {
  HFONT made = CreateFontIndirectW(&font);
  if (!made) return QZSKYN_E_GDIOBJECT;
  if (font_) DeleteObject(font_);
  font_ = made;
  logFont_ = font;
  return S_OK;
}

int CQzWSkynFontRefList::Find(const LOGFONTW& font) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const CQzWSkynFontResource* entry = entries_[i].Get();
    if (entry && std::memcmp(&entry->LogFont(), &font, sizeof(LOGFONTW)) == 0) return static_cast<int>(i);
  }
  return -1;
}

HRESULT CQzWSkynFontRefList::FindExisting(const LOGFONTW& font, CQzPtr<CQzWSkynFontResource>* out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  const int at = Find(font);
  if (at < 0) return QZSKYN_E_NOELEMENT;
  *out = entries_[static_cast<size_t>(at)].Get();
  return S_OK;
}

HRESULT CQzWSkynFontRefList::FindOrCreate(const LOGFONTW& font, CQzPtr<CQzWSkynFontResource>* out) {
  if (!out) return E_POINTER;
  if (SUCCEEDED(FindExisting(font, out))) return S_OK;
  CQzPtr<CQzWSkynFontResource> made(new (std::nothrow) CQzWSkynFontResource());
  if (!made.Get()) return E_OUTOFMEMORY;
  const HRESULT hr = made->Create(font);
  if (FAILED(hr)) return hr;  // the resource goes with the local reference
  entries_.push_back(made);
  *out = made;
  return S_OK;
}

void CQzWSkynFontRefList::Purge() {
  for (size_t i = 0; i < entries_.size();) {
    const CQzWSkynFontResource* entry = entries_[i].Get();
    if (!entry || entry->RefCount() <= 1)
      entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(i));
    else
      ++i;
  }
}
