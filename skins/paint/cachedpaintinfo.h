// The back buffer every skinned window paints into: one per skin manager,
// shared by all windows, grown to the largest client area seen and never
// shrunk. It holds a 32-bit bitmap section on a high-colour display and a
// device-compatible bitmap on a palette display, never both.
#pragma once

#include <windows.h>

#include "framework/refbase.h"
#include "kernel/base/qzrefcounted.h"

class CQzDib;

class CQzWSkynCachedPaintInfo : protected QzRefCounted {
 public:
  LONG AddRef() { return static_cast<LONG>(Add()); }
  LONG Release() { return static_cast<LONG>(Drop()); }
  using QzRefCounted::RefCount;

  CQzWSkynCachedPaintInfo();
  ~CQzWSkynCachedPaintInfo() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool HasBitmapSection() const;
  HBITMAP GetBitmap() const;
  // True when the buffer is smaller than the size or holds the other kind of bitmap.
  bool NeedsResize(bool wantSection, int width, int height) const;
  // Makes the buffer anew at the size; QZSKYN_E_GDIOBJECT (and an empty
  // buffer) when neither kind of bitmap can be made.
  HRESULT Resize(HDC dc, bool wantSection, int width, int height);
  // A bitmap at least the size, grown to cover both the old and the new size.
  HBITMAP Acquire(HDC dc, bool wantSection, int width, int height);
  void Clear();

 private:
  int width_ = 0;
  int height_ = 0;
  HBITMAP bitmap_ = nullptr;
  CQzPtr<CQzDib> section_;
};
