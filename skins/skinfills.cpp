/*
 * Paints the rectangular backgrounds of a skin (plain colour, two-colour gradient, brush pattern,
 * theme part) and answers layout, paint-flag and colour-sampling questions about them. The GDI
 * fills share one geometry record: Paint draws the border first, which shrinks the rectangle, then
 * fills the rest, minus a centre cut out by the clip insets. Colours are held as pairs that are
 * evaluated through the manager on use, and Invalidate resets their cached state. Opacity reaches
 * plain colours through their alpha byte and the other fills through an alpha layer. Theme fills
 * skip the geometry and leave drawing and measuring to the theme helpers.
 */
#include "skins/skinfills.h"

#include "skins/themeparts.h"
#include "kernel/vocabulary/results.h"
#include "skins/paint/alphalayer.h"
#include "skins/paint/skinpixels.h"
#include "skins/wskynmanager.h"
#include "skins/wskynvalues.h"

namespace {

// Colours here are packed as 0xAARRGGBB, so alpha is the top byte.
BYTE AlphaOf(uint32_t c) { return static_cast<BYTE>(c >> 24); }
// COLORREF keeps red in the low byte, so the channels swap ends and alpha is dropped: 0xFF102030
// becomes 0x00302010.
COLORREF RefOf(uint32_t c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Read in place of a null parameter record, so that the pattern fill can use the origin without a
// further test.
const WSKYN_FILL_PAINT_PARAMS kDefaultParams{1.0f, 0, {0, 0, 0, 0}, 0, {0, 0}, 1.0f, 1.0f};

// 8-bit interpolation of one channel with weight w of 255.
int Lerp8(int c1, int c2, int w) {
  // Adding 128 and folding d >> 8 back in divides by 255 with rounding and no division. For c1 =
  // 0, c2 = 255, w = 128, d is 32768, the sum 32896 and the result 128. Weight 0 gives exactly c1
  // and weight 255 exactly c2.
  const int d = (c2 - c1) * w + 128;
  const int v = c1 + ((d + (d >> 8)) >> 8);
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

// All zero: no border, no insets, border mode 0, so painting covers the whole rectangle it is
// given.
WSKYN_FILL_GEOMETRY WSkyn_FillGeometry() {
  WSKYN_FILL_GEOMETRY g{};
  return g;
}

// Gives all four sides the same colour pair. The array order left, right, top, bottom must agree
// with the WSKYN_SIDE_ indices used to read the border back.
WSKYN_FILL_GEOMETRY WSkyn_BorderedGeometry(const WSKYN_COLOR_PAIR& colour, int left, int right, int top, int bottom) {
  WSKYN_FILL_GEOMETRY g{};
  const int thickness[4] = {left, right, top, bottom};
  for (int i = 0; i < 4; ++i) g.border[i] = WSKYN_BORDER_SIDE{colour, thickness[i]};
  return g;
}

// Turns a frame record into fill geometry. Insets, offset and preferred size are copied in their
// stored form and decoded only when they are asked for.
WSKYN_FILL_GEOMETRY WSkyn_GeometryOfFrame(const WSKYN_FILL_FRAME& frame) {
  const WSKYN_COLOR_PAIR colour = WSkyn_PairOfColourEx(frame.border.colour);
  // The frame stores its widths as left, top, right, bottom while the callee takes left, right,
  // top, bottom, hence the index order 0, 2, 1, 3.
  WSKYN_FILL_GEOMETRY g = WSkyn_BorderedGeometry(colour, frame.border.widths[0], frame.border.widths[2],
                                                 frame.border.widths[1], frame.border.widths[3]);
  for (int i = 0; i < 4; ++i) {
    g.contentInsets[i] = frame.contentRect[i];
    g.clipInsets[i] = frame.clipRect[i];
  }
  g.offset[0] = frame.offset[0];
  g.offset[1] = frame.offset[1];
  g.preferredSize[0] = frame.preferredSize[0];
  g.preferredSize[1] = frame.preferredSize[1];
  return g;
}

// Narrows the clip to the caller's rectangle for the lifetime of the guard. Without a record or a
// clip the dc is left alone and there is nothing to restore.
CQzWSkynClipGuard::CQzWSkynClipGuard(HDC dc, const WSKYN_FILL_PAINT_PARAMS* params) : dc_(dc) {
  if (!params || !params->hasClip) return;
  saved_ = SaveDC(dc);
  // Intersecting keeps a clip that is already on the dc in force; the new rectangle can only
  // shrink it.
  IntersectClipRect(dc, params->clip.left, params->clip.top, params->clip.right, params->clip.bottom);
}

CQzWSkynClipGuard::~CQzWSkynClipGuard() {
  if (saved_) RestoreDC(dc_, saved_);
}

// Scales only the alpha byte and leaves red, green and blue as they are, so the result is not
// premultiplied. Alpha 128 at opacity byte 128 gives trunc(64.25 + 0.5) = 64.
uint32_t WSkyn_ScaleAlpha(uint32_t c, int opacityByte) {
  if (opacityByte >= 255) return c;
  const uint32_t a = static_cast<uint32_t>(AlphaOf(c) * (opacityByte / 255.0) + 0.5);
  return (c & 0x00FFFFFF) | (a << 24);
}

// Fills with colour 0, fully transparent, in erase mode, so that translucent drawing which follows
// does not land on old pixels.
void WSkyn_EraseBehind(const CQzWSkynPaintContext& context, const RECT& rect) {
  if (!IsRectEmpty(&rect)) WSkyn_FillRectAlpha(context.dc, context.window, 0, rect, TRUE, nullptr);
}

// ---- every fill ----

void CQzWSkynElementFill::GetContentRect(CQzWSkynManager*, const RECT& bounds, RECT* out) {
  // A fill without geometry has no padding, so content and bounds are the same rectangle in both
  // directions.
  if (out) *out = bounds;
}
void CQzWSkynElementFill::GetBoundsRect(CQzWSkynManager*, const RECT& content, RECT* out) {
  if (out) *out = content;
}
void CQzWSkynElementFill::GetPreferredSize(SIZE* out) {
  if (out) *out = SIZE{0, 0};
}
void CQzWSkynElementFill::GetOffset(POINT* out) {
  if (out) *out = POINT{0, 0};
}

// ---- GDI fills ----

uint32_t CQzWSkynElementGDIFill::Evaluate(WSKYN_COLOR_PAIR* pair, CQzWSkynManager* manager) {
  return WSkyn_EvaluateColourPair(pair, manager);
}

// Ignores the refresh flags: any refresh resets all four sides. Derived fills must call this as
// well as resetting their own pairs.
void CQzWSkynElementGDIFill::Invalidate(DWORD) {
  for (WSKYN_BORDER_SIDE& side : geometry_.border) side.colour.cached = 0;
}

// Shrinks the bounds by the content insets, ordered left, top, right, bottom. Border thickness
// plays no part here, so insets that are to clear the border must include it.
void CQzWSkynElementGDIFill::GetContentRect(CQzWSkynManager*, const RECT& bounds, RECT* out) {
  if (!out) return;
  *out = RECT{bounds.left + WSkyn_DecodeX(geometry_.contentInsets[0]),
              bounds.top + WSkyn_DecodeY(geometry_.contentInsets[1]),
              bounds.right - WSkyn_DecodeX(geometry_.contentInsets[2]),
              bounds.bottom - WSkyn_DecodeY(geometry_.contentInsets[3])};
}

// The exact inverse of GetContentRect: it adds the same decoded insets, so a round trip returns
// the starting rectangle. A change to one must be made in the other.
void CQzWSkynElementGDIFill::GetBoundsRect(CQzWSkynManager*, const RECT& content, RECT* out) {
  if (!out) return;
  *out = RECT{content.left - WSkyn_DecodeX(geometry_.contentInsets[0]),
              content.top - WSkyn_DecodeY(geometry_.contentInsets[1]),
              content.right + WSkyn_DecodeX(geometry_.contentInsets[2]),
              content.bottom + WSkyn_DecodeY(geometry_.contentInsets[3])};
}

void CQzWSkynElementGDIFill::GetPreferredSize(SIZE* out) {
  if (out) *out = SIZE{WSkyn_DecodeX(geometry_.preferredSize[0]), WSkyn_DecodeY(geometry_.preferredSize[1])};
}

void CQzWSkynElementGDIFill::GetOffset(POINT* out) {
  if (out) *out = POINT{WSkyn_DecodeX(geometry_.offset[0]), WSkyn_DecodeY(geometry_.offset[1])};
}

// The order left, top, right, bottom is the one CQzWSkynHollowCentreClip::Begin expects for its
// margins.
void CQzWSkynElementGDIFill::ClipInsetPixels(int out[4]) const {
  out[0] = WSkyn_DecodeX(geometry_.clipInsets[0]);
  out[1] = WSkyn_DecodeY(geometry_.clipInsets[1]);
  out[2] = WSkyn_DecodeX(geometry_.clipInsets[2]);
  out[3] = WSkyn_DecodeY(geometry_.clipInsets[3]);
}

// Folds the opacity into the colour's alpha and hands the caller's clip on, so plain rectangles
// need neither a clip guard nor an alpha layer.
void CQzWSkynElementGDIFill::FillRectWithPair(const CQzWSkynPaintContext& context, WSKYN_COLOR_PAIR* pair,
                                              const RECT& rect, DWORD flags, const WSKYN_FILL_PAINT_PARAMS* params) {
  if (IsRectEmpty(&rect)) return;
  const uint32_t colour = WSkyn_ScaleAlpha(Evaluate(pair, context.manager), WSkyn_OpacityByte(params));
  const RECT* clip = params && params->hasClip ? &params->clip : nullptr;
  WSkyn_FillRectAlpha(context.dc, context.window, colour, rect, (flags & WSKYN_FILL_ERASE) ? TRUE : FALSE, clip);
}

// A side counts only if it has thickness and its evaluated colour has some alpha; the search stops
// at the first such side.
bool CQzWSkynElementGDIFill::HasVisibleBorder(CQzWSkynManager* manager) {
  for (WSKYN_BORDER_SIDE& side : geometry_.border) {
    if (side.thickness > 0 && AlphaOf(Evaluate(&side.colour, manager)) != 0) return true;
  }
  return false;
}

// Draws the four sides and leaves in rect what remains for the fill. The strips do not overlap, so
// a translucent border is not blended twice at the corners.
void CQzWSkynElementGDIFill::PaintBorder(const CQzWSkynPaintContext& context, RECT* rect, DWORD flags,
                                         const WSKYN_FILL_PAINT_PARAMS* params) {
  const RECT outer = *rect;
  WSKYN_BORDER_SIDE* b = geometry_.border;
  rect->left += b[WSKYN_SIDE_LEFT].thickness;
  rect->right -= b[WSKYN_SIDE_RIGHT].thickness;
  rect->top += b[WSKYN_SIDE_TOP].thickness;
  rect->bottom -= b[WSKYN_SIDE_BOTTOM].thickness;
  // This comes after the shrinking on purpose: a border that is fully transparent still takes up
  // its room.
  if (!HasVisibleBorder(context.manager)) return;
  const RECT& in = *rect;
  // Mode 1 gives the corners to the left and right sides, which run the full height; top and
  // bottom fit between them.
  if (geometry_.borderMode == 1) {
    FillRectWithPair(context, &b[WSKYN_SIDE_LEFT].colour, RECT{outer.left, outer.top, in.left, outer.bottom}, flags, params);
    FillRectWithPair(context, &b[WSKYN_SIDE_RIGHT].colour, RECT{in.right, outer.top, outer.right, outer.bottom}, flags, params);
    FillRectWithPair(context, &b[WSKYN_SIDE_TOP].colour, RECT{in.left, outer.top, in.right, in.top}, flags, params);
    FillRectWithPair(context, &b[WSKYN_SIDE_BOTTOM].colour, RECT{in.left, in.bottom, in.right, outer.bottom}, flags, params);
  } else if (geometry_.borderMode == 0) {
    // Mode 0 gives the corners to top and bottom. With 0,0,100,50 and thickness 2, the top strip
    // is 0,0,100,2 and the left one 0,2,2,48.
    FillRectWithPair(context, &b[WSKYN_SIDE_TOP].colour, RECT{outer.left, outer.top, outer.right, in.top}, flags, params);
    FillRectWithPair(context, &b[WSKYN_SIDE_BOTTOM].colour, RECT{outer.left, in.bottom, outer.right, outer.bottom}, flags, params);
    FillRectWithPair(context, &b[WSKYN_SIDE_LEFT].colour, RECT{outer.left, in.top, in.left, in.bottom}, flags, params);
    FillRectWithPair(context, &b[WSKYN_SIDE_RIGHT].colour, RECT{in.right, in.top, outer.right, in.bottom}, flags, params);
  }
}

// Describes the border alone: out[0] receives the flags and out[1] the colour if the border is
// solid, else 0. With no side of positive thickness both stay 0.
void CQzWSkynElementGDIFill::GetBorderPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) {
  out[0] = out[1] = 0;
  bool any = false;
  for (const WSKYN_BORDER_SIDE& side : geometry_.border) any = any || side.thickness > 0;
  if (!any) return;
  // Starts as invisible and loses that bit at the first side with any alpha. Solid works the same
  // way: it holds until a side is not opaque or differs from the one before.
  uint32_t flags = WSKYN_PF_INVISIBLE;
  bool solid = true, first = true;
  uint32_t colour = 0;
  for (WSKYN_BORDER_SIDE& side : geometry_.border) {
    if (side.thickness <= 0) continue;
    const uint32_t c = Evaluate(&side.colour, manager);
    if (AlphaOf(c) != 255) flags |= WSKYN_PF_TRANSLUCENT;
    if (AlphaOf(c) != 0) flags &= ~WSKYN_PF_INVISIBLE;
    // The first flag is needed because colour starts at 0, which no opaque side equals; without it
    // the first side would already end solid.
    if (AlphaOf(c) != 255 || (!first && c != colour)) solid = false;
    colour = c;
    first = false;
  }
  const WSKYN_BORDER_SIDE* b = geometry_.border;
  if (b[WSKYN_SIDE_TOP].thickness > 0 || b[WSKYN_SIDE_BOTTOM].thickness > 0) flags |= 0x2020;
  if (b[WSKYN_SIDE_LEFT].thickness > 0 || b[WSKYN_SIDE_RIGHT].thickness > 0) flags |= 0x1010;
  if (solid) {
    flags |= WSKYN_PF_SOLID | WSKYN_PF_SIZE_INDEPENDENT;
    out[1] = colour;
  }
  out[0] = flags;
}

// Combines the fill's flags and colour, passed in and returned through the same array, with those
// of the border. Call it last, once the fill's own flags are set.
void CQzWSkynElementGDIFill::MergeBorderPaintFlags(CQzWSkynManager* manager, uint32_t fill[2]) {
  uint32_t border[2];
  GetBorderPaintFlags(manager, border);
  bool any = false;
  for (const WSKYN_BORDER_SIDE& side : geometry_.border) any = any || side.thickness > 0;
  // Without a border the fill's flags stand unchanged. Going on would strip the invisible bit,
  // since the border's flags are then 0.
  if (!any) return;
  constexpr uint32_t kEither = WSKYN_PF_TRANSLUCENT | WSKYN_PF_VARIATIONS;
  // Translucency or variation in either part marks the whole, but the whole is invisible only if
  // both parts are. The result is built afresh, so other fill bits do not carry over by
  // themselves.
  uint32_t merged = ((fill[0] | border[0]) & kEither) | (fill[0] & border[0] & WSKYN_PF_INVISIBLE);
  uint32_t colour = 0;
  // Only a border of the fill's own colour leaves the look one colour at any size.
  if ((fill[0] & WSKYN_PF_SOLID) && (border[0] & WSKYN_PF_SOLID) && fill[1] == border[1]) {
    merged |= WSKYN_PF_SOLID | WSKYN_PF_SIZE_INDEPENDENT;
    colour = fill[1];
  }
  fill[0] = merged;
  fill[1] = colour;
}

// Returns false if the point is not on a border side, and the caller then samples the fill. The
// point is expected to lie inside rect; nothing here checks that.
bool CQzWSkynElementGDIFill::SampleBorderColor(CQzWSkynManager* manager, const RECT& rect, int x, int y,
                                               uint32_t* out) {
  WSKYN_BORDER_SIDE* b = geometry_.border;
  bool any = false;
  for (int i = 0; i < 4; ++i) any = any || b[i].thickness > 0;
  if (!any) return false;
  const bool inLeft = x - rect.left < b[WSKYN_SIDE_LEFT].thickness;
  const bool inRight = x >= rect.right - b[WSKYN_SIDE_RIGHT].thickness;
  const bool inTop = y - rect.top < b[WSKYN_SIDE_TOP].thickness;
  const bool inBottom = y >= rect.bottom - b[WSKYN_SIDE_BOTTOM].thickness;
  int side = -1;
  if (geometry_.borderMode == 1) {
    // Corner points match two sides, so the order of tests decides and must follow the corner
    // ownership in PaintBorder: left or right wins in mode 1, top or bottom in mode 0.
    side = inRight ? WSKYN_SIDE_RIGHT : inLeft ? WSKYN_SIDE_LEFT : inBottom ? WSKYN_SIDE_BOTTOM : inTop ? WSKYN_SIDE_TOP : -1;
  } else if (geometry_.borderMode == 0) {
    side = inBottom ? WSKYN_SIDE_BOTTOM : inTop ? WSKYN_SIDE_TOP : inRight ? WSKYN_SIDE_RIGHT : inLeft ? WSKYN_SIDE_LEFT : -1;
  }
  if (side < 0) return false;
  if (out) *out = Evaluate(&b[side].colour, manager);
  return true;
}

// Cuts the centre out of the clip so that only a frame is painted. Margins of 2 on 0,0,20,10
// exclude 2,2,18,8.
void CQzWSkynHollowCentreClip::Begin(HDC dc, const RECT& rect, const int margins[4]) {
  if (margins[0] <= 0 && margins[1] <= 0 && margins[2] <= 0 && margins[3] <= 0) return;
  const RECT inner{rect.left + margins[0], rect.top + margins[1], rect.right - margins[2], rect.bottom - margins[3]};
  // Margins that meet or cross leave no centre to exclude, so the whole rectangle is painted.
  if (IsRectEmpty(&inner)) return;
  saved_ = SaveDC(dc);
  if (!saved_) return;
  dc_ = dc;
  ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
}

// Undoes Begin if it saved anything. Clearing both fields makes a second call harmless.
void CQzWSkynHollowCentreClip::End() {
  if (dc_ && saved_) RestoreDC(dc_, saved_);
  dc_ = nullptr;
  saved_ = 0;
}

// ---- colour fill ----

CQzWSkynElementColorFill::CQzWSkynElementColorFill(WSKYN_COLORVALUE colour)
    : CQzWSkynElementGDIFill(WSkyn_FillGeometry()),
      pair_(WSkyn_ColourPair(WSkyn_LiteralColour(static_cast<uint32_t>(colour.blue) | (colour.green << 8) |
                                                 (colour.red << 16) | (static_cast<uint32_t>(colour.alpha) << 24)))),
      manager_(nullptr) {}

// The manager is kept because Colour has no manager argument and because sampling and flags fall
// back to it when given null.
CQzWSkynElementColorFill::CQzWSkynElementColorFill(const WSKYN_COLOR_PAIR& pair, const WSKYN_FILL_GEOMETRY& geometry,
                                                   CQzWSkynManager* manager)
    : CQzWSkynElementGDIFill(geometry), pair_(pair), manager_(manager) {}

CQzWSkynElementColorFill::CQzWSkynElementColorFill(const WSKYN_COLOR_PAIR& pair, const WSKYN_FILL_FRAME& frame,
                                                   CQzWSkynManager* manager)
    : CQzWSkynElementGDIFill(WSkyn_GeometryOfFrame(frame)), pair_(pair), frame_(frame), manager_(manager) {}

// Unpacks the evaluated fill colour, without border or opacity: 0xFF102030 yields blue 0x30, green
// 0x20, red 0x10, alpha 0xFF.
WSKYN_COLORVALUE CQzWSkynElementColorFill::Colour() {
  const uint32_t c = Evaluate(&pair_, manager_);
  return WSKYN_COLORVALUE{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16),
                          static_cast<BYTE>(c >> 24)};
}

void CQzWSkynElementColorFill::Invalidate(DWORD flags) {
  CQzWSkynElementGDIFill::Invalidate(flags);
  pair_.cached = 0;
}

// The hollow clip is set after PaintBorder, since its margins count from the inside of the border
// and must not cut into the sides.
void CQzWSkynElementColorFill::Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
                                     const WSKYN_FILL_PAINT_PARAMS* params) {
  RECT inner = rect;
  PaintBorder(context, &inner, flags, params);
  int margins[4];
  ClipInsetPixels(margins);
  CQzWSkynHollowCentreClip hollow;
  hollow.Begin(context.dc, inner, margins);
  FillRectWithPair(context, &pair_, inner, flags, params);
  hollow.End();
}

