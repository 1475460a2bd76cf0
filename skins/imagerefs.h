// Shared skin images. One image resource per distinct image file of a skin
// (file names compared with case), decoded once into a premultiplied 32-bit
// image; one image reference per distinct (file, sub-rectangle, effect
// preset), which elements hold. The manager's list hands out the references
// and, after a skin load, drops those no element holds any more.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/refbase.h"
#include "kernel/base/qzrefcounted.h"

class CQzDib;
class CQzWSkynSkinSource;

// An image effect: preset 0 none, 1 "Hot", 2 "Disabled", 3 "ShiftHue",
// 4 "SetHue", 5 "Colorize", with its hue, saturation and lightness.
struct WSKYN_IMAGE_FX {
  int32_t preset;
  float hue;
  float saturation;
  float lightness;
  DWORD colour;
};

// An image a skin names by file, cut to a sub-rectangle of dimension words
// (CQzWSkynDimension; all zero: the whole image).
struct WSKYN_IMAGE_REF_DEF {
  const wchar_t* fileName;
  int32_t subRect[4];  // left, top, right, bottom
  WSKYN_IMAGE_FX fx;
};

class CQzWSkynImageResource : protected QzRefCounted {
 public:
  LONG AddRef() { return static_cast<LONG>(Add()); }
  LONG Release() { return static_cast<LONG>(Drop()); }
  using QzRefCounted::RefCount;

  explicit CQzWSkynImageResource(const wchar_t* fileName);
  ~CQzWSkynImageResource() override;
  // Decodes the file from the skin source into a 32-bit image, premultiplied
  // when the file carries alpha. E_INVALIDARG without an open source.
  HRESULT Load(const CQzWSkynSkinSource* source);
  const std::wstring& FileName() const { return fileName_; }
  const CQzDib* Image() const;

 private:
  std::wstring fileName_;
  CQzPtr<CQzDib> image_;
};

class CQzWSkynImageRef : protected QzRefCounted {
 public:
  LONG AddRef() { return static_cast<LONG>(Add()); }
  LONG Release() { return static_cast<LONG>(Drop()); }
  using QzRefCounted::RefCount;

  CQzWSkynImageRef(CQzWSkynImageResource* resource, const WSKYN_IMAGE_REF_DEF& definition);
  ~CQzWSkynImageRef() override;
  CQzWSkynImageResource* Resource() const;
  const WSKYN_IMAGE_FX& Effect() const { return fx_; }
  // The sub-rectangle in pixels of the image: all zero or an empty width or
  // height covers the whole extent, other edges are clamped into the image.
  RECT SubRect() const;
  // False when the resource has no image or the sub-rectangle does not lie in it.
  bool IsSubRectValid() const;
  // The image to paint from and, in *rect, the area of it to paint: with an
  // effect, the sub-rectangle cut out with the effect applied (made on first
  // use and kept), else the resource's image and the sub-rectangle.
  const CQzDib* GetDib(RECT* rect) const;
  // True when the definition decodes to this reference's sub-rectangle and
  // effect (the colour of the colour presets included).
  bool Matches(const WSKYN_IMAGE_REF_DEF& definition) const;

 private:
  CQzPtr<CQzWSkynImageResource> resource_;
  int32_t subRect_[4];
  WSKYN_IMAGE_FX fx_;
  mutable CQzPtr<CQzDib> processed_;
};

class CQzWSkynImageRefList {
 public:
  CQzWSkynImageRefList();
  ~CQzWSkynImageRefList();
  CQzWSkynImageRefList(const CQzWSkynImageRefList&) = delete;
  CQzWSkynImageRefList& operator=(const CQzWSkynImageRefList&) = delete;
  // The shared reference for the definition, made (and its file decoded when
  // no reference shares the file yet) when there is none. On failure *out is
  // empty and the list unchanged.
  HRESULT GetImageRef(const WSKYN_IMAGE_REF_DEF& definition, const CQzWSkynSkinSource* source,
                      CQzPtr<CQzWSkynImageRef>* out);
  // Drops the references only the list holds.
  void Purge();
  int ReferenceCount() const { return static_cast<int>(refs_.size()); }
  // The number of distinct resources the references hold.
  int ResourceCount() const;
  void Clear();

 private:
  std::vector<CQzPtr<CQzWSkynImageRef>> refs_;
};
