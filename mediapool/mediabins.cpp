/*
 * Keeps bins and media references as heap records linked both ways: the parent's list holds the
 * child, and the child points back at its parent. Both links are set and cleared together, and a
 * record leaves its parent's list before it is freed. Calls that alter a linked tree take the
 * project lock, do their work and then set the change bit. The file-local helpers take no lock and
 * count on their caller for it. A pointer handed out is good only until that entry is deleted.
 */
#include "mediapool/mediabins.h"

#include <atomic>
#include <cstdlib>
#include <cwchar>

#include "kernel/text/qzname.h"
#include "mediapool/mediapoolcurrentbin.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"

namespace {

// Entry ids of this run: one counter for bins, one for references.
std::atomic<uint32_t> g_nextBinId{1};
std::atomic<uint32_t> g_nextRefId{1};

// Zeroed memory gives null links, no name and a cleared expanded flag, which lets FreeTree run on
// an entry that is only half built.
MediaBinEntry* NewEntry(int32_t kind) {
  auto* e = static_cast<MediaBinEntry*>(std::calloc(1, sizeof(MediaBinEntry)));
  if (e) e->kind = kind;
  return e;
}

void Unlink(MediaBinEntry* entry) {
  MediaBinEntry* parent = entry->parent;
  if (!parent || !parent->children) return;
  const int at = QzList_FindSpecificItemRange(parent->children, 0, -1, entry);
  if (at >= 0) QzList_DeleteList(parent->children, at, 1, 0);
  entry->parent = nullptr;
}

// Frees the children first, then the list that held them, then the entry. It does not touch the
// parent's list, so a linked entry must be taken out of it beforehand.
void FreeTree(MediaBinEntry* entry) {
  if (entry->children) {
    for (int i = entry->children->count - 1; i >= 0; --i) FreeTree(*QzList_Item<MediaBinEntry*>(entry->children, i));
    QzList_Destroy(entry->children);
  }
  std::free(entry->name);
  std::free(entry);
}

// A copy of the name cleaned by the kernel's name rules, or null.
wchar_t* PreparedCopy(const wchar_t* name) {
  // Null comes back both for a failed allocation and for a name the rules reject. Callers check
  // MediaPool_IsUsableBinName first, which is why they can report null as out of memory.
  const size_t length = std::wcslen(name);
  auto* buffer = static_cast<wchar_t*>(std::calloc(length + 1, sizeof(wchar_t)));
  if (!buffer) return nullptr;
  if (!QzPrepareName(name, buffer, static_cast<int>(length + 1))) {
    std::free(buffer);
    return nullptr;
  }
  return buffer;
}

MediaBinEntry* FindByName(const MediaBinEntry* parent, const wchar_t* name, bool exact) {
  for (int i = 0; i < MediaBins_ChildCount(parent); ++i) {
    MediaBinEntry* child = MediaBins_ChildAt(parent, i);
    if (child->kind != kMediaBinKindBin) continue;
    // A bin without a name compares as an empty one, so the comparison never sees a null pointer.
    const wchar_t* have = child->name ? child->name : L"";
    if ((exact ? std::wcscmp(have, name) : _wcsicmp(have, name)) == 0) return child;
  }
  return nullptr;
}

void Changed(QZPROJECT* project) {
  if (project) Project_SetChanged(project, QZCHANGE_MEDIABINS);
}

}  // namespace

bool MediaPool_IsUsableBinName(const wchar_t* name) {
  // What the name rules keep of its first characters (a pair of surrogates whole).
  wchar_t kept[3] = {};
  return QzPrepareName(name, kept, 3) != nullptr;
}

