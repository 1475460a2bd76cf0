/*
 * Implements a folder browser control with a button row, a folder tree, a file list and a summary
 * field. ExplorerProc ties an Explorer to each window and sends buttons, child notifications and
 * QZEXM_ messages to shared helpers. Navigate changes the folder, and FillList reads it again from
 * disk and rebuilds the rows together with the entries behind them. Notify reports to the parent
 * window, whose answers decide whether a delete goes on and whether a rename was done.
 */
#include "kernel/ui/qzexplorer.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>

#include "kernel/ui/qzerrorbox.h"

namespace {

constexpr int kButtonRow = 24;
constexpr int kButtonWidth = 64;
constexpr int kGap = 2;
constexpr int kTreeId = 1, kListId = 2, kSummaryId = 3;
constexpr int kSizeUnit = 1024;

struct Button {
  UINT command;
  const wchar_t* text;
};
constexpr Button kButtons[] = {{QZEXC_UP, L"Up"},           {QZEXC_REFRESH, L"Refresh"},
                               {QZEXC_NEWFOLDER, L"New Folder"}, {QZEXC_DELETE, L"Delete"},
                               {QZEXC_START_PREVIEW, L"Play"}, {QZEXC_STOP_PREVIEW, L"Stop"},
                               {QZEXC_VIEWS, L"Views"}};

// State of one control, owned by its window: made in WM_CREATE, deleted in WM_DESTROY. Navigate
// keeps `folder` and `state.v.folder` in step.
struct Explorer {
  HWND window = nullptr;
  HWND tree = nullptr, list = nullptr, summary = nullptr;
  HWND buttons[std::size(kButtons)] = {};
  QzExplorerState state{};
  std::wstring folder;
  // Row i of the list control is shown[i], so both must be rebuilt in the same order; handlers
  // check an index against the size before using it.
  std::vector<QzExplorerEntry> shown;  // the list's rows
  // Set while FillList rebuilds the rows, to keep LVN_ITEMCHANGED from updating the summary
  // meanwhile.
  bool filling = false;
};

// Null until WM_CREATE has stored the pointer and again after WM_DESTROY, so message handlers test
// it before use.
Explorer* Of(HWND w) { return reinterpret_cast<Explorer*>(GetWindowLongPtrW(w, GWLP_USERDATA)); }

// SendMessage returns after the parent has handled the notification, so `n` and what it points to
// can be locals of the caller, and the parent can write its reply into them.
LRESULT Notify(Explorer* e, UINT code, QzExplorerNotify* n) {
  n->header.hwndFrom = e->window;
  n->header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(e->window));
  n->header.code = code;
  return SendMessageW(GetParent(e->window), WM_NOTIFY, n->header.idFrom, reinterpret_cast<LPARAM>(n));
}

// Adds a separator just where one is lacking: "C:\" and "Music" give "C:\Music", and "C:\Music"
// and "a.wav" give "C:\Music\a.wav". An empty folder gives the bare name.
std::wstring Joined(const std::wstring& folder, const wchar_t* name) {
  std::wstring p = folder;
  if (!p.empty() && p.back() != L'\\') p += L'\\';
  return p + name;
}

// The path is cut to MAX_PATH - 1 characters and terminated.
QzExplorerEntry EntryOf(const std::wstring& path, bool folder) {
  QzExplorerEntry entry{};
  lstrcpynW(entry.path, path.c_str(), MAX_PATH);
  entry.itemFlags = folder ? QZEXI_FOLDER : 0;
  entry.openType = folder ? 0 : 1;
  return entry;
}

