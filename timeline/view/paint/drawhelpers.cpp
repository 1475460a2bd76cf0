/*
 * Collects GDI helpers for the timeline's painters, with a few queries on events and media. Most
 * fills select a brush or set DC colours, paint, and put the old state back, so calls can follow
 * one another on a shared DC; FillBox is the exception and leaves its background colour set. Tool
 * buttons are painted in layers: DrawToolButton calls the face, the face calls the frame, and the
 * glyph comes last. The caption animation keeps one hidden window between calls until
 * AnimateRect_DestroyWindow removes it.
 */
#include "timeline/view/paint/drawhelpers.h"

#include <algorithm>

#include "kernel/ui/qzuifont.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "skins/skincolours.h"
#include "ui/skinlook.h"

namespace {

constexpr int kLabelFont = 104;
constexpr int kLabelFontNarrow = 110;
constexpr DWORD kEmbossRop = 0x00B8074A;

int Clamp8(int v) { return std::clamp(v, 0, 255); }

HWND g_animationWindow = nullptr;


}  // namespace

// Adding 128 and then folding in the high byte divides by 255 with rounding, without a division.
// From 200 to 100 at alpha 64, m is -6272 and the step is -25, giving 175. Falling channels shift
// negative values, so this relies on an arithmetic right shift.
int BlendChannel(int a, int b, int alpha) {
  const int d = b - a;
  const int m = d * alpha + 128;
  return Clamp8(a + ((m + (m >> 8)) >> 8));
}

COLORREF BlendColorRef(COLORREF a, COLORREF b, int alpha) {
  return RGB(BlendChannel(GetRValue(a), GetRValue(b), alpha), BlendChannel(GetGValue(a), GetGValue(b), alpha),
             BlendChannel(GetBValue(a), GetBValue(b), alpha));
}

COLORREF DimColorRef(COLORREF colour, int /*level*/) {
  // Works in 256ths: 0 becomes 16, 128 becomes 80 and 255 becomes 143, so black is lifted while
  // bright channels drop.
  auto dim = [](int c) { return Clamp8(c + ((4240 - 128 * c - ((c >> 1) & 0x7f)) >> 8)); };
  return RGB(dim(GetRValue(colour)), dim(GetGValue(colour)), dim(GetBValue(colour)));
}

void PatBltFrame(HDC dc, const RECT* r, int fw, int fh, DWORD rop) {
  const int w = r->right - r->left;
  const int h = r->bottom - r->top;
  // When the bars would meet or overlap, the whole rectangle is painted once instead.
  if (2 * fw >= w || 2 * fh >= h) {
    PatBlt(dc, r->left, r->top, w, h, rop);
    return;
  }
  PatBlt(dc, r->left, r->top, w, fh, rop);
  PatBlt(dc, r->left, r->bottom - fh, w, fh, rop);
  // The side bars run only between the top and bottom bars. Each pixel is painted once, which
  // matters for operations such as inversion, where a second pass would undo the first at the
  // corners.
  PatBlt(dc, r->left, r->top + fh, fw, h - 2 * fh, rop);
  PatBlt(dc, r->right - fw, r->top + fh, fw, h - 2 * fh, rop);
}

void FillFrameWithColor(HDC dc, const RECT* rect, int fw, int fh, COLORREF colour) {
  // The stock DC brush takes its colour from the DC, so no brush has to be created or deleted for
  // each colour.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
  const COLORREF oldColour = SetDCBrushColor(dc, colour);
  PatBltFrame(dc, rect, fw, fh, PATCOPY);
  SetDCBrushColor(dc, oldColour);
  SelectObject(dc, oldBrush);
}

void FillEvenFrame(HDC dc, const RECT* rect, int width, COLORREF colour) {
  FillFrameWithColor(dc, rect, width, width, colour);
}

