// Fill elements: what paints a rectangle (backgrounds, panels, bars). The
// GDI fills (one colour, a two-colour gradient, a dot pattern) share a
// four-sided border and a hollow centre left unpainted; the theme fill hands
// the rectangle to the visual-styles theme. Each fill also tells, without
// painting, how it looks (its paint flags) and the colour it shows at a point.
#pragma once

#include <windows.h>

#include <cstdint>

#include "skins/skinelement.h"
#include "skins/skincolourpair.h"
#include "skins/skinrecords.h"
#include "skins/wskynvalues.h"

// Fill paint flags (the Paint argument).
constexpr DWORD WSKYN_FILL_ERASE = 0x1;

enum WSKYN_BORDER_SIDE_INDEX : int32_t { WSKYN_SIDE_LEFT = 0, WSKYN_SIDE_RIGHT = 1, WSKYN_SIDE_TOP = 2, WSKYN_SIDE_BOTTOM = 3 };

struct WSKYN_BORDER_SIDE {
  WSKYN_COLOR_PAIR colour;
  int32_t thickness;  // pixels
};

// Where a GDI fill draws: content insets, border, the hollow centre, the
// offset and the natural size. Insets, offsets and sizes are dimension words
// (2n: n pixels, 2n + 1: n dialog units).
struct WSKYN_FILL_GEOMETRY {
  int32_t contentInsets[4];     // left, top, right, bottom
  WSKYN_BORDER_SIDE border[4];  // left, right, top, bottom
  // 0: the top and bottom sides run the full width; 1: the left and right
  // sides run the full height; any other value paints no border.
  int32_t borderMode;
  int32_t clipInsets[4];        // left, top, right, bottom: the unpainted centre
  int32_t offset[2];
  int32_t preferredSize[2];
};

// No insets, no border, no offset, no natural size.
WSKYN_FILL_GEOMETRY WSkyn_FillGeometry();
// A geometry with a border of one colour on the sides whose thickness is not 0.
WSKYN_FILL_GEOMETRY WSkyn_BorderedGeometry(const WSKYN_COLOR_PAIR& colour, int left, int right, int top, int bottom);
// The geometry of a skin description's fill frame (one border colour; widths left, top, right, bottom).
WSKYN_FILL_GEOMETRY WSkyn_GeometryOfFrame(const WSKYN_FILL_FRAME& frame);

class CQzWSkynElementFill : public CQzWSkynElement {
 public:
  CQzWSkynElementFill() : CQzWSkynElement(WSKYN_KIND_FILL) {}
  virtual void Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
                     const WSKYN_FILL_PAINT_PARAMS* params) = 0;
  virtual void GetContentRect(CQzWSkynManager* manager, const RECT& bounds, RECT* out);
  virtual void GetBoundsRect(CQzWSkynManager* manager, const RECT& content, RECT* out);
  virtual void GetPreferredSize(SIZE* out);
  virtual void GetOffset(POINT* out);
  // ORs (GDI fills) or writes (theme fills) the flags into out[0], a solid colour into out[1].
  virtual void GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) = 0;
  // The BGRA colour the fill shows at (x, y) when painted into the rectangle.
  virtual uint32_t SampleColor(CQzWSkynManager* manager, const RECT& rect, int x, int y,
                               const WSKYN_FILL_PAINT_PARAMS* params) = 0;
};

// The border, hollow centre and geometry the colour, gradient and pattern fills share.
class CQzWSkynElementGDIFill : public CQzWSkynElementFill {
 public:
  explicit CQzWSkynElementGDIFill(const WSKYN_FILL_GEOMETRY& geometry) : geometry_(geometry) {}
  const WSKYN_FILL_GEOMETRY& Geometry() const { return geometry_; }
  void GetContentRect(CQzWSkynManager* manager, const RECT& bounds, RECT* out) override;
  void GetBoundsRect(CQzWSkynManager* manager, const RECT& content, RECT* out) override;
  void GetPreferredSize(SIZE* out) override;
  void GetOffset(POINT* out) override;
  void Invalidate(DWORD) override;

