/*
 * Helpers that show or hide dialog items in one deferred batch, paint the frame between two
 * rectangles and let the skin draw a window's border.
 */
#include "ui/dialogitems.h"

#include "ui/skinlook.h"

void ShowDialogItems(HWND dialog, const QZDIALOGITEMFLAG* table, int count, DWORD mode) {
  if (!dialog || !table || count <= 0) return;
  HDWP batch = BeginDeferWindowPos(count);
  for (int i = 0; i < count && batch; ++i) {
    HWND item = GetDlgItem(dialog, table[i].controlId);
    if (!item) continue;
    bool show;
    // The first matching bit wins: ALL goes before NONE, and NONE before UNFLAGGED.
    if (mode & QZSHOWITEMS_ALL) show = true;
    else if (mode & QZSHOWITEMS_NONE) show = false;
    else if (mode & QZSHOWITEMS_UNFLAGGED) show = table[i].flag == 0;
    else show = table[i].flag != 0;
    // The batch handle can change with each call, and null means the batch is lost, which ends the
    // loop.
    batch = DeferWindowPos(batch, item, nullptr, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                               (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
  if (batch) EndDeferWindowPos(batch);
}

BOOL FillFrame(HDC dc, const RECT* outer, const RECT* inner, BOOL usePatBlt, DWORD rop) {
  if (!dc || !outer || !inner) return TRUE;
  // The side bands stop at inner's top and bottom, so no corner is painted twice; an inverting rop
  // would otherwise undo itself there.
  const RECT bands[4] = {
      {outer->left, outer->top, outer->right, inner->top},
      {outer->left, inner->bottom, outer->right, outer->bottom},
      {outer->left, inner->top, inner->left, inner->bottom},
      {inner->right, inner->top, outer->right, inner->bottom},
  };
  for (const RECT& band : bands) {
    if (band.right <= band.left || band.bottom <= band.top) continue;
    if (usePatBlt)
      PatBlt(dc, band.left, band.top, band.right - band.left, band.bottom - band.top, rop);
    else
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr);
  }
  return TRUE;
}

void DrawSkinnedNcBorder(HWND window, HRGN) {
  if (IQzSkinLook* look = QzSkinLook_Get()) look->PaintFrame(window, QZSKINFRAME_BORDER, kSkinFrameFlags);
}
