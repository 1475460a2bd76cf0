/*
 * Supports the project model with pointer lists, a node pool, project teardown and disc image
 * paths. A pointer list mirrors the count and items of an inner list, so each change to the inner
 * list is followed by a refresh of the mirror. A disc image path is joined from a folder and a
 * name, the name being either stored in the project or derived from its file; setting a path
 * splits it into the same two parts. The disc image getters refuse a result that does not fit and
 * leave the buffer empty.
 */
#include "model/core/modelhelpers.h"

#include <cstring>

#include "kernel/fileio/qzdirectory.h"
#include "kernel/fileio/qzpathname.h"
#include "kernel/text/qzlang.h"
#include "media/mediarecord.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/services/videoengine.h"

namespace {

constexpr DWORD kPtrListFlags = 0x4000000C;

// A positive count implies that the inner list exists, so items is read without a second null
// check.
void Refresh(QZPTRLIST* list) {
  list->count = list->list ? list->list->count : 0;
  list->items = list->count > 0 ? static_cast<void**>(list->list->items) : nullptr;
}

// Copies text into a buffer of `size` characters; refuses rather than cutting.
HRESULT CopyFitting(wchar_t* dst, int size, const wchar_t* text) {
  int length = lstrlenW(text);
  // The terminator needs room too: 5 characters fit a size of 6 but not a size of 5.
  if (length >= size) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(dst, text, static_cast<size_t>(length + 1) * sizeof(wchar_t));
  return S_OK;
}

// The buffer must already hold terminated text. On failure that text stays, so callers clear the
// buffer themselves.
HRESULT AppendFitting(wchar_t* dst, int size, const wchar_t* text) {
  int used = lstrlenW(dst);
  return CopyFitting(dst + used, size - used, text);
}

}  // namespace

void PtrList_RemoveRange(QZPTRLIST* list, int index, int count) {
  if (!list || !list->list || count == 0 || index < 0) return;
  int total = list->list->count;
  // A negative count means up to the end, and a larger one is cut: with 10 items, index 7 and
  // count 5, 3 are removed. An index past the end makes the count negative, which the next check
  // catches.
  if (count < 0 || count > total - index) count = total - index;
  if (count <= 0) return;
  QzList_DeleteList(list->list, index, count, 0);
  Refresh(list);
}

HRESULT PtrList_InsertCopies(QZPTRLIST* list, void* item, int index, int n) {
  if (!list) return E_POINTER;
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > list->count || n < 0) return E_INVALIDARG;
  if (n == 0) return S_OK;
  if (!list->list) {
    list->count = 0;
    list->items = nullptr;
    HRESULT hr = QzList_CreateExZ(&list->list, sizeof(void*), n > 10 ? n : 10, 10, kPtrListFlags, nullptr, nullptr,
                                  nullptr);
    if (FAILED(hr)) {
      list->list = nullptr;
      return hr;
    }
  }
  int before = list->list->count;
  HRESULT hr = QzList_ArrayForceItemCount(list->list, before + n, 0);
  // The mirror is refreshed before the result is checked, so it matches the inner list even when
  // growing failed.
  Refresh(list);
  if (FAILED(hr)) return hr;
  void** items = list->items;
  // The tail moves up before the gap is filled, and the two areas may overlap. Inserting 2 copies
  // at index 1 of 4 items moves items 1 to 3 to places 3 to 5, then fills 1 and 2.
  std::memmove(items + index + n, items + index, static_cast<size_t>(before - index) * sizeof(void*));
  for (int i = 0; i < n; ++i) items[index + i] = item;
  return S_OK;
}

void* PtrList_Get(const QZPTRLIST* list, int index) {
  if (!list || index < 0 || index >= list->count) return nullptr;
  return list->items[index];
}

void PtrList_Free(QZPTRLIST* list) {
  if (!list) return;
  if (list->list) QzList_Destroy(list->list);
  *list = QZPTRLIST{};
}

