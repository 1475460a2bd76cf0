/*
 * Keeps one bitmap for painting, which Acquire replaces only when it is missing, too small or of
 * the other kind.
 */
#include "skins/paint/cachedpaintinfo.h"

#include "kernel/vocabulary/results.h"
#include "ui/images/dib.h"

CQzWSkynCachedPaintInfo::CQzWSkynCachedPaintInfo() : QzRefCounted(0) {}
CQzWSkynCachedPaintInfo::~CQzWSkynCachedPaintInfo() { Clear(); }
bool CQzWSkynCachedPaintInfo::HasBitmapSection() const { return section_.Get() && section_->Bitmap(); }
HBITMAP CQzWSkynCachedPaintInfo::GetBitmap() const { return HasBitmapSection() ? section_->Bitmap() : bitmap_; }

bool CQzWSkynCachedPaintInfo::NeedsResize(bool wantSection, int width, int height) const {
  if (!GetBitmap()) return true;
  return width_ < width || height_ < height || HasBitmapSection() != wantSection;
}

void CQzWSkynCachedPaintInfo::Clear() {
  section_ = nullptr;
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  width_ = height_ = 0;
}

HRESULT CQzWSkynCachedPaintInfo::Resize(HDC dc, bool wantSection, int width, int height) {
  Clear();
  // An empty size is no error and leaves the buffer empty.
  if (width <= 0 || height <= 0) return S_OK;
  width_ = width;
  height_ = height;
  if (wantSection) {
    section_ = CQzDib::Create(28, width, height, nullptr, 0, dc);
    if (HasBitmapSection()) return S_OK;
    section_ = nullptr;
  }
  // A compatible bitmap stands in when no section can be made; the next request for a section
  // tries again, as the kinds differ.
  bitmap_ = CreateCompatibleBitmap(dc, width, height);
  if (bitmap_) return S_OK;
  Clear();
  return QZSKYN_E_GDIOBJECT;
}

HBITMAP CQzWSkynCachedPaintInfo::Acquire(HDC dc, bool wantSection, int width, int height) {
  if (NeedsResize(wantSection, width, height)) {
    // The old size is read before Resize clears it: an 800 by 300 buffer asked for 600 by 400
    // becomes 800 by 400.
    const int w = width_ > width ? width_ : width;
    const int h = height_ > height ? height_ : height;
    if (FAILED(Resize(dc, wantSection, w, h))) return nullptr;
  }
  return GetBitmap();
}
