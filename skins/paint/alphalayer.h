// An opacity layer over a rectangle of a device context: drawing goes to a
// memory copy of the rectangle, which the end of the layer blends back at the
// opacity. At full opacity (or when no copy can be made) the drawing goes to
// the device context itself.
#pragma once

#include <windows.h>

class CQzWSkynAlphaLayer {
 public:
  CQzWSkynAlphaLayer(HDC dc, const RECT& rect, int opacityByte);
  ~CQzWSkynAlphaLayer();
  CQzWSkynAlphaLayer(const CQzWSkynAlphaLayer&) = delete;
  CQzWSkynAlphaLayer& operator=(const CQzWSkynAlphaLayer&) = delete;
  HDC Dc() const { return memory_ ? memory_ : target_; }
  bool Active() const { return memory_ != nullptr; }
  // The rectangle in the layer's coordinates.
  RECT Local(const RECT& r) const;

 private:
  HDC target_;
  RECT rect_;
  int alpha_;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};
