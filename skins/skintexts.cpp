/*
 * Draws and measures the skin's text elements, either with GDI in the skin's own font and colours
 * or as a part of the visual theme. Both kinds paint through an alpha layer sized to the text's
 * area, so opacity works with plain GDI text calls. GDI text applies its capitals and shadow flags
 * in measuring as well as in painting, so the sizes match what is drawn. Theme text tries the
 * theme first when measuring and falls back to the default UI font; it ignores the font scale.
 */
#include "skins/skintexts.h"

#include <cwctype>
#include <string>

#include "kernel/ui/qzuifont.h"
#include "skins/themeparts.h"
#include "skins/paint/alphalayer.h"
#include "skins/wskynmanager.h"

namespace {

constexpr int kDefaultUIFont = 100;

int Count(const wchar_t* text) { return text ? lstrlenW(text) : 0; }

// The text converted character by character to capitals.
std::wstring Capitals(const wchar_t* text, int count) {
  // A null text gives an empty string whatever the count. Each character maps to exactly one, so
  // the caller's count stays valid for the result.
  std::wstring out(text ? text : L"", static_cast<size_t>(text ? count : 0));
  for (wchar_t& c : out) c = static_cast<wchar_t>(towupper(c));
  return out;
}

// A screen DC with a font selected for measuring; released at the end.
class MeasureDc {
 public:
  explicit MeasureDc(HFONT font) : dc_(GetDC(nullptr)) {
    if (dc_ && font) old_ = SelectObject(dc_, font);
  }
  ~MeasureDc() {
    if (!dc_) return;
    // The old font goes back before the DC is released, so the measured font is no longer selected
    // anywhere through this object.
    if (old_) SelectObject(dc_, old_);
    ReleaseDC(nullptr, dc_);
  }
  MeasureDc(const MeasureDc&) = delete;
  MeasureDc& operator=(const MeasureDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// Empty text has no width but still the font's height, so an empty line keeps its place in a
// layout. Without a screen DC the size is 0 by 0.
SIZE ExtentOf(HFONT font, const wchar_t* text, int count) {
  if (count > 0) return WSkyn_FontTextExtent(font, text, count);
  MeasureDc dc(font);
  SIZE size{0, 0};
  if (!dc.Get()) return size;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc.Get(), &metrics);
  size.cy = metrics.tmHeight;
  return size;
}

}  // namespace

WSKYN_FONT_DEF WSkyn_StockFontDef(int32_t uiFont) {
  WSKYN_FONT_DEF def{};
  def.kind = WSKYN_FONTDEF_STOCK;
  def.id = uiFont;
  return def;
}

WSKYN_FONT_DEF WSkyn_DerivedFontDef(int32_t fontElementId, int32_t style) {
  WSKYN_FONT_DEF def{};
  def.kind = WSKYN_FONTDEF_ELEMENT;
  def.id = fontElementId;
  def.style = style;
  return def;
}

WSKYN_TEXT_COLORS WSkyn_TextColors(const WSKYN_COLOR_PAIR& text, DWORD flags) {
  WSKYN_TEXT_COLORS colours{};
  colours.text = text;
  // The default shadow is opaque black, one pixel right and down. It is drawn only when the flags
  // include WSKYN_TEXT_SHADOW.
  colours.shadow = WSkyn_ColourPair(WSkyn_LiteralColour(0xFF000000));
  colours.shadowX = 1;
  colours.shadowY = 1;
  colours.flags = flags;
  return colours;
}

// Draws text in a colour word with alpha in its high byte. With a rectangle and a format DrawText
// lays the text out; with a rectangle alone the text starts at the point and is clipped to the
// rectangle; with neither it is drawn freely at the point.
void WSkyn_DrawTextAlpha(HDC dc, HFONT font, uint32_t colour, const wchar_t* text, int count, int x, int y,
                         const RECT* rect, const RECT* clip, const WSKYN_TEXT_FORMAT* format, float opacity) {
  if (!dc) return;
  // The colour's own alpha is multiplied by the opacity, held to 0 to 1, and rounded: 0x80FFFFFF
  // at 0.5 gives 128 * 0.5 + 0.5 = 64.5, so 64. A result of 0 draws nothing.
  const int alpha = static_cast<int>((colour >> 24) * (opacity < 0 ? 0.0f : opacity > 1 ? 1.0f : opacity) + 0.5f);
  if (alpha <= 0) return;
  // The clip and the font selected below are both undone by the RestoreDC at the end. The inner
  // block ends the layer's life before that, while the clip still holds.
  const int saved = SaveDC(dc);
  if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
  if (font) SelectObject(dc, font);
  // The layer covers what the text can touch: its rectangle, or its extent at the point.
  RECT area{};
  if (rect) {
    area = *rect;
  } else {
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text ? text : L"", count, &size);
    area = RECT{x, y, x + size.cx, y + size.cy};
  }
  {
    CQzWSkynAlphaLayer layer(dc, area, alpha);
    HDC target = layer.Dc();
    SetBkMode(target, TRANSPARENT);
    // The colour word has red above green above blue, whereas a COLORREF has red lowest, so the
    // bytes are taken apart: 0xFF102030 becomes RGB(0x10, 0x20, 0x30).
    SetTextColor(target, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    const RECT local = layer.Local(area);
    POINT at{x, y};
    // An active layer has its own origin at the area's top left corner: x = 12 in an area starting
    // at 10 becomes 2. Otherwise the point is used as given.
    if (layer.Active()) at = POINT{x - area.left, y - area.top};
    if (rect && format) {
      RECT r = local;
      ::DrawTextW(target, text ? text : L"", count, &r, format->drawTextFlags);
    } else {
      ExtTextOutW(target, at.x, at.y, rect ? ETO_CLIPPED : 0, rect ? &local : nullptr, text ? text : L"",
                  static_cast<UINT>(count), nullptr);
    }
  }
  RestoreDC(dc, saved);
}

// ---- GDI text ----

CQzWSkynElementGDIText::~CQzWSkynElementGDIText() = default;

// The colours are marked for evaluation on every refresh; the font is dropped only when the fonts
// changed, and GetFont fetches it again at the next use.
void CQzWSkynElementGDIText::Invalidate(DWORD flags) {
  colours_.text.cached = colours_.shadow.cached = 0;
  if (flags & WSKYN_REFRESH_FONTS) font_ = nullptr;
}

HFONT CQzWSkynElementGDIText::GetFont(CQzWSkynManager* manager, const double* fontScale) {
  // A missing, zero or negative scale counts as 1.
  const double scale = fontScale && *fontScale > 0 ? *fontScale : 1.0;
  // One font is cached, for the last scale fetched, so alternating between 1.0 and 1.5 fetches
  // each time. If a fetch fails, the earlier font and its scale stay, and the next call with the
  // new scale tries again. The returned handle is only borrowed: a later call or a font refresh
  // may replace the resource behind it.
  if ((!font_ || scale != fontScale_) && manager) {
    CQzPtr<CQzWSkynFontResource> shared;
    if (SUCCEEDED(manager->GetFontResource(fontDef_, scale, &shared))) {
      font_ = shared;
      fontScale_ = scale;
    }
  }
  return font_ ? font_->Font() : QzGetUIFont(kDefaultUIFont);
}

void CQzWSkynElementGDIText::PaintText(const CQzWSkynPaintContext& context, const wchar_t* text, int x, int y,
                                      const RECT* rect, const WSKYN_TEXT_FORMAT* format,
                                      const WSKYN_TEXT_PAINT_PARAMS* params, const double* fontScale) {
  int count = Count(text);
  // This string must live until both drawing calls are done, because text points into it from here
  // on.
  std::wstring capitals;
  if ((colours_.flags & WSKYN_TEXT_ALLCAPS) && text) {
    capitals = Capitals(text, count);
    text = capitals.c_str();
  }
  const float opacity = params ? params->opacity : 1.0f;
  HFONT font = params && params->fontOverride ? params->fontOverride : GetFont(context.manager, fontScale);
  const RECT* clip = params && params->hasClip ? &params->clip : nullptr;
  // The shadow is painted first so that the text lies over it.
  if (colours_.flags & WSKYN_TEXT_SHADOW) {
    const uint32_t shadow = WSkyn_EvaluateColourPair(&colours_.shadow, context.manager);
    RECT moved{};
    const RECT* shadowRect = nullptr;
    // A laid-out shadow needs its whole rectangle moved, since DrawText ignores the point. The
    // clip is not moved, so the shadow stays within the same bounds as the text.
    if (rect && format) {
      moved = *rect;
      OffsetRect(&moved, colours_.shadowX, colours_.shadowY);
      shadowRect = &moved;
    }
    WSkyn_DrawTextAlpha(context.dc, font, shadow, text, count, x + colours_.shadowX, y + colours_.shadowY, shadowRect,
                        clip, shadowRect ? format : nullptr, opacity);
  }
  const uint32_t colour = WSkyn_EvaluateColourPair(&colours_.text, context.manager);
  WSkyn_DrawTextAlpha(context.dc, font, colour, text, count, x, y, rect, clip, format, opacity);
}

void CQzWSkynElementGDIText::GetFontDef(CQzWSkynManager*, WSKYN_FONT_DEF* out) {
  if (out) *out = fontDef_;
}

void CQzWSkynElementGDIText::GetFontSize(CQzWSkynManager* manager, SIZE* out, const double* fontScale) {
  // The size of the digit 0 stands for the font's character cell; no shadow is added.
  if (out) *out = ExtentOf(GetFont(manager, fontScale), L"0", 1);
}

void CQzWSkynElementGDIText::GetTextExtent(CQzWSkynManager* manager, const wchar_t* text, int count, SIZE* out,
                                           const double* fontScale) {
  if (!out) return;
  std::wstring capitals;
  if ((colours_.flags & WSKYN_TEXT_ALLCAPS) && text) {
    capitals = Capitals(text, count);
    text = capitals.c_str();
  }
  *out = ExtentOf(GetFont(manager, fontScale), text, text ? count : 0);
  if (colours_.flags & WSKYN_TEXT_SHADOW) {
    // The shadow widens the extent by its distance whichever way it falls: an offset of -2 across
    // and 1 down adds 2 to the width and 1 to the height.
    out->cx += colours_.shadowX < 0 ? -colours_.shadowX : colours_.shadowX;
    out->cy += colours_.shadowY < 0 ? -colours_.shadowY : colours_.shadowY;
  }
}

void CQzWSkynElementGDIText::CalcTextRect(CQzWSkynManager* manager, const wchar_t* text, int count,
                                          const RECT& bounds, const WSKYN_TEXT_FORMAT* format, RECT* out,
                                          const double* fontScale) {
  if (!out) return;
  std::wstring capitals;
  if ((colours_.flags & WSKYN_TEXT_ALLCAPS) && text) {
    capitals = Capitals(text, count);
    text = capitals.c_str();
  }
  *out = bounds;
  // The rectangle goes in as the bounds and comes back as the measured text.
  WSkyn_FontCalcTextRect(GetFont(manager, fontScale), text, text ? count : 0, format ? format->drawTextFlags : 0, out);
  if (colours_.flags & WSKYN_TEXT_SHADOW) {
    // The left and top edges stay put, even for a shadow with negative offsets; the room is added
    // at the right and bottom.
    out->right += colours_.shadowX < 0 ? -colours_.shadowX : colours_.shadowX;
    out->bottom += colours_.shadowY < 0 ? -colours_.shadowY : colours_.shadowY;
  }
}

// ---- theme text ----

HFONT CQzWSkynElementThemeText::GetFont(CQzWSkynManager*, const double*) { return QzGetUIFont(kDefaultUIFont); }

void CQzWSkynElementThemeText::PaintText(const CQzWSkynPaintContext& context, const wchar_t* text, int x, int y,
                                        const RECT* rect, const WSKYN_TEXT_FORMAT* format,
                                        const WSKYN_TEXT_PAINT_PARAMS* params, const double* fontScale) {
  const float opacity = params ? params->opacity : 1.0f;
  // Opacity becomes a byte with rounding: 0.5 gives 128. Values outside 0 to 1 end at 0 or 255,
  // and 0 returns before any drawing.
  const int alpha = opacity <= 0 ? 0 : opacity >= 1 ? 255 : static_cast<int>(opacity * 255 + 0.5f);
  if (alpha == 0 || !context.dc) return;
  const int count = Count(text);
  RECT area{};
  // The rectangle counts only together with a format; otherwise the area is the measured text
  // placed at the point.
  if (format && rect) {
    area = *rect;
  } else {
    SIZE size{0, 0};
    GetTextExtent(context.manager, text, count, &size, fontScale);
    area = RECT{x, y, x + size.cx, y + size.cy};
  }
  const int saved = SaveDC(context.dc);
  if (params && params->hasClip) IntersectClipRect(context.dc, params->clip.left, params->clip.top, params->clip.right, params->clip.bottom);
  {
    CQzWSkynAlphaLayer layer(context.dc, area, alpha);
    HDC dc = layer.Dc();
    RECT r = layer.Local(area);
    SetBkMode(dc, TRANSPARENT);
    const UINT flags = format ? format->drawTextFlags : 0;
    // An override font bypasses the theme: the text is drawn by plain DrawText in the system's
    // window text colour.
    if (params && params->fontOverride) {
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      HGDIOBJ old = SelectObject(dc, params->fontOverride);
      ::DrawTextW(dc, text ? text : L"", count, &r, flags);
      SelectObject(dc, old);
    } else {
      HGDIOBJ old = SelectObject(dc, QzGetUIFont(kDefaultUIFont));
      WSkyn_DrawThemePartText(context.manager ? context.manager->GetThemeData() : nullptr, dc, themeClass_, part_,
                              state_, text, count, flags, r);
      SelectObject(dc, old);
    }
  }
  RestoreDC(context.dc, saved);
}

void CQzWSkynElementThemeText::GetFontDef(CQzWSkynManager* manager, WSKYN_FONT_DEF* out) {
  if (!out) return;
  *out = WSKYN_FONT_DEF{};
  out->kind = WSKYN_FONTDEF_EXPLICIT;
  HDC screen = GetDC(nullptr);
  // When the theme gives no font for the part, the definition is filled from the default UI font,
  // so the caller gets an explicit font either way.
  if (FAILED(WSkyn_ThemePartFont(manager ? manager->GetThemeData() : nullptr, screen, themeClass_, part_, state_,
                                 &out->font)))
    GetObjectW(QzGetUIFont(kDefaultUIFont), sizeof(LOGFONTW), &out->font);
  ReleaseDC(nullptr, screen);
}

void CQzWSkynElementThemeText::GetFontSize(CQzWSkynManager* manager, SIZE* out, const double* fontScale) {
  GetTextExtent(manager, L"0", 1, out, fontScale);
}

void CQzWSkynElementThemeText::GetTextExtent(CQzWSkynManager* manager, const wchar_t* text, int count, SIZE* out,
                                             const double*) {
  if (!out) return;
  MeasureDc dc(QzGetUIFont(kDefaultUIFont));
  RECT r{};
  if (SUCCEEDED(WSkyn_ThemePartTextExtent(manager ? manager->GetThemeData() : nullptr, dc.Get(), themeClass_, part_,
                                          state_, text, count, 0, nullptr, &r))) {
    *out = SIZE{r.right - r.left, r.bottom - r.top};
    return;
  }
  *out = ExtentOf(QzGetUIFont(kDefaultUIFont), text, text ? count : 0);
  if (text && count > 0 && dc.Get()) {
    ABC abc{};
    // A negative C width means the last glyph reaches past its advance, so subtracting it widens
    // the extent: with -2, a width of 40 becomes 42. Without this a slanted last letter could be
    // cut off. If the widths cannot be read, the plain extent stands.
    if (GetCharABCWidthsW(dc.Get(), text[count - 1], text[count - 1], &abc) && abc.abcC < 0) out->cx -= abc.abcC;
  }
}

void CQzWSkynElementThemeText::CalcTextRect(CQzWSkynManager* manager, const wchar_t* text, int count,
                                            const RECT& bounds, const WSKYN_TEXT_FORMAT* format, RECT* out,
                                            const double*) {
  if (!out) return;
  MeasureDc dc(QzGetUIFont(kDefaultUIFont));
  // DT_CALCRECT makes the DrawText fallback measure without drawing. It starts from the bounds
  // because their width decides where wrapped lines break.
  const UINT flags = (format ? format->drawTextFlags : 0) | DT_CALCRECT;
  if (SUCCEEDED(WSkyn_ThemePartTextExtent(manager ? manager->GetThemeData() : nullptr, dc.Get(), themeClass_, part_,
                                          state_, text, count, flags, &bounds, out)))
    return;
  *out = bounds;
  if (dc.Get()) ::DrawTextW(dc.Get(), text ? text : L"", text ? count : 0, out, flags);
}
