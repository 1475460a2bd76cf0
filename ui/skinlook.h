// What the toolkit asks of the skin when it restyles standard controls: the
// skinning switches, the skin's colours and brushes, the tooltip font and the
// frame painters. The skin engine implements it and start-up installs it;
// without one the toolkit runs unskinned with the system's colours (the skin's
// colour indices are the system's COLOR_* indices).
#pragma once

#include <windows.h>

#include <cstdint>

// Switches the toolkit reads.
enum QZSKINSWITCH : int32_t {
  QZSKIN_ON = 0,             // skinning is on at all
  QZSKIN_DIALOGS = 1,        // "Skin Dialogs for Tavro Colors"
  QZSKIN_TOOLBARS = 2,       // "Skin Toolbars for Tavro Colors"
  QZSKIN_TOOLTIPS = 3,       // "Skin Tooltips for Tavro Colors"
  QZSKIN_CUSTOMDRAW = 4,     // toolbars draw their buttons in skin colours
  QZSKIN_CLASSIC = 5,        // the classic look is selected
  QZSKIN_TOOLTIPFONTS = 6,   // the theme offers tooltip fonts
};

// Skin colour indices the toolkit uses.
enum : int {
  QZSKINCOLOR_WINDOW = 5,
  QZSKINCOLOR_WINDOWTEXT = 8,
  QZSKINCOLOR_HIGHLIGHTTEXT = 14,
  QZSKINCOLOR_FACE = 15,
  QZSKINCOLOR_SHADOW = 16,
  QZSKINCOLOR_FACETEXT = 18,
  QZSKINCOLOR_HIGHLIGHT = 20,
  QZSKINCOLOR_HOTTRACK = 22,
  QZSKINCOLOR_TOOLTIPTEXT = 23,
  QZSKINCOLOR_TOOLTIPBACK = 24,
};

// The frames the skin paints in the non-client area of standard controls.
enum QZSKINFRAME : int32_t {
  QZSKINFRAME_DIALOG = 5,
  QZSKINFRAME_EDIT = 10,
  QZSKINFRAME_LISTVIEW = 11,
  QZSKINFRAME_TREEVIEW = 12,
  QZSKINFRAME_LISTBOX = 13,
  QZSKINFRAME_STATIC = 14,
  QZSKINFRAME_BORDER = 15,  // the skinned border of a window's non-client area
};
constexpr DWORD kSkinFrameFlags = 0x1000000F;

class IQzSkinLook {
 public:
  virtual BOOL IsOn(QZSKINSWITCH which) = 0;
  virtual COLORREF Color(int index) = 0;
  // A brush the skin keeps; the caller never deletes it.
  virtual HBRUSH Brush(int index) = 0;
  // The theme's tooltip font, which the caller deletes; null when there is none.
  virtual HFONT CreateTooltipFont() = 0;
  // Paints the window's frame in its non-client area; FALSE when it painted nothing.
  virtual BOOL PaintFrame(HWND window, QZSKINFRAME frame, DWORD flags) = 0;
  // The colours of a check box, or of a combo box's edit, set into dc; the brush to paint with.
  virtual HBRUSH ButtonColours(HDC dc, HWND control) = 0;
  virtual HBRUSH ComboColours(HDC dc, HWND control) = 0;

 protected:
  ~IQzSkinLook() = default;
};

// Installs the look (null: none); returns the previous one.
IQzSkinLook* QzSkinLook_Install(IQzSkinLook* look);
IQzSkinLook* QzSkinLook_Get();

// Installs a look for its lifetime and puts the previous one back.
class CQzScopedSkinLook {
 public:
  explicit CQzScopedSkinLook(IQzSkinLook* look) : previous_(QzSkinLook_Install(look)) {}
  ~CQzScopedSkinLook() { QzSkinLook_Install(previous_); }
  CQzScopedSkinLook(const CQzScopedSkinLook&) = delete;
  CQzScopedSkinLook& operator=(const CQzScopedSkinLook&) = delete;

 private:
  IQzSkinLook* previous_;
};

// The switch as the installed look answers it; FALSE without a look.
BOOL Skin_IsOn(QZSKINSWITCH which);
// Skinning on and the switch on.
BOOL Skin_IsOnFor(QZSKINSWITCH which);
// The skin's colour, or the system colour of that index without a look.
COLORREF Skin_GetColor(int index);
// The skin's brush, or the system brush of that index without a look.
HBRUSH Skin_GetBrush(int index);
// Fills the window's client area with the face colour.
void Skin_FillClientWithFace(HWND window, HDC dc);
