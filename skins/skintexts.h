// Text elements: how a piece of interface text is drawn and measured. A GDI
// text has a font of its own, a colour, an optional drop shadow and an
// optional conversion to capitals; a theme text hands the text to the
// visual-styles theme for one class, part and state.
#pragma once

#include <windows.h>

#include <cstdint>

#include "skins/fontrefs.h"
#include "skins/skinelement.h"
#include "skins/skincolourpair.h"

// A font as a text names it: another font element (with a style), a stock
// interface font (with a style) or an explicit LOGFONT.
enum WSKYN_FONT_DEF_KIND : int32_t {
  WSKYN_FONTDEF_NONE = 0,
  WSKYN_FONTDEF_ELEMENT = 1,
  WSKYN_FONTDEF_EXPLICIT = 2,
  WSKYN_FONTDEF_STOCK = 3,
};
// Style bits a derived font adds.
enum : int32_t { WSKYN_FONTSTYLE_BOLD = 0x1, WSKYN_FONTSTYLE_ITALIC = 0x2, WSKYN_FONTSTYLE_UNDERLINE = 0x4 };

struct WSKYN_FONT_DEF {
  int32_t kind;
  int32_t id;  // the font element id or the stock interface font number
  int32_t style;
  LOGFONTW font;
};

WSKYN_FONT_DEF WSkyn_StockFontDef(int32_t uiFont);
WSKYN_FONT_DEF WSkyn_DerivedFontDef(int32_t fontElementId, int32_t style = 0);

// The DrawText flags of a text placement.
struct WSKYN_TEXT_FORMAT {
  UINT drawTextFlags;
};

// Text flags of a GDI text.
enum : DWORD { WSKYN_TEXT_SHADOW = 0x1, WSKYN_TEXT_ALLCAPS = 0x2 };

struct WSKYN_TEXT_COLORS {
  WSKYN_COLOR_PAIR text;
  WSKYN_COLOR_PAIR shadow;
  int32_t shadowX, shadowY;
  DWORD flags;
};

// A text colour with the default shadow (drawn only with WSKYN_TEXT_SHADOW).
WSKYN_TEXT_COLORS WSkyn_TextColors(const WSKYN_COLOR_PAIR& text, DWORD flags = 0);

class CQzWSkynElementText : public CQzWSkynElement {
 public:
  CQzWSkynElementText() : CQzWSkynElement(WSKYN_KIND_TEXT) {}
  // Draws at (x, y), or laid out in rect with format when both are given.
  virtual void PaintText(const CQzWSkynPaintContext& context, const wchar_t* text, int x, int y, const RECT* rect,
                        const WSKYN_TEXT_FORMAT* format, const WSKYN_TEXT_PAINT_PARAMS* params,
                        const double* fontScale) = 0;
  virtual void GetFontDef(CQzWSkynManager* manager, WSKYN_FONT_DEF* out) = 0;
  // The size of the digit "0".
  virtual void GetFontSize(CQzWSkynManager* manager, SIZE* out, const double* fontScale) = 0;
  virtual void GetTextExtent(CQzWSkynManager* manager, const wchar_t* text, int count, SIZE* out,
                             const double* fontScale) = 0;
  virtual void CalcTextRect(CQzWSkynManager* manager, const wchar_t* text, int count, const RECT& bounds,
                            const WSKYN_TEXT_FORMAT* format, RECT* out, const double* fontScale) = 0;
  virtual HFONT GetFont(CQzWSkynManager* manager, const double* fontScale) = 0;
};

class CQzWSkynElementGDIText : public CQzWSkynElementText {
 public:
  CQzWSkynElementGDIText(const WSKYN_TEXT_COLORS& colours, const WSKYN_FONT_DEF& font)
      : colours_(colours), fontDef_(font) {}
  ~CQzWSkynElementGDIText() override;
  void PaintText(const CQzWSkynPaintContext& context, const wchar_t* text, int x, int y, const RECT* rect,
                const WSKYN_TEXT_FORMAT* format, const WSKYN_TEXT_PAINT_PARAMS* params,
                const double* fontScale) override;
  void GetFontDef(CQzWSkynManager* manager, WSKYN_FONT_DEF* out) override;
  void GetFontSize(CQzWSkynManager* manager, SIZE* out, const double* fontScale) override;
  void GetTextExtent(CQzWSkynManager* manager, const wchar_t* text, int count, SIZE* out,
                     const double* fontScale) override;
  void CalcTextRect(CQzWSkynManager* manager, const wchar_t* text, int count, const RECT& bounds,
                    const WSKYN_TEXT_FORMAT* format, RECT* out, const double* fontScale) override;
  // The manager's shared font of the definition at the use's scale, asked for
  // on first use and again for another scale; let go of on a font refresh.
  HFONT GetFont(CQzWSkynManager* manager, const double* fontScale) override;
  void Invalidate(DWORD flags) override;
  // The text's colour as it is drawn now (0xAARRGGBB).
  uint32_t TextColour(CQzWSkynManager* manager) { return WSkyn_EvaluateColourPair(&colours_.text, manager); }

 private:
  WSKYN_TEXT_COLORS colours_;
  WSKYN_FONT_DEF fontDef_;
  CQzPtr<CQzWSkynFontResource> font_;
  double fontScale_ = 1.0;
};

class CQzWSkynElementThemeText : public CQzWSkynElementText {
 public:
  CQzWSkynElementThemeText(int32_t themeClass, int32_t part, int32_t state)
      : themeClass_(themeClass), part_(part), state_(state) {}
  void PaintText(const CQzWSkynPaintContext& context, const wchar_t* text, int x, int y, const RECT* rect,
                const WSKYN_TEXT_FORMAT* format, const WSKYN_TEXT_PAINT_PARAMS* params,
                const double* fontScale) override;
  void GetFontDef(CQzWSkynManager* manager, WSKYN_FONT_DEF* out) override;
  void GetFontSize(CQzWSkynManager* manager, SIZE* out, const double* fontScale) override;
  void GetTextExtent(CQzWSkynManager* manager, const wchar_t* text, int count, SIZE* out,
                     const double* fontScale) override;
  void CalcTextRect(CQzWSkynManager* manager, const wchar_t* text, int count, const RECT& bounds,
                    const WSKYN_TEXT_FORMAT* format, RECT* out, const double* fontScale) override;
  HFONT GetFont(CQzWSkynManager* manager, const double* fontScale) override;

 private:
  int32_t themeClass_, part_, state_;
};

// Writes the text in the BGRA colour at its alpha times the opacity (nothing
// when that rounds to 0): laid out in rect with format when both are given,
// else at (x, y), clipped to rect when one is given.
void WSkyn_DrawTextAlpha(HDC dc, HFONT font, uint32_t colour, const wchar_t* text, int count, int x, int y,
                         const RECT* rect, const RECT* clip, const WSKYN_TEXT_FORMAT* format, float opacity);
