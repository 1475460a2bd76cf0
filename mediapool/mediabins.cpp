#include "mediapool/mediabins.h"

#include <cstdlib>

#include "mediapool/mediapoolcurrentbin.h"
#include "model/core/project.h"

HRESULT MediaPool_CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin) {
  if (!project || !bin) return E_POINTER;
  *bin = nullptr;
  if (parent && parent->children)
    for (int i = 0; i < parent->children->count; ++i)
      if (lstrcmpiW((*QzList_Item<MediaBinEntry*>(parent->children, i))->name, name ? name : L"") == 0)
        return QZ_E_BINEXISTS;
  auto* entry = static_cast<MediaBinEntry*>(std::calloc(1, sizeof(MediaBinEntry)));
  if (!entry) return E_OUTOFMEMORY;
  lstrcpynW(entry->name, name ? name : L"", 260);
  entry->parent = parent;
  HRESULT hr = QzList_CreateEx(&entry->children, sizeof(void*), 0, 8, 0);
  if (SUCCEEDED(hr)) hr = QzList_CreateEx(&entry->media, sizeof(int32_t), 0, 16, 0);
  if (SUCCEEDED(hr) && parent) hr = QzList_InsertList(parent->children, -1, &entry, 1);
  if (FAILED(hr)) {
    if (entry->children) QzList_Destroy(entry->children);
    if (entry->media) QzList_Destroy(entry->media);
    std::free(entry);
    return hr;
  }
  *bin = entry;
  return S_OK;
}

static void FreeBin(MediaBinEntry* bin) {
  if (bin->children) {
    for (int i = bin->children->count - 1; i >= 0; --i) FreeBin(*QzList_Item<MediaBinEntry*>(bin->children, i));
    QzList_Destroy(bin->children);
  }
  if (bin->media) QzList_Destroy(bin->media);
  std::free(bin);
}

HRESULT MediaPool_DeleteBin(QZPROJECT* project, MediaBinEntry* bin) {
  if (!project || !bin) return E_POINTER;
  MediaPool_ForgetCurrentBin(bin);
  if (MediaBinEntry* parent = bin->parent) {
    int at = QzList_FindSpecificItemRange(parent->children, 0, -1, bin);
    if (at >= 0) QzList_DeleteList(parent->children, at, 1, 0);
  }
  if (project->mediaBins == bin) project->mediaBins = nullptr;
  FreeBin(bin);
  return S_OK;
}
