/*
 * Lists the drives in a combo box and paints its items by hand. The fill stores an index into the
 * system's small icon list as each item's data, and the drawing reads it back, with -1 for an item
 * without an icon. The measure and draw functions answer for the one combo id they are given and
 * leave other controls to the caller. The fill adds to what the box holds, so the box must come
 * empty.
 */
#include "shell/files/lookinbox.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace {

constexpr int kSmallIcon = 16;
constexpr int kDriveNameChars = 2;  // "C:"

// The system's list of small icons, which the shell fills as it is asked.
HIMAGELIST SmallIcons() {
  // The call returns the system's own image list, the same for any path asked about; it must not
  // be destroyed here.
  SHFILEINFOW info{};
  return reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

// When the shell gives no answer the name stays as it was, and the fill falls back to the drive
// letter.
int IconOf(const wchar_t* root, std::wstring* name) {
  SHFILEINFOW info{};
  info.iIcon = -1;
  if (!SHGetFileInfoW(root, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_DISPLAYNAME | SHGFI_SMALLICON))
    return -1;
  if (name) *name = info.szDisplayName;
  return info.iIcon;
}

void Add(HWND combo, const std::wstring& text, int icon) {
  const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, at, static_cast<LPARAM>(icon));
}

}  // namespace

void LookInBox_Fill(HWND combo, const wchar_t* allFixedDrivesText) {
  // Room for 26 drives of four characters each ("C:\" and its null), 104 in all, and the null that
  // ends the list.
  wchar_t drives[105] = {};
  const DWORD n = GetLogicalDriveStringsW(104, drives);
  std::wstring fixed;
  int fixedIcon = -1;
  for (const wchar_t* d = drives; n && *d; d += lstrlenW(d) + 1) {
    if (GetDriveTypeW(d) != DRIVE_FIXED) continue;
    // The first fixed drive lends its icon to the item that names them all.
    if (fixed.empty()) fixedIcon = IconOf(d, nullptr);
    fixed += (fixed.empty() ? L"" : L",") + std::wstring(d, kDriveNameChars);
  }
  // The text passed in must bring the opening bracket: "Local Hard Drives (" and "C:,D:" give
  // "Local Hard Drives (C:,D:)".
  Add(combo, std::wstring(allFixedDrivesText ? allFixedDrivesText : L"") + fixed + L")", fixedIcon);
  for (const wchar_t* d = drives; n && *d; d += lstrlenW(d) + 1) {
    std::wstring shown;
    const int icon = IconOf(d, &shown);
    const std::wstring drive(d, kDriveNameChars);
    if (shown.empty()) shown = drive;
    // The walk takes the drive from a letter and a colon in the text.
    else if (shown.find(drive) == std::wstring::npos) shown += L" (" + drive + L")";
    Add(combo, shown, icon);
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

bool LookInBox_Measure(MEASUREITEMSTRUCT* item, int comboId) {
  if (!item || item->CtlType != ODT_COMBOBOX || static_cast<int>(item->CtlID) != comboId) return false;
  // The edit field keeps the height the font gives it.
  if (item->itemID != static_cast<UINT>(-1)) item->itemHeight = kLookInItemHeight;
  return true;
}

bool LookInBox_Draw(const DRAWITEMSTRUCT* item, int comboId) {
  if (!item || item->CtlType != ODT_COMBOBOX || static_cast<int>(item->CtlID) != comboId) return false;
  HDC dc = item->hDC;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const int fill = selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  SetBkColor(dc, GetSysColor(fill));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT area = item->rcItem;
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
  // An item of -1 means there is nothing to draw but the background.
  if (item->itemID == static_cast<UINT>(-1)) return true;
  const int length = static_cast<int>(SendMessageW(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0));
  // A failed length query gives a negative number and so an empty text.
  std::wstring text(length > 0 ? length : 0, L'\0');
  if (length > 0) SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text.data()));
  const int icon = static_cast<int>(item->itemData);
  const int top = area.top + (area.bottom - area.top - kSmallIcon) / 2;
  if (icon >= 0) ImageList_Draw(SmallIcons(), icon, dc, area.left, top, ILD_TRANSPARENT);
  // The text after the icon and an average character's width, centred.
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  const int x = area.left + kSmallIcon + metrics.tmAveCharWidth;
  const int y = area.top + (area.bottom - area.top - extent.cy) / 2;
  ExtTextOutW(dc, x, y, ETO_CLIPPED, &area, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &area);
  return true;
}