void FillOutsideRect(HDC dc, const RECT* outer, const RECT* inner) {
  const COLORREF back = GetBkColor(dc);
  auto fill = [&](LONG l, LONG t, LONG r, LONG b) {
    if (r <= l || b <= t) return;
    RECT part = {l, t, r, b};
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &part, nullptr, 0, nullptr);
  };
  SetBkColor(dc, back);
  // The bands beside the inner rectangle use only the rows the two share; the full-width bands
  // below and above take the rest. With outer columns 0 to 100 and inner 20 to 60, the side bands
  // cover 0 to 20 and 60 to 100.
  const LONG top = std::max(inner->top, outer->top);
  const LONG bottom = std::min(inner->bottom, outer->bottom);
  fill(outer->left, top, std::min(inner->left, outer->right), bottom);
  fill(std::max(inner->right, outer->left), top, outer->right, bottom);
  fill(outer->left, bottom, outer->right, outer->bottom);
  fill(outer->left, outer->top, outer->right, top);
}

void DrawCenteredLabel(HDC dc, const wchar_t* text, const RECT* rect) {
  if (!text) return;
  const int length = lstrlenW(text);
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kLabelFont));
  SIZE extent = {0, 0};
  GetTextExtentPoint32W(dc, text, length, &extent);
  // Text that would leave less than two pixels spare gets the narrow font and is measured again,
  // because the new height sets y. If it is still too wide, the output call clips it.
  if (extent.cx > rect->right - rect->left - 2) {
    SelectObject(dc, QzGetUIFont(kLabelFontNarrow));
    GetTextExtentPoint32W(dc, text, length, &extent);
  }
  const UINT oldAlign = SetTextAlign(dc, TA_CENTER);
  const int x = (rect->left + rect->right) / 2;
  const int y = (rect->top + rect->bottom - extent.cy) / 2;
  // The opaque flag also fills the whole rectangle with the background colour, so an empty string
  // still paints the background, while a null text paints nothing.
  ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, rect, text, length, nullptr);
  SetTextAlign(dc, oldAlign);
  SelectObject(dc, oldFont);
}

void DrawToolButtonFrame(HDC dc, const RECT* rect, const ToolButtonState& state) {
  if (!state.checked && !state.pressed) return;
  RECT r = *rect;
  // A checked button keeps its middle, because DrawToolButtonFace has just filled it with the
  // half-tone; a button that is only pressed has its middle filled here.
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | (state.checked ? 0 : BF_MIDDLE));
}

void DrawToolButtonFace(HDC dc, const RECT* rect, const ToolButtonState& state) {
  if (state.checked) {
    // A checked button's face is a half-tone of face and highlight.
    HBRUSH brush = QzGetUIBrush(kUiBrushDither);
    if (brush) {
      // Pattern brushes are aligned to the DC's brush origin, so setting it to the button's corner
      // makes the half-tone start the same way in every button.
      SetBrushOrgEx(dc, rect->left, rect->top, nullptr);
      HGDIOBJ old = SelectObject(dc, brush);
      const COLORREF oldText = SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_HIGHLIGHT));
      const COLORREF oldBack = SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_FACE));
      PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, PATCOPY);
      SetTextColor(dc, oldText);
      SetBkColor(dc, oldBack);
      SelectObject(dc, old);
    }
    RECT inner = *rect;
    InflateRect(&inner, -1, -1);
    FrameRect(dc, &inner, Skin_GetBrush(COLOR_BTNFACE));
  }
  DrawToolButtonFrame(dc, rect, state);
}

