// Bitmap styles: how a picture the caller holds (a media thumbnail) is drawn
// into a frame. The framed style, the only one, fits the picture inside its
// frame insets (aspect kept, centred) and covers it with a nine-grid overlay;
// its renderer does the same into a bitmap, cut by a nine-grid mask too.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzrefcounted.h"
#include "skins/imagerefs.h"
#include "skins/paint/ninegrid.h"
#include "skins/skinelement.h"
#include "skins/skinimagesets.h"
#include "skins/skinrecords.h"

class CQzWSkynElementImageFill;

// A framed style's parameters: the frame insets (dimension words, left, top,
// right, bottom), the minimum content size and the overlay's and mask's
// nine-grids (their edges and fill modes).
struct WSKYN_FRAMED_STYLE_DEF {
  int32_t contentRect[4];
  int32_t minimumSize;
  WSKYN_3X3_DEF overlayGrid;
  WSKYN_3X3_DEF maskGrid;
};

// A skin's framed style: the insets (dimension words), the minimum size and
// the overlay and mask files with their nine-grids (a null file name: none).
struct WSKYN_BITMAP_STYLE {
  int32_t contentRect[4];
  int32_t minimumSize;
  WSKYN_IMAGE_FILL overlay;
  WSKYN_IMAGE_FILL mask;
};

class CQzWSkynBitmapStyleRenderer : protected QzRefCounted {
 public:
  LONG AddRef() { return static_cast<LONG>(Add()); }
  LONG Release() { return static_cast<LONG>(Drop()); }
  using QzRefCounted::RefCount;
  // Renders the picture into the target (scratch: a bitmap the renderer may use).
  virtual HRESULT Render(CQzDib* target, const CQzDib* picture, CQzPtr<CQzDib>* scratch) = 0;

 protected:
  CQzWSkynBitmapStyleRenderer() : QzRefCounted(0) {}
};

class CQzWSkynFramedBSR : public CQzWSkynBitmapStyleRenderer {
 public:
  CQzWSkynFramedBSR(CQzWSkynImageRef* overlay, CQzWSkynImageRef* mask, const WSKYN_FRAMED_STYLE_DEF& definition);
  // Fitted, premultiplied, masked and overlaid (WSkyn_FramedRender).
  HRESULT Render(CQzDib* target, const CQzDib* picture, CQzPtr<CQzDib>* scratch) override;
  RECT Insets() const;

 private:
  CQzPtr<CQzWSkynImageRef> overlay_, mask_;
  WSKYN_FRAMED_STYLE_DEF definition_;
};

class CQzWSkynElementBitmapStyle : public CQzWSkynElement {
 public:
  CQzWSkynElementBitmapStyle() : CQzWSkynElement(WSKYN_KIND_BITMAPSTYLE) {}
  virtual void GetContentRect(const RECT& bounds, RECT* out) const = 0;
  virtual void GetBoundsRect(const RECT& content, RECT* out) const = 0;
  // Draws the picture (or its source part) into rect in the style.
  virtual HRESULT PaintDib(HDC dc, const CQzDib* picture, const RECT& rect, BOOL perPixelAlpha,
                           const WSKYN_IMAGE_PAINT_PARAMS* params, const RECT* source) = 0;
  virtual HRESULT CreateRenderer(CQzPtr<CQzWSkynBitmapStyleRenderer>* out) = 0;
  // The renderer, made on first use and kept until a change of colours,
  // settings, display or metrics; *out gets a new reference.
  HRESULT GetRenderer(CQzPtr<CQzWSkynBitmapStyleRenderer>* out);
  bool HasRenderer() const { return static_cast<bool>(renderer_); }
  void Invalidate(DWORD flags) override;

 private:
  CQzPtr<CQzWSkynBitmapStyleRenderer> renderer_;
};

class CQzWSkynElementFramedBitmapStyle : public CQzWSkynElementBitmapStyle {
 public:
  // Either image may be empty (no overlay, no mask).
  CQzWSkynElementFramedBitmapStyle(CQzWSkynImageRef* overlay, CQzWSkynImageRef* mask,
                                   const WSKYN_FRAMED_STYLE_DEF& definition);
  ~CQzWSkynElementFramedBitmapStyle() override;
  CQzWSkynImageRef* Overlay() const { return overlay_.Get(); }
  CQzWSkynImageRef* Mask() const { return mask_.Get(); }
  const WSKYN_FRAMED_STYLE_DEF& Definition() const { return definition_; }
  // The insets in pixels, and the minimum size clamped to 1..10,000.
  RECT Insets() const;
  int MinimumSize() const;
  // Bounds less the insets; the bounds themselves when that is below the minimum size.
  void GetContentRect(const RECT& bounds, RECT* out) const override;
  // Content grown by the insets when it is at least the minimum size; else the content.
  void GetBoundsRect(const RECT& content, RECT* out) const override;
  // With a mask the picture is drawn plainly; else into the content, the
  // overlay's nine-grid over the whole rectangle when the content was shrunk.
  HRESULT PaintDib(HDC dc, const CQzDib* picture, const RECT& rect, BOOL perPixelAlpha,
                   const WSKYN_IMAGE_PAINT_PARAMS* params, const RECT* source) override;
  HRESULT CreateRenderer(CQzPtr<CQzWSkynBitmapStyleRenderer>* out) override;

 private:
  CQzPtr<CQzWSkynImageRef> overlay_, mask_;
  WSKYN_FRAMED_STYLE_DEF definition_;
  CQzWSkynElementImageFill* overlayFill_ = nullptr;
};
