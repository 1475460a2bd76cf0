#include "model/core/prerendered.h"

#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/services/prerenderedfiles.h"

HRESULT PrerenderedLists_Create(QZPROJECT* project) {
  if (!project) return E_POINTER;
  HRESULT hr = QzList_CreateEx(&project->prerendered[0], sizeof(void*), 0, 8, QZLIST_F_ZEROED);
  if (SUCCEEDED(hr)) hr = QzList_CreateEx(&project->prerendered[1], sizeof(void*), 0, 8, QZLIST_F_ZEROED);
  return hr;
}

HRESULT PrerenderedVideo_FreeLists(QZPROJECT* project) {
  if (!project) return E_POINTER;
  Project_Lock(project, 1);
  for (tQZLIST*& list : project->prerendered) {
    // The renderer lets go of each file first; the files of segments the
    // saved project refers to stay for the next time it is opened.
    for (int i = 0; list && i < list->count; ++i) {
      PrerenderedSegment* segment = *QzList_Item<PrerenderedSegment*>(list, i);
      if (segment)
        PrerenderedVideo_ReleaseSegment(segment, !(segment->flags & kPrerenderedSavedFlag));
    }
    if (list) QzList_Destroy(list);  // the list owns its segment blocks
    list = nullptr;
  }
  Project_Unlock(project, 1);
  return S_OK;
}