HRESULT MediaPool_CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin) {
  if (!bin) return E_POINTER;
  *bin = nullptr;
  if (!project) return E_POINTER;
  // Only the root bin (made without a parent) may be nameless: a bin in the
  // tree without a name is one no project file can store.
  if (parent && !MediaPool_IsUsableBinName(name)) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // The name as it will be stored decides whether it is taken.
  wchar_t* prepared = nullptr;
  if (MediaPool_IsUsableBinName(name)) {
    prepared = PreparedCopy(name);
    if (!prepared) return E_OUTOFMEMORY;
  }
  // The test and the insertion below share one lock scope, so the name stays free between the two.
  if (parent && FindByName(parent, prepared ? prepared : L"", false)) {
    std::free(prepared);
    return QZ_E_BINEXISTS;
  }
  MediaBinEntry* entry = NewEntry(kMediaBinKindBin);
  HRESULT hr = entry ? QzList_CreateEx(&entry->children, sizeof(MediaBinEntry*), 0, 8, 0) : E_OUTOFMEMORY;
  if (SUCCEEDED(hr) && parent) hr = QzList_InsertList(parent->children, -1, &entry, 1);
  // The name is attached only after the insertion has worked. Until then FreeTree does not know of
  // it, so it is freed here on its own, once.
  if (FAILED(hr)) {
    std::free(prepared);
    if (entry) FreeTree(entry);
    return hr;
  }
  entry->name = prepared;
  entry->parent = parent;
  entry->id = g_nextBinId++;
  *bin = entry;
  Changed(project);
  return S_OK;
}

HRESULT MediaPool_SetBinName(QZPROJECT* project, MediaBinEntry* bin, const wchar_t* name) {
  if (!project || !bin) return E_POINTER;
  if (bin->kind != kMediaBinKindBin) return E_INVALIDARG;
  // A bin in the tree keeps a name: without one no project file could store it.
  if (bin->parent && !MediaPool_IsUsableBinName(name)) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  wchar_t* prepared = nullptr;
  if (MediaPool_IsUsableBinName(name)) {
    prepared = PreparedCopy(name);
    if (!prepared) return E_OUTOFMEMORY;
  }
  // The old text goes only after the new copy exists. That order also allows the bin's own name to
  // be passed in.
  std::free(bin->name);
  bin->name = prepared;
  Changed(project);
  return S_OK;
}

HRESULT MediaPool_AddMediaRef(QZPROJECT* project, MediaBinEntry* parent, int index, uint32_t mediaId,
                              MediaBinEntry** ref) {
  if (ref) *ref = nullptr;
  if (!project) return E_POINTER;
  // A reference has no child list, so it cannot serve as a parent.
  if (parent && (parent->kind != kMediaBinKindBin || !parent->children)) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  MediaBinEntry* entry = NewEntry(kMediaBinKindRef);
  if (!entry) return E_OUTOFMEMORY;
  entry->mediaId = mediaId;
  entry->id = g_nextRefId++;
  if (parent) {
    // An index past the end appends: with 3 children, index 5 becomes -1, while index 3 is used as
    // it stands.
    const int at = index < 0 || index > parent->children->count ? -1 : index;
    HRESULT hr = QzList_InsertList(parent->children, at, &entry, 1);
    if (FAILED(hr)) {
      std::free(entry);
      return hr;
    }
    entry->parent = parent;
    Changed(project);
  }
  if (ref) *ref = entry;
  return S_OK;
}

HRESULT MediaPool_FreeMediaRef(QZPROJECT* project, MediaBinEntry* ref) {
  if (!ref) return E_POINTER;
  if (ref->kind != kMediaBinKindRef) return E_INVALIDARG;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    // Taken before Unlink, which clears the parent. A detached reference, such as a search result,
    // is freed without marking the project changed.
    const bool linked = ref->parent != nullptr;
    Unlink(ref);
    std::free(ref);
    if (linked) Changed(project);
  }
  return S_OK;
}

HRESULT MediaPool_DeleteBin(QZPROJECT* project, MediaBinEntry* bin) {
  if (!bin) return E_POINTER;
  if (bin->kind != kMediaBinKindBin) return E_INVALIDARG;
  // Done while the bin still exists, since its pointer is worthless once FreeTree has run.
  MediaPool_ForgetCurrentBin(bin);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  Unlink(bin);
  // Deleting the root would otherwise leave the project pointing at freed memory.
  if (project && project->mediaBins == bin) project->mediaBins = nullptr;
  FreeTree(bin);
  Changed(project);
  return S_OK;
}

