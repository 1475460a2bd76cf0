/*
 * Mirrors the project's bins as view nodes and carries later edits to both sides.
 * BinNode_BuildTree copies the bin entries once. After that an edit changes the entries first,
 * through MediaPool calls or, for a move, on the child lists directly, and then adds, detaches or
 * moves the matching node, so a refused change leaves the nodes as they were. The nodes only
 * borrow the entries of bins, but the references under a search node hang in no bin and have to be
 * freed with it.
 */
#include "mediapool/binnode.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "mediapool/mediabins.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"

namespace {

constexpr UINT IDS_SEARCH_RESULTS = 1795, IDS_ALL_MEDIA = 1796, IDS_TOP_NODE = 1797;
constexpr UINT IDS_NEW_BIN_NUMBERED = 16454, IDS_NEW_BIN = 16455;
constexpr UINT IDS_ROOT_BIN = 422;

// The fallback also serves for a string that exists but is empty, so no node gets a blank label
// from the resources.
const wchar_t* Text(UINT id, const wchar_t* fallback) {
  const wchar_t* s = QzGetString(nullptr, id);
  return s && *s ? s : fallback;
}

// Null means nothing was made and the parent is unchanged. A name over 259 characters is cut to
// fit the node.
MediaBinNode* NewNode(int32_t kind, const wchar_t* name, MediaBinEntry* data, MediaBinNode* parent) {
  auto* node = new (std::nothrow) MediaBinNode{};
  if (!node) return nullptr;
  node->kind = kind;
  lstrcpynW(node->name, name ? name : L"", 260);
  node->data = data;
  node->parent = parent;
  if (parent) {
    // The nothrow new does not cover the growth of the vector, which can still throw; it is turned
    // into the same null.
    try {
      parent->children.push_back(node);
    } catch (const std::bad_alloc&) {
      delete node;
      return nullptr;
    }
  }
  return node;
}

// Frees nodes but no entries, and leaves the pointer in the parent's list, so a node that has a
// parent must go through Detach first.
void FreeNodes(MediaBinNode* node) {
  for (MediaBinNode* c : node->children) FreeNodes(c);
  delete node;
}

void Detach(MediaBinNode* node) {
  if (!node->parent) return;
  auto& siblings = node->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  node->parent = nullptr;
}

// Copies the entries below the bin in their order, going down into bins. On false the nodes made
// so far stay attached to the node.
bool Mirror(MediaBinNode* node, MediaBinEntry* bin) {
  for (int i = 0; i < MediaBins_ChildCount(bin); ++i) {
    MediaBinEntry* e = MediaBins_ChildAt(bin, i);
    MediaBinNode* child = e->kind == kMediaBinKindBin ? NewNode(kBinNodeBin, e->name, e, node)
                                                      : NewNode(kBinNodeMediaRef, L"", e, node);
    if (!child) return false;
    if (e->kind == kMediaBinKindBin && !Mirror(child, e)) return false;
  }
  return true;
}

// Reads the entries through the nodes, so it has to run before FreeNodes. References under bins
// are passed over because their bin owns them.
void FreeSearchRefs(QZPROJECT* project, MediaBinNode* node) {
  if (node->kind == kBinNodeSearch)
    for (MediaBinNode* c : node->children)
      if (c->data) MediaPool_FreeMediaRef(project, c->data);
  for (MediaBinNode* c : node->children) FreeSearchRefs(project, c);
}

}  // namespace

MediaBinNode* BinNode_BuildTree(QZPROJECT* project) {
  MediaBinNode* top = NewNode(kBinNodeTop, Text(IDS_TOP_NODE, L"Top"), nullptr, nullptr);
  if (!top) return nullptr;
  bool ok = NewNode(kBinNodeAllMedia, Text(IDS_ALL_MEDIA, L"All Media"), nullptr, top) != nullptr;
  MediaBinEntry* root = project ? project->mediaBins : nullptr;
  if (ok && root) {
    // Held while Mirror walks the entries, so that no other thread changes the lists under it.
    ProjectLockGuard lock(project, QZLOCK_READ);
    MediaBinNode* bins = NewNode(kBinNodeBinsRoot, root->name ? root->name : Text(IDS_ROOT_BIN, L"Media Bins"), root, top);
    ok = bins && Mirror(bins, root);
  }
  if (!ok) {
    // Freeing the nodes is enough here: a tree just built has no search results and so no detached
    // references.
    FreeNodes(top);
    return nullptr;
  }
  return top;
}

void BinNode_DestroyTree(QZPROJECT* project, MediaBinNode* top) {
  if (!top) return;
  FreeSearchRefs(project, top);
  FreeNodes(top);
}

