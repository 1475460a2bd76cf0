// Bins dragged by OLE: the data object holding a flattened bin subtree, and
// the bin tree's drop target that re-creates dropped bins under the bin
// under the pointer (a copy from another instance, or with Ctrl; a move of a
// bin of this tree that left the pool and came back).
#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>

#include <new>

#include "kernel/text/qzlang.h"
#include "mediapool/binflatten.h"
#include "mediapool/binnode.h"
#include "mediapool/mediapoolwindow.h"
#include "model/core/project.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "ui/oledrag.h"

namespace {

constexpr int kUndoOpMoveBin = 1111;
constexpr UINT IDS_MOVE_OR_COPY_BIN = 1800;

MediaBinNode* g_draggedNode = nullptr;  // the bin of this instance being dragged by OLE, or null

FORMATETC BinFormat() { return FORMATETC{kMediaBinClipFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// The flattened bin records; each receiver gets its own copy.
class BinDataObject final : public QzOneFormatData {
 public:
  explicit BinDataObject(HGLOBAL block) : QzOneFormatData(kMediaBinClipFormat), block_(block) {}
  ~BinDataObject() override {
    if (block_) GlobalFree(block_);
  }

 private:
  HGLOBAL MakeBlock() override { return QzGlobal_Copy(block_); }
  HGLOBAL block_;
};

MediaBinNode* NodeOfItem(HWND tree, HTREEITEM item) {
  TVITEMW tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  return item && TreeView_GetItem(tree, &tv) ? reinterpret_cast<MediaBinNode*>(tv.lParam) : nullptr;
}

bool Inside(const MediaBinNode* node, const MediaBinNode* top) {
  for (; node; node = node->parent)
    if (node == top) return true;
  return false;
}

HTREEITEM FindItemOfBin(HWND tree, HTREEITEM from, const MediaBinEntry* bin) {
  for (HTREEITEM item = from; item; item = TreeView_GetNextSibling(tree, item)) {
    const MediaBinNode* node = NodeOfItem(tree, item);
    if (node && node->kind == kBinNodeBin && node->data == bin) return item;
    if (HTREEITEM found = FindItemOfBin(tree, TreeView_GetChild(tree, item), bin)) return found;
  }
  return nullptr;
}

class BinDropTarget final : public QzComObject<IDropTarget, IID_IDropTarget> {
 public:
  explicit BinDropTarget(MediaPoolWindow* pool) : pool_(pool) {}
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD keys, POINTL at, DWORD* effect) override {
    if (effect) *effect = Effect(at, keys, nullptr);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override {
    if (effect) *effect = Effect(at, keys, nullptr);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    TreeView_SelectDropTarget(pool_->tree, nullptr);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override {
    MediaBinNode* target = nullptr;
    const DWORD wanted = Effect(at, keys, &target);
    DWORD done = DROPEFFECT_NONE;
    HRESULT hr = S_OK;
    QZPROJECT* project = pool_->project;
    if (wanted != DROPEFFECT_NONE && data && project) hr = DropOn(data, target, wanted, &done);
    TreeView_SelectDropTarget(pool_->tree, nullptr);
    if (effect) *effect = done;
    return hr;
  }

 private:
  // The effect over the bin under the screen point, which is highlighted: a
  // bin of this tree moves (not onto itself, its parent or below it), with
  // Ctrl or from elsewhere the bins are copied.
  DWORD Effect(POINTL at, DWORD keys, MediaBinNode** target) {
    POINT p{at.x, at.y};
    ScreenToClient(pool_->tree, &p);
    TVHITTESTINFO hit{};
    hit.pt = p;
    HTREEITEM item = TreeView_HitTest(pool_->tree, &hit);
    MediaBinNode* node = NodeOfItem(pool_->tree, item);
    DWORD effect = DROPEFFECT_COPY;
    if (!node || !BinNode_GetBin(node)) {
      effect = DROPEFFECT_NONE;
    } else if (g_draggedNode && g_draggedNode->parent && !(keys & MK_CONTROL)) {
      const bool refused = Inside(node, g_draggedNode) || node == g_draggedNode->parent;
      effect = refused ? DROPEFFECT_NONE : DROPEFFECT_MOVE;
    }
    TreeView_SelectDropTarget(pool_->tree, effect == DROPEFFECT_NONE ? nullptr : item);
    if (target) *target = effect == DROPEFFECT_NONE ? nullptr : node;
    return effect;
  }

  // The records of the data placed under the target; for a move the dragged bin goes afterwards.
  HRESULT DropOn(IDataObject* data, MediaBinNode* target, DWORD wanted, DWORD* done) {
    FORMATETC format = BinFormat();
    STGMEDIUM medium{};
    HRESULT hr = data->GetData(&format, &medium);
    if (FAILED(hr)) return hr;
    MediaBinNode* moved = wanted == DROPEFFECT_MOVE ? g_draggedNode : nullptr;
    hr = MediaPool_PlaceBinRecords(pool_, target, medium.hGlobal, moved);
    if (SUCCEEDED(hr)) {
      *done = wanted;
      if (moved) g_draggedNode = nullptr;
    }
    ReleaseStgMedium(&medium);
    return hr;
  }

  MediaPoolWindow* pool_;
};

}  // namespace

HRESULT MediaPool_PlaceBinRecords(MediaPoolWindow* pool, MediaBinNode* target, HGLOBAL block, MediaBinNode* moved) {
  QZPROJECT* project = pool ? pool->project : nullptr;
  if (!project || !target || !block) return E_INVALIDARG;
  const wchar_t* text = QzGetString(nullptr, IDS_MOVE_OR_COPY_BIN);
  HRESULT hr = UndoBegin(project, kUndoOpMoveBin, text && *text ? text : L"Move or Copy Media Bin");
  if (FAILED(hr)) return hr;
  hr = UndoRecordMedia(project, kUndoKindMediaBins, nullptr);
  const MediaBinEntry* made = nullptr;
  if (SUCCEEDED(hr)) {
    const SIZE_T size = GlobalSize(block);
    const auto* records = static_cast<const MediaBinRecord*>(GlobalLock(block));
    MediaBinNode* created = nullptr;
    hr = records ? BinNode_Unflatten(project, target, records, size / sizeof(MediaBinRecord), &created) : E_FAIL;
    if (records) GlobalUnlock(block);
    made = created ? created->data : nullptr;
    if (SUCCEEDED(hr) && moved) {
      if (pool->selectedNode && Inside(pool->selectedNode, moved)) pool->selectedNode = nullptr;
      BinNode_Delete(project, moved);
    }
    if (SUCCEEDED(hr)) UndoMarkModified(project);
    MediaPool_RebuildBinTree(pool);
    if (HTREEITEM item = made ? FindItemOfBin(pool->tree, TreeView_GetRoot(pool->tree), made) : nullptr) {
      TreeView_EnsureVisible(pool->tree, item);
      TreeView_SelectItem(pool->tree, item);
    }
  }
  UndoEnd(project, FALSE);
  return hr;
}

void MediaPoolDrag_RegisterTree(MediaPoolWindow* pool) {
  if (!pool || !pool->tree || pool->treeDropTarget) return;
  auto* target = new (std::nothrow) BinDropTarget(pool);
  if (!target) return;
  // Without OLE on this thread nothing is registered: bins then come by the pool's own drag only.
  if (SUCCEEDED(RegisterDragDrop(pool->tree, target))) pool->treeDropTarget = target;
  else target->Release();
}

void MediaPoolDrag_RevokeTree(MediaPoolWindow* pool) {
  if (!pool || !pool->treeDropTarget) return;
  RevokeDragDrop(pool->tree);
  pool->treeDropTarget->Release();
  pool->treeDropTarget = nullptr;
}

DWORD MediaPool_OleDragBins(HGLOBAL block, MediaBinNode* dragged) {
  if (!block) return DROPEFFECT_NONE;
  auto* data = new (std::nothrow) BinDataObject(block);
  if (!data) {
    GlobalFree(block);
    return DROPEFFECT_NONE;
  }
  g_draggedNode = dragged;
  const DWORD effect = QzOleDrag_Run(data, DROPEFFECT_COPY | DROPEFFECT_MOVE, MK_LBUTTON);
  g_draggedNode = nullptr;
  data->Release();
  return effect;
}