MediaListNode* MediaList_AllocNode(MediaListTreeHead* tree) {
  if (!tree) return nullptr;
  auto take = [](MediaListNodeBlock* block) -> MediaListNode* {
    for (int word = 0; word < kMediaListNodesPerBlock / 32; ++word) {
      uint32_t bits = block->used[word];
      if (bits == 0xFFFFFFFFu) continue;
      int bit = 0;
      while (bits & (1u << bit)) ++bit;
      block->used[word] |= 1u << bit;
      return &block->nodes[word * 32 + bit];
    }
    return nullptr;
  };
  MediaListNode* node = tree->current ? take(tree->current) : nullptr;
  for (MediaListNodeBlock* block = tree->blocks; !node && block; block = block->next) {
    if (block == tree->current) continue;
    if ((node = take(block)) != nullptr) tree->current = block;
  }
  // No block has a free slot, so a new one joins the front of the chain and gives away its first
  // node.
  if (!node) {
    auto* block = static_cast<MediaListNodeBlock*>(App_AllocZeroed(sizeof(MediaListNodeBlock)));
    if (!block) return nullptr;
    block->next = tree->blocks;
    tree->blocks = block;
    tree->current = block;
    block->used[0] = 1;
    node = &block->nodes[0];
  }
  // A reused slot still holds its former contents, as freeing clears only the bit.
  std::memset(node, 0, sizeof(*node));
  node->parent = node->left = node->right = tree->sentinel;
  return node;
}

void MediaList_FreeNode(MediaListTreeHead* tree, MediaListNode* node) {
  if (!tree || !node) return;
  for (MediaListNodeBlock* block = tree->blocks; block; block = block->next) {
    if (node < block->nodes || node >= block->nodes + kMediaListNodesPerBlock) continue;
    int i = static_cast<int>(node - block->nodes);
    block->used[i / 32] &= ~(1u << (i % 32));
    return;
  }
}

HRESULT MediaList_Init(MediaListTreeHead* tree, void* owner) {
  if (!tree) return E_POINTER;
  tree->owner = owner;
  MediaListNode* sentinel = MediaList_AllocNode(tree);
  if (!sentinel) return E_OUTOFMEMORY;
  // The allocator linked this node to tree->sentinel, which is not set until below, so the links
  // are set again here.
  sentinel->parent = sentinel->left = sentinel->right = sentinel;
  sentinel->flags |= 0x2 | 0x1;
  tree->sentinel = sentinel;
  tree->root = sentinel;
  tree->initialised = 1;
  return S_OK;
}

void MediaList_DestroyTree(MediaListTreeHead* tree) {
  if (!tree) return;
  for (MediaListNodeBlock* block = tree->blocks; block;) {
    // The link must be read before its block is freed.
    MediaListNodeBlock* next = block->next;
    App_FreeZeroed(block);
    block = next;
  }
  *tree = MediaListTreeHead{};
}

void Project_DeleteRecord(QZPROJECT* project, BOOL freeRecord) {
  // Without freeRecord the record outlives this call, so each freed pointer is set to null.
  if (!project) return;
  GenericMetadataContainer_Free(project->metadata);
  project->metadata = nullptr;
  delete project->cachedRenderStamp;
  project->cachedRenderStamp = nullptr;
  delete project->muteSoloState;
  project->muteSoloState = nullptr;
  project->mediaList.DestroyTree();
  if (freeRecord) App_FreeZeroed(project);
}

HRESULT App_GetDefaultFolder(wchar_t* dst, int size, QZPROJECT*, BOOL create) {
  // The text is copied, cut if need be, before the folder is created, so the caller has it even
  // when creation fails.
  if (dst && size > 0) lstrcpynW(dst, g_appPrefs.folders.defaultFolder, size);
  if (create && FAILED(QzCreateDirectory(g_appPrefs.folders.defaultFolder))) return QZ_E_FOLDERNOTMADE;
  return S_OK;
}

