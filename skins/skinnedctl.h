// A skinned standard control of a dialog, attached by the control handler.
// Stand-in: the skinned button, static, fader, tab, scroll bar, trackbar,
// spinner, progress, combo box and edit controls (the skin's window controls,
// subsystem 30) replace it; until then an attached control keeps the system's
// drawing and only records that it is attached.
#pragma once

#include <windows.h>

#include <cstdint>

class CQzWSkynManager;
class CQzWSkynCtlHandler;

enum WSKYN_CTL_CLASS : int32_t {
  WSKYN_CTL_BUTTON = 0,
  WSKYN_CTL_STATIC,
  WSKYN_CTL_FADER,
  WSKYN_CTL_TAB,
  WSKYN_CTL_SCROLLBAR,
  WSKYN_CTL_TRACKBAR,
  WSKYN_CTL_SPINNER,
  WSKYN_CTL_DONEBAR,
  WSKYN_CTL_COMBOBOX,
  WSKYN_CTL_EDIT,
};

class CQzWSkynCtl {
 public:
  CQzWSkynCtl(CQzWSkynManager* manager, int32_t ctlClass) : manager_(manager), ctlClass_(ctlClass) {}
  virtual ~CQzWSkynCtl() = default;
  virtual HRESULT Attach(CQzWSkynCtlHandler* handler, HWND parent, HWND control, int32_t id);
  virtual void Detach();
  // Nonzero when the message about the control was handled, with its result.
  virtual BOOL OnMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  int32_t CtlClass() const { return ctlClass_; }
  HWND Control() const { return control_; }

 private:
  CQzWSkynManager* manager_;
  int32_t ctlClass_;
  HWND control_ = nullptr;
};
