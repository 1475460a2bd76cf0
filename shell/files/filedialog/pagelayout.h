// The controls an open or import dialog's page adds, laid out against the
// system dialog's own: each row's label and combo box line up with the
// file-type label and combo, the information box spans the dialog from that
// label to the Cancel button, the fields in it reach its right edge, and the
// page's other controls move with the box. Done when the page is made and
// again each time the dialog is resized.
#pragma once

#include <windows.h>

#include <cstddef>

struct PageLayoutRow {
  int label;
  int field;
};

struct PageLayoutPlan {
  const PageLayoutRow* rows;
  size_t rowCount;
  int box;             // the information group box
  const int* fields;   // the fields in the box that reach its right edge
  size_t fieldCount;
};

// Lays the page's controls out by the plan against the dialog that holds
// the page (its parent). Nothing moves when the dialog has no file-type
// combo. Doing it again without a change of the dialog moves nothing.
void PageLayout_Apply(HWND page, const PageLayoutPlan& plan);

// Asks the page to lay itself out once the dialog has placed its own
// controls after a resize (the page's hook calls this on WM_SIZE and the
// layout on kPageLayoutMessage).
constexpr UINT kPageLayoutMessage = WM_APP + 40;
void PageLayout_Queue(HWND page);
