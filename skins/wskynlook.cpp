/*
 * Gives the toolkit's controls their colours, brushes, tooltip font and frame, taking the loaded
 * skin's values and falling back to the system colours. Color chooses a value and Brush turns it
 * into a cached solid brush, so the painting and control methods go through those two. The look
 * owns the cached brushes and deletes them when the manager or the main skinning switch changes.
 */
#include "skins/wskynlook.h"

#include "skins/skincolours.h"
#include "skins/wskynmanager.h"

namespace {

bool IsColourIndex(int index) { return index >= 0 && index < CQzWSkynLook::kColourCount; }

}  // namespace

CQzWSkynLook::~CQzWSkynLook() { ReleaseBrushes(); }

// The manager is borrowed, not owned; its destructor passes null here so that no dangling pointer
// stays behind.
void CQzWSkynLook::SetManager(CQzWSkynManager* manager) {
  manager_ = manager;
  ReleaseBrushes();
}

void CQzWSkynLook::SetSwitch(QZSKINSWITCH which, BOOL on) {
  if (which >= 0 && which < kSwitchCount) switches_[which] = on ? TRUE : FALSE;
  // Color consults this switch, so brushes made under the old setting must go.
  if (which == QZSKIN_ON) ReleaseBrushes();
}

void CQzWSkynLook::ReleaseBrushes() {
  for (HBRUSH& brush : brushes_) {
    if (brush) DeleteObject(brush);
    brush = nullptr;
  }
}

BOOL CQzWSkynLook::IsOn(QZSKINSWITCH which) {
  // Skinning is on while the program's colour scheme runs.
  if (which == QZSKIN_ON && Skin_IsSchemeOn()) return TRUE;
  return which >= 0 && which < kSwitchCount ? switches_[which] : FALSE;
}

COLORREF CQzWSkynLook::Color(int index) {
  // The program's colour scheme, while it is on, before the skin's elements.
  if (Skin_IsSchemeOn() && IsColourIndex(index) && QzIsUIColorSet(index)) return QzGetSysColor(static_cast<DWORD>(index));
  // A colour the loaded skin sets is drawn with; the built-in elements are
  // the system colours, which the skinning switch reads through the manager.
  if (manager_ && IsColourIndex(index)) {
    const int32_t id = WSkyn_ColourIdOfIndex(index);
    int overridden = 0;
    manager_->DescribeElement(id, nullptr, nullptr, &overridden);
    CQzWSkynElement* element = switches_[QZSKIN_ON] || overridden ? manager_->FindElement(id) : nullptr;
    if (element && element->Kind() == WSKYN_KIND_COLOR) return manager_->GetColorRef(id);
  }
  return GetSysColor(index);
}

HBRUSH CQzWSkynLook::Brush(int index) {
  if (!IsColourIndex(index)) return GetSysColorBrush(index);
  const COLORREF colour = Color(index);
  // System brushes are shared and stay out of the cache, whose brushes are deleted.
  if (colour == GetSysColor(index)) return GetSysColorBrush(index);
  HBRUSH& brush = brushes_[index];
  // A GDI brush cannot be recoloured, so a changed colour means a new brush, and a handle returned
  // earlier stops being valid.
  if (brush && brushColours_[index] != colour) {
    DeleteObject(brush);
    brush = nullptr;
  }
  if (!brush) {
    brush = CreateSolidBrush(colour);
    brushColours_[index] = colour;
  }
  return brush ? brush : GetSysColorBrush(index);
}

HFONT CQzWSkynLook::CreateTooltipFont() {
  if (!switches_[QZSKIN_TOOLTIPFONTS]) return nullptr;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
  return CreateFontIndirectW(&metrics.lfStatusFont);
}

BOOL CQzWSkynLook::PaintFrame(HWND window, QZSKINFRAME, DWORD) {
  if (!window || !IsWindow(window)) return FALSE;
  RECT outer;
  GetWindowRect(window, &outer);
  POINT clientOrigin{0, 0};
  ClientToScreen(window, &clientOrigin);
  RECT client;
  GetClientRect(window, &client);
  // A window at (100, 100) whose client area starts at (108, 131) gives left 8 and top 31.
  const int left = clientOrigin.x - outer.left, top = clientOrigin.y - outer.top;
  OffsetRect(&client, left, top);
  OffsetRect(&outer, -outer.left, -outer.top);
  if (EqualRect(&outer, &client)) return FALSE;  // no non-client frame to paint
  HDC dc = GetWindowDC(window);
  if (!dc) return FALSE;
  // Everything but the client area (and a scroll bar beside it) is the frame.
  ExcludeClipRect(dc, left, top, outer.right - left, outer.bottom - top);
  // The left border's width also serves as the right and bottom margin. FrameRect comes after the
  // fill, which would cover its line.
  HBRUSH shadow = Brush(QZSKINCOLOR_SHADOW);
  FillRect(dc, &outer, Brush(QZSKINCOLOR_WINDOW));
  FrameRect(dc, &outer, shadow);
  ReleaseDC(window, dc);
  return TRUE;
}

HBRUSH CQzWSkynLook::ButtonColours(HDC dc, HWND) {
  SetTextColor(dc, Color(QZSKINCOLOR_FACETEXT));
  SetBkColor(dc, Color(QZSKINCOLOR_FACE));
  return Brush(QZSKINCOLOR_FACE);
}

HBRUSH CQzWSkynLook::ComboColours(HDC dc, HWND) {
  SetTextColor(dc, Color(QZSKINCOLOR_WINDOWTEXT));
  SetBkColor(dc, Color(QZSKINCOLOR_WINDOW));
  return Brush(QZSKINCOLOR_WINDOW);
}

CQzWSkynLook* WSkyn_SkinLook() {
  static CQzWSkynLook look;
  return &look;
}
