/*
 * Reaches page controls through one lookup, PageControls_Item, which remembers the handles of
 * registered pages in two lists shared by all pages. The message helpers build on
 * PageControls_Send, where a missing control turns the call into a no-op that returns 0.
 * PageControls_ForgetItems has to follow PageControls_KeepItems when a page goes, since nothing
 * else removes its entries.
 */
#include "prefs/pages/pagecontrols.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

struct KeptItem {
  HWND page;
  int id;
  HWND item;  // null: the page has none with that id
};
std::vector<HWND> g_keptPages;  // GUI thread only, as the pages are
std::vector<KeptItem> g_keptItems;

bool Keeps(HWND page) { return std::find(g_keptPages.begin(), g_keptPages.end(), page) != g_keptPages.end(); }

}  // namespace

void PageControls_KeepItems(HWND page) {
  if (page && !Keeps(page)) g_keptPages.push_back(page);
}

void PageControls_ForgetItems(HWND page) {
  g_keptPages.erase(std::remove(g_keptPages.begin(), g_keptPages.end(), page), g_keptPages.end());
  g_keptItems.erase(std::remove_if(g_keptItems.begin(), g_keptItems.end(), [page](const KeptItem& k) { return k.page == page; }),
                    g_keptItems.end());
}

// An unregistered page gets a plain GetDlgItem and leaves no entry. For a kept page a null result
// is stored too but looked up again on each call, so a control created later is still found.
HWND PageControls_Item(HWND page, int id) {
  if (!Keeps(page)) return GetDlgItem(page, id);
  for (KeptItem& kept : g_keptItems) {
    if (kept.page != page || kept.id != id) continue;
    // Checked without a round trip: the page's own windows are this process's.
    if (kept.item && IsWindow(kept.item) && GetParent(kept.item) == page && GetDlgCtrlID(kept.item) == id) return kept.item;
    // The kept handle is null or no longer this page's control, so the entry is refreshed in place
    // and the id keeps a single entry.
    kept.item = GetDlgItem(page, id);
    return kept.item;
  }
  HWND item = GetDlgItem(page, id);
  g_keptItems.push_back({page, id, item});
  return item;
}