// Adds bits to out[0] and writes out[1] only for an opaque colour, so the caller must initialise
// both entries.
void CQzWSkynElementColorFill::GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) {
  const uint32_t c = Evaluate(&pair_, manager ? manager : manager_);
  if (AlphaOf(c) < 255) out[0] |= WSKYN_PF_TRANSLUCENT;
  if (AlphaOf(c) == 0) out[0] |= WSKYN_PF_INVISIBLE;
  if (AlphaOf(c) == 255) {
    out[0] |= WSKYN_PF_SOLID | WSKYN_PF_SIZE_INDEPENDENT;
    out[1] = c;
  }
  MergeBorderPaintFlags(manager, out);
}

// Gives the evaluated colour of the border side or fill under the point; the opacity in the
// parameter record is not applied.
uint32_t CQzWSkynElementColorFill::SampleColor(CQzWSkynManager* manager, const RECT& rect, int x, int y,
                                               const WSKYN_FILL_PAINT_PARAMS*) {
  uint32_t c = 0;
  if (SampleBorderColor(manager, rect, x, y, &c)) return c;
  return Evaluate(&pair_, manager ? manager : manager_);
}

// ---- gradient fill ----

void CQzWSkynElementGradientFill::Invalidate(DWORD flags) {
  CQzWSkynElementGDIFill::Invalidate(flags);
  first_.cached = second_.cached = 0;
}