MediaBinEntry* BinNode_GetBin(const MediaBinNode* node) {
  return node && (node->kind == kBinNodeBin || node->kind == kBinNodeBinsRoot) ? node->data : nullptr;
}

// Any node of the tree will do as a start: the climb ends at the top node, and the bins root is
// one of its direct children.
MediaBinNode* BinNode_FindBinsRoot(MediaBinNode* node) {
  while (node && node->parent) node = node->parent;
  if (!node) return nullptr;
  for (MediaBinNode* c : node->children)
    if (c->kind == kBinNodeBinsRoot) return c;
  return nullptr;
}

// Looks one level down, so the same media in a nested bin does not count as held.
MediaBinNode* BinNode_FindMediaRefNode(const MediaBinNode* node, uint32_t mediaId) {
  if (!node) return nullptr;
  for (MediaBinNode* c : node->children)
    if (c->kind == kBinNodeMediaRef && c->data && c->data->mediaId == mediaId) return c;
  return nullptr;
}

void BinNode_CollectMediaIds(const MediaBinNode* node, bool* all, std::vector<uint32_t>* ids) {
  *all = node && node->kind == kBinNodeAllMedia;
  ids->clear();
  if (!node || (node->kind != kBinNodeBin && node->kind != kBinNodeSearch)) return;
  for (const MediaBinNode* c : node->children)
    if (c->kind == kBinNodeMediaRef && c->data) ids->push_back(c->data->mediaId);
}

// The model decides whether a name is taken, and only QZ_E_BINEXISTS leads to another try. With
// "Music" and "Music (1)" present, the plain name fails, n = 1 fails and n = 2 makes "Music (2)".
HRESULT BinNode_CreateUniqueBin(QZPROJECT* project, MediaBinNode* parent, const wchar_t* name, MediaBinNode** node) {
  if (node) *node = nullptr;
  MediaBinEntry* parentBin = BinNode_GetBin(parent);
  if (!parentBin) return E_INVALIDARG;
  MediaBinEntry* bin = nullptr;
  HRESULT hr = S_OK;
  // A name the name rules leave nothing of is none.
  const bool named = MediaPool_IsUsableBinName(name);
  const std::wstring base = named ? name : Text(IDS_NEW_BIN, L"New Bin");
  hr = MediaPool_CreateBin(project, parentBin, base.c_str(), &bin);
  for (int n = 1; hr == QZ_E_BINEXISTS; ++n) {
    const std::wstring next = named ? QzFormat(L"%s (%d)", name, n)
                                            : QzFormat(Text(IDS_NEW_BIN_NUMBERED, L"New Bin (%d)"), n);
    hr = MediaPool_CreateBin(project, parentBin, next.c_str(), &bin);
  }
  if (FAILED(hr)) return hr;
  // Labelled from the entry, so the node shows the name as the model stored it.
  MediaBinNode* made = NewNode(kBinNodeBin, bin->name, bin, parent);
  if (!made) {
    // Without a node the bin would exist in the project but not in the view, so it is taken back.
    MediaPool_DeleteBin(project, bin);
    return E_OUTOFMEMORY;
  }
  if (!Mirror(made, bin)) return E_OUTOFMEMORY;
  if (node) *node = made;
  return S_OK;
}