  // Paints the border strips and moves rect in by the thicknesses (also when nothing is painted).
  void PaintBorder(const CQzWSkynPaintContext& context, RECT* rect, DWORD flags,
                   const WSKYN_FILL_PAINT_PARAMS* params);
  bool HasVisibleBorder(CQzWSkynManager* manager);
  void GetBorderPaintFlags(CQzWSkynManager* manager, uint32_t out[2]);
  // Merges the border's flags into the fill's own.
  void MergeBorderPaintFlags(CQzWSkynManager* manager, uint32_t fill[2]);
  // True when (x, y) lies in the border; its side's colour in out.
  bool SampleBorderColor(CQzWSkynManager* manager, const RECT& rect, int x, int y, uint32_t* out);

 protected:
  uint32_t Evaluate(WSKYN_COLOR_PAIR* pair, CQzWSkynManager* manager);
  // Fills the rectangle with the pair's colour, its alpha times the opacity.
  void FillRectWithPair(const CQzWSkynPaintContext& context, WSKYN_COLOR_PAIR* pair, const RECT& rect, DWORD flags,
                        const WSKYN_FILL_PAINT_PARAMS* params);
  // The clip insets in pixels.
  void ClipInsetPixels(int out[4]) const;

  WSKYN_FILL_GEOMETRY geometry_;
};

// Keeps the centre of a rectangle (moved in by four pixel margins) out of the
// DC's clip until End; nothing when every margin is 0 or less or the centre is empty.
class CQzWSkynHollowCentreClip {
 public:
  void Begin(HDC dc, const RECT& rect, const int margins[4]);
  void End();
  ~CQzWSkynHollowCentreClip() { End(); }

 private:
  HDC dc_ = nullptr;
  int saved_ = 0;
};

// The colour (0xAARRGGBB) with its alpha times the opacity byte of 255.
uint32_t WSkyn_ScaleAlpha(uint32_t colour, int opacityByte);
// Paints the window's background behind the rectangle (magenta for a pop-up).
void WSkyn_EraseBehind(const CQzWSkynPaintContext& context, const RECT& rect);

// The DC's clip narrowed to the parameters' clip rectangle (when they ask for
// one) until the guard ends.
class CQzWSkynClipGuard {
 public:
  CQzWSkynClipGuard(HDC dc, const WSKYN_FILL_PAINT_PARAMS* params);
  ~CQzWSkynClipGuard();
  CQzWSkynClipGuard(const CQzWSkynClipGuard&) = delete;
  CQzWSkynClipGuard& operator=(const CQzWSkynClipGuard&) = delete;

 private:
  HDC dc_;
  int saved_ = 0;
};

// One colour pair; the clear fill when transparent.
class CQzWSkynElementColorFill : public CQzWSkynElementGDIFill {
 public:
  explicit CQzWSkynElementColorFill(WSKYN_COLORVALUE colour);
  CQzWSkynElementColorFill(const WSKYN_COLOR_PAIR& pair, const WSKYN_FILL_GEOMETRY& geometry,
                           CQzWSkynManager* manager = nullptr);
  // A skin description's colour fill.
  CQzWSkynElementColorFill(const WSKYN_COLOR_PAIR& pair, const WSKYN_FILL_FRAME& frame, CQzWSkynManager* manager);
  WSKYN_COLORVALUE Colour();
  const WSKYN_FILL_FRAME& Frame() const { return frame_; }
  void Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
             const WSKYN_FILL_PAINT_PARAMS* params) override;
  void GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) override;
  uint32_t SampleColor(CQzWSkynManager* manager, const RECT& rect, int x, int y,
                       const WSKYN_FILL_PAINT_PARAMS* params) override;
  void Invalidate(DWORD flags) override;

 private:
  WSKYN_COLOR_PAIR pair_;
  WSKYN_FILL_FRAME frame_{};
  CQzWSkynManager* manager_;
};

