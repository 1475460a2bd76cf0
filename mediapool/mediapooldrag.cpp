// Drags in the media pool: a bin moved in the bin tree, media dragged from
// the list onto a bin, or out of the pool by OLE as files (onto the
// timeline, the frame, other instances and programs).
#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>

#include <new>

#include "mediapool/binflatten.h"
#include "mediapool/binnode.h"
#include "mediapool/mediapoolcommands.h"
#include "mediapool/mediapooldragfiles.h"
#include "mediapool/mediapooltree.h"
#include "mediapool/mediapoolwindow.h"
#include "media/mediarecord.h"
#include "ui/oledrag.h"

namespace {

// The dragged media's files as an HDROP block, made for each receiver.
class FilesDataObject final : public QzOneFormatData {
 public:
  explicit FilesDataObject(std::vector<std::wstring> paths) : QzOneFormatData(CF_HDROP), paths_(std::move(paths)) {}

 private:
  HGLOBAL MakeBlock() override { return MediaPool_MakeHDrop(paths_); }
  std::vector<std::wstring> paths_;
};

std::vector<std::wstring> PathsOf(const std::vector<QZMEDIA*>& media) {
  std::vector<std::wstring> paths;
  for (QZMEDIA* m : media)
    if (m && !m->IsPseudo()) paths.emplace_back(m->path);
  return paths;
}

// The tree's bin node under the client point of the pool window, or null.
MediaBinNode* BinUnder(MediaPoolWindow* pool, POINT client, HTREEITEM* item) {
  POINT p = client;
  MapWindowPoints(pool->window, pool->tree, &p, 1);
  RECT r{};
  GetClientRect(pool->tree, &r);
  if (!PtInRect(&r, p)) return nullptr;
  TVHITTESTINFO hit{};
  hit.pt = p;
  HTREEITEM found = TreeView_HitTest(pool->tree, &hit);
  if (!found) return nullptr;
  TVITEMW tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = found;
  TreeView_GetItem(pool->tree, &tv);
  auto* node = reinterpret_cast<MediaBinNode*>(tv.lParam);
  if (item) *item = found;
  return BinNode_GetBin(node) ? node : nullptr;
}

// A bin moved without Ctrl does not go onto itself, below itself or onto its own parent.
bool RefusesMove(const MediaBinNode* bin, const MediaBinNode* target) {
  if (GetKeyState(VK_CONTROL) < 0 || bin->kind != kBinNodeBin) return false;
  if (target == bin->parent) return true;
  for (const MediaBinNode* n = target; n; n = n->parent)
    if (n == bin) return true;
  return false;
}

void EndDrag(MediaPoolWindow* pool) {
  TreeView_SelectDropTarget(pool->tree, nullptr);
  pool->draggedBin = nullptr;
  pool->mediaDrag = false;
  pool->draggedMedia.clear();
  if (GetCapture() == pool->window) ReleaseCapture();
}

}  // namespace

