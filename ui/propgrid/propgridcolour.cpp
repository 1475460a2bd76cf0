/*
 * Holds a row's colour, paints it as a checked swatch and runs the colour editor over the value
 * cell. Colours from the selected objects enter through SetColor, the first one before the others,
 * since each later one is compared with it. While Activate runs the editor, popup_ points at it;
 * its changes return through OnPopupChange, which stores the colour and notifies the grid.
 */
#include "ui/propgrid/propgridcolour.h"

#include <algorithm>
#include <new>

#include "ui/propgrid/propgrid.h"
#include "ui/propgrid/propgridactivation.h"
#include "ui/propgrid/propgridcoloureditor.h"

namespace {
constexpr int kInsetX = 5, kInsetY = 2;
constexpr int kStripWidth = 5, kBandHeight = 5;
// Truncates rather than rounds: 0.5 becomes 127.
BYTE Channel(double x) { return static_cast<BYTE>(static_cast<int>(x * 255.0) & 0xFF); }
}  // namespace

CQzPropertyCtlControlHandler* CQzPCCH_Color::Create() { return new (std::nothrow) CQzPCCH_Color(); }

void CQzPCCH_Color::SetColor(const tQZDIBPIXEL* colour, BOOL first) {
  if (!colour) return;
  if (first) {
    colour_ = *colour;
    SetMixed(FALSE);
    if (popup_) popup_->SetColour(*colour, TRUE);
    return;
  }
  // An exact comparison; on a difference colour_ keeps the first object's colour and only the
  // mixed state records the rest.
  if (colour->red != colour_.red || colour->green != colour_.green || colour->blue != colour_.blue ||
      colour->alpha != colour_.alpha) {
    SetMixed(TRUE);
    text_.clear();
    if (popup_) popup_->SetMixed(TRUE);
  }
}

BOOL CQzPCCH_Color::HasPendingPopupChange() const { return popup_ && popup_->HasPendingChange(); }

void CQzPCCH_Color::CheckColours(const tQZDIBPIXEL& c, COLORREF* overGrey, COLORREF* overWhite) {
  // Blends the colour over 0.5 and over 1.0. Red 1.0 at alpha 0.5 gives 0.75 (191) over grey and
  // 1.0 (255) over white; at alpha 1 both fills are equal and the check vanishes.
  const double a = c.alpha;
  auto grey = [a](double x) { return Channel(((x - 0.5) * a + 0.5)); };
  auto white = [a](double x) { return Channel(a * (x - 1.0) + 1.0); };
  if (overGrey) *overGrey = RGB(grey(c.red), grey(c.green), grey(c.blue));
  if (overWhite) *overWhite = RGB(white(c.red), white(c.green), white(c.blue));
}

RECT CQzPCCH_Color::SwatchRect(int scrollX, int scrollY) const {
  RECT r = rcText_;
  OffsetRect(&r, -scrollX, -scrollY);
  InflateRect(&r, -kInsetX, -kInsetY);
  // Paint recognises the empty rectangle by its right edge not exceeding its left.
  if (r.right - r.left <= 1 || r.bottom - r.top <= 1) return RECT{};
  return r;
}

void CQzPCCH_Color::Paint(HDC dc, int scrollX, int scrollY) {
  CQzPCCH_Default::Paint(dc, scrollX, scrollY);
  if (!item_) return;
  const RECT swatch = SwatchRect(scrollX, scrollY);
  if (swatch.right <= swatch.left) return;
  const bool disabled = (item_->flags & QZPROPITEM_DISABLED) != 0;
  const COLORREF frameColour = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  HBRUSH frame = CreateSolidBrush(frameColour);
  FrameRect(dc, &swatch, frame);
  DeleteObject(frame);
  RECT inside = swatch;
  InflateRect(&inside, -1, -1);
  HBRUSH brushA, brushB;
  if (IsMixed()) {
    // The background colour fills the gaps between the white hatch lines, which needs the OPAQUE
    // mode set below.
    SetBkColor(dc, frameColour);
    brushA = CreateHatchBrush(HS_BDIAGONAL, RGB(255, 255, 255));
    brushB = CreateHatchBrush(HS_BDIAGONAL, RGB(255, 255, 255));
  } else {
    COLORREF overGrey, overWhite;
    CheckColours(colour_, &overGrey, &overWhite);
    brushA = CreateSolidBrush(overGrey);
    brushB = CreateSolidBrush(overWhite);
  }
  SetBkMode(dc, OPAQUE);
  for (int y = inside.top; y < inside.bottom; ++y) {
    const int row = y - inside.top;
    // Rows 0 to 3 start with brushB, rows 4 to 8 with brushA, rows 9 to 13 with brushB again; the
    // first band is one row short because of the added 1.
    bool useB = ((row + 1) / kBandHeight) % 2 == 0;
    for (int x = inside.left; x < inside.right; x += kStripWidth, useB = !useB) {
      RECT strip{x, y, std::min(x + kStripWidth, static_cast<int>(inside.right)), y + 1};
      FillRect(dc, &strip, useB ? brushB : brushA);
    }
  }
  SetBkMode(dc, TRANSPARENT);
  DeleteObject(brushA);
  DeleteObject(brushB);
}

BOOL CQzPCCH_Color::Activate(BOOL activate) {
  if (!activate) return popup_ ? FALSE : TRUE;
  if (!item_ || !grid_ || (item_->flags & (QZPROPITEM_HIDDEN | QZPROPITEM_DISABLED))) return TRUE;
  // The running editor pumps messages, so a second activation can arrive before the first returns.
  if (popup_) return FALSE;
  CQzPCCHDlg_Color editor;
  editor.SetColour(colour_, FALSE);
  if (IsMixed()) editor.SetMixed(TRUE);
  PropGrid_RunInPlaceEditor(editor, popup_, this, grid_, item_);
  return TRUE;
}

void CQzPCCH_Color::OnPopupChange(CQzPCH_CallbackInterface* source, int what, int code) {
  // A mixed editor has no single colour to store, so its reports stop here.
  if (what != QZPROPSOURCE_INPLACE || !popup_ || source != popup_ || popup_->IsMixed()) return;
  SetColor(&popup_->Colour(), TRUE);
  if (grid_ && item_) grid_->NotifyItemChanged(item_, code);
}
