#include "mediapool/mediabinsmedia.h"

#include "mediapool/mediabins.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "framework/appprefs.h"

namespace {

// Calls the visitor with every bin of the tree, parents first.
template <typename Visit>
void ForEachBin(MediaBinEntry* bin, Visit&& visit) {
  if (!bin) return;
  visit(bin);
  for (int i = 0; bin->children && i < bin->children->count; ++i)
    ForEachBin(*QzList_Item<MediaBinEntry*>(bin->children, i), visit);
}

}  // namespace

HRESULT MediaPool_RemoveMedia(QZPROJECT* project, int32_t mediaId) {
  if (!project) return E_POINTER;
  bool found = false;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    ForEachBin(project->mediaBins, [&](MediaBinEntry* bin) {
      for (int i = bin->media ? bin->media->count - 1 : -1; i >= 0; --i)
        if (*QzList_Item<int32_t>(bin->media, i) == mediaId) {
          QzList_DeleteList(bin->media, i, 1, 0);
          found = true;
        }
    });
  }
  if (!found) return S_FALSE;
  Project_SetChanged(project, QZCHANGE_MEDIABINS);
  return S_OK;
}

HRESULT MediaPool_ReplaceMedia(QZMEDIA* oldMedia, QZMEDIA* newMedia, QZPROJECT* project) {
  if (!oldMedia || !newMedia) return E_POINTER;
  if (!project) project = App_CurrentProject;
  if (!project || oldMedia == newMedia) return S_FALSE;
  bool found = false;
  HRESULT hr = S_OK;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    ForEachBin(project->mediaBins, [&](MediaBinEntry* bin) {
      if (!bin->media || FAILED(hr)) return;
      int at = -1;
      bool hasNew = false;
      for (int i = 0; i < bin->media->count; ++i) {
        int32_t id = *QzList_Item<int32_t>(bin->media, i);
        if (id == oldMedia->id) at = i;
        if (id == newMedia->id) hasNew = true;
      }
      if (at < 0) return;
      found = true;
      if (hasNew)
        hr = QzList_DeleteList(bin->media, at, 1, 0);
      else
        *QzList_Item<int32_t>(bin->media, at) = newMedia->id;
    });
  }
  if (FAILED(hr)) return hr;
  if (!found) return S_FALSE;
  Project_SetChanged(project, QZCHANGE_MEDIABINS);
  return S_OK;
}
