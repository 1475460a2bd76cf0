// What the numeric, list and colour handlers do around running their editor:
// the grid carries WS_EX_CONTROLPARENT while it runs, and an editor left with
// Tab or Shift+Tab moves the grid's selection on.
#pragma once

#include <windows.h>

#include "ui/propgridtypes.h"

class PropGridActivation {
 public:
  explicit PropGridActivation(CQzPropertyCtl* grid);
  ~PropGridActivation();
  PropGridActivation(const PropGridActivation&) = delete;
  PropGridActivation& operator=(const PropGridActivation&) = delete;
  void AfterEditor(int endReason);

 private:
  CQzPropertyCtl* grid_;
  HWND window_;
};

// The row's value cell in the grid's client coordinates.
RECT PropGrid_ValueCell(CQzPropertyCtl* grid, const tQZPROPERTYITEM* item);
