// Small helpers the device pages share for their drop-down lists, trackbars
// and value texts.
#pragma once

#include <windows.h>

// A page's controls by id. Under Wine every GetDlgItem is a round trip to the
// window server (the page's children are listed anew), and a page looks its
// controls up hundreds of times while it is made and filled, so a page that
// keeps its items (from its WM_INITDIALOG to its WM_NCDESTROY) looks each one
// up once; any other dialog's are looked up as GetDlgItem does.
void PageControls_KeepItems(HWND page);
void PageControls_ForgetItems(HWND page);
HWND PageControls_Item(HWND page, int id);
// The dialog item calls over PageControls_Item.
LRESULT PageControls_Send(HWND page, int id, UINT message, WPARAM wParam, LPARAM lParam);
void PageControls_SetText(HWND page, int id, const wchar_t* text);
void PageControls_SetInt(HWND page, int id, UINT value, BOOL isSigned);
UINT PageControls_GetText(HWND page, int id, wchar_t* text, int capacity);
void PageControls_SetCheck(HWND page, int id, UINT state);
UINT PageControls_IsChecked(HWND page, int id);
// Enables or disables a control, nothing when it already is so (disabling
// one asks the window server for the capture and the focus each time).
void PageControls_Enable(HWND page, int id, bool on);

// Adds a text with its item data; the new item's index, or -1.
int PageControls_AddComboItem(HWND page, int id, const wchar_t* text, LPARAM data);
// The index of the first item whose data equals `data`, or -1.
int PageControls_FindComboData(HWND page, int id, LPARAM data);
// The item data of the selection, or `none` without one.
LPARAM PageControls_SelectedData(HWND page, int id, LPARAM none);
// Widens the drop-down of a list to its longest text (never narrower than the box).
void PageControls_FitDropWidth(HWND page, int id);
// A trackbar's range and position.
void PageControls_SetTrackbar(HWND page, int id, int minimum, int maximum, int position);
// Shows an integer scaled down by `decimals` places ("25" with 2 as "0.25").
void PageControls_SetFixed(HWND page, int id, int value, int decimals);
// Shows a number with one decimal.
void PageControls_SetOneDecimal(HWND page, int id, double value);
// A string of the program's table.
void PageControls_LoadText(UINT id, wchar_t* text, int capacity);
// The file dialog over `path` (of `capacity` characters, at most 260) with
// the title and the filter ("name|pattern|...") of the program's table: true
// when the user chose another file, which `path` then holds.
bool PageControls_ChooseFile(HWND page, UINT titleId, UINT filterId, wchar_t* path, int capacity);
// Holds a shown control's drawing (WM_SETREDRAW) while the page fills it: a
// drop-down list or a list view filled item by item lays itself out again
// after each item, and under Wine each layout is several round trips to the
// window server. The control is drawn anew when the hold ends.
class PageControls_HeldRedraw {
 public:
  PageControls_HeldRedraw(HWND page, int id);
  ~PageControls_HeldRedraw();
  PageControls_HeldRedraw(const PageControls_HeldRedraw&) = delete;
  PageControls_HeldRedraw& operator=(const PageControls_HeldRedraw&) = delete;

 private:
  HWND control_ = nullptr;
};
