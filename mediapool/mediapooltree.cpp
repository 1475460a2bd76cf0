// The bin tree pane of the media pool: the view tree's shown nodes as tree
// items, the bin chosen as the pool's current bin, and the bin edits (new,
// rename, delete, move), each one undo step.
#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <functional>
#include <string>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "mediapool/binnode.h"
#include "mediapool/bintreemenu.h"
#include "mediapool/mediabins.h"
#include "mediapool/mediapoolcurrentbin.h"
#include "mediapool/mediapooltree.h"
#include "mediapool/mediapoolwindow.h"
#include "model/core/project.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

constexpr int kUndoOpBins = 1105;
constexpr UINT IDS_BIN_NAME_TAKEN = 18173;

// The box that refuses a bin's new name a sibling bin already has.
void SayNameTaken(MediaPoolWindow* pool, const wchar_t* name) {
  // The language text may be missing, so an English one stands in. The name replaces the first %s
  // as plain text, without a format call, so a percent sign in a bin's name stays as typed.
  const wchar_t* format = QzGetString(nullptr, IDS_BIN_NAME_TAKEN);
  if (!format || !*format) format = L"A bin named %s already exists here.";
  std::wstring text(format);
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, name);
  QzErrorHandler_ShowText(pool->window, nullptr, text.c_str(), MB_OK | MB_ICONERROR);
}

HTREEITEM Insert(MediaPoolWindow* pool, HTREEITEM parent, MediaBinNode* node) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = node->name;
  // The item carries its node's pointer, which NodeOf, FindItem and the notifications read back;
  // the nodes must therefore outlive the items.
  insert.item.lParam = reinterpret_cast<LPARAM>(node);
  return reinterpret_cast<HTREEITEM>(SendMessageW(pool->tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void InsertChildren(MediaPoolWindow* pool, HTREEITEM parent, MediaBinNode* node) {
  for (MediaBinNode* child : node->children) {
    if (child->kind == kBinNodeMediaRef) continue;
    HTREEITEM item = Insert(pool, parent, child);
    InsertChildren(pool, item, child);
    const MediaBinEntry* bin = BinNode_GetBin(child);
    // Expanded after its children are in, since an item without children does not expand. The bins
    // root opens on each fill; a bin follows its stored flag.
    if (child->kind == kBinNodeBinsRoot || (bin && bin->expanded)) TreeView_Expand(pool->tree, item, TVE_EXPAND);
  }
}

// Depth first: an item is tested before its children, and those before its next sibling, so the
// first match from the top wins. A null item finds nothing.
HTREEITEM FindItem(HWND tree, HTREEITEM item, const std::function<bool(MediaBinNode*)>& match) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    TVITEMW tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    TreeView_GetItem(tree, &tv);
    if (match(reinterpret_cast<MediaBinNode*>(tv.lParam))) return item;
    if (HTREEITEM found = FindItem(tree, TreeView_GetChild(tree, item), match)) return found;
  }
  return nullptr;
}

MediaBinNode* NodeOf(HWND tree, HTREEITEM item) {
  if (!item) return nullptr;
  TVITEMW tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  return TreeView_GetItem(tree, &tv) ? reinterpret_cast<MediaBinNode*>(tv.lParam) : nullptr;
}

// Keeps the view's node, the project's current bin and the list together. The list is refreshed
// last, once the other two are set.
void Select(MediaPoolWindow* pool, MediaBinNode* node) {
  pool->selectedNode = node;
  MediaPool_SetCurrentBin(pool->project, BinNode_GetBin(node));
  MediaPool_RefreshList(pool);
}

}  // namespace

// Wraps an edit of the bins in one undo step. The bins are recorded before the edit runs, while
// their old state is still there. S_OK marks the project modified, another success code such as
// S_FALSE closes the step without the mark, and a failure is passed on to UndoEnd.
HRESULT MediaPoolTree_EditBins(MediaPoolWindow* pool, const std::function<HRESULT()>& edit) {
  QZPROJECT* project = pool->project;
  if (!project) return QZ_E_NOPROJECT;
  UndoBegin(project, kUndoOpBins, nullptr);
  UndoRecordMedia(project, kUndoKindMediaBins, nullptr);
  HRESULT hr = edit();
  if (hr == S_OK) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  return hr;
}