enum WSKYN_GRADIENT_MODE : int32_t { WSKYN_GRADIENT_HORIZONTAL = 0, WSKYN_GRADIENT_VERTICAL = 1 };

// From the first colour at the left (top) edge to the second at the right (bottom) edge.
class CQzWSkynElementGradientFill : public CQzWSkynElementGDIFill {
 public:
  CQzWSkynElementGradientFill(const WSKYN_COLOR_PAIR& first, const WSKYN_COLOR_PAIR& second, int32_t mode,
                              const WSKYN_FILL_GEOMETRY& geometry)
      : CQzWSkynElementGDIFill(geometry), first_(first), second_(second), mode_(mode) {}
  void Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
             const WSKYN_FILL_PAINT_PARAMS* params) override;
  void GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) override;
  uint32_t SampleColor(CQzWSkynManager* manager, const RECT& rect, int x, int y,
                       const WSKYN_FILL_PAINT_PARAMS* params) override;
  void Invalidate(DWORD flags) override;

 private:
  WSKYN_COLOR_PAIR first_, second_;
  int32_t mode_;
};

// The pattern of a pattern fill: only type 0 (single dots through the
// manager's checkerboard brush) draws.
struct WSKYN_PATTERN_PARAMS {
  int32_t type;
  DWORD rop;  // PATCOPY, PATINVERT, DSTINVERT, BLACKNESS or WHITENESS
  int32_t originX, originY;
  WSKYN_COLOR_PAIR foreground, background;
};

// The dotted focus frame: inverting single dots, one pixel inside the rectangle.
WSKYN_PATTERN_PARAMS WSkyn_FocusPattern();
WSKYN_FILL_GEOMETRY WSkyn_FocusGeometry();

class CQzWSkynElementPatternFill : public CQzWSkynElementGDIFill {
 public:
  CQzWSkynElementPatternFill(const WSKYN_PATTERN_PARAMS& pattern, const WSKYN_FILL_GEOMETRY& geometry)
      : CQzWSkynElementGDIFill(geometry), pattern_(pattern) {}
  // Two colours copied as a checkerboard over the whole rectangle.
  CQzWSkynElementPatternFill(COLORREF foreground, COLORREF background);
  using CQzWSkynElementFill::Paint;
  HRESULT Paint(const CQzWSkynPaintContext& context, const RECT* rect);
  void Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
             const WSKYN_FILL_PAINT_PARAMS* params) override;
  void GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) override;
  uint32_t SampleColor(CQzWSkynManager* manager, const RECT& rect, int x, int y,
                       const WSKYN_FILL_PAINT_PARAMS* params) override;
  void Invalidate(DWORD flags) override;

 private:
  WSKYN_PATTERN_PARAMS pattern_;
};

// A part of the visual-styles theme (classic drawing when the theme is off).
class CQzWSkynElementThemeFill : public CQzWSkynElementFill {
 public:
  // The natural size as dimension words.
  CQzWSkynElementThemeFill(int32_t themeClass, int32_t part, int32_t state, int32_t widthWord = 0,
                           int32_t heightWord = 0, int32_t offsetXWord = 0, int32_t offsetYWord = 0)
      : themeClass_(themeClass), part_(part), state_(state), width_(widthWord), height_(heightWord),
        offsetX_(offsetXWord), offsetY_(offsetYWord) {}
  void Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
             const WSKYN_FILL_PAINT_PARAMS* params) override;
  void GetContentRect(CQzWSkynManager* manager, const RECT& bounds, RECT* out) override;
  void GetBoundsRect(CQzWSkynManager* manager, const RECT& content, RECT* out) override;
  void GetPreferredSize(SIZE* out) override;
  void GetOffset(POINT* out) override;
  void GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) override;
  uint32_t SampleColor(CQzWSkynManager*, const RECT&, int, int, const WSKYN_FILL_PAINT_PARAMS*) override {
    return 0xFFFFFFFF;
  }

 private:
  int32_t themeClass_, part_, state_;
  int32_t width_, height_;
  int32_t offsetX_, offsetY_;
};