void CQzWSkynElementGradientFill::Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
                                        const WSKYN_FILL_PAINT_PARAMS* params) {
  RECT inner = rect;
  PaintBorder(context, &inner, flags, params);
  const int alpha = WSkyn_OpacityByte(params);
  // Done before the early return, so a paint at opacity 0 still erases what was there.
  if ((flags & WSKYN_FILL_ERASE) && alpha < 255) WSkyn_EraseBehind(context, inner);
  if (alpha == 0 || IsRectEmpty(&inner)) return;
  // Declared before the layer and therefore destroyed after it, so the clip is still on the dc
  // while the layer's destructor runs.
  CQzWSkynClipGuard clip(context.dc, params);
  CQzWSkynAlphaLayer layer(context.dc, inner, alpha);
  // From here on coordinates belong to the layer, so r goes with layer.Dc() and inner with
  // context.dc.
  const RECT r = layer.Local(inner);
  const uint32_t c1 = Evaluate(&first_, context.manager), c2 = Evaluate(&second_, context.manager);
  // GDI takes 16-bit channels, so each byte moves to the high half: 0x80 becomes 0x8000. The two
  // vertices are opposite corners of the rectangle.
  TRIVERTEX vertices[2] = {
      {r.left, r.top, static_cast<COLOR16>(((c1 >> 16) & 0xFF) << 8), static_cast<COLOR16>(((c1 >> 8) & 0xFF) << 8),
       static_cast<COLOR16>((c1 & 0xFF) << 8), 0xFF00},
      {r.right, r.bottom, static_cast<COLOR16>(((c2 >> 16) & 0xFF) << 8), static_cast<COLOR16>(((c2 >> 8) & 0xFF) << 8),
       static_cast<COLOR16>((c2 & 0xFF) << 8), 0xFF00}};
  GRADIENT_RECT mesh{0, 1};
  int margins[4];
  ClipInsetPixels(margins);
  CQzWSkynHollowCentreClip hollow;
  hollow.Begin(layer.Dc(), r, margins);
  GdiGradientFill(layer.Dc(), vertices, 2, &mesh, 1,
                  mode_ == WSKYN_GRADIENT_HORIZONTAL ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
  hollow.End();
}

// Invisible needs both end colours at alpha 0, while one end below 255 is enough for translucent.
void CQzWSkynElementGradientFill::GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) {
  const BYTE a1 = AlphaOf(Evaluate(&first_, manager)), a2 = AlphaOf(Evaluate(&second_, manager));
  if (a1 < 255 || a2 < 255) out[0] |= WSKYN_PF_TRANSLUCENT;
  if (a1 == 0 && a2 == 0) out[0] |= WSKYN_PF_INVISIBLE;
  if (mode_ == WSKYN_GRADIENT_HORIZONTAL) out[0] |= WSKYN_PF_VARIES_X | WSKYN_PF_VARIES_X_SPAN;
  if (mode_ == WSKYN_GRADIENT_VERTICAL) out[0] |= WSKYN_PF_VARIES_Y | WSKYN_PF_VARIES_Y_SPAN;
  MergeBorderPaintFlags(manager, out);
}