// The items go in with the tree's drawing off: it is drawn once when they are all in, not once an item.
void MediaPoolTree_Fill(MediaPoolWindow* pool) {
  if (!pool->tree) return;
  // Deleting and adding items can move the selection; the flag keeps TVN_SELCHANGEDW from calling
  // Select on a half-filled tree.
  pool->fillingTree = true;
  SendMessageW(pool->tree, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(pool->tree);
  if (pool->nodes) InsertChildren(pool, TVI_ROOT, pool->nodes);
  SendMessageW(pool->tree, WM_SETREDRAW, TRUE, 0);
  pool->fillingTree = false;
}

// Replaces the view's nodes with ones built afresh from the project, then selects what was
// selected before. Apart from the moved search nodes, node pointers held across this call become
// invalid, so callers keep the bin entry and look its item up again afterwards. pool->selectedNode
// must be null or still alive on entry, as its kind, bin and name are read first.
void MediaPool_RebuildBinTree(MediaPoolWindow* pool) {
  if (!pool) return;
  // The selection is kept by what it shows: the bin, the kind of node.
  const MediaBinNode* old = pool->selectedNode;
  const int oldKind = old ? old->kind : kBinNodeAllMedia;
  // Later only compared as a pointer, never followed, because the bin may be gone by then.
  MediaBinEntry* oldBin = old ? old->data : nullptr;
  std::wstring oldName = old ? old->name : L"";
  MediaBinNode* fresh = BinNode_BuildTree(pool->project);
  // Search results live only in the view: they move into the new tree.
  if (fresh && pool->nodes) {
    for (auto it = pool->nodes->children.begin(); it != pool->nodes->children.end();) {
      if ((*it)->kind == kBinNodeSearch) {
        (*it)->parent = fresh;
        fresh->children.push_back(*it);
        // Taken out of the old tree too, or destroying that tree would take the moved node with
        // it.
        it = pool->nodes->children.erase(it);
      } else {
        ++it;
      }
    }
  }
  pool->selectedNode = nullptr;
  MediaBinNode* previous = pool->nodes;
  pool->nodes = fresh;
  // The fill comes before the old tree is destroyed, because until then the items still point at
  // the old nodes.
  MediaPoolTree_Fill(pool);
  BinNode_DestroyTree(pool->project, previous);
  HTREEITEM item = nullptr;
  if (pool->nodes) {
    HTREEITEM first = TreeView_GetRoot(pool->tree);
    if (oldKind == kBinNodeBin && oldBin)
      item = FindItem(pool->tree, first, [&](MediaBinNode* n) { return n->kind == kBinNodeBin && n->data == oldBin; });
    else if (oldKind == kBinNodeSearch)
      item = FindItem(pool->tree, first, [&](MediaBinNode* n) { return n->kind == kBinNodeSearch && oldName == n->name; });
    else if (oldKind == kBinNodeBinsRoot)
      item = FindItem(pool->tree, first, [&](MediaBinNode* n) { return n->kind == kBinNodeBinsRoot; });
    // All media has no lookup above and lands here, as does a selection whose bin or search is
    // gone.
    if (!item) item = first;
  }
  // Selecting an item that is already selected sends no notification, so the flag mutes it and
  // Select runs once by hand below.
  pool->fillingTree = true;
  if (item) TreeView_SelectItem(pool->tree, item);
  pool->fillingTree = false;
  Select(pool, NodeOf(pool->tree, item));
}

void MediaPoolTree_SelectAllMedia(MediaPoolWindow* pool) {
  if (!pool || !pool->tree) return;
  HTREEITEM all = FindItem(pool->tree, TreeView_GetRoot(pool->tree),
                           [](MediaBinNode* n) { return n->kind == kBinNodeAllMedia; });
  if (all && TreeView_GetSelection(pool->tree) != all) TreeView_SelectItem(pool->tree, all);
}

MediaBinNode* MediaPool_SelectedNode(const MediaPoolWindow* pool) {
  return pool && pool->tree ? NodeOf(pool->tree, TreeView_GetSelection(pool->tree)) : nullptr;
}

HTREEITEM MediaPool_TreeItemOf(const MediaPoolWindow* pool, const MediaBinNode* node) {
  return FindItem(pool->tree, TreeView_GetRoot(pool->tree), [&](MediaBinNode* n) { return n == node; });
}

HRESULT MediaPoolTree_NewBin(MediaPoolWindow* pool, bool editName) {
  MediaBinNode* parent = MediaPool_SelectedNode(pool);
  // A chosen node without a bin, or no choice at all, puts the new bin under the bins root.
  if (!BinNode_GetBin(parent)) parent = BinNode_FindBinsRoot(pool->nodes);
  if (!parent) return E_UNEXPECTED;
  MediaBinNode* made = nullptr;
  HRESULT hr = MediaPoolTree_EditBins(pool, [&] { return BinNode_CreateUniqueBin(pool->project, parent, nullptr, &made); });
  if (FAILED(hr) || !made) return hr;
  MediaBinEntry* bin = made->data;
  MediaPool_RebuildBinTree(pool);
  HTREEITEM item = FindItem(pool->tree, TreeView_GetRoot(pool->tree),
                            [&](MediaBinNode* n) { return n->kind == kBinNodeBin && n->data == bin; });
  if (item) {
    TreeView_SelectItem(pool->tree, item);
    if (editName) {
      // The tree must have the focus before a label can be edited.
      SetFocus(pool->tree);
      TreeView_EditLabel(pool->tree, item);
    }
  }
  return S_OK;
}

// A bin goes in an undo step; a search lives only in the view and is deleted without one.
// selectedNode is cleared in both cases before the rebuild, which would otherwise read the deleted
// node; the selection then falls to the first item.
HRESULT MediaPoolTree_DeleteSelected(MediaPoolWindow* pool) {
  MediaBinNode* node = MediaPool_SelectedNode(pool);
  if (!node || (node->kind != kBinNodeBin && node->kind != kBinNodeSearch)) return S_FALSE;
  HRESULT hr = S_OK;
  if (node->kind == kBinNodeSearch) {
    pool->selectedNode = nullptr;
    hr = BinNode_Delete(pool->project, node);
  } else {
    hr = MediaPoolTree_EditBins(pool, [&] { return BinNode_Delete(pool->project, node); });
    pool->selectedNode = nullptr;
  }
  MediaPool_RebuildBinTree(pool);
  return hr;
}

HRESULT MediaPoolTree_SaveSearchAsBin(MediaPoolWindow* pool) {
  MediaBinNode* search = MediaPool_SelectedNode(pool);
  if (!search || search->kind != kBinNodeSearch) return S_FALSE;
  MediaBinNode* made = BinNode_SaveSearchAsBin(pool->project, search);
  if (!made) return E_OUTOFMEMORY;
  MediaBinEntry* bin = made->data;
  // The results are a bin now: their node goes, the project counts the change (no undo step).
  pool->selectedNode = nullptr;
  // The search node goes only after the bin has been made from it.
  BinNode_Delete(pool->project, search);
  UndoMarkModified(pool->project);
  MediaPool_RebuildBinTree(pool);
  if (HTREEITEM item = FindItem(pool->tree, TreeView_GetRoot(pool->tree),
                                [&](MediaBinNode* n) { return n->kind == kBinNodeBin && n->data == bin; }))
    TreeView_SelectItem(pool->tree, item);
  return S_OK;
}

HRESULT MediaPoolTree_RenameSelected(MediaPoolWindow* pool) {
  const MediaBinNode* node = MediaPool_SelectedNode(pool);
  if (!node || node->kind != kBinNodeBin) return S_FALSE;
  SetFocus(pool->tree);
  // This just opens the label editor; the rename itself follows at TVN_ENDLABELEDITW.
  return TreeView_EditLabel(pool->tree, TreeView_GetSelection(pool->tree)) ? S_OK : E_FAIL;
}

HRESULT MediaPoolTree_Rename(MediaPoolWindow* pool, MediaBinNode* node, const wchar_t* name) {
  if (!node || node->kind != kBinNodeBin || !name || !*name) return S_FALSE;
  MediaBinEntry* bin = node->data;
  MediaBinEntry* clash = MediaPool_FindBinByName(pool->project, bin->parent, name, FALSE);
  // The lookup may find the bin itself under its own name, which is no clash.
  if (clash && clash != bin) return QZ_E_BINEXISTS;
  if (bin->name && wcscmp(bin->name, name) == 0) return S_OK;  // unchanged: no undo step
  HRESULT hr = MediaPoolTree_EditBins(pool, [&] { return MediaPool_SetBinName(pool->project, bin, name); });
  // This function runs no rebuild, so the node's name is brought in line here, cut to 259
  // characters and the terminator.
  if (SUCCEEDED(hr)) lstrcpynW(node->name, bin->name ? bin->name : L"", 260);
  return hr;
}

HRESULT MediaPoolTree_MoveBin(MediaPoolWindow* pool, MediaBinNode* node, MediaBinNode* target) {
  MediaBinEntry* bin = node ? node->data : nullptr;
  HRESULT hr = MediaPoolTree_EditBins(pool, [&] { return BinNode_MoveBin(pool->project, node, target); });
  // S_FALSE and failures leave the tree as it is. The moved bin is found again by its entry, since
  // the rebuild replaces its node.
  if (hr == S_OK) {
    MediaPool_RebuildBinTree(pool);
    if (HTREEITEM item = FindItem(pool->tree, TreeView_GetRoot(pool->tree),
                                  [&](MediaBinNode* n) { return n->kind == kBinNodeBin && n->data == bin; }))
      TreeView_SelectItem(pool->tree, item);
  }
  return hr;
}

LRESULT MediaPoolTree_OnNotify(MediaPoolWindow* pool, NMHDR* header) {
  switch (header->code) {
    case TVN_SELCHANGEDW:
      if (!pool->fillingTree) Select(pool, NodeOf(pool->tree, reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem));
      return 0;
    case TVN_BEGINLABELEDITW: {
      const MediaBinNode* node = reinterpret_cast<MediaBinNode*>(reinterpret_cast<NMTVDISPINFOW*>(header)->item.lParam);
      // TRUE refuses the edit: just the names of bins can be changed.
      return node && node->kind == kBinNodeBin ? FALSE : TRUE;
    }
    case TVN_ENDLABELEDITW: {
      auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
      auto* node = reinterpret_cast<MediaBinNode*>(info->item.lParam);
      // No text means that the edit was cancelled. A rebuild that waited for it is left to a
      // timer, because running it here would delete the very item this notification is about.
      if (!info->item.pszText) {
        if (pool->binsRebuildWaiting) SetTimer(pool->window, kBinsRebuildTimer, 0, nullptr);
        return FALSE;
      }
      // A change of the bins came while the name was typed: the bin may be
      // gone with it (an undo of its making), and a name typed for a bin that
      // is gone names nothing.
      if (pool->binsRebuildWaiting && node && node->kind == kBinNodeBin &&
          !MediaPool_HoldsEntry(pool->project, pool->project ? pool->project->mediaBins : nullptr, node->data)) {
        SetTimer(pool->window, kBinsRebuildTimer, 0, nullptr);
        return FALSE;
      }
      const HRESULT renamed = MediaPoolTree_Rename(pool, node, info->item.pszText);
      if (renamed == QZ_E_BINEXISTS) SayNameTaken(pool, info->item.pszText);
      if (pool->binsRebuildWaiting) SetTimer(pool->window, kBinsRebuildTimer, 0, nullptr);
      // TRUE lets the tree keep the typed text. An unchanged name counts as S_OK; an empty or
      // taken one gives FALSE and the old label returns.
      return renamed == S_OK ? TRUE : FALSE;
    }
    case TVN_ITEMEXPANDEDW: {
      auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
      auto* node = reinterpret_cast<MediaBinNode*>(info->itemNew.lParam);
      // InsertChildren reads this flag back at the next fill.
      if (node && node->kind == kBinNodeBin && pool->project)
        node->data->expanded = (info->action & TVE_EXPAND) ? 1 : 0;  // kept for the pane, not an edit
      return 0;
    }
    case TVN_KEYDOWN: {
      // F2 needs no test for the kind of node, as TVN_BEGINLABELEDITW refuses what is not a bin.
      const WORD key = reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey;
      if (key == VK_DELETE) MediaPoolTree_DeleteSelected(pool);
      else if (key == VK_INSERT) MediaPoolTree_NewBin(pool, true);
      else if (key == VK_F2) TreeView_EditLabel(pool->tree, TreeView_GetSelection(pool->tree));
      return 0;
    }
    case NM_RCLICK: {
      // Where the button went up, not where the pointer is now: the menu acts
      // on the item clicked however far the pointer moved since.
      const DWORD clicked = GetMessagePos();
      MediaPoolTree_ShowMenu(pool, POINT{GET_X_LPARAM(clicked), GET_Y_LPARAM(clicked)});
      return TRUE;  // the tree shows no menu of its own
    }
    case TVN_BEGINDRAGW:
      MediaPoolDrag_BeginBinDrag(pool, reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
      return 0;
  }
  return 0;
}