LRESULT PageControls_Send(HWND page, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = PageControls_Item(page, id);
  return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

void PageControls_SetText(HWND page, int id, const wchar_t* text) {
  PageControls_Send(page, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void PageControls_SetInt(HWND page, int id, UINT value, BOOL isSigned) {
  wchar_t text[20] = {};
  if (isSigned) swprintf(text, 20, L"%d", static_cast<int>(value));
  else swprintf(text, 20, L"%u", value);
  PageControls_SetText(page, id, text);
}

UINT PageControls_GetText(HWND page, int id, wchar_t* text, int capacity) {
  // Terminated first, so a missing control leaves an empty text and not the buffer's old contents.
  if (capacity > 0) text[0] = L'\0';
  return static_cast<UINT>(PageControls_Send(page, id, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(text)));
}

void PageControls_SetCheck(HWND page, int id, UINT state) { PageControls_Send(page, id, BM_SETCHECK, state, 0); }

UINT PageControls_IsChecked(HWND page, int id) { return static_cast<UINT>(PageControls_Send(page, id, BM_GETCHECK, 0, 0)); }

void PageControls_Enable(HWND page, int id, bool on) {
  HWND item = PageControls_Item(page, id);
  if (item && (IsWindowEnabled(item) != FALSE) != on) EnableWindow(item, on ? TRUE : FALSE);
}

int PageControls_AddComboItem(HWND page, int id, const wchar_t* text, LPARAM data) {
  // In a sorted list the text lands at its sorted place, so the data is attached by the returned
  // index. CB_ERR and CB_ERRSPACE are both negative.
  const LRESULT at = PageControls_Send(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at < 0) return -1;
  PageControls_Send(page, id, CB_SETITEMDATA, at, data);
  return static_cast<int>(at);
}

int PageControls_FindComboData(HWND page, int id, LPARAM data) {
  const int count = static_cast<int>(PageControls_Send(page, id, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (PageControls_Send(page, id, CB_GETITEMDATA, i, 0) == data) return i;
  return -1;
}

LPARAM PageControls_SelectedData(HWND page, int id, LPARAM none) {
  const LRESULT at = PageControls_Send(page, id, CB_GETCURSEL, 0, 0);
  return at < 0 ? none : PageControls_Send(page, id, CB_GETITEMDATA, at, 0);
}

void PageControls_FitDropWidth(HWND page, int id) {
  HWND box = PageControls_Item(page, id);
  if (!box) return;
  HDC dc = GetDC(box);
  // The texts are measured in the box's own font, as a fresh DC has the system font selected. The
  // old font goes back before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  int widest = 0;
  const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[300] = {};
    // CB_GETLBTEXT takes no buffer size, so a text that would not fit in 300 characters with its
    // terminator is left out of the measuring.
    if (SendMessageW(box, CB_GETLBTEXTLEN, i, 0) >= 300) continue;
    SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    if (size.cx > widest) widest = size.cx;
  }
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  RECT r{};
  GetWindowRect(box, &r);
  // Two text heights are added as margin: a widest text of 240 and a height of 16 ask for 272.
  const int wanted = widest + 2 * metrics.tmHeight;
  SendMessageW(box, CB_SETDROPPEDWIDTH, wanted > r.right - r.left ? wanted : r.right - r.left, 0);
}

void PageControls_SetTrackbar(HWND page, int id, int minimum, int maximum, int position) {
  HWND bar = PageControls_Item(page, id);
  // The range goes first because the trackbar holds a position to its current range; the last call
  // alone redraws.
  SendMessageW(bar, TBM_SETRANGEMIN, FALSE, minimum);
  SendMessageW(bar, TBM_SETRANGEMAX, FALSE, maximum);
  SendMessageW(bar, TBM_SETPOS, TRUE, position);
}

void PageControls_SetFixed(HWND page, int id, int value, int decimals) {
  int scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  wchar_t text[32] = {};
  // The sign is written apart because integer division loses it: -25 with 2 decimals divides to 0,
  // and the text is still "-0.25". The remainder is padded with zeros, so 105 gives "1.05".
  swprintf(text, 32, L"%s%d.%0*d", value < 0 ? L"-" : L"", std::abs(value) / scale, decimals, std::abs(value) % scale);
  PageControls_SetText(page, id, text);
}

void PageControls_SetOneDecimal(HWND page, int id, double value) {
  wchar_t text[32] = {};
  swprintf(text, 32, L"%.1f", value);
  PageControls_SetText(page, id, text);
}

void PageControls_LoadText(UINT id, wchar_t* text, int capacity) {
  text[0] = L'\0';
  LoadStringW(GetModuleHandleW(nullptr), id, text, capacity);
}

bool PageControls_ChooseFile(HWND page, UINT titleId, UINT filterId, wchar_t* path, int capacity) {
  constexpr int kChosenChars = 260;
  if (capacity <= 0 || capacity > kChosenChars) return false;
  wchar_t chosen[kChosenChars] = {};
  lstrcpynW(chosen, path, capacity);
  wchar_t title[128], filter[256];
  PageControls_LoadText(titleId, title, 128);
  PageControls_LoadText(filterId, filter, 256);
  // The dialog wants null-separated name and pattern pairs ended by an empty string. In
  // "name|pattern|" the last bar becomes one null and the string's own terminator the second, so
  // the table's text has to end with a bar.
  for (wchar_t* c = filter; *c; ++c)
    if (*c == L'|') *c = L'\0';
  OPENFILENAMEW open{};
  open.lStructSize = sizeof(open);
  open.hwndOwner = page;
  open.lpstrFilter = filter;
  open.lpstrFile = chosen;
  open.nMaxFile = static_cast<DWORD>(capacity);
  open.lpstrTitle = title;
  open.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // Cancelling and choosing the same path again both return false, and path is left as it was.
  if (!GetOpenFileNameW(&open) || lstrcmpW(chosen, path) == 0) return false;
  lstrcpynW(path, chosen, capacity);
  return true;
}

PageControls_HeldRedraw::PageControls_HeldRedraw(HWND page, int id) {
  HWND control = PageControls_Item(page, id);
  // A hidden control stays so: turning its drawing on again would show it.
  if (!control || !(GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE)) return;
  control_ = control;
  SendMessageW(control_, WM_SETREDRAW, FALSE, 0);
}

PageControls_HeldRedraw::~PageControls_HeldRedraw() {
  if (!control_) return;
  SendMessageW(control_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(control_, nullptr, TRUE);
}
