// What the numeric, list and colour handlers do around running their editor:
// the grid carries WS_EX_CONTROLPARENT while it runs, and an editor left with
// Tab or Shift+Tab moves the grid's selection on.
#pragma once

#include <windows.h>

#include "ui/propgrid/propgridtypes.h"

class PropGridActivation {
 public:
  explicit PropGridActivation(CQzPropertyCtl* grid);
  ~PropGridActivation();
  PropGridActivation(const PropGridActivation&) = delete;
  PropGridActivation& operator=(const PropGridActivation&) = delete;
  void AfterEditor(int endReason);
  HWND GridWindow() const { return window_; }

 private:
  CQzPropertyCtl* grid_;
  HWND window_;
};

// When a pop-up editor of the grid's rows is open (a value being typed,
// spun or chosen), tells it to close as Enter closes it, keeping what it
// holds, and answers true: a window about to close waits for the editor's
// loop to end before it takes the grid away. False when none is open.
bool PropGrid_EndOpenEditor(CQzPropertyCtl* grid);

// The row's value cell in the grid's client coordinates.
RECT PropGrid_ValueCell(CQzPropertyCtl* grid, const tQZPROPERTYITEM* item);

// Runs `editor` over the row's value cell as the in-place editor of `handler`,
// which hears of its edits; `open` points at the editor while it runs.
template <class Editor, class Handler>
void PropGrid_RunInPlaceEditor(Editor& editor, Editor*& open, Handler* handler, CQzPropertyCtl* grid,
                               const tQZPROPERTYITEM* item) {
  editor.callbackTarget = handler;
  open = &editor;
  PropGridActivation activation(grid);
  editor.RunPopup(PropGrid_ValueCell(grid, item), activation.GridWindow(), handler, QZPROPSOURCE_INPLACE);
  open = nullptr;
  activation.AfterEditor(editor.EndReason());
}
