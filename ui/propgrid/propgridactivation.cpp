/*
 * Supports an editor run over a grid row, and lets a closing window end such an editor first. The
 * guard marks the grid as a control parent for its own lifetime, and AfterEditor turns a Tab
 * ending into a selection move. The close path posts its messages instead of sending them, so the
 * editor's loop can finish before the window's close comes round again.
 */
#include "ui/propgrid/propgridactivation.h"

#include "framework/application.h"
#include "ui/popupdialog.h"
#include "ui/propgrid/propgrid.h"

PropGridActivation::PropGridActivation(CQzPropertyCtl* grid) : grid_(grid), window_(grid ? grid->Window() : nullptr) {
  if (window_) SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
}

PropGridActivation::~PropGridActivation() {
  if (window_ && IsWindow(window_))
    SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) & ~WS_EX_CONTROLPARENT);
}

void PropGridActivation::AfterEditor(int endReason) {
  // The grid window can be destroyed while the editor's loop runs, so the handle is tested again
  // here.
  if (!grid_ || !window_ || !IsWindow(window_)) return;
  if (endReason == QZPOPUP_END_TAB || endReason == QZPOPUP_END_SHIFTTAB)
    grid_->HandleKeyFromHandler(VK_TAB, 0, endReason == QZPOPUP_END_SHIFTTAB);
}

PropGridEditorEnd PropGrid_EndOpenEditor(CQzPropertyCtl* grid, HWND* asked) {
  auto* application = dynamic_cast<CQzApp*>(g_pQzApp);
  HWND popup = application ? application->HidingDialog() : nullptr;
  HWND window = grid ? grid->Window() : nullptr;
  HWND told = asked ? *asked : nullptr;
  if (asked) *asked = nullptr;
  if (!popup || !window || !IsWindow(popup)) return PropGridEditorEnd::kNone;
  // The innermost pop-up open (a number's slider over its editor): its
  // owner chain leads to the grid when it edits one of the grid's rows.
  for (HWND h = popup; h; h = GetParent(h)) {
    // GetParent gives a child's parent but a pop-up's owner, so the walk climbs through nested
    // pop-ups to the grid.
    if (h != window) continue;
    if (popup == told) return PropGridEditorEnd::kCannotEnd;
    PostMessageW(popup, QZWM_POPUP_CLOSE, QZPOPUP_END_ENTER, 0);
    if (asked) *asked = popup;
    return PropGridEditorEnd::kAsked;
  }
  return PropGridEditorEnd::kNone;
}

bool PropGrid_CloseWaitsForEditor(CQzPropertyCtl* grid, HWND* asked, HWND closing) {
  switch (PropGrid_EndOpenEditor(grid, asked)) {
    case PropGridEditorEnd::kAsked:
      // Queued after the editor's close request; the retry finds the editor gone, or matches it
      // against the note and gives up.
      PostMessageW(closing, WM_CLOSE, 0, 0);
      return true;
    case PropGridEditorEnd::kCannotEnd:
      return true;
    case PropGridEditorEnd::kNone:
      break;
  }
  return false;
}

RECT PropGrid_ValueCell(CQzPropertyCtl* grid, const tQZPROPERTYITEM* item) {
  RECT cell = item->rcValue;
  OffsetRect(&cell, -grid->ScrollX(), -grid->ScrollY());
  return cell;
}