// Computes the colour from the point's position instead of reading a pixel, blending all four
// channels, alpha included.
uint32_t CQzWSkynElementGradientFill::SampleColor(CQzWSkynManager* manager, const RECT& rect, int x, int y,
                                                  const WSKYN_FILL_PAINT_PARAMS*) {
  uint32_t c = 0;
  if (SampleBorderColor(manager, rect, x, y, &c)) return c;
  // The gradient runs across what the border leaves, as Paint draws it.
  const WSKYN_BORDER_SIDE* b = geometry_.border;
  const RECT inner{rect.left + b[WSKYN_SIDE_LEFT].thickness, rect.top + b[WSKYN_SIDE_TOP].thickness,
                   rect.right - b[WSKYN_SIDE_RIGHT].thickness, rect.bottom - b[WSKYN_SIDE_BOTTOM].thickness};
  double t = 0;
  const int width = inner.right - inner.left, height = inner.bottom - inner.top;
  // Dividing by width - 1 makes the last pixel reach the second colour. In a width of 101, pixel
  // 50 has t = 0.5 and w = 128, so black to white gives 0xFF808080. A width below 2 keeps t at 0
  // and avoids a division by zero.
  if (mode_ == WSKYN_GRADIENT_HORIZONTAL && width >= 2) t = static_cast<double>(x - inner.left) / (width - 1);
  if (mode_ == WSKYN_GRADIENT_VERTICAL && height >= 2) t = static_cast<double>(y - inner.top) / (height - 1);
  const int w = static_cast<int>(t * 255 + 0.5);
  const uint32_t c1 = Evaluate(&first_, manager), c2 = Evaluate(&second_, manager);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    out |= static_cast<uint32_t>(Lerp8((c1 >> shift) & 0xFF, (c2 >> shift) & 0xFF, w)) << shift;
  }
  return out;
}

