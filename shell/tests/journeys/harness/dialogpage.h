// The controls a page adds below a system file dialog's own, as the user
// sees them placed: each row's label and combo box under the dialog's
// file-type label and combo, the information box from that label to the
// Cancel button with its fields reaching its right edge.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace journey {

class RunningProgram;

struct DialogPageRow {
  int label;
  int field;
};

struct DialogPagePlan {
  std::vector<DialogPageRow> rows;
  int box;
  std::vector<int> fields;  // in the box, reaching its right edge
};

// Whether the page's controls stand where the plan puts them against the
// dialog's controls now; the failure names the first control that does not.
::testing::AssertionResult PageLinedUp(HWND dialog, const DialogPagePlan& plan);

// The user drags the dialog's lower right corner by (dx, dy) with the mouse;
// true once the dialog has taken the new size.
bool DragDialogCorner(RunningProgram& program, HWND dialog, int dx, int dy);

}  // namespace journey
