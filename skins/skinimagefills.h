// The fills that paint pictures: the image fill cuts a skin image into a
// nine-grid (corners kept, edges and centre tiled or stretched by their
// modes) over the rectangle inside its border; the ellipse fill paints an
// anti-aliased ellipse with an optional border inscribed in the rectangle.
// Both draw through a premultiplied canvas of the rectangle's size, blended
// onto the device context at the paint's opacity.
#pragma once

#include <windows.h>

#include <cstdint>

#include "skins/imagerefs.h"
#include "skins/paint/ninegrid.h"
#include "skins/skinfills.h"
#include "skins/skinrecords.h"
#include "ui/images/dib.h"

class CQzWSkynElementImageFill : public CQzWSkynElementGDIFill {
 public:
  CQzWSkynElementImageFill(CQzWSkynImageRef* image, const WSKYN_3X3_DEF& grid, const WSKYN_FILL_GEOMETRY& geometry);
  ~CQzWSkynElementImageFill() override;
  CQzWSkynImageRef* ImageRef() const { return image_.Get(); }
  const WSKYN_3X3_DEF& Grid() const { return grid_; }
  // The reference has pixels and its sub-rectangle lies inside them.
  bool IsImageValid() const;
  void Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
             const WSKYN_FILL_PAINT_PARAMS* params) override;
  void GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) override;
  uint32_t SampleColor(CQzWSkynManager* manager, const RECT& rect, int x, int y,
                       const WSKYN_FILL_PAINT_PARAMS* params) override;
  void Invalidate(DWORD flags) override;

 private:
  // Analyses the image's cells once (again after an invalidation).
  void Prepare();

  CQzPtr<CQzWSkynImageRef> image_;
  WSKYN_3X3_DEF grid_;
  bool analysed_ = false;
  WSKYN_GRID_ANALYSIS analysis_{};
  CQzPtr<CQzDib> canvas_, scratch_;
};

class CQzWSkynElementEllipseFill : public CQzWSkynElementFill {
 public:
  explicit CQzWSkynElementEllipseFill(const WSKYN_ELLIPSE_FILL& ellipse);
  ~CQzWSkynElementEllipseFill() override;
  void Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
             const WSKYN_FILL_PAINT_PARAMS* params) override;
  void GetContentRect(CQzWSkynManager* manager, const RECT& bounds, RECT* out) override;
  void GetBoundsRect(CQzWSkynManager* manager, const RECT& content, RECT* out) override;
  void GetPreferredSize(SIZE* out) override;
  void GetOffset(POINT* out) override;
  void GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) override;
  uint32_t SampleColor(CQzWSkynManager* manager, const RECT& rect, int x, int y,
                       const WSKYN_FILL_PAINT_PARAMS* params) override;
  void Invalidate(DWORD flags) override;

 private:
  int Thickness() const;

  float thickness_;
  WSKYN_COLOR_PAIR fill_, border_;
  int32_t content_[4];
  int32_t preferred_[2];
  int32_t offset_[2];
  CQzPtr<CQzDib> canvas_;
};

// The grid of a skin's image fill: its expand code and edge widths (dimension words).
WSKYN_3X3_DEF WSkyn_GridOfImageFill(const WSKYN_IMAGE_FILL& fill);