// ---- pattern fill ----

WSKYN_PATTERN_PARAMS WSkyn_FocusPattern() {
  WSKYN_PATTERN_PARAMS p{};
  p.type = 0;
  // PATINVERT combines brush and destination by XOR: black leaves a pixel, white inverts it, and
  // painting the same pattern again restores the original.
  p.rop = PATINVERT;
  p.foreground = WSkyn_ColourPair(WSkyn_LiteralColour(0xFF000000));
  p.background = WSkyn_ColourPair(WSkyn_LiteralColour(0xFFFFFFFF));
  return p;
}

// Equal clip insets on all sides leave the centre unpainted, so the pattern appears as a thin
// frame.
WSKYN_FILL_GEOMETRY WSkyn_FocusGeometry() {
  WSKYN_FILL_GEOMETRY g = WSkyn_FillGeometry();
  for (int32_t& inset : g.clipInsets) inset = 2;
  return g;
}

CQzWSkynElementPatternFill::CQzWSkynElementPatternFill(COLORREF foreground, COLORREF background)
    : CQzWSkynElementGDIFill(WSkyn_FillGeometry()), pattern_{} {
  pattern_.rop = PATCOPY;
  // Swaps red and blue on the way from COLORREF and sets full alpha: RGB(1, 2, 3) becomes
  // 0xFF010203.
  auto bgra = [](COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); };
  pattern_.foreground = WSkyn_ColourPair(WSkyn_LiteralColour(bgra(foreground)));
  pattern_.background = WSkyn_ColourPair(WSkyn_LiteralColour(bgra(background)));
}