// Places the children from the client size and the view flags. Stored tree and summary sizes are
// limited for display but not changed, so they come back when the window grows.
void Layout(Explorer* e) {
  RECT r{};
  GetClientRect(e->window, &r);
  int x = 0;
  for (HWND b : e->buttons) {
    MoveWindow(b, x, 0, kButtonWidth, kButtonRow - kGap, TRUE);
    x += kButtonWidth + kGap;
  }
  const bool tree = (e->state.v.viewFlags & QZEXV_TREE) != 0;
  const bool summary = (e->state.v.viewFlags & QZEXV_SUMMARY) != 0;
  const int top = kButtonRow;
  // Leaves at least 40 pixels for the tree and, where there is room, for the rest: a stored 400 in
  // a 300 wide window becomes 260. The inner max keeps the upper bound from falling below 40,
  // which std::clamp does not allow.
  const int treeWidth = tree ? std::clamp<int>(e->state.v.treeWidth, 40, std::max<int>(40, r.right - 40)) : 0;
  // A window lower than the button row gives a height of 0 here, not a negative one.
  const int bottom = std::max<int>(top, r.bottom);
  // Limited like the tree: with 200 pixels below the buttons, the summary gets 20 to 180.
  const int summaryHeight = summary ? std::clamp<int>(e->state.v.summaryHeight, 20, std::max(20, bottom - top - 20)) : 0;
  ShowWindow(e->tree, tree ? SW_SHOW : SW_HIDE);
  ShowWindow(e->summary, summary ? SW_SHOW : SW_HIDE);
  if (tree) MoveWindow(e->tree, 0, top, treeWidth, bottom - top, TRUE);
  const int listX = tree ? treeWidth + kGap : 0;
  MoveWindow(e->list, listX, top, std::max(1, static_cast<int>(r.right) - listX), std::max(1, bottom - top - summaryHeight),
             TRUE);
  if (summary) MoveWindow(e->summary, listX, bottom - summaryHeight, std::max(1, static_cast<int>(r.right) - listX),
                          summaryHeight, TRUE);
}

void ShowSummary(Explorer* e, const std::wstring& path) {
  // Folders and a freshly filled list come here with an empty path; the parent is not asked then.
  if (path.empty()) {
    SetWindowTextW(e->summary, L"");
    return;
  }
  // The record starts out holding the path and the parent may put its own text there; if it leaves
  // the record alone, the path itself is shown.
  QzExplorerTextRecord record{};
  lstrcpynW(record.text, path.c_str(), MAX_PATH);
  QzExplorerNotify n{};
  n.record = &record;
  Notify(e, QZEXN_INFOTEXT, &n);
  std::wstring text = record.text;
  // The summary shows one line a row.
  for (size_t at = 0; (at = text.find(L'\n', at)) != std::wstring::npos; at += 2)
    if (at == 0 || text[at - 1] != L'\r') text.insert(at, L"\r");
  SetWindowTextW(e->summary, text.c_str());
  // Sent after the text has been copied and shown, with the same record the parent filled.
  Notify(e, QZEXN_FREEINFO, &n);
}

