#include "skins/fontrefs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "kernel/vocabulary/results.h"

namespace {

constexpr double kNegativeHeightNudge = 0.000000015;

}  // namespace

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
