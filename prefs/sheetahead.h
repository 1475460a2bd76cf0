// The open Preferences sheet makes its pages ahead while the user reads it.
// The property sheet makes a page only when it is first selected, and making
// its windows is most of a first showing; so while the sheet is idle (its
// queue empty, no input waiting) the next page not made yet is made behind
// the user's page, one page per idle step: that
// page selected and the user's page selected back, with no page shown or
// hidden for it (the sheet stays visible and under the mouse throughout). The
// user's page hears nothing of the switch (it is not left, so nothing is
// read back, validated or marked changed), and no page is made ahead while
// the focus is in a text box (whose pending text the page would read on
// leaving), while the mouse is captured or while a dialog is over the sheet. A page made ahead fills its controls when it is made; its first
// real activation fills them again only when the working copy (or a device
// page's mark) changed since.
#pragma once

#include <windows.h>

struct PrefsSheetContext;

// Starts making the pages ahead on the shown sheet (stopped by SheetAhead_Stop).
void SheetAhead_Start(HWND sheet, PrefsSheetContext* context);
// Stops it and forgets the pages made ahead.
void SheetAhead_Stop();
// Whether the page procedure of `page` hears the sheet notification `code`:
// not the switches of the making ahead. On the first real activation of a
// page made ahead, marks it as filled when nothing changed since it was made.
bool SheetAhead_PassNotification(HWND page, UINT code);
// Called by every page at WM_WINDOWPOSCHANGING: during a switch of the
// making ahead no page is shown or hidden (the page made stays hidden, the
// user's page shown), so nothing over the sheet changes or paints.
void SheetAhead_HoldShowing(WINDOWPOS* position);
// How many pages the making ahead made on the open (or last) sheet.
int SheetAhead_MadeCount();
