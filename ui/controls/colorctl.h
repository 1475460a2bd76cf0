// The colour control: a swatch showing a colour (over a grey and white check
// when it is not opaque) with an optional drop-down arrow. The arrow or the
// Down key opens a drop-down colour picker; a click on the swatch or Enter
// opens the system's colour dialog. With QZCOLORCTL_NOTIFY the parent hears
// of it as WM_COMMAND (control id, QZCOLORCTLN_* code, control window).
#pragma once

#include <windows.h>

#include "kernel/base/qzmetric.h"
#include "ui/images/dibblend.h"
#include "ui/painthandler.h"
#include "ui/wnd.h"

// Window styles (low bits).
constexpr DWORD QZCOLORCTL_ARROW = 0x1;
constexpr DWORD QZCOLORCTL_HOT = 0x10;
constexpr DWORD QZCOLORCTL_NOTIFY = 0x1000;
constexpr DWORD QZCOLORCTL_KEEPALPHA = 0x2000;
// The style bits handed on to the drop-down picker.
constexpr DWORD QZCOLORCTL_PICKERBITS = 0x2F0E;

// Messages.
constexpr UINT QZCCM_SETCOLOR = 1536;  // lParam: const tQZDIBPIXEL*
constexpr UINT QZCCM_GETCOLOR = 1537;  // lParam: tQZDIBPIXEL* filled; answers 1
// Ends an open drop-down with a choice when the low word of wParam is 0,
// leaving the focus where it is.
constexpr UINT QZCCM_ENDDROPDOWN = 1548;

// Notification codes.
constexpr WORD QZCOLORCTLN_DROPPED = 0;
constexpr WORD QZCOLORCTLN_CHANGED = 1;
constexpr WORD QZCOLORCTLN_CHOSEN = 2;
constexpr WORD QZCOLORCTLN_DISMISSED = 3;
constexpr WORD QZCOLORCTLN_PICKERCLOSED = 4;

constexpr int kQzColorCtlPickerId = 22;
constexpr int kQzColorCtlDropWidth = 200;
constexpr int kQzColorCtlDropHeight = 120;
inline constexpr wchar_t kQzDropColorPickerClass[] = L"DropColor_ClrPicker";
inline constexpr wchar_t kQzColorCtlClass[] = L"QzColorCtl";

class CQzColorCtl : public CQzWnd, public CQzPaintHandler {
 public:
  CQzColorCtl();
  ~CQzColorCtl() override;

  HRESULT Create(HWND parent, int id, DWORD style, DWORD exStyle);
  void SetColor(const tQZDIBPIXEL& colour);
  void GetColor(tQZDIBPIXEL* colour) const;
  void SetMixed(bool mixed);
  bool IsMixed() const { return mixed_; }
  // Where the swatch keeps its custom colours (none: the program's own list).
  void SetSettings(HQZMETRIC settings) { settings_ = settings; }
  void InvalidateWell();

  bool IsDropDownOpen() const { return dropOpen_; }
  HWND DropDownPicker() const { return dropPicker_; }
  HWND DropDownPopup() const { return dropPopup_; }

  // Geometry of the client area: the swatch, the arrow and the well.
  RECT SwatchRect() const;
  RECT ArrowRect() const;
  RECT WellRect() const;
  RECT WellContentRect() const;
  // 1 on the swatch, 2 on the arrow, 0 outside.
  int HitTest(POINT point) const;

  // The colour control of a window; null for any other window.
  static CQzColorCtl* FromControl(HWND window);

  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint(CQzWSkynPaintHandler& context) override;

  // The two fills of the well's check: over mid grey and over white.
  static void CheckColours(const tQZDIBPIXEL& colour, COLORREF* overGrey, COLORREF* overWhite);
  // Which band a row of the check (from 0) is in: the top band is a row short.
  static int CheckBand(int row) { return (row + 1) / kCheckSquare; }
  static constexpr int kCheckSquare = 5;

 private:
  static constexpr int kPressed = 0x1, kHot = 0x2;
  DWORD Style() const;
  void Notify(WORD code);
  void OnButtonDown(POINT point);
  void OnMouseMove(POINT point);
  void OnButtonUp(POINT point);
  void RunSystemDialog();
  void RunDropDown();
  void Repaint();
  bool IsDropWindow(HWND window) const;
  static int DropFilter(MSG* msg, int phase, void* data);
  void RunOwnDropLoop();
  static INT_PTR CALLBACK DropProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  int swatchState_ = 0;
  int arrowState_ = 0;
  bool focused_ = false;
  bool mixed_ = false;
  tQZDIBPIXEL colour_{0, 0, 0, 1.0f};
  int splitX_ = 0;
  bool dropOpen_ = false;
  bool restoreFocus_ = false;
  int dropEndChoice_ = -1;  // set by a sent message that ends the drop-down: 0 none, 1 a choice
  HWND dropPicker_ = nullptr;
  HWND dropPopup_ = nullptr;
  int pressedPart_ = 0;
  bool tracking_ = false;
  bool classAcquired_ = false;
  HQZMETRIC settings_ = nullptr;
};

