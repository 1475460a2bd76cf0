/*
 * Checks where a page's added controls stand against a file dialog's own, and resizes that dialog
 * with the mouse. The layout check compares window rectangles in screen coordinates, so controls
 * with different parents can be compared directly. It reads the positions as they are at the call,
 * so after a drag it has to be called again to judge the new layout.
 */
#include "shell/tests/journeys/harness/dialogpage.h"

#include <dlgs.h>

#include <algorithm>
#include <string>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

namespace {

// The box's fields end this close to its right edge (its margin of a few
// dialog units).
constexpr int kFieldMarginPx = 16;
// The size grip grabbed this far inside the client area's corner.
constexpr int kCornerInsetPx = 4;

std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

}  // namespace

::testing::AssertionResult PageLinedUp(HWND dialog, const DialogPagePlan& plan) {
  RECT typeLabel, typeCombo, cancel;
  if (!GetWindowRect(GetDlgItem(dialog, stc2), &typeLabel) || !GetWindowRect(GetDlgItem(dialog, cmb1), &typeCombo) ||
      !GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel))
    return ::testing::AssertionFailure() << "the dialog has no file-type label, combo or Cancel button";
  // The page's controls are searched at any depth, while the dialog's own are taken as its direct
  // children. A control that is not found makes GetWindowRect fail, which the callers report by
  // its id.
  const auto rectOf = [&](int id, RECT* r) { return GetWindowRect(FindControl(dialog, id), r) != FALSE; };
  for (const DialogPageRow& row : plan.rows) {
    RECT label, field;
    if (!rectOf(row.label, &label) || !rectOf(row.field, &field))
      return ::testing::AssertionFailure() << "no control " << row.label << " or " << row.field;
    // Edges must match to the pixel: the field takes both sides of the file type's combo, the
    // label only the left side of its label.
    if (label.left != typeLabel.left || field.left != typeCombo.left || field.right != typeCombo.right)
      return ::testing::AssertionFailure() << "row " << row.field << ": label " << Describe(label) << ", field "
                                           << Describe(field) << "; the file type's label " << Describe(typeLabel)
                                           << ", combo " << Describe(typeCombo);
    if (label.right > field.left) return ::testing::AssertionFailure() << "label " << row.label << " runs under its field";
  }
  RECT box;
  if (!rectOf(plan.box, &box)) return ::testing::AssertionFailure() << "no box " << plan.box;
  // The box reaches to whichever ends further right: with Cancel ending at 590 and the combo at
  // 600, it must end at 600.
  const LONG right = std::max(cancel.right, typeCombo.right);
  if (box.left != typeLabel.left || box.right != right)
    return ::testing::AssertionFailure() << "the box " << Describe(box) << " does not span " << typeLabel.left << " to "
                                         << right;
  for (const int id : plan.fields) {
    RECT field;
    if (!rectOf(id, &field)) return ::testing::AssertionFailure() << "no field " << id;
    // A field lies strictly inside the box and ends near its right edge: for a box ending at 600,
    // a field's right edge from 584 to 599 passes.
    if (field.left <= box.left || field.right >= box.right || field.right < box.right - kFieldMarginPx)
      return ::testing::AssertionFailure() << "field " << id << " " << Describe(field) << " in the box " << Describe(box);
  }
  return ::testing::AssertionSuccess();
}

bool DragDialogCorner(RunningProgram& program, HWND dialog, int dx, int dy) {
  RECT before;
  if (!GetWindowRect(dialog, &before)) return false;
  // The dialog's size grip, in the corner of its client area.
  RECT client;
  GetClientRect(dialog, &client);
  const POINT from{client.right - kCornerInsetPx, client.bottom - kCornerInsetPx};
  const POINT to{from.x + dx, from.y + dy};
  program.Drag(dialog, from, to);
  // The size follows the pointer; a window manager may round it to its steps.
  return program.WaitUntil([&] {
    RECT now;
    // Half the asked growth is enough: a dialog 400 wide dragged by 50 passes from a width of 425,
    // and the height must pass in the same look.
    return GetWindowRect(dialog, &now) && now.right - now.left >= before.right - before.left + dx / 2 &&
           now.bottom - now.top >= before.bottom - before.top + dy / 2;
  });
}

}  // namespace journey
