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

// What a window's close found of the grid's pop-up editors.
enum class PropGridEditorEnd {
  kNone,       // none open: the window closes now
  kAsked,      // one was told to end: the close comes again once its loop has
  kCannotEnd,  // the one told before is still open: the close is given up
};

// When a pop-up editor of the grid's rows is open (a value being typed,
// spun or chosen), tells it to close as Enter closes it, keeping what it
// holds: a window about to close waits for the editor's loop to end before
// it takes the grid away. `asked` is the window's note of the editor it told
// last (null at first). An editor told already and still open cannot end now
// (its loop is not the one running, as while a box over it is up): it is not
// told again, so that a close coming again and again cannot spin, and the
// note is cleared for the user's next close.
PropGridEditorEnd PropGrid_EndOpenEditor(CQzPropertyCtl* grid, HWND* asked);
// A window's WM_CLOSE while a value is still being typed in its grid takes
// the value first (the editor's loop is running on the grid): true when the
// close waits, coming again to `closing` once the editor has ended, or is
// given up because the editor cannot end now; false when it goes on now.
bool PropGrid_CloseWaitsForEditor(CQzPropertyCtl* grid, HWND* asked, HWND closing);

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
