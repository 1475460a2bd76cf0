// The panes of the explorer control's media tools style: the path box with
// the recent and favourite folders, the file toolbar, the summary panel that
// describes the focused file and the list of that file's markers and regions.
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "kernel/ui/qzexplorerctl.h"
#include "kernel/ui/qzexplorerctlimpl.h"

namespace {

// Builds the four child windows of this style and keeps them in step with the folder and file
// shown in the item list. Showing a folder updates the path box and the host's recent list.
// Focusing a file asks the parent for its description, which fills the summary text and the
// markers. The region list's row numbers are indexes into those markers, so both are always
// refilled together. Commands and notifications come in through two handlers that tell the caller
// whether they took the message. QzExpPanels_Create must have succeeded first, because the layout
// and path box code use the window handles without checking them.
constexpr int kQzExplorerPanelsToolbarId = 1;
constexpr int kPathBoxId = 4;
constexpr int kSummaryId = 5;
constexpr int kRegionsId = 6;
constexpr int kRowGap = 2;
// A combo box's window height includes its drop-down list, so this is the height given when
// creating and moving the path box, not the height of its closed row.
constexpr int kPathBoxDrop = 200;
// Serves both as the least height of the bottom panes and, doubled, as the room they leave to the
// tree and list above.
constexpr int kMinPane = 20;
constexpr int kMaxRecent = 16;
constexpr int kTimeUnitsPerSecond = 10000000;
// Setting and removing a subclass must use the same procedure and id, since the pair identifies
// it.
constexpr UINT_PTR kPathEditSubclass = 0x45585033;

struct Button {
  UINT command;
  const wchar_t* text;
  BYTE style;
};
constexpr Button kButtons[] = {
    {kExpCmdFileUp, L"Up", BTNS_BUTTON},           {kExpCmdRefresh, L"Refresh", BTNS_BUTTON},
    {kExpCmdFileNewFolder, L"New Folder", BTNS_BUTTON}, {kExpCmdDelete, L"Delete", BTNS_BUTTON},
    {kExpCmdAddFavorite, L"Favorite", BTNS_BUTTON}, {kExpCmdStartPreview, L"Play", BTNS_BUTTON},
    {kExpCmdStopPreview, L"Stop", BTNS_BUTTON},    {kExpCmdAutoPreview, L"Auto", BTNS_CHECK},
    {kExpCmdViews, L"Views", BTNS_BUTTON},
};

// Times are in 100 ns units, 10,000 to the millisecond. 754,321,234 gives 75,432 ms and so
// "1:15.432". Fractions of a millisecond are dropped, and minutes run on past 59, so an hour reads
// "60:00.000".
std::wstring ExplorerPanelsTimeText(int64_t time) {
  const int64_t ms = time / (kTimeUnitsPerSecond / 1000);
  wchar_t text[32] = {};
  swprintf(text, 32, L"%lld:%02lld.%03lld", static_cast<long long>(ms / 60000), static_cast<long long>(ms / 1000 % 60),
           static_cast<long long>(ms % 1000));
  return text;
}

// Sends a request to the storage, filling in the control's window as its owner when the caller
// named none. Without a storage it fails, so callers must check the result before using any
// answer.
HRESULT QzExplorerPanelsAsk(ExpControl* c, ExpStorageRequest* request) {
  if (!c->storage) return E_UNEXPECTED;
  if (!request->window) request->window = c->window;
  return c->storage->Request(request);
}

// Null when nothing is focused and also when a folder is, so callers need a single test. The item
// still belongs to the control's list and must not be freed or kept.
const ExplorerItem* FocusedFile(ExpControl* c) {
  const int focused = QzExpCtl_Focused(c);
  if (focused < 0) return nullptr;
  const ExplorerItem* item = c->items[static_cast<size_t>(focused)];
  return (item->flags & kExpItemFolder) ? nullptr : item;
}

// Gives the selected rows in ascending order. Rows without a marker are left out: while a new file
// is being described the markers are already cleared but the list still shows the old rows.
std::vector<int> SelectedRegions(ExpControl* c) {
  std::vector<int> out;
  if (!c->regions) return out;
  for (int i = ListView_GetNextItem(c->regions, -1, LVNI_SELECTED); i >= 0;
       i = ListView_GetNextItem(c->regions, i, LVNI_SELECTED))
    if (i < static_cast<int>(c->markers.size())) out.push_back(i);
  return out;
}

// Rebuilds the rows in marker order, so row i stands for markers[i]; sorting the list would break
// SelectedRegions and its callers. Emptying the list also drops the selection.
void FillRegions(ExpControl* c) {
  if (!c->regions) return;
  SendMessageW(c->regions, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(c->regions);
  for (size_t i = 0; i < c->markers.size(); ++i) {
    const QzExpMarker& m = c->markers[i];
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<wchar_t*>(m.name);
    ListView_InsertItem(c->regions, &item);
    // A plain marker gets an empty length cell rather than "0:00.000", which sets it apart from a
    // region.
    std::wstring start = ExplorerPanelsTimeText(m.position), length = m.region ? ExplorerPanelsTimeText(m.length) : std::wstring();
    ListView_SetItemText(c->regions, static_cast<int>(i), 1, start.data());
    ListView_SetItemText(c->regions, static_cast<int>(i), 2, length.data());
  }
  SendMessageW(c->regions, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(c->regions, nullptr, TRUE);
}

void Navigate(ExpControl* c, const wchar_t* path) {
  if (path && *path) QzExpCtl_Navigate(c, path);
}

// The path box's drop-down: the favourite folders, then the recent ones.
void FillPathBox(ExpControl* c) {
  // This clears the edit text as well as the list, so the caller has to put the shown path back
  // afterwards.
  SendMessageW(c->pathBox, CB_RESETCONTENT, 0, 0);
  std::vector<std::wstring> seen;
  // Paths are compared without regard to case, and the first one wins: a folder that is both a
  // favourite and recent appears once, among the favourites.
  auto add = [&](const wchar_t* path) {
    for (const std::wstring& s : seen)
      if (_wcsicmp(s.c_str(), path) == 0) return;
    seen.emplace_back(path);
    SendMessageW(c->pathBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path));
  };
  // The list is made and freed here; the storage only fills it. If it can't be made or the storage
  // fails, the recent folders are still offered.
  if (tQZLIST* favorites = QzExp_CreatePathList()) {
    ExpStorageRequest request{};
    request.op = kExpOpGetFavorites;
    request.files = favorites;
    if (SUCCEEDED(QzExplorerPanelsAsk(c, &request)))
      for (int i = 0; i < favorites->count; ++i) add(QzList_Item<QzExpPath>(favorites, i)->path);
    QzList_Destroy(favorites);
  }
  if (c->recent)
    for (int i = 0; i < c->recent->count; ++i) add(QzList_Item<QzExpPath>(c->recent, i)->path);
}

// Makes Enter in the path box go to the typed folder. The combo box has no notification for that
// key, so it is caught in the edit control inside it.
LRESULT CALLBACK PathEditProc(HWND w, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* c = reinterpret_cast<ExpControl*>(data);
  if (message == WM_KEYDOWN && wp == VK_RETURN) {
    wchar_t text[kExpPathChars] = {};
    GetWindowTextW(w, text, kExpPathChars);
    Navigate(c, text);
    return 0;
  }
  // The key press has been dealt with already; passed on, its character would make the single-line
  // edit beep.
  if (message == WM_CHAR && (wp == L'\r' || wp == L'\n')) return 0;
  // Keeps a dialog's keyboard handling from taking Enter for its default button before the edit
  // sees it.
  if (message == WM_GETDLGCODE) return DefSubclassProc(w, message, wp, lp) | DLGC_WANTALLKEYS;
  if (message == WM_NCDESTROY) RemoveWindowSubclass(w, &PathEditProc, kPathEditSubclass);
  return DefSubclassProc(w, message, wp, lp);
}

void RegionMenu(ExpControl* c, POINT screen) {
  // Both coordinates are -1 when the menu was asked for from the keyboard; it then opens just
  // inside the list's top left corner.
  if (screen.x == -1 && screen.y == -1) {
    screen = POINT{4, 4};
    ClientToScreen(c->regions, &screen);
  }
  // The list is freed as soon as the notification returns, so the parent must copy whatever it
  // needs later. With no region selected it is sent empty.
  tQZLIST* files = QzExp_CreateEntryList();
  if (!files) return;
  const ExplorerItem* file = FocusedFile(c);
  for (int i : SelectedRegions(c)) {
    if (!file) break;
    // The lines below modify the last entry, so after a failed add they would overwrite the region
    // of the one before it.
    if (FAILED(QzExpCtl_AddEntry(files, QzExpCtl_ItemPath(c, file), file))) continue;
    QzExplorerEntry* entry = QzList_Item<QzExplorerEntry>(files, files->count - 1);
    entry->entryFlags |= kExpEntryRegion;
    entry->regionStart = c->markers[static_cast<size_t>(i)].position;
    entry->regionLength = c->markers[static_cast<size_t>(i)].length;
  }
  QzExpCtl_Notify(c, QZEXPN_REGIONMENU, nullptr, screen, files);
  QzList_Destroy(files);
}

constexpr UINT_PTR kRegionsSubclass = 0x45585034;
// Answers the context menu message in the list itself, which keeps it from travelling up to the
// control's own window as well.
LRESULT CALLBACK RegionsProc(HWND w, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* c = reinterpret_cast<ExpControl*>(data);
  if (message == WM_CONTEXTMENU) {
    // These macros keep the sign, which is needed for screens left of or above the primary one and
    // for the -1 of the keyboard case.
    RegionMenu(c, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(w, &RegionsProc, kRegionsSubclass);
  return DefSubclassProc(w, message, wp, lp);
}

void QzExplorerPanelsAddColumn(HWND list, int index, const wchar_t* name, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = width;
  column.pszText = const_cast<wchar_t*>(name);
  ListView_InsertColumn(list, index, &column);
}

}  // namespace

// Returns false when any of the windows can't be made; those already created stay children of the
// control and go with it. The summary and region list start hidden, and the layout shows them
// according to the view flags.
bool QzExpPanels_Create(ExpControl* c) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  c->toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                               WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | TBSTYLE_LIST | CCS_NODIVIDER |
                                   CCS_NORESIZE | CCS_TOP,
                               0, 0, 100, 24, c->window, reinterpret_cast<HMENU>(kQzExplorerPanelsToolbarId), instance, nullptr);
  c->pathBox = CreateWindowExW(0, WC_COMBOBOXW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN |
                                                          CBS_AUTOHSCROLL,
                               0, 0, 100, kPathBoxDrop, c->window, reinterpret_cast<HMENU>(kPathBoxId), instance,
                               nullptr);
  c->summary = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"",
                               WS_CHILD | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, 0, 0, 10, 10,
                               c->window, reinterpret_cast<HMENU>(kSummaryId), instance, nullptr);
  c->regions = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                               WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 10, 10, c->window,
                               reinterpret_cast<HMENU>(kRegionsId), instance, nullptr);
  if (!c->toolbar || !c->pathBox || !c->summary || !c->regions) return false;
  // The toolbar must know the structure's size before any button is added.
  SendMessageW(c->toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(c->toolbar, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(c->toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));  // text buttons: no room kept for a picture
  for (const Button& b : kButtons) {
    TBBUTTON button{I_IMAGENONE, static_cast<int>(b.command), TBSTATE_ENABLED,
                    static_cast<BYTE>(b.style | BTNS_AUTOSIZE | BTNS_SHOWTEXT), {}, 0,
                    reinterpret_cast<INT_PTR>(b.text)};
    SendMessageW(c->toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
  }
  for (HWND child : {c->pathBox, c->summary, c->regions})
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Keys go to the combo box's inner edit, not to the combo box, so that is the window to
  // subclass. The control record is passed as a raw pointer and must outlive the window.
  if (HWND edit = FindWindowExW(c->pathBox, nullptr, L"Edit", nullptr))
    SetWindowSubclass(edit, &PathEditProc, kPathEditSubclass, reinterpret_cast<DWORD_PTR>(c));
  ListView_SetExtendedListViewStyle(c->regions, LVS_EX_FULLROWSELECT);
  QzExplorerPanelsAddColumn(c->regions, 0, L"Region", 120);
  QzExplorerPanelsAddColumn(c->regions, 1, L"Start", 70);
  QzExplorerPanelsAddColumn(c->regions, 2, L"Length", 70);
  SetWindowSubclass(c->regions, &RegionsProc, kRegionsSubclass, reinterpret_cast<DWORD_PTR>(c));
  return true;
}

// Takes the path box row off the top and the panes off the bottom, and returns what lies between.
RECT QzExpPanels_Layout(ExpControl* c, RECT r) {
  r.top += kRowGap;
  RECT box{};
  GetWindowRect(c->pathBox, &box);
  // Measured before the move and used for the row below, because the height passed to MoveWindow
  // covers the drop-down list too.
  const int boxHeight = box.bottom - box.top;
  MoveWindow(c->pathBox, r.left, r.top, r.right - r.left, kPathBoxDrop, TRUE);
  r.top += boxHeight + kRowGap;
  const bool summary = (c->viewFlags & kExpViewSummary) != 0, regions = (c->viewFlags & kExpViewRegions) != 0;
  // Visibility is set before the early return, so that switching off the last pane really hides
  // it.
  ShowWindow(c->summary, summary ? SW_SHOWNA : SW_HIDE);
  ShowWindow(c->regions, regions ? SW_SHOWNA : SW_HIDE);
  if (!summary && !regions) return r;
  const int room = r.bottom - r.top;
  // The wanted height gives way to the list first, then to the minimum. With 100 wanted, a room of
  // 300 gives 100, a room of 50 gives max(10, 20) = 20, and a room of 10 gives all 10 to the
  // panes.
  int height = std::min(c->summaryHeight, room - 2 * kMinPane);
  height = std::max(height, std::min(kMinPane, room));
  const int top = r.bottom - height, width = r.right - r.left;
  if (summary && regions) {
    // The gap comes out of the summary's half and an odd pixel goes to the regions: a width of 301
    // gives 148 and 151, two pixels apart.
    MoveWindow(c->summary, r.left, top, width / 2 - kRowGap, height, TRUE);
    MoveWindow(c->regions, r.left + width / 2, top, width - width / 2, height, TRUE);
  } else {
    MoveWindow(summary ? c->summary : c->regions, r.left, top, width, height, TRUE);
  }
  // Never lets the bottom rise above the top; when the panes take all the room, the rectangle left
  // is empty rather than inverted.
  r.bottom = top - kRowGap > r.top ? top - kRowGap : r.top;
  return r;
}

// Moves the folder to the front of the recent list, which is the host's own and is changed in
// place. An older entry for the same path, in any case, is removed first so that it doesn't appear
// twice.
void QzExpPanels_FolderShown(ExpControl* c) {
  const std::wstring shown = QzExpCtl_ShownPath(c, c->path);
  SetWindowTextW(c->pathBox, shown.c_str());
  if (!c->recent || shown.empty()) return;
  for (int i = 0; i < c->recent->count; ++i) {
    if (_wcsicmp(QzList_Item<QzExpPath>(c->recent, i)->path, shown.c_str()) != 0) continue;
    QzList_DeleteList(c->recent, i, 1, 0);
    break;
  }
  QzExpPath record{};
  lstrcpynW(record.path, shown.c_str(), MAX_PATH);
  QzList_InsertList(c->recent, 0, &record, 1);
  // The newest is at index 0, so the cut falls on the oldest: with 17 records, the one at index 16
  // goes.
  if (c->recent->count > kMaxRecent) QzList_DeleteList(c->recent, kMaxRecent, c->recent->count - kMaxRecent, 0);
}

// Does nothing while the focused file's path is unchanged, so it can be called on every selection
// change. With no file focused the path is empty, which clears both panes.
void QzExpPanels_Describe(ExpControl* c) {
  const ExplorerItem* file = FocusedFile(c);
  const std::wstring path = file ? QzExpCtl_ItemPath(c, file) : std::wstring();
  if (path == c->described) return;
  // Stored before the parent is asked, so a nested call for the same file during the notification
  // returns at once.
  c->described = path;
  c->markers.clear();
  std::wstring text;
  if (!path.empty()) {
    // Zeroed so that a parent which ignores the notification leaves no markers; the text then
    // still holds the path that was sent.
    QzExpTextRecord record{};
    lstrcpynW(record.text, path.c_str(), MAX_PATH);
    const LRESULT hr = QzExpCtl_Notify(c, QZEXPN_INFOTEXT, nullptr, QzExpCtl_CursorScreen(), nullptr, &record);
    // Without a description the summary names the file.
    text = SUCCEEDED(static_cast<HRESULT>(hr)) ? record.text : path.c_str();
    // The parent made this list, so its record size is checked before its items are read as
    // markers. They are copied because the next notification lets the parent free them.
    if (record.markers && record.markers->itemSize == static_cast<int>(sizeof(QzExpMarker)))
      for (int i = 0; i < record.markers->count; ++i) c->markers.push_back(*QzList_Item<QzExpMarker>(record.markers, i));
    QzExpCtl_Notify(c, QZEXPN_FREEINFO, nullptr, QzExpCtl_CursorScreen(), nullptr, &record);
  }
  // A multiline edit breaks lines only at "\r\n". A lone "\n" gets a "\r" put before it, and the
  // extra step moves back onto the "\n" so it isn't found again: "a\nb" becomes "a\r\nb" and the
  // search resumes at "b".
  for (size_t at = 0; (at = text.find(L'\n', at)) != std::wstring::npos; ++at) {
    if (at > 0 && text[at - 1] == L'\r') continue;
    text.insert(at, L"\r");
    ++at;
  }
  SetWindowTextW(c->summary, text.c_str());
  FillRegions(c);
  // Comes after the region list is refilled, so no region of the previous file can still be
  // selected.
  if (file && (c->viewFlags & kExpViewAutoPreview)) QzExpPanels_Preview(c);
}

void QzExpPanels_Preview(ExpControl* c) {
  const ExplorerItem* file = FocusedFile(c);
  if (!file) return;
  QzExpPreviewRequest request{};
  lstrcpynW(request.path, QzExpCtl_ItemPath(c, file).c_str(), MAX_PATH);
  const std::vector<int> regions = SelectedRegions(c);
  // A selected region counts only while the region list has the focus; otherwise the whole file is
  // previewed. Of several selected regions the first is used.
  if (!regions.empty() && GetFocus() == c->regions) {
    const QzExpMarker& m = c->markers[static_cast<size_t>(regions[0])];
    request.flags = kExpEntryRegion;
    request.start = m.position;
    // A plain marker gives a start with length 0.
    request.length = m.region ? m.length : 0;
  }
  QzExpCtl_Notify(c, QZEXPN_PREVIEW, nullptr, QzExpCtl_CursorScreen(), nullptr, &request);
}

// Takes the folder if exactly one item is selected and it is a folder. A selected file, several
// items or no selection all mean the current folder.
void QzExpPanels_AddFavorite(ExpControl* c) {
  const std::vector<int> selected = QzExpCtl_Selected(c);
  const ExplorerItem* folder = nullptr;
  std::wstring path;
  if (selected.size() == 1 && (c->items[static_cast<size_t>(selected[0])]->flags & kExpItemFolder)) {
    folder = c->items[static_cast<size_t>(selected[0])];
    path = QzExpCtl_ItemPath(c, folder);
  } else if (!c->chain.empty()) {
    folder = c->chain.back();
    path = QzExpCtl_ShownPath(c, c->path);
  }
  if (!folder) return;
  ExpStorageRequest may{};
  may.op = kExpOpCanBeFavorite;
  may.itemFlags = folder->flags;
  may.location = folder->node;
  // The storage decides by flags and location whether the folder qualifies; a failed request
  // counts as a no.
  if (FAILED(QzExplorerPanelsAsk(c, &may)) || !may.result) return;
  ExpStorageRequest add{};
  add.op = kExpOpAddFavorite;
  add.text1 = path.c_str();
  QzExplorerPanelsAsk(c, &add);
}

// The path box is told apart by its window, and all its notifications count as handled, including
// those that need no action.
LRESULT QzExpPanels_OnCommand(ExpControl* c, UINT command, UINT code, HWND from, bool* handled) {
  *handled = true;
  if (from == c->pathBox) {
    if (code == CBN_DROPDOWN) {
      const std::wstring shown = QzExpCtl_ShownPath(c, c->path);
      FillPathBox(c);
      // Restores the edit text that refilling the list has wiped.
      SetWindowTextW(c->pathBox, shown.c_str());
    } else if (code == CBN_SELENDOK) {
      const LRESULT index = SendMessageW(c->pathBox, CB_GETCURSEL, 0, 0);
      if (index >= 0) {
        wchar_t text[kExpPathChars] = {};
        // The length excludes the terminator, so 519 characters just fit. For a longer entry the
        // text stays empty and Navigate ignores it.
        if (SendMessageW(c->pathBox, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) < kExpPathChars)
          SendMessageW(c->pathBox, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        Navigate(c, text);
      }
    }
    return 0;
  }
  switch (command) {
    case kExpCmdAddFavorite: QzExpPanels_AddFavorite(c); return 0;
    case kExpCmdStartPreview: QzExpPanels_Preview(c); return 0;
    case kExpCmdStopPreview: QzExpCtl_Notify(c, QZEXPN_STOPPREVIEW, nullptr, QzExpCtl_CursorScreen()); return 0;
    case kExpCmdAutoPreview: {
      // A check button flips itself before it sends its command, so this already reads the new
      // state.
      const bool on = SendMessageW(c->toolbar, TB_ISBUTTONCHECKED, kExpCmdAutoPreview, 0) != 0;
      c->viewFlags = on ? c->viewFlags | kExpViewAutoPreview : c->viewFlags & ~kExpViewAutoPreview;
      if (on) QzExpPanels_Preview(c);
      return 0;
    }
    case kExpCmdViews: {
      RECT r{};
      SendMessageW(c->toolbar, TB_GETRECT, kExpCmdViews, reinterpret_cast<LPARAM>(&r));
      // The button's rectangle is in toolbar coordinates; its lower left corner is converted so
      // that the menu can open right under it.
      POINT at{r.left, r.bottom};
      ClientToScreen(c->toolbar, &at);
      QzExpCtl_Notify(c, QZEXPN_VIEWSMENU, nullptr, at);
      return 0;
    }
    default:
      *handled = false;
      return 0;
  }
}

// Claims tooltip requests and everything the region list sends; other notifications are left to
// the caller.
LRESULT QzExpPanels_OnNotify(ExpControl* c, NMHDR* header, bool* handled) {
  *handled = false;
  if (header->code == TTN_GETDISPINFOW) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    QzExpToolTip tip{};
    tip.command = static_cast<UINT>(header->idFrom);
    QzExpCtl_Notify(c, QZEXPN_TOOLTIP, nullptr, QzExpCtl_CursorScreen(), nullptr, &tip);
    // Copied into the notification's own buffer, which holds 80 characters like the tip, because
    // the local record is gone once this returns.
    lstrcpynW(info->szText, tip.text, 80);
    info->lpszText = info->szText;
    *handled = true;
    return 0;
  }
  if (header->hwndFrom == c->regions) {
    *handled = true;
    if (header->code == NM_DBLCLK) {
      // QzExpPanels_Preview plays a region only when this list has the focus, so the focus is set
      // first.
      SetFocus(c->regions);
      QzExpPanels_Preview(c);
    }
    return 0;
  }
  return 0;
}
