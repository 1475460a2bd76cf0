#include "shell/files/filedialog/pagelayout.h"

#include <dlgs.h>

#include <algorithm>
#include <vector>

namespace {

// Space between a label and its field and between the box and its fields,
// in dialog units of the page.
constexpr int kLabelGapDlu = 2;
constexpr int kBoxMarginDlu = 5;

// A control's rectangle in the page's client coordinates.
bool RectIn(HWND page, HWND control, RECT* rect) {
  if (!control || !GetWindowRect(control, rect)) return false;
  MapWindowPoints(HWND_DESKTOP, page, reinterpret_cast<POINT*>(rect), 2);
  return true;
}

// Left and right edges of a control; its top and height stay as they are
// (the dialog moves the page's controls down itself when it grows).
void PlaceAcross(HWND page, HWND control, int left, int right) {
  RECT now;
  if (!RectIn(page, control, &now) || right <= left) return;
  if (now.left == left && now.right == right) return;
  SetWindowPos(control, nullptr, left, now.top, right - left, now.bottom - now.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

int DluAcross(HWND page, int dlu) {
  RECT r{0, 0, dlu, 0};
  MapDialogRect(page, &r);
  return r.right;
}

}  // namespace

void PageLayout_Apply(HWND page, const PageLayoutPlan& plan) {
  HWND dialog = GetParent(page);
  RECT typeLabel, typeCombo, cancel;
  if (!dialog || !RectIn(page, GetDlgItem(dialog, cmb1), &typeCombo)) return;
  if (!RectIn(page, GetDlgItem(dialog, stc2), &typeLabel)) typeLabel = typeCombo;
  const int left = typeLabel.left;
  const int right = RectIn(page, GetDlgItem(dialog, IDCANCEL), &cancel) ? std::max(cancel.right, typeCombo.right)
                                                                        : typeCombo.right;
  // The page must be wide enough for what reaches the right edge.
  RECT client;
  GetClientRect(page, &client);
  const int margin = DluAcross(page, kBoxMarginDlu);
  if (client.right < right + margin) {
    RECT window;
    GetWindowRect(page, &window);
    SetWindowPos(page, nullptr, 0, 0, window.right - window.left + right + margin - client.right,
                 window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
  const int gap = DluAcross(page, kLabelGapDlu);
  for (size_t i = 0; i < plan.rowCount; ++i) {
    PlaceAcross(page, GetDlgItem(page, plan.rows[i].label), left, typeCombo.left - gap);
    PlaceAcross(page, GetDlgItem(page, plan.rows[i].field), typeCombo.left, typeCombo.right);
  }
  HWND box = GetDlgItem(page, plan.box);
  RECT boxWas;
  if (!RectIn(page, box, &boxWas)) return;
  const int dx = left - boxWas.left;
  // Everything but the rows moves with the box; the box's fields keep the
  // margin to its new right edge.
  std::vector<HWND> rowControls;
  for (size_t i = 0; i < plan.rowCount; ++i) {
    rowControls.push_back(GetDlgItem(page, plan.rows[i].label));
    rowControls.push_back(GetDlgItem(page, plan.rows[i].field));
  }
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == box || std::find(rowControls.begin(), rowControls.end(), child) != rowControls.end()) continue;
    RECT r;
    if (!RectIn(page, child, &r)) continue;
    const int* fieldsEnd = plan.fields + plan.fieldCount;
    const bool reaches = Inside(r, boxWas) && std::find(plan.fields, fieldsEnd, GetDlgCtrlID(child)) != fieldsEnd;
    PlaceAcross(page, child, r.left + dx, reaches ? right - margin : r.right + dx);
  }
  PlaceAcross(page, box, left, right);
  InvalidateRect(page, nullptr, TRUE);
}

void PageLayout_Queue(HWND page) {
  MSG pending;
  if (!PeekMessageW(&pending, page, kPageLayoutMessage, kPageLayoutMessage, PM_NOREMOVE))
    PostMessageW(page, kPageLayoutMessage, 0, 0);
}