// Checks up front what the other overload would pass over in silence, so the caller learns of a
// null argument or a missing brush. It paints with no flags and full opacity.
HRESULT CQzWSkynElementPatternFill::Paint(const CQzWSkynPaintContext& context, const RECT* rect) {
  if (!context.manager || !context.dc || !rect) return E_INVALIDARG;
  if (!context.manager->GetGdiObject(0)) return QZ_E_SYSOBJECT;
  Paint(context, *rect, 0, nullptr);
  return S_OK;
}

void CQzWSkynElementPatternFill::Invalidate(DWORD flags) {
  CQzWSkynElementGDIFill::Invalidate(flags);
  pattern_.foreground.cached = pattern_.background.cached = 0;
}

void CQzWSkynElementPatternFill::Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
                                       const WSKYN_FILL_PAINT_PARAMS* params) {
  RECT inner = rect;
  PaintBorder(context, &inner, flags, params);
  const int alpha = WSkyn_OpacityByte(params);
  if ((flags & WSKYN_FILL_ERASE) && alpha < 255) WSkyn_EraseBehind(context, inner);
  // The border has been drawn by now, so a pattern type other than 0 or a null manager still
  // yields the border.
  if (alpha == 0 || IsRectEmpty(&inner) || pattern_.type != 0 || !context.manager) return;
  HGDIOBJ brush = context.manager->GetGdiObject(0);
  if (!brush) return;
  CQzWSkynClipGuard clip(context.dc, params);
  CQzWSkynAlphaLayer layer(context.dc, inner, alpha);
  const RECT r = layer.Local(inner);
  HDC dc = layer.Dc();
  int margins[4];
  ClipInsetPixels(margins);
  CQzWSkynHollowCentreClip hollow;
  hollow.Begin(dc, r, margins);
  const WSKYN_FILL_PAINT_PARAMS& p = params ? *params : kDefaultParams;
  POINT oldOrigin{};
  // The origin fixes where the pattern starts; the element's own origin and the caller's are added
  // together.
  SetBrushOrgEx(dc, pattern_.originX + p.origin.x, pattern_.originY + p.origin.y, &oldOrigin);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  const COLORREF oldText = SetTextColor(dc, RefOf(Evaluate(&pattern_.foreground, context.manager)));
  const COLORREF oldBack = SetBkColor(dc, RefOf(Evaluate(&pattern_.background, context.manager)));
  PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, pattern_.rop);
  // Restored by hand because hollow saves the dc only when there is a centre to cut out, so its
  // End cannot be relied on for this.
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  SelectObject(dc, oldBrush);
  SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
  hollow.End();
}

