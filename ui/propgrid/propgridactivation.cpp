#include "ui/propgrid/propgridactivation.h"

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
  if (!grid_ || !window_ || !IsWindow(window_)) return;
  if (endReason == QZPOPUP_END_TAB || endReason == QZPOPUP_END_SHIFTTAB)
    grid_->HandleKeyFromHandler(VK_TAB, 0, endReason == QZPOPUP_END_SHIFTTAB);
}

RECT PropGrid_ValueCell(CQzPropertyCtl* grid, const tQZPROPERTYITEM* item) {
  RECT cell = item->rcValue;
  OffsetRect(&cell, -grid->ScrollX(), -grid->ScrollY());
  return cell;
}