HRESULT Project_GetDefaultDiscImageName(wchar_t* dst, int size, const QZPROJECT* project) {
  if (!dst || size <= 0 || !project) return E_INVALIDARG;
  dst[0] = 0;
  wchar_t name[260] = {};
  if (!project->untitled && project->path[0]) {
    const wchar_t* file = QzGetFileNamePtrW(project->path);
    const wchar_t* extension = QzGetFileNameExtensionPtrW(project->path);
    int length = static_cast<int>(extension - file);
    // The length passed includes the terminator: a distance of 4 characters between the two
    // pointers passes 5 and copies 4.
    lstrcpynW(name, file, length + 1 < 260 ? length + 1 : 260);
  } else {
    QzLoadString(nullptr, IDS_UNTITLED, name, 260);
  }
  HRESULT hr = CopyFitting(dst, size, name);
  if (SUCCEEDED(hr)) hr = AppendFitting(dst, size, QzGetString(nullptr, IDS_DISC_IMAGE_EXTENSION));
  // A failed append would otherwise leave a name without its extension.
  if (FAILED(hr)) dst[0] = 0;
  return hr;
}

HRESULT Project_GetDiscImageName(wchar_t* dst, int size, const QZPROJECT* project, BOOL) {
  if (!dst || size <= 0 || !project) return E_INVALIDARG;
  if (!project->discImageName[0]) return Project_GetDefaultDiscImageName(dst, size, project);
  HRESULT hr = CopyFitting(dst, size, project->discImageName);
  if (FAILED(hr)) dst[0] = 0;
  return hr;
}

HRESULT Project_GetDiscImagePath(wchar_t* dst, int size, QZPROJECT* project, BOOL create) {
  if (!dst || size <= 0 || !project) return E_INVALIDARG;
  dst[0] = 0;
  // Both parts are built in local buffers, so an early failure leaves dst empty.
  wchar_t folder[260] = {};
  HRESULT hr = Project_GetFolderPath(folder, 260, project, create, QZFOLDER_DISC_IMAGE);
  if (FAILED(hr)) return hr;
  if (!QzAddSlashToPathName(folder, 260)) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  wchar_t name[260] = {};
  HRESULT named = Project_GetDiscImageName(name, 260, project, create);
  if (FAILED(named)) return named;
  named = CopyFitting(dst, size, folder);
  if (SUCCEEDED(named)) named = AppendFitting(dst, size, name);
  if (FAILED(named)) {
    dst[0] = 0;
    return named;
  }
  return S_OK;
}

HRESULT Project_SetDiscImagePath(const wchar_t* path, QZPROJECT* project, int flag) {
  if (!path || !project) return E_INVALIDARG;
  wchar_t copy[260];
  lstrcpynW(copy, path, 260);
  wchar_t* file = QzGetFileNamePtrW(copy);
  // A path without a file name is refused before the project is touched.
  if (!file || !file[0]) return E_INVALIDARG;
  wchar_t name[260];
  lstrcpynW(name, file, 260);
  *file = 0;  // the folder stays
  if (!QzAddSlashToPathName(copy, 260)) return E_INVALIDARG;
  HRESULT hr = Project_SetFolderPathRaw(copy, project, flag, QZFOLDER_DISC_IMAGE);
  if (FAILED(hr)) return hr;
  // The name is stored only once the folder was accepted, so a failure there keeps the old name.
  lstrcpynW(project->discImageName, name, 260);
  return S_OK;
}

BOOL MediaStream_CopyWholeCallback(MediaStream* stream) {
  if (!stream) return FALSE;
  // Streams of type 2 carry the answer in a field, while type 3 is copied whole exactly when no
  // part of it can be copied.
  if (stream->type == 2) return stream->wholeCopy != 0;
  if (stream->type == 3) return !VideoStream_CanCopyPart(stream);
  return FALSE;
}