void DrawToolButton(HDC dc, const RECT* rect, int glyphX, int glyphY, int image, const ToolButtonImages& images,
                    const ToolButtonState& state) {
  DrawToolButtonFace(dc, rect, state);
  const int x = rect->left + glyphX;
  const int y = rect->top + glyphY;
  if (state.enabled) {
    HIMAGELIST list = (state.checked || state.pressed || state.hot) && images.pressed ? images.pressed : images.normal;
    // A pressed or checked glyph moves one pixel right and down to look pushed in; a hot one
    // changes its image list but stays in place.
    const int offset = (state.checked || state.pressed) ? 1 : 0;
    if (!list) return;
    if (state.blended)
      ImageList_DrawEx(list, image, dc, x + offset, y + offset, 0, 0, CLR_DEFAULT, CLR_DEFAULT, ILD_BLEND25);
    else
      ImageList_Draw(list, image, dc, x + offset, y + offset, ILD_NORMAL);
    return;
  }
  // A disabled list that is the same as the normal one counts as having none, and the glyph is
  // then embossed from its mask.
  if (images.disabled && images.disabled != images.normal) {
    ImageList_Draw(images.disabled, image, dc, x, y, ILD_NORMAL);
    return;
  }
  if (!images.normal) return;
  // Embossed: the glyph's mask in highlight one pixel down-right, then in shadow.
  const COLORREF oldText = SetTextColor(dc, 0);
  // Black text on a white background makes the monochrome mask reach the raster operation as pure
  // black and white, whatever colours the caller had set.
  const COLORREF oldBack = SetBkColor(dc, 0xFFFFFF);
  const struct {
    int colour, dx;
  } passes[2] = {{COLOR_BTNHIGHLIGHT, 1}, {COLOR_BTNSHADOW, 0}};
  // The order matters: the shadow pass comes second and covers the highlight where they overlap,
  // so the highlight shows only along the lower right edges.
  for (const auto& pass : passes) {
    HGDIOBJ old = SelectObject(dc, GetSysColorBrush(pass.colour));
    IMAGELISTDRAWPARAMS params{};
    params.cbSize = sizeof(params);
    params.himl = images.normal;
    params.i = image;
    params.hdcDst = dc;
    params.x = x + pass.dx;
    params.y = y + pass.dx;
    params.rgbBk = CLR_DEFAULT;
    params.rgbFg = CLR_DEFAULT;
    params.fStyle = ILD_MASK | ILD_ROP;
    params.dwRop = kEmbossRop;
    ImageList_DrawIndirect(&params);
    SelectObject(dc, old);
  }
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

void PlacePopupRect(RECT* out, const RECT* reference, int width, int height) {
  if (!out || !reference) return;
  const int left = (reference->left + reference->right - width) / 2;
  // For a reference 900 high and a popup 300 high, the top lands 200 below the reference's top. A
  // popup taller than the reference starts level with it.
  const int top = reference->top + std::max<int>(0, (reference->bottom - reference->top - height) / 3);
  *out = {left, top, left + width, top + height};
  RECT desk;
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &desk, 0)) return;
  // Right and bottom are corrected first, left and top last, so a popup larger than the work area
  // keeps its top left corner in view.
  if (out->right > desk.right) OffsetRect(out, desk.right - out->right, 0);
  if (out->bottom > desk.bottom) OffsetRect(out, 0, desk.bottom - out->bottom);
  if (out->left < desk.left) OffsetRect(out, desk.left - out->left, 0);
  if (out->top < desk.top) OffsetRect(out, 0, desk.top - out->top);
}

void AnimateRectToWindow(HWND window, const wchar_t* caption, const RECT* from) {
  if (!window || !from) return;
  // DrawAnimatedRects draws the caption of the window it is given, so this hidden zero-size window
  // lends it the text. It is created on first use and reused.
  if (!g_animationWindow)
    g_animationWindow = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!g_animationWindow) return;
  SetWindowTextW(g_animationWindow, caption ? caption : L"");
  RECT to;
  GetWindowRect(window, &to);
  DrawAnimatedRects(g_animationWindow, IDANI_CAPTION, from, &to);
}

void AnimateRect_DestroyWindow() {
  if (g_animationWindow) DestroyWindow(g_animationWindow);
  // Cleared so that a later animation creates a new window instead of using a dead handle.
  // DestroyWindow works only on the thread that created the window.
  g_animationWindow = nullptr;
}