void MediaPool_ClearBin(QZPROJECT* project, MediaBinEntry* bin) {
  if (!bin || !bin->children) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // Going from the last child to the first keeps the remaining indexes valid while items are
  // deleted. The index is known, so the list entry is removed directly, without the search Unlink
  // makes.
  for (int i = bin->children->count - 1; i >= 0; --i) {
    MediaBinEntry* child = MediaBins_ChildAt(bin, i);
    if (child->kind == kMediaBinKindBin) MediaPool_ForgetCurrentBin(child);
    child->parent = nullptr;
    QzList_DeleteList(bin->children, i, 1, 0);
    FreeTree(child);
  }
  Changed(project);
}

HRESULT MediaPool_SetBinExpanded(QZPROJECT* project, MediaBinEntry* bin, BOOL expanded) {
  if (!bin) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  bin->expanded = expanded ? 1 : 0;
  Changed(project);
  return S_OK;
}

MediaBinEntry* MediaPool_FindBinByName(QZPROJECT* project, const MediaBinEntry* parent, const wchar_t* name,
                                       BOOL exact) {
  if (!parent || !name) return nullptr;
  ProjectLockGuard lock(project, QZLOCK_READ);
  return FindByName(parent, name, exact != FALSE);
}

namespace {
MediaBinEntry* FindById(MediaBinEntry* bin, uint32_t id) {
  // Bins and references count their ids separately, so a reference can carry the same number as a
  // bin; leaving references out keeps the match unambiguous.
  if (!bin || bin->kind != kMediaBinKindBin) return nullptr;
  if (bin->id == id) return bin;
  for (int i = 0; i < MediaBins_ChildCount(bin); ++i)
    if (MediaBinEntry* found = FindById(MediaBins_ChildAt(bin, i), id)) return found;
  return nullptr;
}

// Only the tree's own entries are followed; `entry` is compared as an address and not read.
bool Holds(const MediaBinEntry* bin, const MediaBinEntry* entry) {
  if (!bin || !entry) return false;
  if (bin == entry) return true;
  for (int i = 0; i < MediaBins_ChildCount(bin); ++i)
    if (Holds(MediaBins_ChildAt(bin, i), entry)) return true;
  return false;
}

int ReplaceIds(MediaBinEntry* bin, uint32_t oldId, uint32_t newId) {
  int changed = 0;
  for (int i = 0; i < MediaBins_ChildCount(bin); ++i) {
    MediaBinEntry* child = MediaBins_ChildAt(bin, i);
    if (child->kind == kMediaBinKindBin) {
      changed += ReplaceIds(child, oldId, newId);
    } else if (child->mediaId == oldId) {
      child->mediaId = newId;
      ++changed;
    }
  }
  return changed;
}
}  // namespace

MediaBinEntry* MediaPool_FindBinById(QZPROJECT* project, MediaBinEntry* bin, uint32_t id) {
  ProjectLockGuard lock(project, QZLOCK_READ);
  return FindById(bin, id);
}

bool MediaPool_HoldsEntry(QZPROJECT* project, const MediaBinEntry* bin, const MediaBinEntry* entry) {
  ProjectLockGuard lock(project, QZLOCK_READ);
  return Holds(bin, entry);
}

int MediaPool_ReplaceMediaId(QZPROJECT* project, MediaBinEntry* bin, uint32_t oldId, uint32_t newId) {
  if (!bin) return 0;
  ProjectLockGuard lock(project, QZLOCK_READ);
  const int changed = ReplaceIds(bin, oldId, newId);
  if (changed) Changed(project);
  return changed;
}

// A collapsed bin adds no id, but the bins below it are still visited, so their state is kept as
// well. No lock is taken here, so the tree must not change during the walk.
void MediaPool_CollectExpanded(const MediaBinEntry* bin, std::vector<uint32_t>* ids) {
  if (!bin || !ids || bin->kind != kMediaBinKindBin) return;
  if (bin->expanded) ids->push_back(bin->id);
  for (int i = 0; i < MediaBins_ChildCount(bin); ++i) MediaPool_CollectExpanded(MediaBins_ChildAt(bin, i), ids);
}
