// The records a skin description hands the manager when it makes elements:
// colours (a system colour, a literal BGRA word or another colour element,
// with an opacity), colour pairs with their blend, and the frame of a fill.
// Lengths are dimension words (CQzWSkynDimension: value * 2, plus 1 in
// dialog units); border widths are pixels.
#pragma once

#include <windows.h>

#include <cstdint>

#include "skins/imagerefs.h"
#include "skins/skincolourpair.h"

struct WSKYN_COLOR {
  int32_t kind;    // WSKYN_COLOR_KIND
  uint32_t value;  // the system index, the BGRA word (alpha high) or the element id
  float opacity;   // 0 to 1
};

// Colour A blended with colour B; blend is the weight of A.
struct WSKYN_COLOREX {
  WSKYN_COLOR a, b;
  float blend;
};

struct WSKYN_BORDER {
  WSKYN_COLOREX colour;  // all four sides
  int32_t widths[4];     // left, top, right, bottom
};

struct WSKYN_FILL_FRAME {
  int32_t contentRect[4];
  WSKYN_BORDER border;
  int32_t clipRect[4];
  int32_t offset[2];
  int32_t preferredSize[2];
};

// A gradient fill's two colours and direction (0 horizontal, 1 vertical).
struct WSKYN_GRADIENT_FILL {
  WSKYN_COLOR first, second;
  int32_t mode;
};

// A pattern fill: its pattern type, raster operation, brush origin and the
// foreground (A) and background (B) colours.
struct WSKYN_PATTERN_FILL {
  int32_t type;
  int32_t rop;
  int32_t originX, originY;
  WSKYN_COLOREX a, b;
};

// A theme fill: the skin's theme class, part and state; offset and natural
// size as dimension words.
struct WSKYN_THEME_FILL {
  int32_t themeClass, part, state;
  int32_t reserved;  // 0
  int32_t offset[2];
  int32_t preferredSize[2];
};

// A theme control: the skin's theme control class and part; four words kept 0.
struct WSKYN_THEME_CONTROL {
  int32_t themeClass, part;
  int32_t reserved[4];
};

// An image fill: the image (file, sub-rectangle and effect), the expand code
// of its edges and centre (paint/ninegrid.h) and the edge widths (left, top,
// right, bottom) as dimension words.
struct WSKYN_IMAGE_FILL {
  WSKYN_IMAGE_REF_DEF image;
  uint32_t expand;
  int32_t edgeRect[4];
};

// An anti-aliased ellipse inscribed in the painted rectangle: the border's
// thickness in pixels (0: none), the fill and border colours, and the
// content insets, natural size and offset as dimension words.
struct WSKYN_ELLIPSE_FILL {
  float thickness;
  WSKYN_COLOREX fill, border;
  int32_t contentRect[4];
  int32_t preferredSize[2];
  int32_t offset[2];
};

// A single colour as a pair: the colour, then the literal 0 at blend 1.
inline WSKYN_COLOREX WSkyn_SingleColourEx(const WSKYN_COLOR& colour) {
  return WSKYN_COLOREX{colour, WSKYN_COLOR{WSKYN_COLOR_LITERAL, 0, 1.0f}, 1.0f};
}

// The colour pair the element classes evaluate.
inline WSKYN_COLOR_DESC WSkyn_DescOfColour(const WSKYN_COLOR& colour) {
  WSKYN_COLOR_DESC d = WSkyn_LiteralColour(colour.value);
  d.kind = colour.kind;
  d.alphaFactor = colour.opacity < 0 ? 0.0f : colour.opacity > 1 ? 1.0f : colour.opacity;
  return d;
}
inline WSKYN_COLOR_PAIR WSkyn_PairOfColourEx(const WSKYN_COLOREX& colour) {
  WSKYN_COLOR_PAIR pair{};
  pair.first = WSkyn_DescOfColour(colour.a);
  pair.second = WSkyn_DescOfColour(colour.b);
  pair.weight = colour.blend;
  return pair;
}