// Duplicates are looked for among the nodes, which stand for the bin's entries. S_FALSE passes
// SUCCEEDED, so a caller that must know whether a reference was added has to compare with S_OK.
HRESULT BinNode_AddMediaId(QZPROJECT* project, MediaBinNode* node, uint32_t mediaId) {
  MediaBinEntry* bin = BinNode_GetBin(node);
  if (!bin || BinNode_FindMediaRefNode(node, mediaId)) return S_FALSE;
  MediaBinEntry* ref = nullptr;
  HRESULT hr = MediaPool_AddMediaRef(project, bin, -1, mediaId, &ref);
  if (FAILED(hr)) return hr;
  if (!NewNode(kBinNodeMediaRef, L"", ref, node)) {
    MediaPool_FreeMediaRef(project, ref);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT BinNode_RemoveMediaId(QZPROJECT* project, MediaBinNode* node, uint32_t mediaId) {
  if (!node || node->kind == kBinNodeMediaRef) return S_FALSE;
  bool removed = false;
  // BinNode_Delete erases the child from this very vector. Going backwards, the indexes still to
  // visit stay valid; going forwards, the child after a deleted one would be skipped.
  for (int i = static_cast<int>(node->children.size()) - 1; i >= 0; --i) {
    MediaBinNode* c = node->children[i];
    if (c->kind == kBinNodeMediaRef && c->data && c->data->mediaId == mediaId) {
      BinNode_Delete(project, c);
      removed = true;
    }
  }
  return removed ? S_OK : S_FALSE;
}

// The entry goes first: if the model refuses, the node is still in place and still matches it.
HRESULT BinNode_Delete(QZPROJECT* project, MediaBinNode* node) {
  if (!node) return E_POINTER;
  switch (node->kind) {
    case kBinNodeBin: {
      HRESULT hr = MediaPool_DeleteBin(project, node->data);
      if (FAILED(hr)) return hr;
      break;
    }
    case kBinNodeMediaRef: {
      // A search result's reference is detached; a bin's is linked.
      HRESULT hr = MediaPool_FreeMediaRef(project, node->data);
      if (FAILED(hr)) return hr;
      break;
    }
    case kBinNodeSearch:
      while (!node->children.empty()) BinNode_Delete(project, node->children.back());
      break;
    default: return S_FALSE;
  }
  // FreeNodes does not touch the parent's list, which would otherwise keep a dangling pointer.
  Detach(node);
  // The entries below were freed with their bin.
  FreeNodes(node);
  return S_OK;
}

MediaBinNode* BinNode_BuildSearchResults(QZPROJECT* project, MediaBinNode* top, const std::vector<uint32_t>& ids,
                                         const wchar_t* text) {
  if (!top) return nullptr;
  const std::wstring name = std::wstring(Text(IDS_SEARCH_RESULTS, L"Search Results: ")) + (text ? text : L"");
  MediaBinNode* search = NewNode(kBinNodeSearch, name.substr(0, 259).c_str(), nullptr, top);
  if (!search) return nullptr;
  // Walked from last to first, so ids 3, 7, 9 give children 9, 7, 3. BinNode_SaveSearchAsBin walks
  // the children backwards too, which puts 3, 7, 9 into the bin.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    MediaBinEntry* ref = nullptr;
    // No bin is given, so the reference belongs to the search node alone. A failure ends the list
    // early but keeps the results gathered so far.
    if (FAILED(MediaPool_AddMediaRef(project, nullptr, -1, *it, &ref))) break;
    if (!NewNode(kBinNodeMediaRef, L"", ref, search)) {
      MediaPool_FreeMediaRef(project, ref);
      break;
    }
  }
  return search;
}

// The bin gets new references of its own, so the search node stays usable and can be deleted
// separately. A tree without a bins root gives null, as BinNode_CreateUniqueBin refuses a null
// parent.
MediaBinNode* BinNode_SaveSearchAsBin(QZPROJECT* project, MediaBinNode* search) {
  if (!search || search->kind != kBinNodeSearch) return nullptr;
  MediaBinNode* made = nullptr;
  if (FAILED(BinNode_CreateUniqueBin(project, BinNode_FindBinsRoot(search), nullptr, &made))) return nullptr;
  for (auto it = search->children.rbegin(); it != search->children.rend(); ++it)
    if ((*it)->data) BinNode_AddMediaId(project, made, (*it)->data->mediaId);
  return made;
}

HRESULT BinNode_MoveBin(QZPROJECT* project, MediaBinNode* node, MediaBinNode* target) {
  if (!node || node->kind != kBinNodeBin) return E_INVALIDARG;
  MediaBinEntry* to = BinNode_GetBin(target);
  if (!to) return E_INVALIDARG;
  // Climbs from the target to the top; meeting the moved node on the way means the move would
  // close a loop and cut the branch off the tree.
  for (MediaBinNode* n = target; n; n = n->parent)
    if (n == node) return E_INVALIDARG;  // into itself or below it
  MediaBinEntry* bin = node->data;
  // Has to come before the name search, which would otherwise find the bin itself and number it
  // for no reason.
  if (bin->parent == to) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  std::wstring name = bin->name ? bin->name : L"";
  for (int n = 1; MediaPool_FindBinByName(project, to, name.c_str(), FALSE); ++n)
    name = QzFormat(L"%s (%d)", bin->name ? bin->name : L"", n);
  // Inserted in the new list before it leaves the old one, so a failed insert changes nothing.
  HRESULT hr = QzList_InsertList(to->children, -1, &bin, 1);
  if (FAILED(hr)) return hr;
  MediaBinEntry* from = bin->parent;
  const int at = QzList_FindSpecificItemRange(from->children, 0, -1, bin);
  if (at >= 0) QzList_DeleteList(from->children, at, 1, 0);
  bin->parent = to;
  if (!bin->name || name != bin->name) MediaPool_SetBinName(project, bin, name.c_str());
  lstrcpynW(node->name, bin->name ? bin->name : L"", 260);
  // The node moves as it is, with its children, just as the entry kept its own below it.
  Detach(node);
  node->parent = target;
  target->children.push_back(node);
  Project_SetChanged(project, QZCHANGE_MEDIABINS);
  return S_OK;
}