void CQzWSkynElementPatternFill::GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) {
  if (pattern_.type == 0) out[0] |= WSKYN_PF_VARIES_X | WSKYN_PF_VARIES_Y | WSKYN_PF_SIZE_INDEPENDENT;
  MergeBorderPaintFlags(manager, out);
}

uint32_t CQzWSkynElementPatternFill::SampleColor(CQzWSkynManager* manager, const RECT& rect, int x, int y,
                                                 const WSKYN_FILL_PAINT_PARAMS*) {
  uint32_t c = 0;
  if (SampleBorderColor(manager, rect, x, y, &c)) return c;
  // Inside the border the answer is always opaque white, whatever the pattern's two colours are.
  return 0xFFFFFFFF;
}

// ---- theme fill ----

void CQzWSkynElementThemeFill::Paint(const CQzWSkynPaintContext& context, const RECT& rect, DWORD flags,
                                     const WSKYN_FILL_PAINT_PARAMS* params) {
  if (!context.dc || IsRectEmpty(&rect)) return;
  const int alpha = WSkyn_OpacityByte(params);
  const tXPTHEME* theme = context.manager ? context.manager->GetThemeData() : nullptr;
  // Erasing is needed if old pixels could show through, either by reduced opacity or because the
  // theme part itself is translucent.
  if ((flags & WSKYN_FILL_ERASE) &&
      (alpha < 255 || WSkyn_ThemePartTranslucent(theme, themeClass_, part_, state_)))
    WSkyn_EraseBehind(context, rect);
  if (alpha == 0) return;
  CQzWSkynAlphaLayer layer(context.dc, rect, alpha);
  const RECT r = layer.Local(rect);
  RECT clip{};
  // The part is drawn on the layer's dc, so the caller's clip has to be moved into the same
  // coordinates as r.
  if (params && params->hasClip) clip = layer.Local(params->clip);
  WSkyn_DrawThemePart(theme, layer.Dc(), themeClass_, part_, state_, r, params && params->hasClip ? &clip : nullptr);
}

