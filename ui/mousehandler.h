// Turns a window's raw mouse and focus messages into gesture notifications
// (press, drag, release, double-click, hover, leave, context menu, wheel),
// keeps the drag state between press and release, captures the mouse, shows
// tracking tooltips for the item under the cursor, and scrolls the window
// while a drag is held outside it or after a middle click. A window derives
// from it and passes every message through HandleMessage first.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "framework/draghandler.h"
#include "ui/tooltipctl.h"

enum QZMOUSEOPTION : DWORD {
  QZMOUSE_CAPTURE = 0x0002,
  QZMOUSE_ESCAPECANCELS = 0x0004,
  QZMOUSE_CANCELCOMMAND = 0x0008,
  QZMOUSE_CONTEXTMENU = 0x0010,
  QZMOUSE_TAKEFOCUS = 0x0020,
  QZMOUSE_DBLCLKASPRESS = 0x0040,
  QZMOUSE_KEEPCURSOR = 0x0080,
  QZMOUSE_NONCLIENT = 0x0100,
  QZMOUSE_DRAGSCROLL = 0x0200,
  QZMOUSE_WHEELSCROLL = 0x0400,
  QZMOUSE_LEAVE = 0x0800,
  QZMOUSE_HOVER = 0x1000,
  QZMOUSE_TOOLTIPS = 0x2000,
};

// The state word: kind in the low byte, non-client bit, button in the high byte.
enum : DWORD {
  QZGESTURE_KINDMASK = 0xFF,
  QZGESTURE_PRESSED = 1,      // becomes a drag once the mouse leaves the slop square
  QZGESTURE_DRAGGING = 2,
  QZGESTURE_TRACKING = 3,     // every move is delivered, never a drag
  QZGESTURE_DOUBLECLICK = 4,
  QZGESTURE_WHEELSCROLL = 5,  // the whole word: middle-button auto-scroll
  QZGESTURE_NONCLIENT = 0x100,
  QZGESTURE_LEFT = 0x01000000,
  QZGESTURE_MIDDLE = 0x02000000,
  QZGESTURE_RIGHT = 0x04000000,
  QZGESTURE_X1 = 0x10000000,
  QZGESTURE_X2 = 0x20000000,
  QZGESTURE_BUTTONMASK = 0xFF000000,
};

// What OnButtonDown answers.
enum : int { QZGESTURECODE_NONE = 1, QZGESTURECODE_PRESS = 2, QZGESTURECODE_DRAG = 3, QZGESTURECODE_TRACK = 4 };

// Key flags of QzMouse_GetKeys.
enum : DWORD {
  QZKEY_LBUTTON = 0x1,
  QZKEY_RBUTTON = 0x2,
  QZKEY_SHIFT = 0x4,
  QZKEY_CONTROL = 0x8,
  QZKEY_MBUTTON = 0x10,
  QZKEY_ALT = 0x20,
};

struct QZMOUSETIP {
  static constexpr DWORD kOverItem = 0x1;  // over the item rectangle instead of below the cursor
  static constexpr int kTextCapacity = 2048;
  DWORD flags;
  RECT item;
  wchar_t text[kTextCapacity];
  int32_t skin[2];
};

struct QZSCROLLSTATE {
  int64_t x, y, xMin, xMax, yMin, yMax;
  double xScale, yScale;
};

struct QZDRAGSCROLLSETTINGS {
  static constexpr DWORD kHorizontal = 0x1, kVertical = 0x2, kWhileControl = 0x8, kCrossAxis = 0x10;
  DWORD flags = kHorizontal | kVertical;
  DWORD tickInterval = 10;     // milliseconds
  float speed = 0.3f;          // positions per pixel of distance per tick
  float crossFactor = 0.1f;    // per pixel
  RECT limit{-0x20000000, -0x20000000, 0x1FFFFFFF, 0x1FFFFFFF};  // offsets from the client rectangle
};

// The middle-button auto-scroll's origin and what can scroll.
struct QZWHEELSCROLL {
  HWND window;
  POINT origin;
  BOOL canScrollX, canScrollY;
};

class CQzMouseHandler : public CQzDragHandler {
 public:
  static constexpr UINT_PTR kTipTimer = 0x5A61;
  static constexpr UINT kTipTimerPeriod = 200;
  static constexpr int kDragSlop = 2;
  static constexpr int kWheelOriginRadius = 8;  // a release this close to the origin keeps the scroll running
  static constexpr int kTipBelowCursor = 20;
  static constexpr int kTipAboveCursor = 4;

  explicit CQzMouseHandler(DWORD options);
  ~CQzMouseHandler() override;

