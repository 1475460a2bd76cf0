#include "kernel/ui/qzexplorerctl.h"

#include <windowsx.h>

#include <cstddef>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"

// {0F70828A-9929-11D2-9DB0-00C04F8EDC1E}
const IID IID_IExpStorage = {0x0f70828a, 0x9929, 0x11d2, {0x9d, 0xb0, 0x00, 0xc0, 0x4f, 0x8e, 0xdc, 0x1e}};

namespace {

constexpr int kToolbarId = 1;
constexpr int kTreeId = 2;
constexpr int kListId = 3;
constexpr int kDefaultTreeWidth = 150;
constexpr int kSplitterWidth = 4;
constexpr UINT_PTR kListSubclass = 0x45585031;  // the list's drag detection
constexpr UINT IDS_EXP_DELETE_ASK = 16603;      // "Delete the selected items?"
constexpr UINT IDS_EXP_DELETE_FAILED = 16607;   // "Some of the selected items could not be deleted."

const wchar_t* Text(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

struct ExpControl {
  HWND window = nullptr;
  HWND parent = nullptr;
  HWND toolbar = nullptr;
  HWND tree = nullptr;
  HWND list = nullptr;
  IExpStorage* storage = nullptr;
  uint32_t viewFlags = kExpViewTree | kExpViewList;
  int treeWidth = kDefaultTreeWidth;
  std::wstring path;
  std::vector<ExplorerItem*> chain;      // root to the current folder
  std::vector<ExplorerItem*> items;      // the current folder's content
  std::vector<ExplorerItem*> treeItems;  // behind the folder tree's entries
  bool filling = false;
  // Dragging.
  bool armed = false;
  bool dragging = false;
  POINT pressed{};
  tQZLIST* dragged = nullptr;  // copies of the dragged items
  int dropIndex = -1;          // list entry highlighted as the target
  HTREEITEM dropTree = nullptr;
};

ExpControl* From(HWND window) { return reinterpret_cast<ExpControl*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

void FreeAll(std::vector<ExplorerItem*>& items) {
  for (ExplorerItem* item : items) QzExp_FreeItem(item);
  items.clear();
}

HRESULT Ask(ExpControl* c, ExpStorageRequest* request) {
  return c->storage ? c->storage->Request(request) : E_UNEXPECTED;
}

// The content of a folder (null: the root item), as new items.
std::vector<ExplorerItem*> ListFolder(ExpControl* c, const ExplorerItem* folder) {
  std::vector<ExplorerItem*> out;
  tQZLIST* list = QzExp_CreateItemList();
  if (!list) return out;
  ExpStorageRequest request{};
  request.op = kExpOpList;
  request.items = list;
  request.parent = folder;
  if (SUCCEEDED(Ask(c, &request))) {
    for (int i = 0; i < list->count; ++i) out.push_back(*QzList_Item<ExplorerItem*>(list, i));
    list->count = 0;  // the items are ours now
  }
  QzExp_FreeItemList(list);
  return out;
}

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

std::wstring ChainPath(const std::vector<ExplorerItem*>& chain, size_t count) {
  std::wstring path;
  for (size_t i = 0; i < count && i < chain.size(); ++i) {
    if (i) path += L'\\';
    path += chain[i]->name;
  }
  return path;
}

void ShowTree(ExpControl* c);

void FillList(ExpControl* c) {
  c->filling = true;
  SendMessageW(c->list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(c->list);
  for (size_t i = 0; i < c->items.size(); ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = static_cast<int>(i);
    item.pszText = c->items[i]->name;
    item.iImage = c->items[i]->icon;
    item.lParam = static_cast<LPARAM>(i);
    ListView_InsertItem(c->list, &item);
  }
  SendMessageW(c->list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(c->list, nullptr, TRUE);
  c->filling = false;
}

// Shows the folder of the path (as deep as it still exists).
void Show(ExpControl* c, const std::wstring& wanted) {
  FreeAll(c->chain);
  FreeAll(c->items);
  std::vector<ExplorerItem*> roots = ListFolder(c, nullptr);
  if (!roots.empty()) {
    c->chain.push_back(roots.front());
    roots.erase(roots.begin());
  }
  FreeAll(roots);
  const std::vector<std::wstring> parts = SplitPath(wanted);
  if (!c->chain.empty() && !parts.empty() && parts[0] == c->chain[0]->name) {
    for (size_t p = 1; p < parts.size(); ++p) {
      std::vector<ExplorerItem*> children = ListFolder(c, c->chain.back());
      ExplorerItem* next = nullptr;
      for (ExplorerItem*& child : children) {
        if ((child->flags & kExpItemFolder) && _wcsicmp(child->name, parts[p].c_str()) == 0) {
          next = child;
          child = nullptr;
          break;
        }
      }
      for (ExplorerItem* child : children)
        if (child) QzExp_FreeItem(child);
      if (!next) break;
      c->chain.push_back(next);
    }
  }
  c->path = ChainPath(c->chain, c->chain.size());
  if (!c->chain.empty()) c->items = ListFolder(c, c->chain.back());
  FillList(c);
  if (c->toolbar) SendMessageW(c->toolbar, TB_ENABLEBUTTON, kExpCmdUp, MAKELPARAM(c->chain.size() > 1, 0));
  ShowTree(c);
}

void Refresh(ExpControl* c) { Show(c, c->path); }

// The folder tree: the root and, open along the current path, each folder's subfolders.
HTREEITEM AddTreeItem(ExpControl* c, HTREEITEM parent, ExplorerItem* item) {
  c->treeItems.push_back(item);
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = item->name;
  insert.item.iImage = item->icon;
  insert.item.iSelectedImage = item->selectedIcon;
  insert.item.cChildren = (item->flags & kExpItemHasSubfolder) ? 1 : 0;
  insert.item.lParam = reinterpret_cast<LPARAM>(item);
  return TreeView_InsertItem(c->tree, &insert);
}

void AddSubfolders(ExpControl* c, HTREEITEM parent, const ExplorerItem* folder, size_t depth) {
  std::vector<ExplorerItem*> children = ListFolder(c, folder);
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
  if (!c->tree || !(c->viewFlags & kExpViewTree)) return;
  c->filling = true;
  SendMessageW(c->tree, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(c->tree);
  FreeAll(c->treeItems);
  if (!c->chain.empty()) {
    HTREEITEM root = AddTreeItem(c, TVI_ROOT, QzExp_CopyItem(c->chain[0]));
    AddSubfolders(c, root, c->chain[0], 1);
    TreeView_Expand(c->tree, root, TVE_EXPAND);
    if (c->chain.size() == 1) TreeView_SelectItem(c->tree, root);
  }
  SendMessageW(c->tree, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(c->tree, nullptr, TRUE);
  c->filling = false;
}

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

void Layout(ExpControl* c) {
  RECT r{};
  GetClientRect(c->window, &r);
  int top = 0;
  if (c->toolbar) {
    SendMessageW(c->toolbar, TB_AUTOSIZE, 0, 0);
    RECT t{};
    GetWindowRect(c->toolbar, &t);
    top = t.bottom - t.top;
  }
  int left = 0;
  const bool tree = (c->viewFlags & kExpViewTree) != 0;
  ShowWindow(c->tree, tree ? SW_SHOWNA : SW_HIDE);
  if (tree) {
    const int width = c->treeWidth < r.right / 2 ? c->treeWidth : r.right / 2;
    MoveWindow(c->tree, 0, top, width, r.bottom - top, TRUE);
    left = width + kSplitterWidth;
  }
  MoveWindow(c->list, left, top, r.right - left > 0 ? r.right - left : 0, r.bottom - top, TRUE);
}

void ApplyViewFlags(ExpControl* c, uint32_t flags) {
  c->viewFlags = flags & 0x7;
  DWORD style = static_cast<DWORD>(GetWindowLongPtrW(c->list, GWL_STYLE)) & ~LVS_TYPEMASK;
  style |= (c->viewFlags & kExpViewDetails) ? LVS_REPORT : (c->viewFlags & kExpViewList) ? LVS_LIST : LVS_SMALLICON;
  SetWindowLongPtrW(c->list, GWL_STYLE, static_cast<LONG_PTR>(style));
  Layout(c);
  ShowTree(c);
}

LRESULT Notify(ExpControl* c, UINT code, tQZLIST* items, POINT screen, UINT keys = 0) {
  if (!c->parent) return 0;
  QzExpNotify n{};
  n.header.hwndFrom = c->window;
  n.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(c->window));
  n.header.code = code;
  n.screen = screen;
  n.items = items;
  n.keys = keys;
  return SendMessageW(c->parent, WM_NOTIFY, n.header.idFrom, reinterpret_cast<LPARAM>(&n));
}

std::vector<int> Selected(ExpControl* c) {
  std::vector<int> out;
  for (int i = ListView_GetNextItem(c->list, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(c->list, i, LVNI_SELECTED))
    if (i < static_cast<int>(c->items.size())) out.push_back(i);
  return out;
}

// Copies of the items at the indexes, in a new list.
tQZLIST* CopyItems(ExpControl* c, const std::vector<int>& indexes) {
  tQZLIST* list = QzExp_CreateItemList();
  if (!list) return nullptr;
  for (int i : indexes) {
    ExplorerItem* copy = QzExp_CopyItem(c->items[static_cast<size_t>(i)]);
    if (!copy || FAILED(QzList_InsertList(list, list->count, &copy, 1))) {
      QzExp_FreeItem(copy);
      QzExp_FreeItemList(list);
      return nullptr;
    }
  }
  return list;
}

POINT CursorScreen() {
  const DWORD at = GetMessagePos();
  return POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
}

void OpenFolder(ExpControl* c, int index) {
  c->path += L"\\";
  c->path += c->items[static_cast<size_t>(index)]->name;
  Refresh(c);
}

void Activate(ExpControl* c) {
  const std::vector<int> selected = Selected(c);
  if (selected.empty()) return;
  if (selected.size() == 1 && (c->items[static_cast<size_t>(selected[0])]->flags & kExpItemFolder)) {
    OpenFolder(c, selected[0]);
    return;
  }
  tQZLIST* items = CopyItems(c, selected);
  Notify(c, QZEXPN_ACTIVATE, items, CursorScreen());
  QzExp_FreeItemList(items);
}

void Up(ExpControl* c) {
  if (c->chain.size() < 2) return;
  c->path = ChainPath(c->chain, c->chain.size() - 1);
  Refresh(c);
}

void DeleteSelected(ExpControl* c) {
  const std::vector<int> selected = Selected(c);
  if (selected.empty()) return;
  if (QzErrorHandler_ShowText(c->window, nullptr, Text(IDS_EXP_DELETE_ASK, L"Delete the selected items?"),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  tQZLIST* indexes = nullptr;
  if (FAILED(QzList_CreateEx(&indexes, sizeof(int32_t), 8, 8, 0))) return;
  tQZLIST* items = QzExp_CreateItemList();
  for (int i : selected) {
    const int32_t index = i;
    QzList_InsertList(indexes, indexes->count, &index, 1);
  }
  for (ExplorerItem* item : c->items) {
    ExplorerItem* copy = QzExp_CopyItem(item);
    if (items && copy) QzList_InsertList(items, items->count, &copy, 1);
  }
  ExpStorageRequest request{};
  request.op = kExpOpDelete;
  request.index = -1;
  request.items = items;
  request.selection = indexes;
  const HRESULT hr = Ask(c, &request);
  QzExp_FreeItemList(items);
  QzList_Destroy(indexes);
  Refresh(c);
  if (FAILED(hr))
    QzErrorHandler_ShowText(c->window, nullptr,
                            Text(IDS_EXP_DELETE_FAILED, L"Some of the selected items could not be deleted."),
                            MB_OK | MB_ICONWARNING);
}

void NewFolder(ExpControl* c) {
  if (c->chain.empty() || (c->chain.back()->flags & kExpItemNoNewFolder)) return;
  tQZLIST* made = QzExp_CreateItemList();
  if (!made) return;
  ExpStorageRequest request{};
  request.op = kExpOpNewFolder;
  request.text1 = c->path.c_str();
  request.items = made;
  const HRESULT hr = Ask(c, &request);
  std::wstring name = SUCCEEDED(hr) && made->count ? (*QzList_Item<ExplorerItem*>(made, 0))->name : L"";
  QzExp_FreeItemList(made);
  if (FAILED(hr)) return;
  Refresh(c);
  for (size_t i = 0; i < c->items.size(); ++i) {
    if (name != c->items[i]->name) continue;
    SetFocus(c->list);
    ListView_SetItemState(c->list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(c->list, static_cast<int>(i), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EditLabel(c->list, static_cast<int>(i));
    break;
  }
}

void BeginRename(ExpControl* c) {
  const int focused = ListView_GetNextItem(c->list, -1, LVNI_FOCUSED | LVNI_SELECTED);
  const int index = focused >= 0 ? focused : ListView_GetNextItem(c->list, -1, LVNI_SELECTED);
  if (index < 0) return;
  SetFocus(c->list);
  ListView_EditLabel(c->list, index);
}

BOOL EndRename(ExpControl* c, const NMLVDISPINFOW* info) {
  if (!info->item.pszText) return FALSE;
  const int index = info->item.iItem;
  if (index < 0 || index >= static_cast<int>(c->items.size())) return FALSE;
  tQZLIST* items = QzExp_CreateItemList();
  if (!items) return FALSE;
  for (ExplorerItem* item : c->items) {
    ExplorerItem* copy = QzExp_CopyItem(item);
    if (copy) QzList_InsertList(items, items->count, &copy, 1);
  }
  const std::wstring oldPath = c->path + L"\\" + c->items[static_cast<size_t>(index)]->name;
  wchar_t newName[kExpPathChars];
  lstrcpynW(newName, info->item.pszText, kExpPathChars);
  ExpStorageRequest request{};
  request.op = kExpOpRename;
  request.index = index;
  request.items = items;
  request.text1 = oldPath.c_str();
  request.text2 = newName;
  request.text2Chars = kExpPathChars;
  const HRESULT hr = Ask(c, &request);
  QzExp_FreeItemList(items);
  const bool renamed = SUCCEEDED(hr) && request.result != 0;
  PostMessageW(c->window, QZEXP_REFRESH, 0, 0);
  return renamed ? TRUE : FALSE;
}

// The folder item under a screen point: a folder of the list, the current
// folder (the list's background), or a folder of the tree.
const ExplorerItem* FolderAt(ExpControl* c, POINT screen, int* listIndex, HTREEITEM* treeItem) {
  if (listIndex) *listIndex = -1;
  if (treeItem) *treeItem = nullptr;
  RECT r{};
  GetWindowRect(c->list, &r);
  if (PtInRect(&r, screen)) {
    LVHITTESTINFO hit{};
    hit.pt = screen;
    ScreenToClient(c->list, &hit.pt);
    const int index = ListView_HitTest(c->list, &hit);
    if (index >= 0 && index < static_cast<int>(c->items.size()) && (c->items[static_cast<size_t>(index)]->flags & kExpItemFolder)) {
      if (listIndex) *listIndex = index;
      return c->items[static_cast<size_t>(index)];
    }
    return c->chain.empty() ? nullptr : c->chain.back();
  }
  if (c->tree && IsWindowVisible(c->tree)) {
    GetWindowRect(c->tree, &r);
    if (PtInRect(&r, screen)) {
      TVHITTESTINFO hit{};
      hit.pt = screen;
      ScreenToClient(c->tree, &hit.pt);
      HTREEITEM item = TreeView_HitTest(c->tree, &hit);
      if (!item) return nullptr;
      TVITEMW tv{};
      tv.mask = TVIF_PARAM;
      tv.hItem = item;
      TreeView_GetItem(c->tree, &tv);
      if (treeItem) *treeItem = item;
      return reinterpret_cast<ExplorerItem*>(tv.lParam);
    }
  }
  return nullptr;
}

void ClearDropMark(ExpControl* c) {
  if (c->dropIndex >= 0) ListView_SetItemState(c->list, c->dropIndex, 0, LVIS_DROPHILITED);
  c->dropIndex = -1;
  if (c->tree && c->dropTree) TreeView_SelectDropTarget(c->tree, nullptr);
  c->dropTree = nullptr;
}

bool MayMoveInto(ExpControl* c, const ExplorerItem* folder) {
  if (!folder || !c->dragged) return false;
  ExpStorageRequest request{};
  request.op = kExpOpCanMove;
  request.items = c->dragged;
  request.parent = folder;
  return SUCCEEDED(Ask(c, &request)) && request.result != 0;
}

void SetDragCursor(LRESULT cursor) {
  SetCursor(LoadCursorW(nullptr, cursor == kExpCursorNoDrop || cursor == 0 ? IDC_NO : IDC_ARROW));
}

bool InsideControl(ExpControl* c, POINT screen) {
  RECT r{};
  GetWindowRect(c->window, &r);
  return PtInRect(&r, screen) != FALSE;
}

void EndDrag(ExpControl* c) {
  ClearDropMark(c);
  QzExp_FreeItemList(c->dragged);
  c->dragged = nullptr;
  c->dragging = false;
  c->armed = false;
  if (GetCapture() == c->list) ReleaseCapture();
}

void BeginDrag(ExpControl* c, POINT screen) {
  const std::vector<int> selected = Selected(c);
  c->armed = false;
  if (selected.empty()) return;
  c->dragged = CopyItems(c, selected);
  if (!c->dragged) return;
  const LRESULT cursor = Notify(c, QZEXPN_BEGINDRAG, c->dragged, screen);
  if (cursor == kExpDragRunByParent) {
    EndDrag(c);
    Refresh(c);  // the drag may have moved items
    return;
  }
  c->dragging = true;
  SetCapture(c->list);
  SetDragCursor(cursor == 0 ? kExpCursorNoDrop : cursor);
}

void DragMove(ExpControl* c, POINT screen) {
  const LRESULT outside = Notify(c, QZEXPN_DRAGOVER, c->dragged, screen);
  if (!InsideControl(c, screen)) {
    ClearDropMark(c);
    SetDragCursor(outside);
    return;
  }
  int index = -1;
  HTREEITEM treeItem = nullptr;
  const ExplorerItem* folder = FolderAt(c, screen, &index, &treeItem);
  const bool may = MayMoveInto(c, folder);
  if (index != c->dropIndex || treeItem != c->dropTree || !may) ClearDropMark(c);
  if (may && index >= 0) {
    ListView_SetItemState(c->list, index, LVIS_DROPHILITED, LVIS_DROPHILITED);
    c->dropIndex = index;
  } else if (may && treeItem) {
    TreeView_SelectDropTarget(c->tree, treeItem);
    c->dropTree = treeItem;
  }
  SetDragCursor(may ? 1 : kExpCursorNoDrop);
}

void DragRelease(ExpControl* c, POINT screen) {
  if (!InsideControl(c, screen)) {
    Notify(c, QZEXPN_DROP, c->dragged, screen);
    EndDrag(c);
    return;
  }
  const ExplorerItem* folder = FolderAt(c, screen, nullptr, nullptr);
  HRESULT hr = S_FALSE;
  if (MayMoveInto(c, folder)) {
    ExpStorageRequest request{};
    request.op = kExpOpMove;
    request.items = c->dragged;
    request.parent = folder;
    hr = Ask(c, &request);
  }
  Notify(c, QZEXPN_DRAGCANCEL, c->dragged, screen);
  EndDrag(c);
  if (hr == S_OK) Refresh(c);
}

void CancelDrag(ExpControl* c) {
  if (!c->dragging) return;
  Notify(c, QZEXPN_DRAGCANCEL, c->dragged, CursorScreen());
  EndDrag(c);
}

LRESULT CALLBACK ListProc(HWND w, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* c = reinterpret_cast<ExpControl*>(data);
  switch (message) {
    case WM_LBUTTONDOWN: {
      const LRESULT r = DefSubclassProc(w, message, wp, lp);
      LVHITTESTINFO hit{};
      hit.pt = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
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
        if (abs(dx) > GetSystemMetrics(SM_CXDRAG) || abs(dy) > GetSystemMetrics(SM_CYDRAG)) {
          BeginDrag(c, screen);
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
        DragRelease(c, screen);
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
      if (c->dragging && reinterpret_cast<HWND>(lp) != w) CancelDrag(c);
      break;
    case WM_CONTEXTMENU: {
      POINT screen{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (screen.x == -1 && screen.y == -1) {
        screen = POINT{4, 4};
        ClientToScreen(w, &screen);
      }
      tQZLIST* items = CopyItems(c, Selected(c));
      Notify(c, QZEXPN_CONTEXTMENU, items && items->count ? items : nullptr, screen);
      QzExp_FreeItemList(items);
      return 0;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(w, &ListProc, kListSubclass);
      break;
    default:
      break;
  }
  return DefSubclassProc(w, message, wp, lp);
}

LRESULT OnListNotify(ExpControl* c, NMHDR* header) {
  switch (header->code) {
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      if (!c->filling && (change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED))
        Notify(c, QZEXPN_SELCHANGED, nullptr, CursorScreen());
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
      else if (key->wVKey == VK_BACK) Up(c);
      return 0;
    }
    case LVN_BEGINLABELEDITW: {
      const auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
      const int index = info->item.iItem;
      return index < 0 || index >= static_cast<int>(c->items.size()) ||
                     (c->items[static_cast<size_t>(index)]->flags & kExpItemNoRename)
                 ? TRUE
                 : FALSE;
    }
    case LVN_ENDLABELEDITW:
      return EndRename(c, reinterpret_cast<NMLVDISPINFOW*>(header));
    case LVN_BEGINDRAG:
      return 0;  // the list's own drag detection starts drags (ListProc)
    case NM_SETFOCUS:
      Notify(c, QZEXPN_FOCUS, nullptr, CursorScreen());
      return 0;
    case NM_KILLFOCUS:
      Notify(c, QZEXPN_KILLFOCUS, nullptr, CursorScreen());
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
      if (path != c->path) {
        c->path = path;
        PostMessageW(c->window, QZEXP_REFRESH, 0, 0);
      }
    }
  } else if (header->code == TVN_ITEMEXPANDINGW && !c->filling) {
    const auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
    if (change->action == TVE_EXPAND && !TreeView_GetChild(c->tree, change->itemNew.hItem)) {
      auto* folder = reinterpret_cast<ExplorerItem*>(change->itemNew.lParam);
      std::vector<ExplorerItem*> children = ListFolder(c, folder);
      for (ExplorerItem* child : children) {
        if (child->flags & kExpItemFolder) AddTreeItem(c, change->itemNew.hItem, child);
        else QzExp_FreeItem(child);
      }
    }
  }
  return 0;
}

bool CreateChildren(ExpControl* c) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  c->toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                               WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | TBSTYLE_LIST | CCS_NODIVIDER |
                                   CCS_NORESIZE | CCS_TOP,
                               0, 0, 100, 24, c->window, reinterpret_cast<HMENU>(kToolbarId), instance, nullptr);
  if (c->toolbar) {
    SendMessageW(c->toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(c->toolbar, TB_LOADIMAGES, IDB_VIEW_SMALL_COLOR, reinterpret_cast<LPARAM>(HINST_COMMCTRL));
    TBBUTTON buttons[2] = {};
    buttons[0] = TBBUTTON{VIEW_PARENTFOLDER, static_cast<int>(kExpCmdUp), TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
    buttons[1] = TBBUTTON{VIEW_NEWFOLDER, static_cast<int>(kExpCmdNewFolder), TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
    SendMessageW(c->toolbar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
  }
  c->tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                            WS_CHILD | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                            0, 0, 10, 10, c->window, reinterpret_cast<HMENU>(kTreeId), instance, nullptr);
  c->list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_LIST | LVS_EDITLABELS | LVS_SHOWSELALWAYS |
                                LVS_SHAREIMAGELISTS,
                            0, 0, 10, 10, c->window, reinterpret_cast<HMENU>(kListId), instance, nullptr);
  if (!c->tree || !c->list) return false;
  SendMessageW(c->list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(c->tree, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 240;
  column.pszText = const_cast<wchar_t*>(L"Name");
  ListView_InsertColumn(c->list, 0, &column);
  SetWindowSubclass(c->list, &ListProc, kListSubclass, reinterpret_cast<DWORD_PTR>(c));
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

LRESULT CALLBACK ControlProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  ExpControl* c = From(w);
  switch (message) {
    case WM_NCCREATE: {
      auto* made = new (std::nothrow) ExpControl();
      if (!made) return FALSE;
      made->window = w;
      made->parent = reinterpret_cast<CREATESTRUCTW*>(lp)->hwndParent;
      SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
      break;
    }
    case WM_CREATE: {
      const auto* state = static_cast<const QzExpState*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
      if (state) {
        c->storage = state->storage;
        if (c->storage) c->storage->AddRef();
        c->viewFlags = state->viewFlags & 0x7;
        if (state->treeWidth > 0) c->treeWidth = state->treeWidth;
        c->path.assign(state->path, wcsnlen(state->path, kExpPathChars));
      }
      if (!CreateChildren(c)) return -1;
      ApplyViewFlags(c, c->viewFlags);
      Show(c, c->path);
      return 0;
    }
    case WM_SIZE:
      if (c) Layout(c);
      return 0;
    case WM_SETFOCUS:
      if (c) SetFocus(c->list);
      return 0;
    case WM_NOTIFY: {
      if (!c) break;
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (header->hwndFrom == c->list) return OnListNotify(c, header);
      if (header->hwndFrom == c->tree) return OnTreeNotify(c, header);
      // Tooltips of the toolbar are the parent's to word.
      if (c->parent) return SendMessageW(c->parent, WM_NOTIFY, wp, lp);
      return 0;
    }
    case WM_COMMAND:
      if (c && LOWORD(wp) == kExpCmdUp) Up(c);
      else if (c && LOWORD(wp) == kExpCmdNewFolder) NewFolder(c);
      return 0;
    case QZEXP_SETPARENT:
      if (c) c->parent = reinterpret_cast<HWND>(wp);
      return 0;
    case QZEXP_GETSTATE: {
      auto* state = reinterpret_cast<QzExpState*>(lp);
      if (!c || !state) return FALSE;
      *state = QzExpState{};
      state->viewFlags = c->viewFlags;
      state->treeWidth = c->treeWidth;
      lstrcpynW(state->path, c->path.c_str(), kExpPathChars);
      return TRUE;
    }
    case QZEXP_SETSTATE: {
      const auto* state = reinterpret_cast<const QzExpState*>(lp);
      if (!c || !state) return FALSE;
      if (state->treeWidth > 0) c->treeWidth = state->treeWidth;
      c->path.assign(state->path, wcsnlen(state->path, kExpPathChars));
      ApplyViewFlags(c, state->viewFlags);
      Show(c, c->path);
      return TRUE;
    }
    case QZEXP_ITEMFROMPOINT:
      if (!c) return 0;
      return reinterpret_cast<LRESULT>(FolderAt(c, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, nullptr, nullptr));
    case QZEXP_REFRESH:
      if (!c) return 0;
      if (lp && *reinterpret_cast<const wchar_t*>(lp)) Show(c, reinterpret_cast<const wchar_t*>(lp));
      else Refresh(c);
      return 0;
    case QZEXP_GETCURRENT:
      return c && !c->chain.empty() ? reinterpret_cast<LRESULT>(c->chain.back()) : 0;
    case QZEXP_GETSELECTED: {
      if (!c) return 0;
      const std::vector<int> selected = Selected(c);
      auto** out = reinterpret_cast<const ExplorerItem**>(lp);
      for (size_t i = 0; out && i < selected.size() && i < wp; ++i) out[i] = c->items[static_cast<size_t>(selected[i])];
      return static_cast<LRESULT>(selected.size());
    }
    case QZEXP_SETVIEWFLAGS:
      if (c) ApplyViewFlags(c, static_cast<uint32_t>(wp));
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
    case QZEXP_UP:
      if (c) Up(c);
      return 0;
    case QZEXP_GETLIST:
      return c ? reinterpret_cast<LRESULT>(c->list) : 0;
    case QZEXP_GETTREE:
      return c && (c->viewFlags & kExpViewTree) ? reinterpret_cast<LRESULT>(c->tree) : 0;
    case QZEXP_CANCELDRAG:
      if (!c || !c->dragging) return 0;
      CancelDrag(c);
      return 1;
    case WM_NCDESTROY:
      if (c) {
        EndDrag(c);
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

ExplorerItem* QzExp_AllocItem(uint32_t flags, int32_t icon, void* node, const wchar_t* name) {
  const size_t chars = (name ? wcslen(name) : 0) + 1;
  const size_t size = offsetof(ExplorerItem, name) + chars * sizeof(wchar_t);
  auto* item = static_cast<ExplorerItem*>(CoTaskMemAlloc(size));
  if (!item) return nullptr;
  ZeroMemory(item, size);
  item->flags = flags;
  item->icon = icon;
  item->selectedIcon = icon;
  item->nameChars = static_cast<uint16_t>(chars > 0xffff ? 0xffff : chars);
  item->node = node;
  if (name) wmemcpy(item->name, name, chars);
  return item;
}

ExplorerItem* QzExp_CopyItem(const ExplorerItem* item) {
  if (!item) return nullptr;
  ExplorerItem* copy = QzExp_AllocItem(item->flags, item->icon, item->node, item->name);
  if (copy) copy->selectedIcon = item->selectedIcon;
  return copy;
}

void QzExp_FreeItem(ExplorerItem* item) { CoTaskMemFree(item); }

tQZLIST* QzExp_CreateItemList() {
  tQZLIST* list = nullptr;
  return SUCCEEDED(QzList_CreateEx(&list, sizeof(ExplorerItem*), 8, 8, 0)) ? list : nullptr;
}

void QzExp_FreeItemList(tQZLIST* list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) QzExp_FreeItem(*QzList_Item<ExplorerItem*>(list, i));
  QzList_Destroy(list);
}

BOOL QzExplorer_RegisterClass() {
  static bool done = false;
  if (done) return TRUE;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES};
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