void CQzWSkynElementThemeFill::GetContentRect(CQzWSkynManager* manager, const RECT& bounds, RECT* out) {
  // No paint context is at hand when measuring, so the screen dc is borrowed; it must be released
  // before returning.
  HDC screen = GetDC(nullptr);
  WSkyn_ThemeContentRect(manager ? manager->GetThemeData() : nullptr, screen, themeClass_, part_, state_, bounds, out);
  ReleaseDC(nullptr, screen);
}

void CQzWSkynElementThemeFill::GetBoundsRect(CQzWSkynManager* manager, const RECT& content, RECT* out) {
  HDC screen = GetDC(nullptr);
  WSkyn_ThemeExtentRect(manager ? manager->GetThemeData() : nullptr, screen, themeClass_, part_, state_, content, out);
  ReleaseDC(nullptr, screen);
}

void CQzWSkynElementThemeFill::GetPreferredSize(SIZE* out) {
  if (out) *out = SIZE{WSkyn_DecodeX(width_), WSkyn_DecodeY(height_)};
}

void CQzWSkynElementThemeFill::GetOffset(POINT* out) {
  if (out) *out = POINT{WSkyn_DecodeX(offsetX_), WSkyn_DecodeY(offsetY_)};
}

void CQzWSkynElementThemeFill::GetPaintFlags(CQzWSkynManager* manager, uint32_t out[2]) {
  // Assigns instead of adding bits, so earlier flags are lost, and out[1] is left untouched.
  out[0] = WSKYN_PF_VARIATIONS;
  if (WSkyn_ThemePartTranslucent(manager ? manager->GetThemeData() : nullptr, themeClass_, part_, state_))
    out[0] |= WSKYN_PF_TRANSLUCENT;
}
