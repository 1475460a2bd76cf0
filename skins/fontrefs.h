// Shared skin fonts. Texts, font elements and windows ask the manager for a
// font by definition and scale; every request that ends in the same LOGFONT
// (all its bytes, the face name's tail after its terminator included) gets the
// same font resource, and so the same font handle. The list holds one
// reference to each resource; Purge drops those nothing else holds.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/refbase.h"
#include "kernel/base/qzrefcounted.h"

// A font height times a scale: a positive height rounds half up and stays at
// least 1; any other rounds to the nearest (ties to even, after a nudge of
// 1.5e-8 up) and stays at most -1, so a height of 0 becomes -1.
LONG WSkyn_ScaleFontHeight(LONG height, double scale);

// The size of the text in the font, widened by the overhang of an italic last
// character (its negative C width), so that the measure covers its ink.
SIZE WSkyn_FontTextExtent(HFONT font, const wchar_t* text, int count);
// DrawText's DT_CALCRECT of the text in the font from the rectangle, its
// right edge widened by the overhang of the last character alike.
void WSkyn_FontCalcTextRect(HFONT font, const wchar_t* text, int count, UINT drawTextFlags, RECT* inOut);

class CQzWSkynFontResource : protected QzRefCounted {
 public:
  LONG AddRef() { return static_cast<LONG>(Add()); }
  LONG Release() { return static_cast<LONG>(Drop()); }
  using QzRefCounted::RefCount;

  CQzWSkynFontResource();
  ~CQzWSkynFontResource() override;
  // Makes the font of the LOGFONT; QZSKYN_E_GDIOBJECT when none can be made.
  HRESULT Create(const LOGFONTW& font);
  HFONT Font() const { return font_; }
  const LOGFONTW& LogFont() const { return logFont_; }

 private:
  HFONT font_ = nullptr;
  LOGFONTW logFont_{};
};

class CQzWSkynFontRefList {
 public:
  // The first entry whose LOGFONT equals the one given, -1 when none does.
  int Find(const LOGFONTW& font) const;
  // S_OK with the shared resource, or QZSKYN_E_NOELEMENT with *out emptied.
  HRESULT FindExisting(const LOGFONTW& font, CQzPtr<CQzWSkynFontResource>* out) const;
  // The shared resource of the LOGFONT, made and appended when there is none;
  // a font that cannot be made is QZSKYN_E_GDIOBJECT with *out emptied.
  HRESULT FindOrCreate(const LOGFONTW& font, CQzPtr<CQzWSkynFontResource>* out);
  // Removes every entry that nothing but the list holds.
  void Purge();
  void Clear() { entries_.clear(); }
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  std::vector<CQzPtr<CQzWSkynFontResource>> entries_;
};