// Reads the folder into two groups, sorts each and adds the rows, folders first. A folder that
// cannot be read leaves an empty list.
void FillList(Explorer* e) {
  e->filling = true;
  ListView_DeleteAllItems(e->list);
  e->shown.clear();
  std::vector<std::pair<std::wstring, WIN32_FIND_DATAW>> folders, files;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(Joined(e->folder, L"*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!wcscmp(data.cFileName, L".") || !wcscmp(data.cFileName, L"..")) continue;
      if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
      const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const std::wstring path = Joined(e->folder, data.cFileName);
      const bool filtered = (e->state.v.viewFlags & QZEXV_FILTERED) != 0;
      // The callback is told whether it judges a file (TRUE) or a folder (FALSE); a zero answer
      // leaves the entry out. Without a callback the flag has no effect.
      if (filtered && e->state.filter && !e->state.filter(e->state.extensionList, folder ? FALSE : TRUE, path.c_str()))
        continue;
      (folder ? folders : files).emplace_back(data.cFileName, data);
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  // Compares digits as numbers, so "Take 2" sorts before "Take 10".
  auto byName = [](const auto& a, const auto& b) { return StrCmpLogicalW(a.first.c_str(), b.first.c_str()) < 0; };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  int row = 0;
  for (auto* group : {&folders, &files}) {
    for (auto& [name, d] : *group) {
      const bool folder = group == &folders;
      // Added in the same step as the row, which keeps shown[row] and the list aligned.
      e->shown.push_back(EntryOf(Joined(e->folder, name.c_str()), folder));
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = row;
      item.pszText = const_cast<wchar_t*>(name.c_str());
      ListView_InsertItem(e->list, &item);
      wchar_t size[32] = {};
      if (!folder) {
        // Rounds up to whole units: 1 byte gives 1 KB, 1025 bytes give 2 KB and an empty file 0
        // KB. The high half matters from 4 GB on.
        const uint64_t bytes = (static_cast<uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
        swprintf(size, 32, L"%llu KB", static_cast<unsigned long long>((bytes + kSizeUnit - 1) / kSizeUnit));
      }
      ListView_SetItemText(e->list, row, 1, size);
      ListView_SetItemText(e->list, row, 2, const_cast<wchar_t*>(folder ? L"Folder" : PathFindExtensionW(name.c_str())));
      SYSTEMTIME utc{}, local{};
      // File times are in UTC; the null argument converts to the system's current time zone.
      FileTimeToSystemTime(&d.ftLastWriteTime, &utc);
      SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
      wchar_t when[64] = {};
      swprintf(when, 64, L"%04u-%02u-%02u %02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute);
      ListView_SetItemText(e->list, row, 3, when);
      ++row;
    }
  }
  e->filling = false;
  // The rows are new, so the summary of an earlier one no longer applies.
  ShowSummary(e, L"");
}

// Takes the control to a folder. An empty path or one that is no directory is ignored: the current
// folder stays and the parent hears nothing.
void Navigate(Explorer* e, const std::wstring& folder) {
  if (folder.empty()) return;
  std::wstring f = folder;
  // Drops a trailing backslash but keeps a drive root's: "C:\Music\" becomes "C:\Music", while
  // "C:\" has 3 characters and stays, since "C:" alone means the drive's current directory.
  if (f.size() > 3 && f.back() == L'\\') f.pop_back();
  if (!PathIsDirectoryW(f.c_str())) return;
  e->folder = f;
  lstrcpynW(e->state.v.folder, f.c_str(), MAX_PATH);
  FillList(e);
  QzExplorerNotify n{};
  n.record = const_cast<wchar_t*>(e->folder.c_str());
  // Sent last, so a parent that queries the control from its handler already gets the new folder
  // and rows.
  Notify(e, QZEXN_FOLDER, &n);
}

// The drives, each a node the tree opens on demand.
void FillTree(Explorer* e) {
  TreeView_DeleteAllItems(e->tree);
  wchar_t drives[512] = {};
  GetLogicalDriveStringsW(511, drives);
  // The buffer holds strings one after another, each with its own terminator; an empty string ends
  // them.
  for (const wchar_t* d = drives; *d; d += wcslen(d) + 1) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    insert.item.pszText = const_cast<wchar_t*>(d);
    // Claims children without adding them, so the node gets its expand button; ExpandTreeItem
    // fills it when it is opened.
    insert.item.cChildren = 1;
    TreeView_InsertItem(e->tree, &insert);
  }
}

// Builds the path from the item up to its drive by putting each parent's text in front: "Loops",
// then "Music\Loops", then "C:\Music\Loops". A null item gives an empty path, which Navigate
// ignores.
std::wstring TreePath(Explorer* e, HTREEITEM item) {
  std::wstring path;
  while (item) {
    wchar_t text[MAX_PATH] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = MAX_PATH;
    TreeView_GetItem(e->tree, &tv);
    std::wstring part = text;
    // A drive's text already ends in a backslash and gets no second one.
    if (!path.empty() && !part.empty() && part.back() != L'\\') part += L'\\';
    path = part + path;
    item = TreeView_GetParent(e->tree, item);
  }
  return path;
}

// Adds a node's subfolders the first time it opens. Children already there are kept as they are; a
// node that got none is read from disk again at the next opening.
void ExpandTreeItem(Explorer* e, HTREEITEM item) {
  if (TreeView_GetChild(e->tree, item)) return;
  const std::wstring folder = TreePath(e, item);
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(Joined(folder, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !wcscmp(data.cFileName, L".") ||
        !wcscmp(data.cFileName, L"..") || (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
      continue;
    TVINSERTSTRUCTW insert{};
    insert.hParent = item;
    insert.hInsertAfter = TVI_SORT;
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    insert.item.pszText = data.cFileName;
    insert.item.cChildren = 1;
    TreeView_InsertItem(e->tree, &insert);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// Replaces the contents of `out` with the selected rows' entries, in row order; no selection
// leaves it empty.
void Selection(Explorer* e, QzExplorerList* out) {
  out->clear();
  for (int i = ListView_GetNextItem(e->list, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(e->list, i, LVNI_SELECTED))
    if (i < static_cast<int>(e->shown.size())) out->push_back(e->shown[i]);
}

void DeleteSelected(Explorer* e) {
  QzExplorerList items;
  Selection(e, &items);
  if (items.empty()) return;
  QzExplorerNotify n{};
  n.files = &items;
  n.mode = 2;
  // The parent is asked before the user. An answer of 0, which DefWindowProc also gives, or 1 goes
  // on to the confirmation.
  const LRESULT check = Notify(e, QZEXN_DELETECHECK, &n);
  if (check != 1 && check != 0) return;  // the host cancelled
  std::wstring text = items.size() == 1 ? std::wstring(L"Move \"") + PathFindFileNameW(items[0].path) + L"\" to the Recycle Bin?"
                                        : L"Move these " + std::to_wstring(items.size()) + L" items to the Recycle Bin?";
  if (QzErrorHandler_ShowText(e->window, L"Confirm Delete", text.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  std::wstring from;
  for (const QzExplorerEntry& item : items) {
    from += item.path;
    from.push_back(0);
  }
  // The shell takes a list in which each path ends in a null and one more null ends the list: two
  // items are stored as first, null, second, null, null.
  from.push_back(0);
  SHFILEOPSTRUCTW op{};
  op.hwnd = e->window;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // Asks for a delete that can be undone. The other flags silence the shell's own prompts,
  // progress and error boxes, as the user has just confirmed.
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  SHFileOperationW(&op);
  // Filled again whatever the outcome, so the rows show what is left on disk.
  FillList(e);
}

// Creates a folder under a free name and opens its label for editing. If it cannot be created, the
// list stays as it was.
void NewFolder(Explorer* e) {
  if (e->folder.empty()) return;
  std::wstring path = Joined(e->folder, L"New Folder");
  // Counts from 2 until a name is free: with "New Folder" and "New Folder (2)" present, the result
  // is "New Folder (3)".
  for (int n = 2; PathFileExistsW(path.c_str()); ++n) path = Joined(e->folder, (L"New Folder (" + std::to_wstring(n) + L")").c_str());
  if (!CreateDirectoryW(path.c_str(), nullptr)) return;
  FillList(e);
  // Sorting decides where the new row lands, so it is looked up by path. If the filter leaves it
  // out, no edit begins.
  for (size_t i = 0; i < e->shown.size(); ++i)
    if (lstrcmpiW(e->shown[i].path, path.c_str()) == 0) {
      SetFocus(e->list);
      ListView_EditLabel(e->list, static_cast<int>(i));
    }
}

void StartPreview(Explorer* e) {
  QzExplorerList items;
  Selection(e, &items);
  // The first selected row decides: a folder there means no preview, even with files selected
  // after it. The parent still gets the whole selection.
  if (items.empty() || (items[0].itemFlags & QZEXI_FOLDER)) return;
  QzExplorerNotify n{};
  n.files = &items;
  n.record = items[0].path;
  Notify(e, QZEXN_PREVIEW, &n);
}

void OnCommand(Explorer* e, UINT command) {
  switch (command) {
    case QZEXC_UP: {
      std::wstring up = e->folder;
      const size_t slash = up.find_last_of(L'\\');
      // "C:\Music\Loops" has its last backslash at 8 and gives "C:\Music"; "C:\Music" has it at 2,
      // so it is kept and gives "C:\". At "C:\" the backslash is the last character and nothing
      // happens.
      if (slash != std::wstring::npos && slash + 1 < up.size()) Navigate(e, up.substr(0, slash < 3 ? slash + 1 : slash));
      break;
    }
    case QZEXC_REFRESH: FillList(e); break;
    case QZEXC_NEWFOLDER: NewFolder(e); break;
    case QZEXC_DELETE: DeleteSelected(e); break;
    case QZEXC_START_PREVIEW: StartPreview(e); break;
    case QZEXC_STOP_PREVIEW: {
      QzExplorerNotify n{};
      Notify(e, QZEXN_STOPPREVIEW, &n);
      break;
    }
    case QZEXC_VIEWS: {
      QzExplorerNotify n{};
      // Screen coordinates, for the parent to place its menu.
      GetCursorPos(&n.point);
      Notify(e, QZEXN_VIEWSMENU, &n);
      break;
    }
    case QZEXC_TREE: e->state.v.viewFlags ^= QZEXV_TREE; Layout(e); break;
    case QZEXC_REGIONS: e->state.v.viewFlags ^= QZEXV_REGIONS; Layout(e); break;
    case QZEXC_SUMMARY: e->state.v.viewFlags ^= QZEXV_SUMMARY; Layout(e); break;
    case QZEXC_DETAILS: e->state.v.viewFlags ^= QZEXV_DETAILS; break;
    case QZEXC_ALL_FILES:
      // This flag changes which entries are listed, so the folder is read again; the layout stays
      // the same.
      e->state.v.viewFlags ^= QZEXV_FILTERED;
      FillList(e);
      break;
    default: break;
  }
}

LRESULT OnListNotify(Explorer* e, NMHDR* h) {
  switch (h->code) {
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<NMLISTVIEW*>(h);
      // The summary follows the focused row, not the selection as a whole.
      if (!e->filling && (change->uNewState & LVIS_FOCUSED) && change->iItem >= 0 &&
          change->iItem < static_cast<int>(e->shown.size()))
        ShowSummary(e, (e->shown[change->iItem].itemFlags & QZEXI_FOLDER) ? L"" : e->shown[change->iItem].path);
      return 0;
    }
    case NM_DBLCLK: {
      const auto* item = reinterpret_cast<NMITEMACTIVATE*>(h);
      // A double-click beside the rows comes with index -1.
      if (item->iItem < 0 || item->iItem >= static_cast<int>(e->shown.size())) return 0;
      // A copy stays valid when Navigate refills `shown`.
      const QzExplorerEntry entry = e->shown[item->iItem];
      if (entry.itemFlags & QZEXI_FOLDER) {
        Navigate(e, entry.path);
      } else {
        QzExplorerList items;
        Selection(e, &items);
        if (items.empty()) items.push_back(entry);
        QzExplorerNotify n{};
        n.files = &items;
        Notify(e, QZEXN_OPEN, &n);
      }
      return 0;
    }
    // The notification carries the pointer's position but no row; a parent that needs the items
    // can ask with QZEXM_GETSELECTION.
    case NM_RCLICK: {
      QzExplorerNotify n{};
      GetCursorPos(&n.point);
      Notify(e, QZEXN_ITEMMENU, &n);
      return 0;
    }
    case LVN_BEGINDRAG: {
      QzExplorerList items;
      Selection(e, &items);
      QzExplorerNotify n{};
      n.files = &items;
      GetCursorPos(&n.point);
      Notify(e, QZEXN_BEGINDRAG, &n);
      return 0;
    }
    case LVN_KEYDOWN: {
      const auto* key = reinterpret_cast<NMLVKEYDOWN*>(h);
      if (key->wVKey == VK_DELETE) DeleteSelected(e);
      // Takes the same path as a rename the parent asks for.
      if (key->wVKey == VK_F2) SendMessageW(e->window, QZEXM_RENAME, 0, 0);
      if (key->wVKey == VK_F5) FillList(e);
      if (key->wVKey == VK_BACK) OnCommand(e, QZEXC_UP);
      return 0;
    }
    // Returning 0 lets the label edit begin.
    case LVN_BEGINLABELEDITW: return 0;
    case LVN_ENDLABELEDITW: {
      const auto* edit = reinterpret_cast<NMLVDISPINFOW*>(h);
      // The text is null when the user cancelled the edit.
      if (!edit->item.pszText || edit->item.iItem < 0 || edit->item.iItem >= static_cast<int>(e->shown.size())) return 0;
      QzExplorerRename rename{};
      rename.owner = e->window;
      lstrcpynW(rename.oldPath, e->shown[edit->item.iItem].path, MAX_PATH);
      lstrcpynW(rename.newPath, Joined(e->folder, edit->item.pszText).c_str(), MAX_PATH);
      QzExplorerNotify n{};
      n.record = &rename;
      // The control does not touch the file here: it offers the old and new paths, and the
      // parent's answer tells whether the list must be read again.
      const LRESULT done = Notify(e, QZEXN_RENAME, &n);
      if (done == 3) {
        FillList(e);
        return 0;  // the list was filled anew with the new name
      }
      // Returning 0 makes the list view drop the typed text, so the old label stays when the
      // parent did not answer 3.
      return 0;
    }
    default:
      return 0;
  }
}

LRESULT CALLBACK ExplorerProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  Explorer* e = Of(w);
  switch (message) {
    case WM_CREATE: {
      e = new (std::nothrow) Explorer;
      // Makes the window's creation fail, so CreateWindowEx returns null.
      if (!e) return -1;
      e->window = w;
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // Copied, so the creator's structure need not outlive the call; without one the state stays
      // zeroed.
      if (create->lpCreateParams) e->state = *static_cast<const QzExplorerState*>(create->lpCreateParams);
      // Stored before the children are made, since they send notifications back into this
      // procedure, which finds the Explorer through this pointer.
      SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(e));
      HINSTANCE instance = create->hInstance;
      // Each button's control id is its command, so WM_COMMAND can pass the id straight to
      // OnCommand.
      for (size_t i = 0; i < std::size(kButtons); ++i)
        e->buttons[i] = CreateWindowExW(0, L"Button", kButtons[i].text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 10,
                                        10, w, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtons[i].command)),
                                        instance, nullptr);
      e->tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                    TVS_SHOWSELALWAYS,
                                0, 0, 10, 10, w, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)), instance, nullptr);
      e->list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS, 0, 0, 10, 10,
                                w, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
      e->summary = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"",
                                   WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 10, 10, w,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSummaryId)), instance, nullptr);
      ListView_SetExtendedListViewStyle(e->list, LVS_EX_FULLROWSELECT);
      const wchar_t* columns[] = {L"Name", L"Size", L"Type", L"Modified"};
      const int widths[] = {180, 70, 60, 110};
      // FillList writes its subitems 1 to 3 by these column indexes, so order and count must match
      // there.
      for (int i = 0; i < 4; ++i) {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.pszText = const_cast<wchar_t*>(columns[i]);
        c.cx = widths[i];
        ListView_InsertColumn(e->list, i, &c);
      }
      FillTree(e);
      Layout(e);
      // Needs the list and its columns in place. The parent gets QZEXN_FOLDER from here while its
      // CreateWindowEx call has not yet returned the control's handle.
      if (e->state.v.folder[0]) Navigate(e, e->state.v.folder);
      return 0;
    }
    case WM_DESTROY:
      // Cleared before the delete: the children are destroyed after this message, and what they
      // still send must find null, not a freed Explorer.
      SetWindowLongPtrW(w, GWLP_USERDATA, 0);
      delete e;
      return 0;
    case WM_SIZE:
      if (e) Layout(e);
      return 0;
    case WM_COMMAND:
      if (e) OnCommand(e, LOWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      if (!e) return 0;
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h->hwndFrom == e->list) return OnListNotify(e, h);
      if (h->hwndFrom == e->tree) {
        // Arrives before the node opens, in time to add its children. It also comes on collapsing,
        // when ExpandTreeItem finds the children there and returns.
        if (h->code == TVN_ITEMEXPANDINGW) ExpandTreeItem(e, reinterpret_cast<NMTREEVIEWW*>(h)->itemNew.hItem);
        if (h->code == TVN_SELCHANGEDW) Navigate(e, TreePath(e, reinterpret_cast<NMTREEVIEWW*>(h)->itemNew.hItem));
        if (h->code == NM_RCLICK) {
          QzExplorerNotify n{};
          GetCursorPos(&n.point);
          Notify(e, QZEXN_FOLDERMENU, &n);
        }
      }
      return 0;
    }
    case QZEXM_REPARENT: return 0;
    case QZEXM_GETSTATE:
      if (e && lParam) *reinterpret_cast<QzExplorerState*>(lParam) = e->state;
      return 0;
    case QZEXM_GETSELECTION:
      if (e && lParam) Selection(e, reinterpret_cast<QzExplorerList*>(lParam));
      return 0;
    case QZEXM_GETFOLDER:
      if (!e || !lParam || e->folder.empty()) return 0;
      // Answers with a single folder entry in place of whatever the list held; 0 means no folder
      // has been opened yet.
      reinterpret_cast<QzExplorerList*>(lParam)->assign(1, EntryOf(e->folder, true));
      return 1;
    case QZEXM_REFRESH: {
      if (!e) return 0;
      const wchar_t* path = reinterpret_cast<const wchar_t*>(lParam);
      if (!path || !*path) {
        FillList(e);
        return 1;
      }
      std::wstring folder = path;
      // A path that names a file stands for the folder holding it: "C:\Music\a.wav" is compared as
      // "C:\Music".
      if (!PathIsDirectoryW(path) || folder.back() != L'\\') {
        const size_t slash = folder.find_last_of(L'\\');
        folder = slash == std::wstring::npos ? folder : folder.substr(0, slash);
      }
      // A change in some other folder leaves the rows and the selection alone; the answer is 1
      // either way.
      if (lstrcmpiW(folder.c_str(), e->folder.c_str()) == 0) FillList(e);
      return 1;
    }
    case QZEXM_RENAME: {
      if (!e) return 0;
      // The row must have the focus and be selected; otherwise no edit starts.
      const int focused = ListView_GetNextItem(e->list, -1, LVNI_FOCUSED | LVNI_SELECTED);
      if (focused >= 0) {
        // The list view needs the keyboard focus before a label edit can begin.
        SetFocus(e->list);
        ListView_EditLabel(e->list, focused);
      }
      return 0;
    }
    case QZEXM_DELETE: if (e) DeleteSelected(e); return 0;
    case QZEXM_NEWFOLDER: if (e) NewFolder(e); return 0;
    case QZEXM_PLAY: if (e) StartPreview(e); return 0;
    case QZEXM_NAVIGATE:
      if (e && lParam) Navigate(e, reinterpret_cast<const wchar_t*>(lParam));
      return 0;
    // Tells a drag over the control that nothing can be dropped here.
    case QZEXM_DROPFEEDBACK: return DROPEFFECT_NONE;
    case QZEXM_DROP: return 0;
    case QZEXM_MEDIACHANGE:
      // Starts the tree again from the drives present now; branches that were open are closed.
      if (e) FillTree(e);
      return 0;
    case QZEXM_ADDFAVORITE: return 0;
    case WM_CANCELMODE:
      if (e) ListView_CancelEditLabel(e->list);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

}  // namespace

ATOM QzExplorer_RegisterClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // A class registered earlier gives 1, which means success but is not its atom, so callers can
  // test the result for zero but not use it as an atom.
  if (GetClassInfoExW(instance, kQzExplorerClassName, &wc)) return 1;
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ExplorerProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour serves as a class brush when given as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kQzExplorerClassName;
  return RegisterClassExW(&wc);
}

// The pointer belongs to the control and lasts until it changes folder or is destroyed. The handle
// must be one of this class, since its user data is taken for an Explorer.
const wchar_t* QzExplorer_CurrentFolder(HWND control) {
  Explorer* e = Of(control);
  return e ? e->folder.c_str() : L"";
}

HWND QzExplorer_Child(HWND control, int which) {
  Explorer* e = Of(control);
  if (!e) return nullptr;
  // 0 gives the tree, 1 the list and other values the summary.
  return which == 0 ? e->tree : which == 1 ? e->list : e->summary;
}