bool Media_IsStillImage(const QZMEDIA* media) {
  if (!media) return false;
  const MediaStream* video = media->FindStream(kMediaStreamVideo);
  // A still is a video stream whose frame rate is exactly zero; media without a video stream is
  // not a still.
  return video && video->frameRate == 0.0;
}

bool Event_IsStillImage(const QZEVENT* event) {
  if (!event || event->type != kMediaStreamVideo || !event->activeTake) return false;
  return Media_IsStillImage(event->activeTake->media);
}

QZMEDIA* Event_GetParentMedia(const QZEVENT* event) {
  if (!event || !event->activeTake || !event->activeTake->media) return nullptr;
  const QZMEDIA* media = event->activeTake->media;
  // Only media flagged as pseudo is asked for its source; null covers every other case, including
  // a failed query.
  if (!(media->flags & QZMEDIA_F_PSEUDO)) return nullptr;
  QZMEDIA* parent = nullptr;
  if (FAILED(media->GetSourceMedia(&parent, nullptr, nullptr, nullptr))) return nullptr;
  return parent;
}

HBRUSH Paint_OverlayBrush() { return QzGetUIBrush(kUiBrushOverlay); }

HBRUSH Paint_CrossfadeBrush() { return QzGetUIBrush(kUiBrushDither); }

bool Paint_CrossfadeFill(HDC dc, int left, int top, int right, int bottom, COLORREF ink, COLORREF paper) {
  HBRUSH brush = Paint_CrossfadeBrush();
  if (!dc || !brush) return false;
  static constexpr int kCoordinateLimit = 16384;
  left = std::clamp(left, -kCoordinateLimit, kCoordinateLimit);
  right = std::clamp(right, -kCoordinateLimit, kCoordinateLimit);
  // An empty box counts as success, since false tells the caller that the DC or the brush is
  // missing. Clamping the sides does not shift the pattern, which is aligned to the brush origin
  // and not to the box.
  if (right <= left || bottom <= top) return true;
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  const COLORREF oldText = SetTextColor(dc, ink);
  const COLORREF oldBk = SetBkColor(dc, paper);
  PatBlt(dc, left, top, right - left, bottom - top, PATCOPY);
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
  SelectObject(dc, oldBrush);
  return true;
}

void TrackView_HatchRect(HDC dc, const RECT* rect) {
  static constexpr DWORD kDestinationAndPattern = 0x00A000C9;
  HBRUSH brush = QzGetUIBrush(kUiBrushEmptyArea);
  if (!dc || !rect || !brush || rect->right <= rect->left || rect->bottom <= rect->top) return;
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  // The pattern takes the DC's current text and background colours, so the caller sets them first.
  // Where the pattern is white the destination stays as it is; where it is black it turns black.
  PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, kDestinationAndPattern);
  SelectObject(dc, oldBrush);
}

void Paint_PatternOverlay(HDC dc, const RECT* rect) {
  static constexpr DWORD kDestinationAndNotPattern = 0x000A0329;
  HBRUSH brush = Paint_OverlayBrush();
  if (!dc || !rect || !brush || rect->right <= rect->left || rect->bottom <= rect->top) return;
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  const COLORREF oldBk = SetBkColor(dc, RGB(0, 0, 0));
  // With these colours, pattern pixels in the white text colour turn the destination black, and
  // those in the black background colour leave it unchanged.
  const COLORREF oldText = SetTextColor(dc, RGB(255, 255, 255));
  const int oldMode = SetBkMode(dc, OPAQUE);
  PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, kDestinationAndNotPattern);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
  SelectObject(dc, oldBrush);
}

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  static constexpr int kCoordinateLimit = 16384;
  if (right <= left || bottom <= top) return;
  auto clamp = [](int v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); };
  RECT r = {clamp(left), clamp(top), clamp(right), clamp(bottom)};
  // This background colour stays on the DC after the call, so a caller that needs the old one has
  // to save it.
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
}
