/*
 * Browses a storage object in one window, as a folder tree beside a file list. ControlProc tries
 * the control's own messages first, then the splitter's, then the standard ones. Show does the
 * navigation: it walks a path down from the root items, rebuilds the folder chain and the item
 * vector, refills both child windows and notifies the parent when the path changed. Storage
 * requests go through Ask, and questions to the parent through QzExpCtl_Notify. A list row's
 * number is its index in c->items, so rows and items must be rebuilt together. Item records are
 * plain heap blocks with one owner, a vector or a list, which frees them.
 */
#include "kernel/ui/qzexplorerctl.h"

#include <windowsx.h>

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzexplorerctlimpl.h"
#include "kernel/ui/qzfileexthidden.h"

// {0F70828A-9929-11D2-9DB0-00C04F8EDC1E}
const IID IID_IExpStorage = {0x0f70828a, 0x9929, 0x11d2, {0x9d, 0xb0, 0x00, 0xc0, 0x4f, 0x8e, 0xdc, 0x1e}};

namespace {

constexpr int kToolbarId = 1;
constexpr int kTreeId = 2;
constexpr int kListId = 3;
// Pixels left free between the tree and the list; QzExpCtl_Layout adds them to the list's left
// edge.
constexpr int kSplitterWidth = 4;
constexpr UINT_PTR kListSubclass = 0x45585031;  // the list's drag detection
constexpr UINT_PTR kTreeSubclass = 0x45585032;  // the tree's context menu
constexpr UINT IDS_EXP_DELETE_ASK = 16603;      // "Delete the selected items?"
constexpr UINT IDS_EXP_DELETE_FAILED = 16607;   // "Some of the selected items could not be deleted."
// View flags from the host are masked with this set, so a bit outside it never reaches
// c->viewFlags.
constexpr uint32_t kKnownViewFlags = kExpViewFiltered | kExpViewTree | kExpViewRegions | kExpViewSummary |
                                     kExpViewDetails | kExpViewAutoPreview;
// Posted by the control to itself, so that the tree has finished its own notification before Show
// deletes its rows.
constexpr UINT kShowTreeTarget = WM_USER + 570;  // shows the folder chosen in the tree
// These are the list's subitem numbers. The last three columns exist only when c->details is set.
enum : int { kColumnName, kColumnSize, kColumnType, kColumnModified };

// A string that is missing or empty gives the fallback, so a message box has words even without
// its resource.
const wchar_t* Text(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

// Gives null before WM_NCCREATE has stored the state and after WM_NCDESTROY has cleared it, so
// message code must test the result.
ExpControl* From(HWND window) { return reinterpret_cast<ExpControl*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// Clearing the vector after the frees leaves no dangling pointers in it, so a second call does
// nothing.
void FreeAll(std::vector<ExplorerItem*>& items) {
  for (ExplorerItem* item : items) QzExp_FreeItem(item);
  items.clear();
}

// A control without storage gets E_UNEXPECTED here, so callers need no storage test of their own
// and just check the result. The request's window is filled in when the caller left it null.
HRESULT Ask(ExpControl* c, ExpStorageRequest* request) {
  if (!c->storage) return E_UNEXPECTED;
  if (!request->window) request->window = c->window;
  return c->storage->Request(request);
}

// Asks a yes or no question. A failed request, or no storage at all, counts as no.
bool StorageSays(ExpControl* c, int32_t op) {
  ExpStorageRequest request{};
  request.op = op;
  return SUCCEEDED(Ask(c, &request)) && request.result != 0;
}

// An empty folder adds no backslash: "" and "C:" give "C:", while "C:" and "Music" give
// "C:\Music".
std::wstring Joined(const std::wstring& folder, const wchar_t* name) {
  return folder.empty() ? std::wstring(name) : folder + L"\\" + name;
}

// Folders pass whatever the filter says, since hiding one would cut off the way to its content.
// For a file the host's filter gets the storage's form of the path, not the control path.
bool Shown(ExpControl* c, const std::wstring& folder, const ExplorerItem* item) {
  if ((item->flags & kExpItemFolder) || !(c->viewFlags & kExpViewFiltered) || !c->filter) return true;
  const std::wstring path = QzExpCtl_ShownPath(c, Joined(folder, item->name));
  return c->filter(c->extensionList, TRUE, path.c_str()) != 0;
}

// The content of a folder (null: the root items), as new items, after the filter.
std::vector<ExplorerItem*> ListFolder(ExpControl* c, const ExplorerItem* folder, const std::wstring& folderPath) {
  // The caller owns the returned items and must free them or hand them on. Failure gives an empty
  // vector, which looks the same as an empty folder.
  std::vector<ExplorerItem*> out;
  tQZLIST* list = QzExp_CreateItemList();
  if (!list) return out;
  ExpStorageRequest request{};
  request.op = kExpOpList;
  request.items = list;
  request.parent = folder;
  request.text1 = folderPath.c_str();
  if (SUCCEEDED(Ask(c, &request))) {
    for (int i = 0; i < list->count; ++i) {
      ExplorerItem* item = *QzList_Item<ExplorerItem*>(list, i);
      // Root items skip the filter; it is asked about the content of a folder.
      if (!folder || Shown(c, folderPath, item)) out.push_back(item);
      else QzExp_FreeItem(item);
    }
    list->count = 0;  // the items are ours now
  }
  // After a success the count is zero, so this frees the list alone. After a failed request it
  // also frees items that were already added.
  QzExp_FreeItemList(list);
  return out;
}

// Empty parts are dropped, so doubled, leading and trailing backslashes do not matter: "C:\Music\"
// gives "C:" and "Music". For that path the last search starts at the end of the string, which
// substr allows, and yields an empty part.
std::vector<std::wstring> SplitPath(const std::wstring& path) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find(L'\\', start);
    const std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return parts;
}

// Joins the names of the first count folders. With the chain "C:", "Music", "Live", a count of 2
// gives "C:\Music"; a count beyond the chain gives the whole path.
std::wstring ChainPath(const std::vector<ExplorerItem*>& chain, size_t count) {
  std::wstring path;
  for (size_t i = 0; i < count && i < chain.size(); ++i) {
    if (i) path += L'\\';
    path += chain[i]->name;
  }
  return path;
}

void ShowTree(ExpControl* c);

// Rounds up to whole kilobytes: 1 byte gives 1 KB, 1024 bytes give 1 KB, 1025 bytes give 2 KB and
// an empty file 0 KB. Folders get blank text.
std::wstring SizeText(const ExplorerItem* item) {
  if (item->flags & kExpItemFolder) return std::wstring();
  wchar_t text[32] = {};
  swprintf(text, 32, L"%llu KB", static_cast<unsigned long long>((item->size + 1023) / 1024));
  return text;
}

// The type is the text after the last dot, so "a.tar.gz" gives "gz". A name without a dot gives
// blank text.
std::wstring TypeText(const ExplorerItem* item) {
  if (item->flags & kExpItemFolder) return L"Folder";
  const wchar_t* dot = wcsrchr(item->name, L'.');
  return dot ? std::wstring(dot + 1) : std::wstring();
}

// A zero time stands for no time and gives blank text instead of a date in 1601. Other times are
// converted from UTC to the local time zone.
std::wstring TimeText(const ExplorerItem* item) {
  if (!item->modified.dwLowDateTime && !item->modified.dwHighDateTime) return std::wstring();
  SYSTEMTIME utc{}, local{};
  FileTimeToSystemTime(&item->modified, &utc);
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  wchar_t text[64] = {};
  swprintf(text, 64, L"%04u-%02u-%02u %02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute);
  return text;
}

// Rebuilds the rows from c->items in the same order. Code that gets a row number from the list
// uses it directly as an index into c->items, so the rows must not be sorted on their own.
void FillList(ExpControl* c) {
  if (QzExpViews_Shown(c) == kExpListViewLargeIcons) QzExpViews_SyncLargeImages(c);
  // While this is set, OnListNotify ignores state changes, so emptying and refilling the list does
  // not reach the parent as selection changes.
  c->filling = true;
  // Drawing is off during the fill to avoid a repaint for each row. The list must then be
  // invalidated by hand once drawing is on again.
  SendMessageW(c->list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(c->list);
  for (size_t i = 0; i < c->items.size(); ++i) {
    const ExplorerItem* e = c->items[i];
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = static_cast<int>(i);
    // Renames follow the same setting: a name typed without its extension
    // keeps the file's own.
    std::wstring shown = QzExplorerShownFileName(e->name, (e->flags & kExpItemFolder) != 0);
    // The list copies the text on insertion, so a local string that lives until the call returns
    // is enough.
    item.pszText = shown.data();
    item.iImage = e->icon;
    item.lParam = static_cast<LPARAM>(i);
    ListView_InsertItem(c->list, &item);
    if (c->details) {
      std::wstring size = SizeText(e), type = TypeText(e), when = TimeText(e);
      ListView_SetItemText(c->list, static_cast<int>(i), kColumnSize, size.data());
      ListView_SetItemText(c->list, static_cast<int>(i), kColumnType, type.data());
      ListView_SetItemText(c->list, static_cast<int>(i), kColumnModified, when.data());
    }
  }
  SendMessageW(c->list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(c->list, nullptr, TRUE);
  c->filling = false;
}

// The root item a path's first part names: exactly, else ignoring case.
size_t RootOf(const std::vector<ExplorerItem*>& roots, const std::wstring& first) {
  // The exact pass covers the whole vector before case is ignored. With roots "Data" and "data",
  // the path "data" thus finds the second one, not the first.
  for (size_t i = 0; i < roots.size(); ++i)
    if (first == roots[i]->name) return i;
  for (size_t i = 0; i < roots.size(); ++i)
    if (_wcsicmp(first.c_str(), roots[i]->name) == 0) return i;
  // No match falls back to the first root, so the caller has to compare the name again before it
  // goes deeper. It must also not call this with an empty vector.
  return 0;
}

// Shows the folder of the control path (as deep as it still exists).
void Show(ExpControl* c, const std::wstring& wanted) {
  // Kept for the comparison at the end, which decides whether the parent hears of a new folder.
  const std::wstring before = c->path;
  QzExpViews_EndSearch(c);
  // From here on, pointers taken earlier from c->chain or c->items are dead. Callers build the
  // wanted path as a string of its own before they call.
  FreeAll(c->chain);
  FreeAll(c->items);
  std::vector<ExplorerItem*> roots = ListFolder(c, nullptr, std::wstring());
  // QzExpCtl_Refresh passes c->path itself as the wanted path, so it has to be split into copies
  // before c->path is assigned below.
  const std::vector<std::wstring> parts = SplitPath(wanted);
  if (!roots.empty()) {
    const size_t root = parts.empty() ? 0 : RootOf(roots, parts[0]);
    // The chosen root moves into the chain and leaves the vector, so that freeing the remaining
    // roots does not free it too.
    c->chain.push_back(roots[root]);
    roots.erase(roots.begin() + static_cast<std::ptrdiff_t>(root));
  }
  FreeAll(roots);
  // RootOf may have fallen back to the first root. If "E:" is gone and "C:" took its place, the
  // rest of "E:\Music" must not be looked up under "C:".
  if (!c->chain.empty() && !parts.empty() && _wcsicmp(parts[0].c_str(), c->chain[0]->name) == 0) {
    for (size_t p = 1; p < parts.size(); ++p) {
      std::vector<ExplorerItem*> children = ListFolder(c, c->chain.back(), ChainPath(c->chain, c->chain.size()));
      ExplorerItem* next = nullptr;
      for (ExplorerItem*& child : children) {
        if ((child->flags & kExpItemFolder) && _wcsicmp(child->name, parts[p].c_str()) == 0) {
          next = child;
          // The match now belongs to the chain. Its slot is set to null so that the loop below,
          // which frees the other children, passes over it.
          child = nullptr;
          break;
        }
      }
      for (ExplorerItem* child : children)
        if (child) QzExp_FreeItem(child);
      // The walk stops at the first missing folder: "C:\Music\Live" without "Live" shows
      // "C:\Music".
      if (!next) break;
      c->chain.push_back(next);
    }
  }
  // The path is rebuilt from the storage's own names, so "c:\music" becomes "C:\Music" if the
  // storage spells it that way.
  c->path = ChainPath(c->chain, c->chain.size());
  if (!c->chain.empty()) c->items = ListFolder(c, c->chain.back(), c->path);
  FillList(c);
  if (c->toolbar) {
    // Up is enabled only below a root. The button's command id depends on which of the two
    // toolbars was made.
    SendMessageW(c->toolbar, TB_ENABLEBUTTON, c->mediaTools ? kExpCmdFileUp : kExpCmdUp,
                 MAKELPARAM(c->chain.size() > 1, 0));
  }
  // The tree opens along c->chain, so it is filled after the chain is complete.
  ShowTree(c);
  if (c->mediaTools) {
    QzExpPanels_FolderShown(c);
    QzExpPanels_Describe(c);
  }
  // A refresh of the same folder sends nothing. The notification comes last, so a parent that
  // queries the control while handling it sees the new folder. The text it gets is a local string,
  // valid for the length of the call.
  if (c->path != before) {
    std::wstring shown = QzExpCtl_ShownPath(c, c->path);
    QzExpCtl_Notify(c, QZEXPN_FOLDER, nullptr, QzExpCtl_CursorScreen(), nullptr, shown.data());
  }
}

// The folder tree: the roots and, open along the current path, each folder's subfolders.
HTREEITEM AddTreeItem(ExpControl* c, HTREEITEM parent, ExplorerItem* item) {
  // The tree row keeps a bare pointer to the item in its lParam; c->treeItems is what owns the
  // item and frees it.
  c->treeItems.push_back(item);
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = item->name;
  insert.item.iImage = item->icon;
  insert.item.iSelectedImage = item->selectedIcon;
  // This draws the expand button without listing the folder. The subfolders are read when the user
  // opens the row, in OnTreeNotify.
  insert.item.cChildren = (item->flags & kExpItemHasSubfolder) ? 1 : 0;
  insert.item.lParam = reinterpret_cast<LPARAM>(item);
  return TreeView_InsertItem(c->tree, &insert);
}

// The depth is the number of chain folders in the parent's path, so chain[depth] is the child to
// open next. For "C:", "Music", "Live" the first call has depth 1 and opens "Music". The next has
// depth 2, opens "Live" and selects it, since 2 + 1 is the chain's length. The last, at depth 3,
// just adds what "Live" contains.
void AddSubfolders(ExpControl* c, HTREEITEM parent, const ExplorerItem* folder, size_t depth) {
  std::vector<ExplorerItem*> children = ListFolder(c, folder, ChainPath(c->chain, depth));
  for (ExplorerItem* child : children) {
    if (!(child->flags & kExpItemFolder)) {
      QzExp_FreeItem(child);
      continue;
    }
    HTREEITEM added = AddTreeItem(c, parent, child);
    if (depth < c->chain.size() && _wcsicmp(child->name, c->chain[depth]->name) == 0) {
      AddSubfolders(c, added, child, depth + 1);
      TreeView_Expand(c->tree, added, TVE_EXPAND);
      if (depth + 1 == c->chain.size()) TreeView_SelectItem(c->tree, added);
    }
  }
}

void ShowTree(ExpControl* c) {
  // A hidden tree is not filled. QzExpCtl_ApplyViewFlags comes back here when the flags change, so
  // the tree is filled once it is turned on.
  if (!c->tree || !(c->viewFlags & kExpViewTree)) return;
  // Deleting, selecting and expanding rows makes the tree send notifications. The flag keeps
  // OnTreeNotify from taking them for the user's clicks and navigating again.
  c->filling = true;
  SendMessageW(c->tree, WM_SETREDRAW, FALSE, 0);
  // Rows go before the items, because each row's lParam points to one of them.
  TreeView_DeleteAllItems(c->tree);
  FreeAll(c->treeItems);
  if (!c->chain.empty()) {
    std::vector<ExplorerItem*> roots = ListFolder(c, nullptr, std::wstring());
    for (ExplorerItem* root : roots) {
      HTREEITEM added = AddTreeItem(c, TVI_ROOT, root);
      // The other roots stay closed and are listed when the user expands them.
      if (_wcsicmp(root->name, c->chain[0]->name) != 0) continue;
      AddSubfolders(c, added, c->chain[0], 1);
      TreeView_Expand(c->tree, added, TVE_EXPAND);
      if (c->chain.size() == 1) TreeView_SelectItem(c->tree, added);
    }
  }
  SendMessageW(c->tree, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(c->tree, nullptr, TRUE);
  c->filling = false;
}

// Climbs from the row to its root and puts each name in front, reading the names from the item
// records and not from the row texts.
std::wstring TreePath(ExpControl* c, HTREEITEM item) {
  std::vector<std::wstring> parts;
  for (HTREEITEM at = item; at; at = TreeView_GetParent(c->tree, at)) {
    TVITEMW tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = at;
    TreeView_GetItem(c->tree, &tv);
    parts.insert(parts.begin(), reinterpret_cast<ExplorerItem*>(tv.lParam)->name);
  }
  std::wstring path;
  for (size_t i = 0; i < parts.size(); ++i) path += (i ? L"\\" : L"") + parts[i];
  return path;
}

// The pointer is borrowed from c->treeItems and holds until ShowTree next rebuilds the tree. A
// null row gives null.
const ExplorerItem* TreeItemOf(ExpControl* c, HTREEITEM item) {
  TVITEMW tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  return TreeView_GetItem(c->tree, &tv) ? reinterpret_cast<const ExplorerItem*>(tv.lParam) : nullptr;
}

// Copies of the items at the indexes, in a new list.
tQZLIST* CopyItems(ExpControl* c, const std::vector<int>& indexes) {
  // All or nothing: one failed copy frees the list and gives null. Copies are handed out because
  // the parent may make the control refill c->items while it still handles the notification.
  tQZLIST* list = QzExp_CreateItemList();
  if (!list) return nullptr;
  for (int i : indexes) {
    ExplorerItem* copy = QzExp_CopyItem(c->items[static_cast<size_t>(i)]);
    if (!copy || FAILED(QzList_InsertList(list, list->count, &copy, 1))) {
      // This copy did not get into the list, so freeing the list would miss it.
      QzExp_FreeItem(copy);
      QzExp_FreeItemList(list);
      return nullptr;
    }
  }
  return list;
}

// The entries of the items at the indexes, in a new list.
tQZLIST* EntriesOf(ExpControl* c, const std::vector<int>& indexes) {
  // Entries are stored by value, so QzList_Destroy alone releases this list, unlike a list of
  // items. One entry that cannot be added gives null for the whole list.
  tQZLIST* list = QzExp_CreateEntryList();
  if (!list) return nullptr;
  for (int i : indexes) {
    const ExplorerItem* item = c->items[static_cast<size_t>(i)];
    if (FAILED(QzExpCtl_AddEntry(list, QzExpCtl_ItemPath(c, item), item))) {
      QzList_Destroy(list);
      return nullptr;
    }
  }
  return list;
}

// Delete and rename send this list along with row numbers, so it follows the order of c->items.
tQZLIST* AllItems(ExpControl* c) {
  tQZLIST* items = QzExp_CreateItemList();
  if (!items) return nullptr;
  for (ExplorerItem* item : c->items) {
    ExplorerItem* copy = QzExp_CopyItem(item);
    if (copy && FAILED(QzList_InsertList(items, items->count, &copy, 1))) QzExp_FreeItem(copy);
  }
  return items;
}

void OpenFolder(ExpControl* c, int index) {
  // The path string is complete before Show runs and frees the item that the name came from.
  // During a search the folder is the found item's own, not the one shown.
  Show(c, Joined(QzExpCtl_FolderOf(c, static_cast<size_t>(index)), c->items[static_cast<size_t>(index)]->name));
}

void Activate(ExpControl* c) {
  const std::vector<int> selected = QzExpCtl_Selected(c);
  if (selected.empty()) return;
  // One selected folder is opened here. Files, and several items of whatever kind, go to the
  // parent in a single notification.
  if (selected.size() == 1 && (c->items[static_cast<size_t>(selected[0])]->flags & kExpItemFolder)) {
    OpenFolder(c, selected[0]);
    return;
  }
  tQZLIST* items = CopyItems(c, selected);
  tQZLIST* files = EntriesOf(c, selected);
  QzExpCtl_Notify(c, QZEXPN_ACTIVATE, items, QzExpCtl_CursorScreen(), files);
  // This accepts null, whereas the call below is guarded by hand; either list may be null after a
  // failed copy.
  QzExp_FreeItemList(items);
  if (files) QzList_Destroy(files);
}

void Up(ExpControl* c) {
  // A chain of one folder is a root, which has nothing above it.
  if (c->chain.size() < 2) return;
  Show(c, ChainPath(c->chain, c->chain.size() - 1));
}

void DeleteSelected(ExpControl* c) {
  const std::vector<int> selected = QzExpCtl_Selected(c);
  if (selected.empty() || c->searching) return;  // found items are deleted in their folder
  // One protected item stops the whole deletion before the question is even asked.
  for (int i : selected)
    if (c->items[static_cast<size_t>(i)]->flags & kExpItemNoDelete) return;
  if (QzErrorHandler_ShowText(c->window, nullptr, Text(IDS_EXP_DELETE_ASK, L"Delete the selected items?"),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The parent may hold some of the files open: it decides whether the deletion goes ahead.
  tQZLIST* files = EntriesOf(c, selected);
  const LRESULT check = QzExpCtl_Notify(c, QZEXPN_DELETECHECK, nullptr, QzExpCtl_CursorScreen(), files, nullptr, 2);
  if (files) QzList_Destroy(files);
  // Just this answer stops the deletion. Another one, including the 0 that comes back when there
  // is no parent, lets it go on.
  if (check == kExpDeleteCancelled) return;
  tQZLIST* indexes = nullptr;
  if (FAILED(QzList_CreateEx(&indexes, sizeof(int32_t), 8, 8, 0))) return;
  for (int i : selected) {
    const int32_t index = i;
    QzList_InsertList(indexes, indexes->count, &index, 1);
  }
  tQZLIST* items = AllItems(c);
  ExpStorageRequest request{};
  request.op = kExpOpDelete;
  // No single row is meant: the rows to delete travel in the selection list as indexes into items.
  request.index = -1;
  request.items = items;
  request.selection = indexes;
  request.text1 = c->path.c_str();
  const HRESULT hr = Ask(c, &request);
  QzExp_FreeItemList(items);
  QzList_Destroy(indexes);
  // The list is read again after a failure too, since some of the items may be gone, and before
  // the message box so that the user sees what is left.
  QzExpCtl_Refresh(c);
  if (FAILED(hr))
    QzErrorHandler_ShowText(c->window, nullptr,
                            Text(IDS_EXP_DELETE_FAILED, L"Some of the selected items could not be deleted."),
                            MB_OK | MB_ICONWARNING);
}

void NewFolder(ExpControl* c) {
  // A folder can forbid new folders through its flags; without a chain there is no folder to
  // create one in.
  if (c->chain.empty() || (c->chain.back()->flags & kExpItemNoNewFolder)) return;
  tQZLIST* made = QzExp_CreateItemList();
  if (!made) return;
  ExpStorageRequest request{};
  request.op = kExpOpNewFolder;
  request.text1 = c->path.c_str();
  request.items = made;
  const HRESULT hr = Ask(c, &request);
  // The name is copied out before the list that holds the item is freed.
  std::wstring name = SUCCEEDED(hr) && made->count ? (*QzList_Item<ExplorerItem*>(made, 0))->name : L"";
  QzExp_FreeItemList(made);
  if (FAILED(hr)) return;
  QzExpCtl_Refresh(c);
  // The refresh replaced the item objects, so the new folder is found by its name. An empty name
  // matches no row and no edit starts.
  for (size_t i = 0; i < c->items.size(); ++i) {
    if (name != c->items[i]->name) continue;
    SetFocus(c->list);
    // Row -1 addresses all rows, which clears the old selection before the new folder is selected.
    ListView_SetItemState(c->list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(c->list, static_cast<int>(i), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EditLabel(c->list, static_cast<int>(i));
    break;
  }
}

void BeginRename(ExpControl* c) {
  // The focused row wins if it is also selected; otherwise the first selected row is renamed.
  // OnListNotify can still refuse the edit.
  const int focused = ListView_GetNextItem(c->list, -1, LVNI_FOCUSED | LVNI_SELECTED);
  const int index = focused >= 0 ? focused : ListView_GetNextItem(c->list, -1, LVNI_SELECTED);
  if (index < 0) return;
  SetFocus(c->list);
  ListView_EditLabel(c->list, index);
}

// The parent renames (files with their side files); 0 when it did not answer.
LRESULT RenameByParent(ExpControl* c, const ExplorerItem* item, const wchar_t* newName) {
  // Both paths are sent in the storage's form. The new one is built under c->path, which fits
  // because renaming is refused during a search. The name is the typed one, without a hidden
  // extension added.
  QzExpRenameRecord record{};
  record.status = 0;
  record.owner = c->window;
  lstrcpynW(record.oldPath, QzExpCtl_ItemPath(c, item).c_str(), MAX_PATH);
  lstrcpynW(record.newPath, QzExpCtl_ShownPath(c, Joined(c->path, newName)).c_str(), MAX_PATH);
  return QzExpCtl_Notify(c, QZEXPN_RENAME, nullptr, QzExpCtl_CursorScreen(), nullptr, &record);
}

BOOL EndRename(ExpControl* c, const NMLVDISPINFOW* info) {
  // A null text means that the edit was cancelled. The return value tells the list whether to keep
  // the typed text on the row.
  if (!info->item.pszText) return FALSE;
  const int index = info->item.iItem;
  if (index < 0 || index >= static_cast<int>(c->items.size())) return FALSE;
  const ExplorerItem* renamed = c->items[static_cast<size_t>(index)];
  const bool folder = (renamed->flags & kExpItemFolder) != 0;
  // The name left as it was shown renames nothing.
  if (QzExplorerShownFileName(renamed->name, folder) == info->item.pszText) return FALSE;
  if (c->hostRenames) {
    // The host keeps a hidden extension itself.
    const LRESULT done = RenameByParent(c, renamed, info->item.pszText);
    // The refresh is posted, not called, because the list is still ending the edit of a row that
    // the refresh would delete. It is posted after a failure too, to bring back the real name.
    PostMessageW(c->window, QZEXP_REFRESH, 0, 0);
    return done == kExpRenameDone ? TRUE : FALSE;
  }
  tQZLIST* items = AllItems(c);
  if (!items) return FALSE;
  const std::wstring oldPath = Joined(c->path, renamed->name);
  wchar_t newName[kExpPathChars];
  // The hidden extension is put back: if "report.txt" is shown as "report" and the user types
  // "summary", the new name is "summary.txt".
  const std::wstring typed = info->item.pszText + QzExplorerHiddenExtension(renamed->name, folder);
  lstrcpynW(newName, typed.c_str(), kExpPathChars);
  ExpStorageRequest request{};
  request.op = kExpOpRename;
  request.index = index;
  request.items = items;
  request.text1 = oldPath.c_str();
  request.text2 = newName;
  request.text2Chars = kExpPathChars;
  const HRESULT hr = Ask(c, &request);
  QzExp_FreeItemList(items);
  const bool done = SUCCEEDED(hr) && request.result != 0;
  PostMessageW(c->window, QZEXP_REFRESH, 0, 0);
  return done ? TRUE : FALSE;
}

// The folder item under a screen point: a folder of the list, the current
// folder (the list's background), or a folder of the tree; its control path.
const ExplorerItem* FolderAt(ExpControl* c, POINT screen, int* listIndex, HTREEITEM* treeItem, std::wstring* path) {
  // The row outputs start as none, so a folder that is neither a list row nor a tree row, such as
  // the current one, leaves them at -1 and null. The output pointers may be null.
  if (listIndex) *listIndex = -1;
  if (treeItem) *treeItem = nullptr;
  RECT r{};
  GetWindowRect(c->list, &r);
  if (PtInRect(&r, screen)) {
    LVHITTESTINFO hit{};
    hit.pt = screen;
    ScreenToClient(c->list, &hit.pt);
    const int index = ListView_HitTest(c->list, &hit);
    // A file row does not count as a target; the point then means the folder that is shown, just
    // like the list's background.
    if (index >= 0 && index < static_cast<int>(c->items.size()) &&
        (c->items[static_cast<size_t>(index)]->flags & kExpItemFolder)) {
      if (listIndex) *listIndex = index;
      if (path) *path = Joined(QzExpCtl_FolderOf(c, static_cast<size_t>(index)), c->items[static_cast<size_t>(index)]->name);
      return c->items[static_cast<size_t>(index)];
    }
    if (path) *path = c->path;
    return c->chain.empty() ? nullptr : c->chain.back();
  }
  // A hidden tree keeps its old rectangle, so without the visibility test it could still catch the
  // point.
  if (c->tree && IsWindowVisible(c->tree)) {
    GetWindowRect(c->tree, &r);
    if (PtInRect(&r, screen)) {
      TVHITTESTINFO hit{};
      hit.pt = screen;
      ScreenToClient(c->tree, &hit.pt);
      HTREEITEM item = TreeView_HitTest(c->tree, &hit);
      // Unlike the list's background, the empty part of the tree stands for no folder.
      if (!item) return nullptr;
      if (treeItem) *treeItem = item;
      if (path) *path = TreePath(c, item);
      return TreeItemOf(c, item);
    }
  }
  return nullptr;
}

// Removes the highlight from both windows and forgets the target, so it can be called whether or
// not a mark is set.
void ClearDropMark(ExpControl* c) {
  if (c->dropIndex >= 0) ListView_SetItemState(c->list, c->dropIndex, 0, LVIS_DROPHILITED);
  c->dropIndex = -1;
  if (c->tree && c->dropTree) TreeView_SelectDropTarget(c->tree, nullptr);
  c->dropTree = nullptr;
}

bool MayMoveInto(ExpControl* c, const ExplorerItem* folder, const std::wstring& folderPath) {
  // Found items come from many folders: they move from their own folder, not from a search.
  if (!folder || !c->dragged || c->searching) return false;
  // The request takes a writable text, hence the copy. Its length counts the terminating null.
  std::wstring destination = folderPath;
  ExpStorageRequest request{};
  request.op = kExpOpCanMove;
  request.items = c->dragged;
  request.parent = folder;
  request.text1 = c->path.c_str();
  request.text2 = destination.data();
  request.text2Chars = static_cast<int32_t>(destination.size() + 1);
  return SUCCEEDED(Ask(c, &request)) && request.result != 0;
}

// An answer of 0, as from a missing parent, shows the same "no" cursor as an explicit refusal.
void SetDragCursor(LRESULT cursor) {
  SetCursor(LoadCursorW(nullptr, cursor == kExpCursorNoDrop || cursor == 0 ? IDC_NO : IDC_ARROW));
}

bool InsideControl(ExpControl* c, POINT screen) {
  RECT r{};
  GetWindowRect(c->window, &r);
  return PtInRect(&r, screen) != FALSE;
}

// Frees what BeginDrag collected and resets the drag. It also runs when no drag is on, as at the
// window's end.
void EndDrag(ExpControl* c) {
  ClearDropMark(c);
  QzExp_FreeItemList(c->dragged);
  c->dragged = nullptr;
  if (c->draggedFiles) QzList_Destroy(c->draggedFiles);
  c->draggedFiles = nullptr;
  // Cleared before the capture is released: the release sends WM_CAPTURECHANGED, and with the flag
  // still set ListProc would cancel the drag a second time.
  c->dragging = false;
  c->armed = false;
  if (GetCapture() == c->list) ReleaseCapture();
}

void BeginDrag(ExpControl* c, POINT screen) {
  const std::vector<int> selected = QzExpCtl_Selected(c);
  // Disarmed first, so that one press of the button tries to start a drag once.
  c->armed = false;
  if (selected.empty()) return;
  c->dragged = CopyItems(c, selected);
  c->draggedFiles = EntriesOf(c, selected);
  if (!c->dragged) return;
  const LRESULT cursor = QzExpCtl_Notify(c, QZEXPN_BEGINDRAG, c->dragged, screen, c->draggedFiles);
  // The parent has already run the whole drag, so the control just cleans up and does not enter
  // its own drag mode.
  if (cursor == kExpDragRunByParent) {
    EndDrag(c);
    QzExpCtl_Refresh(c);  // the drag may have moved items
    return;
  }
  c->dragging = true;
  // With the capture the list keeps getting mouse moves and the release outside the window, which
  // DragMove and DragRelease need.
  SetCapture(c->list);
  SetDragCursor(cursor == 0 ? kExpCursorNoDrop : cursor);
}

void DragMove(ExpControl* c, POINT screen) {
  // The parent hears of each move, inside the control too. Its answer sets the cursor outside,
  // while inside the storage decides through MayMoveInto.
  const LRESULT outside = QzExpCtl_Notify(c, QZEXPN_DRAGOVER, c->dragged, screen, c->draggedFiles);
  if (!InsideControl(c, screen)) {
    ClearDropMark(c);
    SetDragCursor(outside);
    return;
  }
  int index = -1;
  HTREEITEM treeItem = nullptr;
  std::wstring path;
  const ExplorerItem* folder = FolderAt(c, screen, &index, &treeItem, &path);
  const bool may = MayMoveInto(c, folder, path);
  // The old mark stays while the target is unchanged, so the highlight does not flicker with each
  // mouse move.
  if (index != c->dropIndex || treeItem != c->dropTree || !may) ClearDropMark(c);
  // The current folder as a target has neither a row nor a tree item, so nothing is highlighted
  // and the cursor alone shows the result.
  if (may && index >= 0) {
    ListView_SetItemState(c->list, index, LVIS_DROPHILITED, LVIS_DROPHILITED);
    c->dropIndex = index;
  } else if (may && treeItem) {
    TreeView_SelectDropTarget(c->tree, treeItem);
    c->dropTree = treeItem;
  }
  SetDragCursor(may ? 1 : kExpCursorNoDrop);
}

void DragRelease(ExpControl* c, POINT screen, bool copy) {
  // A release outside belongs to the parent. A release inside is carried out here, and the parent
  // then gets a cancel notification whatever the result, because it has nothing to drop.
  if (!InsideControl(c, screen)) {
    QzExpCtl_Notify(c, QZEXPN_DROP, c->dragged, screen, c->draggedFiles);
    EndDrag(c);
    return;
  }
  std::wstring path;
  const ExplorerItem* folder = FolderAt(c, screen, nullptr, nullptr, &path);
  // S_FALSE stands for "nothing was done"; the refresh at the end needs exactly S_OK.
  HRESULT hr = S_FALSE;
  // Dropping items into the folder that is already shown does nothing. The same check of the
  // target covers moves and copies.
  if (MayMoveInto(c, folder, path) && path != c->path) {
    ExpStorageRequest request{};
    request.op = copy ? kExpOpCopy : kExpOpMove;
    request.items = c->dragged;
    request.parent = folder;
    request.text1 = c->path.c_str();
    request.text2 = path.data();
    request.text2Chars = static_cast<int32_t>(path.size() + 1);
    hr = Ask(c, &request);
    // A storage that cannot copy is treated as if nothing had been dropped.
    if (copy && hr == E_NOTIMPL) hr = S_FALSE;
  }
  QzExpCtl_Notify(c, QZEXPN_DRAGCANCEL, c->dragged, screen, c->draggedFiles);
  EndDrag(c);
  // The refresh waits until EndDrag has cleared the drop mark, which refers to a row of the old
  // list.
  if (hr == S_OK) QzExpCtl_Refresh(c);
}

// Tells whether a drag was running, which WM_CANCELMODE passes on as its answer. No item is moved.
bool CancelDrag(ExpControl* c) {
  if (!c->dragging) return false;
  QzExpCtl_Notify(c, QZEXPN_DRAGCANCEL, c->dragged, QzExpCtl_CursorScreen(), c->draggedFiles);
  EndDrag(c);
  return true;
}

// Files dropped on the control from elsewhere: the folder under the point takes them.
LRESULT DropFeedback(ExpControl* c, tQZLIST* files, POINT client, bool drop) {
  ClearDropMark(c);
  // The return value depends on the mode: a real drop gives 1 or 0 for success, while feedback
  // gives a cursor code.
  if (!files || !files->count) return drop ? 0 : kExpCursorNoDrop;
  POINT screen = client;
  ClientToScreen(c->window, &screen);
  int index = -1;
  HTREEITEM treeItem = nullptr;
  std::wstring path;
  const ExplorerItem* folder = FolderAt(c, screen, &index, &treeItem, &path);
  // A folder that takes no new folders takes no dropped files either.
  if (!folder || (folder->flags & kExpItemNoNewFolder)) return drop ? 0 : kExpCursorNoDrop;
  // Feedback marks the target and stops here, without a request to the storage.
  if (!drop) {
    if (index >= 0) {
      ListView_SetItemState(c->list, index, LVIS_DROPHILITED, LVIS_DROPHILITED);
      c->dropIndex = index;
    } else if (treeItem) {
      TreeView_SelectDropTarget(c->tree, treeItem);
      c->dropTree = treeItem;
    }
    return 1;
  }
  ExpStorageRequest request{};
  request.op = kExpOpDropFiles;
  request.files = files;
  request.text1 = path.c_str();
  request.parent = folder;
  const HRESULT hr = Ask(c, &request);
  // Read again even after a failure, since part of the files may have arrived.
  QzExpCtl_Refresh(c);
  return SUCCEEDED(hr) ? 1 : 0;
}

void ContextMenu(ExpControl* c, HWND from, POINT screen) {
  // Both coordinates are -1 when the menu was called from the keyboard; it then opens 4 pixels
  // inside the window that has the focus.
  if (screen.x == -1 && screen.y == -1) {
    screen = POINT{4, 4};
    ClientToScreen(from, &screen);
  }
  const std::vector<int> selected = QzExpCtl_Selected(c);
  tQZLIST* items = CopyItems(c, selected);
  tQZLIST* files = EntriesOf(c, selected);
  // Without a selection the parent gets null lists instead of empty ones, so it can tell a click
  // on the background by the pointer.
  const bool any = items && items->count;
  QzExpCtl_Notify(c, QZEXPN_CONTEXTMENU, any ? items : nullptr, screen, any ? files : nullptr);
  QzExp_FreeItemList(items);
  if (files) QzList_Destroy(files);
}

LRESULT CALLBACK ListProc(HWND w, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* c = reinterpret_cast<ExpControl*>(data);
  switch (message) {
    case WM_LBUTTONDOWN: {
      // The list handles the press first, so the pressed row is already in the selection that
      // BeginDrag reads later.
      const LRESULT r = DefSubclassProc(w, message, wp, lp);
      LVHITTESTINFO hit{};
      hit.pt = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // A press on the background does not arm a drag.
      c->armed = ListView_HitTest(w, &hit) >= 0 && (hit.flags & LVHT_ONITEM);
      c->pressed = hit.pt;
      return r;
    }
    case WM_MOUSEMOVE: {
      POINT screen{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ClientToScreen(w, &screen);
      if (c->dragging) {
        DragMove(c, screen);
        return 0;
      }
      if (c->armed && (wp & MK_LBUTTON)) {
        const int dx = GET_X_LPARAM(lp) - c->pressed.x, dy = GET_Y_LPARAM(lp) - c->pressed.y;
        // Small movements still count as a click. If the system's limit is 4 pixels, a move of 4
        // does nothing and a move of 5 starts the drag.
        if (abs(dx) > GetSystemMetrics(SM_CXDRAG) || abs(dy) > GetSystemMetrics(SM_CYDRAG)) {
          BeginDrag(c, screen);
          // BeginDrag may have ended without a drag in progress, for example when the parent ran
          // it, so the flag is tested again.
          if (c->dragging) DragMove(c, screen);
          return 0;
        }
      }
      break;
    }
    case WM_LBUTTONUP:
      c->armed = false;
      if (c->dragging) {
        POINT screen{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ClientToScreen(w, &screen);
        // The Ctrl key at the moment of release, not at the start, makes the drop a copy.
        DragRelease(c, screen, (wp & MK_CONTROL) != 0);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      if (c->dragging && wp == VK_ESCAPE) {
        CancelDrag(c);
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window would leave the drag without its release message, so
      // it is cancelled.
      if (c->dragging && reinterpret_cast<HWND>(lp) != w) CancelDrag(c);
      break;
    case WM_CONTEXTMENU:
      ContextMenu(c, w, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(w, &ListProc, kListSubclass);
      break;
    default:
      break;
  }
  return DefSubclassProc(w, message, wp, lp);
}

// A right click on a folder of the tree: the parent's folder menu for it.
LRESULT CALLBACK TreeProc(HWND w, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* c = reinterpret_cast<ExpControl*>(data);
  if (message == WM_CONTEXTMENU) {
    POINT screen{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    // The selected row is the default, for the keyboard and for clicks beside the rows. A row
    // under the mouse replaces it without being selected.
    HTREEITEM item = TreeView_GetSelection(w);
    if (screen.x != -1 || screen.y != -1) {
      TVHITTESTINFO hit{};
      hit.pt = screen;
      ScreenToClient(w, &hit.pt);
      if (HTREEITEM under = TreeView_HitTest(w, &hit)) item = under;
    } else {
      screen = POINT{4, 4};
      ClientToScreen(w, &screen);
    }
    tQZLIST* files = QzExp_CreateEntryList();
    // With no row to name, the parent still gets a list, but an empty one.
    if (files && item)
      QzExpCtl_AddEntry(files, QzExpCtl_ShownPath(c, TreePath(c, item)), TreeItemOf(c, item));
    QzExpCtl_Notify(c, QZEXPN_FOLDERMENU, nullptr, screen, files);
    if (files) QzList_Destroy(files);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(w, &TreeProc, kTreeSubclass);
  return DefSubclassProc(w, message, wp, lp);
}

LRESULT OnListNotify(ExpControl* c, NMHDR* header) {
  switch (header->code) {
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      if (c->filling || !(change->uChanged & LVIF_STATE)) return 0;
      // The exclusive or keeps the state bits that really changed. Moving the selection from one
      // row to another flips a bit on both rows, so the parent hears of it twice.
      const UINT flipped = change->uOldState ^ change->uNewState;
      if (flipped & LVIS_SELECTED) QzExpCtl_Notify(c, QZEXPN_SELCHANGED, nullptr, QzExpCtl_CursorScreen());
      // The panels follow the row that has gained the focus or changed its selection while
      // focused, not the row that was left.
      if (c->mediaTools && (flipped & (LVIS_FOCUSED | LVIS_SELECTED)) && (change->uNewState & LVIS_FOCUSED))
        QzExpPanels_Describe(c);
      return 0;
    }
    case NM_DBLCLK:
      Activate(c);
      return 0;
    case LVN_KEYDOWN: {
      const auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
      if (key->wVKey == VK_RETURN) Activate(c);
      else if (key->wVKey == VK_DELETE) DeleteSelected(c);
      else if (key->wVKey == VK_F2) BeginRename(c);
      else if (key->wVKey == VK_F5) QzExpCtl_Refresh(c);
      else if (key->wVKey == VK_BACK) Up(c);
      else if (key->wVKey == 'F' && GetKeyState(VK_CONTROL) < 0) QzExpViews_RunCommand(c, kExpCmdSearch);
      return 0;
    }
    case LVN_BEGINLABELEDITW: {
      const auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
      const int index = info->item.iItem;
      // TRUE refuses the edit. Found items are refused as a group because EndRename builds paths
      // under c->path, which is not their folder.
      return c->searching || index < 0 || index >= static_cast<int>(c->items.size()) ||
                     (c->items[static_cast<size_t>(index)]->flags & kExpItemNoRename)
                 ? TRUE
                 : FALSE;
    }
    case LVN_ENDLABELEDITW:
      return EndRename(c, reinterpret_cast<NMLVDISPINFOW*>(header));
    case LVN_BEGINDRAG:
      return 0;  // the list's own drag detection starts drags (ListProc)
    case NM_SETFOCUS:
      QzExpCtl_Notify(c, QZEXPN_FOCUS, nullptr, QzExpCtl_CursorScreen());
      return 0;
    case NM_KILLFOCUS:
      QzExpCtl_Notify(c, QZEXPN_KILLFOCUS, nullptr, QzExpCtl_CursorScreen());
      return 0;
    default:
      return 0;
  }
}

LRESULT OnTreeNotify(ExpControl* c, NMHDR* header) {
  if (header->code == TVN_SELCHANGEDW && !c->filling) {
    const auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
    if (change->itemNew.hItem) {
      const std::wstring path = TreePath(c, change->itemNew.hItem);
      // Selecting the folder that is already shown must not start another navigation.
      if (path != c->path) {
        // Only the latest choice is kept. If two messages are queued, the first shows the newest
        // folder and empties the target, and the second finds nothing to do.
        c->treeTarget = path;
        PostMessageW(c->window, kShowTreeTarget, 0, 0);
      }
    }
  } else if (header->code == TVN_ITEMEXPANDINGW && !c->filling) {
    const auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
    // Subfolders are read at the first expansion. A row that already has children keeps them until
    // ShowTree rebuilds the tree.
    if (change->action == TVE_EXPAND && !TreeView_GetChild(c->tree, change->itemNew.hItem)) {
      auto* folder = reinterpret_cast<ExplorerItem*>(change->itemNew.lParam);
      std::vector<ExplorerItem*> children = ListFolder(c, folder, TreePath(c, change->itemNew.hItem));
      for (ExplorerItem* child : children) {
        if (child->flags & kExpItemFolder) AddTreeItem(c, change->itemNew.hItem, child);
        else QzExp_FreeItem(child);
      }
    }
  }
  return 0;
}

void AddColumn(HWND list, int index, const wchar_t* name, int width, int format = LVCFMT_LEFT) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.fmt = format;
  column.cx = width;
  column.pszText = const_cast<wchar_t*>(name);
  ListView_InsertColumn(list, index, &column);
}

// False makes WM_CREATE fail. The tree, the list, the search box and the media panels are
// required; the plain toolbar and the images may be missing.
bool CreateChildren(ExpControl* c) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (c->mediaTools) {
    if (!QzExpPanels_Create(c)) return false;
  } else {
    c->toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                                 WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | TBSTYLE_LIST | CCS_NODIVIDER |
                                     CCS_NORESIZE | CCS_TOP,
                                 0, 0, 100, 24, c->window, reinterpret_cast<HMENU>(kToolbarId), instance, nullptr);
    if (c->toolbar) {
      // The toolbar must know the size of the button structure before buttons are added.
      SendMessageW(c->toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
      SendMessageW(c->toolbar, TB_LOADIMAGES, IDB_VIEW_SMALL_COLOR, reinterpret_cast<LPARAM>(HINST_COMMCTRL));
      TBBUTTON buttons[3] = {};
      buttons[0] = TBBUTTON{VIEW_PARENTFOLDER, static_cast<int>(kExpCmdUp), TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
      buttons[1] = TBBUTTON{VIEW_NEWFOLDER, static_cast<int>(kExpCmdNewFolder), TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
      buttons[2] = TBBUTTON{VIEW_DETAILS, static_cast<int>(kExpCmdViews), TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
      SendMessageW(c->toolbar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));
    }
  }
  // Created without WS_VISIBLE; QzExpCtl_Layout shows it when the view flags ask for it.
  c->tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                            WS_CHILD | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                            0, 0, 10, 10, c->window, reinterpret_cast<HMENU>(kTreeId), instance, nullptr);
  // LVS_SHAREIMAGELISTS keeps the list from destroying the image list, which came from the storage
  // and is used by the tree as well.
  c->list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_LIST | LVS_EDITLABELS | LVS_SHOWSELALWAYS |
                                LVS_SHAREIMAGELISTS,
                            0, 0, 10, 10, c->window, reinterpret_cast<HMENU>(kListId), instance, nullptr);
  if (!c->tree || !c->list || !QzExpViews_CreateSearchBox(c)) return false;
  SendMessageW(c->list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(c->tree, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  AddColumn(c->list, kColumnName, L"Name", c->details ? 200 : 240);
  if (c->details) {
    AddColumn(c->list, kColumnSize, L"Size", 70, LVCFMT_RIGHT);
    AddColumn(c->list, kColumnType, L"Type", 60);
    AddColumn(c->list, kColumnModified, L"Modified", 120);
  }
  // The subclass procedures get the control's state as their data. It outlives them, since child
  // windows are destroyed before the parent's WM_NCDESTROY deletes it.
  SetWindowSubclass(c->list, &ListProc, kListSubclass, reinterpret_cast<DWORD_PTR>(c));
  SetWindowSubclass(c->tree, &TreeProc, kTreeSubclass, reinterpret_cast<DWORD_PTR>(c));
  HIMAGELIST images = nullptr;
  ExpStorageRequest request{};
  request.op = kExpOpImageList;
  request.output = &images;
  if (SUCCEEDED(Ask(c, &request)) && images) {
    ListView_SetImageList(c->list, images, LVSIL_SMALL);
    ListView_SetImageList(c->list, images, LVSIL_NORMAL);
    TreeView_SetImageList(c->tree, images, TVSIL_NORMAL);
  }
  return true;
}

void TakeState(ExpControl* c, const QzExpState* state) {
  // Sizes of zero or less and unknown list views leave the present values in place, so a blank
  // state is acceptable. The view flags are not taken here; the callers apply them.
  if (state->treeWidth > 0) c->treeWidth = state->treeWidth;
  if (state->summaryHeight > 0) c->summaryHeight = state->summaryHeight;
  if (state->listView >= kExpListViewList && state->listView <= kExpListViewSmallIcons) c->listView = state->listView;
  // The length is bounded because the buffer may come without a terminator. Callers must still
  // pass the path through ControlPathOf.
  c->path.assign(state->path, wcsnlen(state->path, kExpPathChars));
}

void FillState(ExpControl* c, QzExpState* state) {
  *state = QzExpState{};
  // Writes the control path, not the storage's shown form, and does not fill in the storage
  // pointer.
  state->viewFlags = c->viewFlags;
  state->listView = c->listView;
  state->treeWidth = c->treeWidth;
  state->summaryHeight = c->summaryHeight;
  lstrcpynW(state->path, c->path.c_str(), kExpPathChars);
  state->extensionList = c->extensionList;
  state->filter = c->filter;
  state->recentFolders = c->recent;
}

// Control paths from outside are the storage's (file paths): they split into the same names.
std::wstring ControlPathOf(const wchar_t* shown) {
  // Splitting and joining brings a path into the one form that can be compared with c->path:
  // "C:\Music\" becomes "C:\Music". Null gives an empty path.
  std::wstring path;
  for (const std::wstring& part : SplitPath(shown ? shown : L"")) path += (path.empty() ? L"" : L"\\") + part;
  return path;
}

// The folder that holds a written file is read again when it is the one shown.
void RefreshPath(ExpControl* c, const wchar_t* path) {
  if (!path || !*path) {
    QzExpCtl_Refresh(c);
    return;
  }
  std::wstring written = ControlPathOf(path);
  // The path may name the shown folder itself or something directly in it. With "C:\Music" shown,
  // "C:\Music" and "C:\Music\a.mp3" cause a refresh, but "C:\Music\Live\b.mp3" does not.
  if (_wcsicmp(written.c_str(), c->path.c_str()) == 0) {
    QzExpCtl_Refresh(c);
    return;
  }
  const size_t slash = written.find_last_of(L'\\');
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : written.substr(0, slash);
  if (_wcsicmp(folder.c_str(), c->path.c_str()) == 0) QzExpCtl_Refresh(c);
}

// The control's own messages (QZEXP_*): its state, navigation, selection,
// commands and drops. Null when the message is not one of them.
std::optional<LRESULT> OnControlMessage(ExpControl* c, UINT message, WPARAM wp, LPARAM lp) {
  // This runs before the window procedure has made the state, so the cases that use c test it for
  // null first.
  switch (message) {
    case QZEXP_SETPARENT:
      // The new parent may come in either parameter; lParam wins if it is not zero.
      if (c) c->parent = reinterpret_cast<HWND>(lp ? lp : static_cast<LPARAM>(wp));
      return 0;
    case QZEXP_GETSTATE: {
      auto* state = reinterpret_cast<QzExpState*>(lp);
      if (!c || !state) return FALSE;
      FillState(c, state);
      return TRUE;
    }
    case QZEXP_SETSTATE: {
      const auto* state = reinterpret_cast<const QzExpState*>(lp);
      if (!c || !state) return FALSE;
      TakeState(c, state);
      // Put in order before the flags are applied, since a changed filter flag makes
      // QzExpCtl_ApplyViewFlags list c->path again.
      c->path = ControlPathOf(c->path.c_str());
      QzExpCtl_ApplyViewFlags(c, state->viewFlags);
      Show(c, c->path);
      return TRUE;
    }
    case QZEXP_ITEMFROMPOINT:
      // The point is in screen coordinates, unlike those of the drop messages. The returned item
      // is borrowed and dies at the next refill.
      if (!c) return 0;
      return reinterpret_cast<LRESULT>(
          FolderAt(c, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, nullptr, nullptr, nullptr));
    case QZEXP_REFRESH:
      if (c) RefreshPath(c, reinterpret_cast<const wchar_t*>(lp));
      return 0;
    case kShowTreeTarget:
      if (c && !c->treeTarget.empty()) {
        const std::wstring target = c->treeTarget;
        // Emptied before Show, so that a second queued message does not navigate again.
        c->treeTarget.clear();
        Show(c, target);
      }
      return 0;
    case QZEXP_NAVIGATE:
      if (c && lp) Show(c, ControlPathOf(reinterpret_cast<const wchar_t*>(lp)));
      return 0;
    case QZEXP_GETCURRENT: {
      if (!c || c->chain.empty()) return 0;
      // The list is optional. The returned item is the control's own and must not be freed by the
      // caller.
      if (auto* list = reinterpret_cast<tQZLIST*>(lp))
        QzExpCtl_AddEntry(list, QzExpCtl_ShownPath(c, c->path), c->chain.back());
      return reinterpret_cast<LRESULT>(c->chain.back());
    }
    case QZEXP_GETPATH: {
      auto* out = reinterpret_cast<wchar_t*>(lp);
      if (!c || !out || wp == 0) return 0;
      // wParam is the buffer's size in characters with the terminator. A longer path is cut, and
      // the length returned is that of the cut text.
      lstrcpynW(out, QzExpCtl_ShownPath(c, c->path).c_str(), static_cast<int>(wp));
      return static_cast<LRESULT>(wcslen(out));
    }
    case QZEXP_GETSELECTION: {
      auto* list = reinterpret_cast<tQZLIST*>(lp);
      if (!c || !list) return 0;
      for (int i : QzExpCtl_Selected(c)) {
        const ExplorerItem* item = c->items[static_cast<size_t>(i)];
        QzExpCtl_AddEntry(list, QzExpCtl_ItemPath(c, item), item);
      }
      // Entries are appended, so the count includes what the caller's list already held.
      return list->count;
    }
    case QZEXP_GETSELECTED: {
      if (!c) return 0;
      const std::vector<int> selected = QzExpCtl_Selected(c);
      auto** out = reinterpret_cast<const ExplorerItem**>(lp);
      // At most wParam pointers are written, but the full count is returned. With 5 items selected
      // and room for 3, the caller gets 3 pointers and the answer 5; with a null buffer it gets
      // just the count.
      for (size_t i = 0; out && i < selected.size() && i < wp; ++i) out[i] = c->items[static_cast<size_t>(selected[i])];
      return static_cast<LRESULT>(selected.size());
    }
    case QZEXP_SETVIEWFLAGS:
      if (c) QzExpCtl_ApplyViewFlags(c, static_cast<uint32_t>(wp));
      return 0;
    case QZEXP_GETVIEWFLAGS:
      return c ? c->viewFlags : 0;
    case QZEXP_RENAME:
      if (c) BeginRename(c);
      return 0;
    case QZEXP_DELETE:
      if (c) DeleteSelected(c);
      return 0;
    case QZEXP_NEWFOLDER:
      if (c) NewFolder(c);
      return 0;
    case QZEXP_ADDFAVORITE:
      if (c) QzExpPanels_AddFavorite(c);
      return 0;
    case QZEXP_PLAY:
      if (c) QzExpPanels_Preview(c);
      return 0;
    case QZEXP_DROPFEEDBACK:
      return c ? DropFeedback(c, reinterpret_cast<tQZLIST*>(wp), POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, false) : 0;
    case QZEXP_DROPFILES:
      return c ? DropFeedback(c, reinterpret_cast<tQZLIST*>(wp), POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, true) : 0;
    case QZEXP_MEDIACHANGE:
      if (c) QzExpCtl_Refresh(c);  // the drives are listed anew
      return 0;
    case QZEXP_SEARCH:
      return c ? QzExpViews_Search(c, lp ? reinterpret_cast<const wchar_t*>(lp) : L"") : 0;
    case QZEXP_GETLISTVIEW:
      return c ? QzExpViews_Shown(c) : kExpListViewList;
    case QZEXP_UP:
      if (c) Up(c);
      return 0;
    case QZEXP_GETCHILD: {
      if (!c) return 0;
      switch (static_cast<int>(wp)) {
        case kExpChildList: return reinterpret_cast<LRESULT>(c->list);
        case kExpChildTree: return (c->viewFlags & kExpViewTree) ? reinterpret_cast<LRESULT>(c->tree) : 0;
        case kExpChildSearchBox: return reinterpret_cast<LRESULT>(c->searchBox);
        case kExpChildSummary: return reinterpret_cast<LRESULT>(c->summary);
        case kExpChildRegions: return reinterpret_cast<LRESULT>(c->regions);
        case kExpChildToolbar: return reinterpret_cast<LRESULT>(c->toolbar);
        case kExpChildPathBox: return reinterpret_cast<LRESULT>(c->pathBox);
        default: return 0;
      }
    }
    default: break;
  }
  // An empty answer lets ControlProc go on, whereas an answer of 0 would end the message there.
  return std::nullopt;
}

LRESULT CALLBACK ControlProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  ExpControl* c = From(w);
  if (const std::optional<LRESULT> answer = OnControlMessage(c, message, wp, lp)) return *answer;
  if (const std::optional<LRESULT> answer = QzExpSplit_OnMessage(c, message, wp, lp)) return *answer;
  switch (message) {
    case WM_NCCREATE: {
      // The state is made here because later messages of the creation already look for it. FALSE
      // stops the creation of the window.
      auto* made = new (std::nothrow) ExpControl();
      if (!made) return FALSE;
      made->window = w;
      made->parent = reinterpret_cast<CREATESTRUCTW*>(lp)->hwndParent;
      made->mediaTools = (reinterpret_cast<CREATESTRUCTW*>(lp)->style & kExpStyleMediaTools) != 0;
      SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
      break;
    }
    case WM_CREATE: {
      const auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
      const auto* state = static_cast<const QzExpState*>(create->lpCreateParams);
      // A default that TakeState replaces if the host's state has a positive height.
      c->summaryHeight = create->cy / 2;
      if (state) {
        c->storage = state->storage;
        // This reference is given back in WM_NCDESTROY.
        if (c->storage) c->storage->AddRef();
        c->viewFlags = state->viewFlags & kKnownViewFlags;
        c->extensionList = state->extensionList;
        c->filter = state->filter;
        c->recent = state->recentFolders;
        TakeState(c, state);
      }
      // Both answers are needed before the children are made, because c->details decides which
      // columns the list gets.
      c->hostRenames = StorageSays(c, kExpOpHostRenames);
      c->details = StorageSays(c, kExpOpFileDetails);
      // Returning -1 makes Windows destroy the window, and WM_NCDESTROY then frees the state.
      if (!CreateChildren(c)) return -1;
      c->path = ControlPathOf(c->path.c_str());
      QzExpCtl_ApplyViewFlags(c, c->viewFlags);
      std::wstring wanted = c->path;
      // Emptied so that Show sees a change and tells the parent about the first folder too.
      c->path.clear();
      Show(c, wanted);
      return 0;
    }
    case WM_SIZE:
      if (c) QzExpCtl_Layout(c);
      return 0;
    case WM_SETFOCUS:
      if (c) SetFocus(c->list);
      return 0;
    case WM_NOTIFY: {
      if (!c) break;
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (header->hwndFrom == c->list) return OnListNotify(c, header);
      if (header->hwndFrom == c->tree) return OnTreeNotify(c, header);
      if (c->mediaTools) {
        bool handled = false;
        const LRESULT r = QzExpPanels_OnNotify(c, header, &handled);
        if (handled) return r;
      }
      // Tooltips of the plain toolbar are the parent's to word.
      if (c->parent) return SendMessageW(c->parent, WM_NOTIFY, wp, lp);
      return 0;
    }
    case WM_COMMAND:
      if (!c) return 0;
      // The views get a command first, then the media panels, and what neither takes goes to
      // QzExpCtl_RunCommand.
      if (QzExpViews_OnCommand(c, LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp))) return 0;
      if (c->mediaTools) {
        bool handled = false;
        const LRESULT r = QzExpPanels_OnCommand(c, LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp), &handled);
        if (handled) return r;
      }
      QzExpCtl_RunCommand(c, LOWORD(wp));
      return 0;
    case WM_TIMER:
      if (c) QzExpViews_OnTimer(c, wp);
      return 0;
    // Something modal is starting: an open name edit is dropped without renaming, and a running
    // drag is cancelled.
    case WM_CANCELMODE:
      if (!c) break;
      if (ListView_GetEditControl(c->list)) ListView_CancelEditLabel(c->list);
      return CancelDrag(c) ? 1 : 0;
    case WM_NCDESTROY:
      if (c) {
        // The drag's lists and the views are released while the state still exists. Afterwards the
        // window's pointer is cleared, so that From gives null to a late message.
        EndDrag(c);
        QzExpViews_Destroy(c);
        FreeAll(c->chain);
        FreeAll(c->items);
        FreeAll(c->treeItems);
        if (c->storage) c->storage->Release();
        delete c;
        SetWindowLongPtrW(w, GWLP_USERDATA, 0);
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(w, message, wp, lp);
}

}  // namespace

LRESULT QzExpCtl_Notify(ExpControl* c, UINT code, tQZLIST* items, POINT screen, tQZLIST* files, void* record,
                        int32_t mode) {
  // The message is sent, not posted, so lists and records need to live only until this returns.
  // Without a parent the answer is 0, which callers must be ready to take as "no answer".
  if (!c->parent) return 0;
  QzExpNotify n{};
  n.header.hwndFrom = c->window;
  n.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(c->window));
  n.header.code = code;
  n.screen = screen;
  n.items = items;
  n.files = files;
  n.record = record;
  n.mode = mode;
  return SendMessageW(c->parent, WM_NOTIFY, n.header.idFrom, reinterpret_cast<LPARAM>(&n));
}

// Turns a control path into the form that the storage shows to the outside. If the storage cannot
// do so, the control path is used as it is.
std::wstring QzExpCtl_ShownPath(ExpControl* c, const std::wstring& controlPath) {
  wchar_t shown[kExpPathChars] = {};
  ExpStorageRequest request{};
  request.op = kExpOpCopyText;
  request.text1 = controlPath.c_str();
  request.text2 = shown;
  request.text2Chars = kExpPathChars;
  return SUCCEEDED(Ask(c, &request)) ? std::wstring(shown) : controlPath;
}

// Search results come from many folders, so c->itemFolders holds one folder for each row, in step
// with c->items.
std::wstring QzExpCtl_FolderOf(ExpControl* c, size_t index) {
  return c->searching && index < c->itemFolders.size() ? c->itemFolders[index] : c->path;
}

std::wstring QzExpCtl_ItemPath(ExpControl* c, const ExplorerItem* item) {
  // A found item is located by its address, so the caller must pass the pointer from c->items. A
  // copy would get the path of the shown folder instead.
  for (size_t i = 0; c->searching && i < c->items.size(); ++i)
    if (c->items[i] == item) return QzExpCtl_ShownPath(c, Joined(QzExpCtl_FolderOf(c, i), item->name));
  return QzExpCtl_ShownPath(c, Joined(c->path, item->name));
}

std::vector<ExplorerItem*> QzExpCtl_ListFolder(ExpControl* c, const ExplorerItem* folder, const std::wstring& folderPath) {
  return ListFolder(c, folder, folderPath);
}

void QzExpCtl_FillList(ExpControl* c) { FillList(c); }

void QzExpCtl_FreeItems(std::vector<ExplorerItem*>& items) { FreeAll(items); }

// Row numbers come in rising order. Rows without an item behind them are left out, so callers may
// index c->items without another test.
std::vector<int> QzExpCtl_Selected(ExpControl* c) {
  std::vector<int> out;
  for (int i = ListView_GetNextItem(c->list, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(c->list, i, LVNI_SELECTED))
    if (i < static_cast<int>(c->items.size())) out.push_back(i);
  return out;
}

// Gives -1 when no row has the focus or the row has no item.
int QzExpCtl_Focused(ExpControl* c) {
  const int focused = ListView_GetNextItem(c->list, -1, LVNI_FOCUSED);
  return focused >= 0 && focused < static_cast<int>(c->items.size()) ? focused : -1;
}

void QzExpCtl_Navigate(ExpControl* c, const std::wstring& shownPath) { Show(c, ControlPathOf(shownPath.c_str())); }

// A running search is repeated, since Show would end it. Either way the items may be replaced, so
// row numbers and item pointers from before must not be used afterwards.
void QzExpCtl_Refresh(ExpControl* c) {
  if (c->searching) QzExpViews_Search(c, c->searched);
  else Show(c, c->path);
}

void QzExpCtl_Layout(ExpControl* c) {
  RECT r{};
  GetClientRect(c->window, &r);
  // The space is dealt out from the top: each step returns the rectangle that is left for the next
  // one.
  r = QzExpViews_LayoutToolbarRow(c, r);
  if (c->mediaTools) r = QzExpPanels_Layout(c, r);
  int left = r.left;
  const bool tree = (c->viewFlags & kExpViewTree) != 0;
  ShowWindow(c->tree, tree ? SW_SHOWNA : SW_HIDE);
  const int width = r.right - r.left, height = r.bottom - r.top > 0 ? r.bottom - r.top : 0;
  if (tree) {
    // The tree gets at most half the width, but the stored width stays as it is. With 300 pixels
    // and a stored 200 the tree is 150 wide and the list starts 154 pixels from the left edge; a
    // wider window brings back the 200.
    const int treeWidth = c->treeWidth < width / 2 ? c->treeWidth : width / 2;
    MoveWindow(c->tree, r.left, r.top, treeWidth, height, TRUE);
    left += treeWidth + kSplitterWidth;
  }
  MoveWindow(c->list, left, r.top, r.right - left > 0 ? r.right - left : 0, height, TRUE);
}

void QzExpCtl_ApplyViewFlags(ExpControl* c, uint32_t flags) {
  // Compared before the new flags are stored. Only the filter changes which items are listed, so
  // other flags need no new listing of the files.
  const bool refilter = ((c->viewFlags ^ flags) & kExpViewFiltered) != 0;
  c->viewFlags = flags & kKnownViewFlags;
  QzExpViews_ApplyListView(c);
  if (c->mediaTools && c->toolbar)
    SendMessageW(c->toolbar, TB_CHECKBUTTON, kExpCmdAutoPreview, MAKELPARAM((c->viewFlags & kExpViewAutoPreview) != 0, 0));
  QzExpCtl_Layout(c);
  if (refilter && !c->chain.empty()) QzExpCtl_Refresh(c);
  else ShowTree(c);
}

void QzExpCtl_RunCommand(ExpControl* c, UINT command) {
  switch (command) {
    case kExpCmdUp:
    case kExpCmdFileUp: Up(c); break;
    case kExpCmdNewFolder:
    case kExpCmdFileNewFolder: NewFolder(c); break;
    case kExpCmdRefresh: QzExpCtl_Refresh(c); break;
    case kExpCmdDelete: DeleteSelected(c); break;
    // Each toggle flips one bit and applies the whole set again, so a command and a host message
    // take the same path.
    case kExpCmdToggleTree: QzExpCtl_ApplyViewFlags(c, c->viewFlags ^ kExpViewTree); break;
    case kExpCmdToggleRegions: QzExpCtl_ApplyViewFlags(c, c->viewFlags ^ kExpViewRegions); break;
    case kExpCmdToggleSummary: QzExpCtl_ApplyViewFlags(c, c->viewFlags ^ kExpViewSummary); break;
    case kExpCmdToggleDetails: QzExpCtl_ApplyViewFlags(c, c->viewFlags ^ kExpViewDetails); break;
    case kExpCmdToggleAllFiles: QzExpCtl_ApplyViewFlags(c, c->viewFlags ^ kExpViewFiltered); break;
    default: QzExpViews_RunCommand(c, command); break;
  }
}

HRESULT QzExpCtl_AddEntry(tQZLIST* list, const std::wstring& path, const ExplorerItem* item) {
  // The list often comes from another window through a message. The size check refuses one made
  // for other records, which the insertion would otherwise misread.
  if (!list || list->itemSize != static_cast<int>(sizeof(QzExplorerEntry))) return E_INVALIDARG;
  QzExplorerEntry entry{};
  lstrcpynW(entry.path, path.c_str(), MAX_PATH);
  // Without an item the entry has its path and status, and the other fields stay zero.
  if (item) {
    entry.itemFlags = item->flags;
    entry.location = item->node;
    entry.openType = (item->flags & kExpItemFolder) ? 0 : 1;
  }
  // The status marks a path that was cut to fit: 259 characters still fit, 260 do not. The entry
  // is added in both cases.
  entry.status = path.size() < MAX_PATH ? S_OK : HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  return QzList_InsertList(list, list->count, &entry, 1);
}

// This is where the cursor was when the last message was taken from the queue, not where it is
// now. The signed macros keep coordinates negative on a screen left of or above the main one.
POINT QzExpCtl_CursorScreen() {
  const DWORD at = GetMessagePos();
  return POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
}

bool QzExp_IsSpecialLocation(const void* location) {
  // The pointer is read as an ExpLocation without a check of its type, so callers may pass nothing
  // else but null.
  if (!location) return false;
  switch (static_cast<const ExpLocation*>(location)->kind) {
    case kExpLocComputer: case kExpLocFavorites: case kExpLocNetwork: case kExpLocRecycleBin:
    case kExpLocAudioDisc: case kExpLocNotReady:
      return true;
    default:
      return false;
  }
}

ExplorerItem* QzExp_AllocItem(uint32_t flags, int32_t icon, void* node, const wchar_t* name) {
  const size_t chars = (name ? wcslen(name) : 0) + 1;
  // The name lies at the end of the item in the same block, so one free releases both. "Music"
  // needs 6 characters with its terminator, which is 12 bytes after the offset of the name.
  const size_t size = offsetof(ExplorerItem, name) + chars * sizeof(wchar_t);
  auto* item = static_cast<ExplorerItem*>(CoTaskMemAlloc(size));
  if (!item) return nullptr;
  // The zeros also terminate the name when none is given.
  ZeroMemory(item, size);
  item->flags = flags;
  item->icon = icon;
  item->selectedIcon = icon;
  // The count includes the terminator and stops at 65535, the most the field can hold.
  item->nameChars = static_cast<uint16_t>(chars > 0xffff ? 0xffff : chars);
  item->node = node;
  if (name) memcpy(reinterpret_cast<uint8_t*>(item) + offsetof(ExplorerItem, name), name, chars * sizeof(wchar_t));
  return item;
}

// QzExp_AllocItem sets just part of the fields and the rest are copied by hand, so a new field has
// to be added here as well. The node pointer is shared with the original, not duplicated.
ExplorerItem* QzExp_CopyItem(const ExplorerItem* item) {
  if (!item) return nullptr;
  ExplorerItem* copy = QzExp_AllocItem(item->flags, item->icon, item->node, item->name);
  if (!copy) return nullptr;
  copy->selectedIcon = item->selectedIcon;
  copy->size = item->size;
  copy->modified = item->modified;
  return copy;
}

// Null is allowed, which cleanup paths such as the one in CopyItems rely on. Items must come from
// CoTaskMemAlloc.
void QzExp_FreeItem(ExplorerItem* item) { CoTaskMemFree(item); }

tQZLIST* QzExp_CreateItemList() {
  tQZLIST* list = nullptr;
  return SUCCEEDED(QzList_CreateEx(&list, sizeof(ExplorerItem*), 8, 8, 0)) ? list : nullptr;
}

// The list holds pointers, so QzList_Destroy alone would leave the items behind. Setting the count
// to zero first, as ListFolder does, keeps them alive.
void QzExp_FreeItemList(tQZLIST* list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) QzExp_FreeItem(*QzList_Item<ExplorerItem*>(list, i));
  QzList_Destroy(list);
}

tQZLIST* QzExp_CreatePathList() {
  tQZLIST* list = nullptr;
  return SUCCEEDED(QzList_CreateEx(&list, sizeof(QzExpPath), 8, 8, 0)) ? list : nullptr;
}

HRESULT QzExp_AddPath(tQZLIST* list, const wchar_t* path) {
  // Just a list made for path records is accepted. A path longer than the record is cut to 259
  // characters.
  if (!list || !path || list->itemSize != static_cast<int>(sizeof(QzExpPath))) return E_INVALIDARG;
  QzExpPath record{};
  lstrcpynW(record.path, path, MAX_PATH);
  return QzList_InsertList(list, list->count, &record, 1);
}

tQZLIST* QzExp_CreateEntryList() {
  tQZLIST* list = nullptr;
  return SUCCEEDED(QzList_CreateEx(&list, sizeof(QzExplorerEntry), 8, 8, 0)) ? list : nullptr;
}

tQZLIST* QzExp_CreateMarkerList() {
  tQZLIST* list = nullptr;
  return SUCCEEDED(QzList_CreateEx(&list, sizeof(QzExpMarker), 8, 8, 0)) ? list : nullptr;
}

// Must succeed before the control is created. Repeated calls return at once, and a class that is
// already registered counts as success.
BOOL QzExplorer_RegisterClass() {
  static bool done = false;
  if (done) return TRUE;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES};
  // Makes the classes of the list, the tree and the toolbar available, which CreateChildren needs.
  InitCommonControlsEx(&controls);
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ControlProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kQzExplorerClass;
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return FALSE;
  done = true;
  return TRUE;
}