HGLOBAL MediaPool_MakeHDrop(const std::vector<std::wstring>& paths) {
  size_t chars = 1;
  for (const std::wstring& p : paths) chars += p.size() + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  if (!block) return nullptr;
  auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  auto* text = reinterpret_cast<wchar_t*>(drop + 1);
  for (const std::wstring& p : paths) {
    memcpy(text, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
    text += p.size() + 1;
  }
  GlobalUnlock(block);
  return block;
}

DWORD MediaPool_OleDragFiles(const std::vector<std::wstring>& paths) {
  if (paths.empty()) return DROPEFFECT_NONE;
  auto* data = new (std::nothrow) FilesDataObject(paths);
  if (!data) return DROPEFFECT_NONE;
  const DWORD effect = QzOleDrag_Run(data, DROPEFFECT_COPY | DROPEFFECT_LINK, MK_LBUTTON | MK_RBUTTON);
  data->Release();
  return effect;
}

bool MediaPool_FileDropOver(MediaPoolWindow* pool, POINT screen, MediaBinEntry** bin) {
  if (bin) *bin = nullptr;
  if (!pool || !pool->window) return false;
  RECT r{};
  GetWindowRect(pool->window, &r);
  if (!PtInRect(&r, screen)) return false;
  if (pool->tree && IsWindowVisible(pool->tree)) {
    GetWindowRect(pool->tree, &r);
    if (PtInRect(&r, screen)) {
      POINT client = screen;
      ScreenToClient(pool->window, &client);
      HTREEITEM item = nullptr;
      MediaBinNode* node = BinUnder(pool, client, &item);
      TreeView_SelectDropTarget(pool->tree, node ? item : nullptr);
      if (bin && node) *bin = BinNode_GetBin(node);
      return node != nullptr;
    }
  }
  if (pool->tree) TreeView_SelectDropTarget(pool->tree, nullptr);
  return true;
}

void MediaPool_FileDropLeave(MediaPoolWindow* pool) {
  if (pool && pool->tree) TreeView_SelectDropTarget(pool->tree, nullptr);
}

void MediaPoolDrag_BeginBinDrag(MediaPoolWindow* pool, HTREEITEM item) {
  TVITEMW tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  if (!TreeView_GetItem(pool->tree, &tv)) return;
  auto* node = reinterpret_cast<MediaBinNode*>(tv.lParam);
  if (!node || (node->kind != kBinNodeBin && node->kind != kBinNodeSearch)) return;
  pool->draggedBin = node;
  SetCapture(pool->window);
}

void MediaPoolDrag_BeginMediaDrag(MediaPoolWindow* pool) {
  pool->draggedMedia = MediaPool_GetSelectedMedia(pool);
  if (pool->draggedMedia.empty()) return;
  pool->mediaDrag = true;
  SetCapture(pool->window);
}

void MediaPoolDrag_OnMouseMove(MediaPoolWindow* pool, POINT client) {
  HTREEITEM item = nullptr;
  MediaBinNode* target = BinUnder(pool, client, &item);
  TreeView_SelectDropTarget(pool->tree, target ? item : nullptr);
  RECT inside{};
  GetClientRect(pool->window, &inside);
  if (pool->draggedBin) {
    if (PtInRect(&inside, client)) {
      const bool taken = target && !RefusesMove(pool->draggedBin, target);
      TreeView_SelectDropTarget(pool->tree, taken ? item : nullptr);
      SetCursor(LoadCursorW(nullptr, taken ? IDC_ARROW : IDC_NO));
      return;
    }
    // Out of the pool: the bin goes on by OLE as flat records, which another
    // instance (or this tree, when the pointer comes back) re-creates.
    MediaBinNode* bin = pool->draggedBin;
    EndDrag(pool);
    MediaPool_OleDragBins(BinNode_Flatten(bin), bin);
    return;
  }
  if (PtInRect(&inside, client)) {
    // Within the pool only a bin takes media; its own list does not.
    SetCursor(LoadCursorW(nullptr, target ? IDC_ARROW : IDC_NO));
    return;
  }
  // Out of the pool: the drag goes on by OLE with the files, so that the
  // timeline, the frame, another instance or any program takes them as it
  // takes files dragged from the shell.
  std::vector<std::wstring> paths = PathsOf(pool->draggedMedia);
  EndDrag(pool);
  MediaPool_OleDragFiles(paths);
}

void MediaPoolDrag_OnButtonUp(MediaPoolWindow* pool, POINT client, bool cancel) {
  if (!pool->draggedBin && !pool->mediaDrag) return;
  MediaBinNode* bin = pool->draggedBin;
  std::vector<QZMEDIA*> dragged = pool->draggedMedia;
  MediaBinNode* source = pool->selectedNode;
  EndDrag(pool);
  if (cancel) return;
  MediaBinNode* target = BinUnder(pool, client, nullptr);
  if (!target) return;
  if (bin) {
    // A bin moves; with Ctrl it is copied, and search results always become
    // a new bin of their media (taking the results' place unless copied).
    const bool copy = GetKeyState(VK_CONTROL) < 0;
    if (bin->kind == kBinNodeBin && !copy) {
      MediaPoolTree_MoveBin(pool, bin, target);
    } else if (HGLOBAL block = BinNode_Flatten(bin)) {
      MediaPool_PlaceBinRecords(pool, target, block, copy ? nullptr : bin);
      GlobalFree(block);
    }
    return;
  }
  if (target == source) return;
  // Onto another bin: moved from a bin, copied with Ctrl or from the other views.
  MediaPool_AddToBin(pool->project, target, dragged);
  const bool copy = GetKeyState(VK_CONTROL) < 0 || !source || source->kind != kBinNodeBin;
  if (!copy) MediaPool_RemoveFromBin(pool->project, source, dragged);
  MediaPool_RefreshList(pool);
}
