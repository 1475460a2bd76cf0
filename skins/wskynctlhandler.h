// The control handler of a dialog, page or sheet: while the skin skins dialog
// controls it finds the window's standard child controls by window class
// (compared without case), attaches a skinned control to each and routes the
// parent's notifications about them to it: to the control of the window the
// message names (the static texts of a dialog often share one id), else to
// the first control of the message's id.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "skins/skinnedctl.h"
#include "skins/windowcontext.h"

class CQzWSkynManager;

class CQzWSkynCtlHandler : public IQzWSkynWindowContext {
 public:
  CQzWSkynCtlHandler() = default;
  ~CQzWSkynCtlHandler() override;
  CQzWSkynCtlHandler(const CQzWSkynCtlHandler&) = delete;
  CQzWSkynCtlHandler& operator=(const CQzWSkynCtlHandler&) = delete;

  HRESULT Attach(CQzWSkynManager* manager, HWND parent);
  void DetachAll();
  // The first control of an id (in z-order); the control of a window.
  CQzWSkynCtl* FindControl(int32_t id) const;
  CQzWSkynCtl* FindControlOf(HWND window) const;
  int AttachedCount() const { return static_cast<int>(controls_.size()); }
  bool IsAttached() const { return attached_; }
  // Nonzero when the message was consumed, with its result in *result.
  BOOL HandleMessage(CQzWSkynManager* manager, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT* result);

 private:
  struct Entry {
    int32_t id;
    HWND window;
    CQzWSkynCtl* control;
  };
  std::vector<Entry> controls_;  // ascending ids, z-order within an id
  bool attached_ = false;
};
