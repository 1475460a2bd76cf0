// The base of controls made of rectangular items that light up under the
// mouse, press while the left button is held over them and are chosen by a
// release over the same item. A derived control lists its items through
// GetNextItem and paints them; the base tracks the hot and pressed items,
// paints double-buffered through its paint handler and tells the parent of a
// choice by WM_COMMAND (the control's id, BN_CLICKED).
#pragma once

#include <windows.h>

#include <cstdint>

#include "ui/mousehandler.h"
#include "ui/painthandler.h"
#include "ui/wnd.h"

// Item states handed to PaintItem.
enum : DWORD {
  QZHOTSPOT_NORMAL = 0,
  QZHOTSPOT_HOT = 0x1,
  QZHOTSPOT_PRESSED = 0x2,  // the hot item while the button is held
  QZHOTSPOT_DISABLED = 0x4,
  QZHOTSPOT_SELECTED = 0x8,
};

class CQzHotspotCtl : public CQzWnd, public CQzMouseHandler, public CQzPaintHandler {
 public:
  static constexpr int64_t kNoItem = -1;
  static constexpr int kButtonFont = 104;

  explicit CQzHotspotCtl(DWORD mouseOptions);
  ~CQzHotspotCtl() override;

  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // Describes the item *iterator (0 first) in `item` and moves the iterator
  // on, to kNoItem after the last; with no such item the rectangle is empty
  // and the iterator kNoItem. client null: the window's client rectangle.
  virtual void GetNextItem(int64_t* iterator, RECT* item, const RECT* client);
  virtual int64_t GetSelection();
  virtual int64_t GetHotItem();
  virtual void SetSelection(int64_t item);
  virtual void SetHotItem(int64_t item);
  virtual void PaintBackground(HDC dc, const RECT& rect);
  virtual void PaintItem(HDC dc, const RECT& client, int64_t item, const RECT& itemRect, DWORD state);

  int HitTest(HWND window, int x, int y) override;
  int OnButtonDown(HWND window, UINT message, int x, int y, DWORD keys) override;
  void OnButtonUp(HWND window, UINT message, int x, int y, DWORD keys, DWORD state) override;
  void OnMouseMove(HWND window, int x, int y, DWORD keys, DWORD state) override;
  void OnCancelDrag(HWND window) override;
  HCURSOR GetCursor(HWND window, int hit) override;
  void OnPaint(CQzWSkynPaintHandler& context) override;

  int64_t PressedItem() const { return pressed_; }
  // Background and every item in its state, into dc.
  void PaintAll(HDC dc, const RECT& client);

 protected:
  // Hot and pressed become none; the control is repainted.
  void ClearHotAndPressed();
  void Repaint();
  // The user chose the item: it becomes the selection and the parent hears of it.
  void ChooseItem(int64_t item);
  // The item under a client point, kNoItem for none.
  int64_t ItemAt(int x, int y);

  int64_t hot_ = kNoItem;
  int64_t pressed_ = kNoItem;
};

// The brush the parent gives for WM_CTLCOLORDLG, else the face brush.
HBRUSH QzHotspot_ParentBrush(HWND window, HDC dc);