  BOOL OnDragTick(MSG* msg) override;
  virtual int OnButtonDown(HWND window, UINT message, int x, int y, DWORD keys);
  virtual void OnButtonUp(HWND window, UINT message, int x, int y, DWORD keys, DWORD state);
  virtual void OnMouseMove(HWND window, int x, int y, DWORD keys, DWORD state);
  virtual BOOL OnDoubleClick(HWND window, UINT message, int x, int y, DWORD keys);
  virtual int HitTest(HWND window, int x, int y);
  virtual HCURSOR GetCursor(HWND window, int hit);
  virtual void OnCancelDrag(HWND window);
  virtual void OnFocus(HWND window, BOOL gained);
  virtual void OnContextMenu(HWND window, int x, int y, BOOL fromKeyboard);
  virtual void OnMouseLeave(HWND window);
  virtual void OnMouseHover(HWND window);
  virtual BOOL GetToolTip(HWND window, int x, int y, QZMOUSETIP* tip);
  virtual int OnNcButtonDown(HWND window, UINT message, int x, int y, DWORD keys);
  virtual void OnNcButtonUp(HWND window, UINT message, int x, int y, DWORD keys, DWORD state);
  virtual BOOL OnNcDoubleClick(HWND window, UINT message, int x, int y, DWORD keys);
  virtual BOOL OnNcHitTest(HWND window, int x, int y, LRESULT* hitResult, int* hit);
  virtual void OnNcMouseMove(HWND window, int x, int y, DWORD keys, DWORD state);
  virtual BOOL OnMouseWheel(HWND window, int x, int y, DWORD keys, int delta);
  virtual BOOL OnBeginDrag(HWND window, int x, int y, DWORD keys, DWORD state);
  virtual void GetScrollState(HWND window, QZSCROLLSTATE* state);
  virtual void SetScrollState(HWND window, const QZSCROLLSTATE* old, int64_t x, int64_t y);
  virtual BOOL QueryWheelScroll(HWND window, QZWHEELSCROLL* wheel);

  BOOL HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void CancelDrag(HWND window);
  BOOL UpdateToolTip(HWND window, int x, int y);
  void HideToolTip(HWND window, BOOL suppress);

  DWORD State() const { return state_; }
  DWORD Options() const { return options_; }
  int LastHit() const { return hit_; }
  BOOL ToolTipShown() const { return tipShown_; }
  HWND ToolTipWindow() const { return tooltip_.Window(); }
  const QZMOUSETIP& CurrentTip() const { return tip_; }
  // Where the tooltip was last placed, in screen coordinates.
  POINT ToolTipPosition() const { return tipPosition_; }
  BOOL DragTickActive() const { return dragTickActive_; }
  void SetAutoScrollEnabled(BOOL on) { enabled_ = on ? TRUE : FALSE; }
  QZDRAGSCROLLSETTINGS& ScrollSettings() { return settings_; }

 protected:
  // The tick clock in milliseconds; tests replace it.
  virtual DWORD TickNow();
  // The cursor position in screen coordinates; tests replace it.
  virtual POINT CursorNow();

 private:
  // mousehandler.cpp
  BOOL OnButtonPress(HWND window, UINT message, WPARAM wParam, int x, int y);
  BOOL OnButtonRelease(HWND window, UINT message, WPARAM wParam, int x, int y);
  BOOL OnDoubleClickMessage(HWND window, UINT message, WPARAM wParam, int x, int y);
  void OnMove(HWND window, WPARAM wParam, int x, int y);
  BOOL OnNcButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The messages HandleMessage hands on whole, one each.
  BOOL HandleSetCursor(HWND window, LPARAM lParam, LRESULT* result);
  BOOL HandleContextMenu(HWND window, int x, int y);
  BOOL HandleHitTest(HWND window, int x, int y, LRESULT* result);
  BOOL HandleWheel(HWND window, WPARAM wParam, int x, int y, LRESULT* result);
  BOOL HandleHover(HWND window, int x, int y);
  BOOL HandleLeave(HWND window);
  BOOL BeginDrag(HWND window, int x, int y, DWORD keys);
  void StartGesture(HWND window, DWORD state, int x, int y, DWORD keys);
  void DeliverMove(HWND window, int x, int y, DWORD keys);
  static POINT WindowOffset(HWND window);
  // mousetooltip.cpp
  BOOL CreateToolTip(HWND window);
  void PlaceToolTip(HWND window, int x, int y);
  // mousedragscroll.cpp
  void StartDragScroll(HWND window, BOOL nonClient, int x, int y, DWORD keys);
  void StartWheelScroll(HWND window, int x, int y);
  void EndWheelScroll(HWND window);
  bool InWheelOrigin(int x, int y) const;
  void SetDragTick(HWND window, BOOL on);

  DWORD state_ = 0;
  DWORD options_;
  BOOL updateCursor_;
  int hit_ = 0;
  int pressX_ = 0, pressY_ = 0;
  DWORD contextMenuPending_;
  BOOL enabled_ = TRUE;
  BOOL inContextMenu_ = FALSE;
  HWND leaveTracked_ = nullptr;
  HWND hoverTracked_ = nullptr;
  CQzToolTipCtl tooltip_;
  QZMOUSETIP tip_{};
  TTTOOLINFOW toolInfo_{};
  BOOL tipShown_ = FALSE;
  BOOL tipSuppressed_ = FALSE;
  int tipX_ = -1, tipY_ = -1;
  POINT tipPosition_{0, 0};
  QZWHEELSCROLL wheel_{};
  DWORD hoverTime_ = HOVER_DEFAULT;
  QZDRAGSCROLLSETTINGS settings_;
  int mouseX_ = 0, mouseY_ = 0;
  DWORD mouseKeys_ = 0;
  DWORD lastTick_ = 0;
  BOOL ticked_ = FALSE;
  BOOL edgeMode_ = TRUE;
  int originX_ = 0, originY_ = 0;
  double accX_ = 0, accY_ = 0;
  QZSCROLLSTATE scrollState_{};
  BOOL dragTickActive_ = FALSE;
  HWND dragWindow_ = nullptr;
  BOOL nonClientDrag_ = FALSE;
};

// The current key flags from the keyboard state (QZKEY_*).
DWORD QzMouse_GetKeys();
// While the window holds the capture, it is sent WM_SETCURSOR with the hit
// code of the point so that the cursor follows the drag.
void QzMouse_UpdateCaptureCursor(HWND window, int x, int y);
