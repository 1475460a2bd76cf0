// Showing or hiding a set of dialog items in one batch, filling the frame
// between two rectangles, and the skinned border of a window's non-client area.
#pragma once

#include <windows.h>

// One dialog item of a show/hide table: its control id and a flag the mode may test.
struct QZDIALOGITEMFLAG {
  int controlId;
  int flag;
};

enum : DWORD {
  QZSHOWITEMS_UNFLAGGED = 0x1,  // show the items whose flag is 0, hide the others (else the reverse)
  QZSHOWITEMS_ALL = 0x2,
  QZSHOWITEMS_NONE = 0x4,
};

void ShowDialogItems(HWND dialog, const QZDIALOGITEMFLAG* table, int count, DWORD mode);
// Fills the four bands of outer around inner, with PatBlt and rop or in the DC's background colour.
BOOL FillFrame(HDC dc, const RECT* outer, const RECT* inner, BOOL usePatBlt, DWORD rop);
// The skin's border over the window's non-client area (after the default
// WM_NCPAINT); nothing without a skin look.
void DrawSkinnedNcBorder(HWND window, HRGN updateRegion);
