// The value side of a property-grid row: lays out, paints and edits it. The
// grid calls a row's handler through this interface and never looks inside.
#pragma once

#include <windows.h>

#include <string>

#include "ui/propgrid/propgridtypes.h"

class CQzPropertyCtlControlHandler : public CQzPCH_CallbackInterface {
 public:
  void OnPopupChange(CQzPCH_CallbackInterface*, int, int) override {}
  virtual ~CQzPropertyCtlControlHandler() = default;
  virtual HRESULT Init(CQzPropertyCtl* grid, tQZPROPERTYITEM* item);
  virtual void Detach();
  virtual void Layout(tQZPROPERTYLAYOUT*) {}
  virtual void Paint(HDC dc, int scrollX, int scrollY);
  virtual BOOL OnCommand(HWND, WPARAM, LPARAM) { return 0; }
  virtual BOOL OnNotify(NMHDR*, LRESULT*) { return 0; }
  // Zero refuses (a deactivation the grid then retries).
  virtual BOOL Activate(BOOL activate);
  virtual LRESULT NotifyPopup(CQzPropertyCtlControlHandler* source, HWND popup, UINT message, WPARAM wParam,
                              LPARAM lParam);
  virtual int MeasureValueOverflow(HDC) { return 0; }
  virtual std::wstring GetText() const { return std::wstring(); }
  // Non-zero keeps the mouse until the button is released.
  virtual BOOL OnMouse(UINT, int, int) { return 0; }
  virtual BOOL OnDrop(void*, BOOL) { return 0; }
  virtual BOOL IsPopupOpen() const = 0;
  virtual BOOL HasPendingPopupChange() const = 0;

  CQzPropertyCtl* Grid() const { return grid_; }
  tQZPROPERTYITEM* Item() const { return item_; }
  BOOL IsActive() const { return active_; }

 protected:
  CQzPropertyCtl* grid_ = nullptr;
  tQZPROPERTYITEM* item_ = nullptr;
  BOOL active_ = FALSE;
  BOOL useKernelColors_ = FALSE;
};
