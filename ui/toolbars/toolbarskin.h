// Drawing toolbar buttons through the skin engine: what a toolbar asks of the
// skin (elements by id and state, image strips, metrics, text), the skin
// state and background element of each button, and the grey drawing of
// disabled buttons when the skin is not used. The skin engine installs its
// painter at start-up; without one toolbars draw as the system does.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

// Skin states of a button.
enum : int {
  QZTBSKIN_NORMAL = 1,
  QZTBSKIN_HOT = 2,
  QZTBSKIN_PRESSED = 3,
  QZTBSKIN_DISABLED = 4,
  QZTBSKIN_CHECKED = 5,
  QZTBSKIN_HOTCHECKED = 6,
};
// Slots of a toolbar's skin element ids.
enum : int {
  QZTBSKIN_BACKGROUND = 0,
  QZTBSKIN_WHOLEDROPDOWN = 1,
  QZTBSKIN_WHOLEDROPDOWNARROW = 2,
  QZTBSKIN_SEPARATOR = 3,
  QZTBSKIN_DROPDOWN = 5,
  QZTBSKIN_SPLITARROW = 6,
  QZTBSKIN_IMAGEGAP = 7,
  QZTBSKIN_IMAGES_NORMAL = 8,
  QZTBSKIN_IMAGES_HOT = 9,
  QZTBSKIN_IMAGES_DISABLED = 10,
};

class IQzSkinElementPainter {
 public:
  virtual void DrawElement(HDC dc, int32_t element, int state, const RECT& rect) = 0;
  // Image index of an image-strip element at a point.
  virtual void DrawImage(HDC dc, int32_t element, int index, int x, int y) = 0;
  virtual SIZE ImageSize(int32_t element) = 0;
  virtual int ElementWidth(int32_t element) = 0;
  virtual int Metric(int32_t element) = 0;
  virtual POINT PressedOffset() = 0;
  virtual void DrawText(HDC dc, const wchar_t* text, const RECT& rect, int state) = 0;
  // The image list of an image-strip element, owned by the skin; null when it has none.
  virtual HIMAGELIST ImageList(int32_t) { return nullptr; }

 protected:
  ~IQzSkinElementPainter() = default;
};

// Installs the painter (null: none); returns the previous one.
IQzSkinElementPainter* QzSkinElementPainter_Install(IQzSkinElementPainter* painter);
IQzSkinElementPainter* QzSkinElementPainter_Get();

// The skin state of a custom-draw item state.
int ToolbarSkin_State(UINT itemState);
// The background slot of a button style.
int ToolbarSkin_BackgroundSlot(BYTE style);

// Draws one button (item pre-paint) with the skin elements of ids (11 slots).
void ToolbarSkin_DrawButton(HWND control, const NMTBCUSTOMDRAW& draw, const int32_t* ids, int openDropDown,
                            IQzSkinElementPainter* painter);
// Draws a disabled drop-down button or button with text grey; false when the
// button is not one to draw so (the system draws it).
bool ToolbarSkin_DrawDisabled(HWND control, const NMTBCUSTOMDRAW& draw);
