#include "model/core/prerendered.h"

#include "model/core/project.h"
#include "model/core/projectlock.h"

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
    if (list) QzList_Destroy(list);  // the list owns its segment blocks
    list = nullptr;
  }
  Project_Unlock(project, 1);
  return S_OK;
}
