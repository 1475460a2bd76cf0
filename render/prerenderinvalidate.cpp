#include "render/prerenderinvalidate.h"

#include "model/project.h"

HRESULT PrerenderedVideo_Invalidate(QZPROJECT* project, QZTRACK* /*track*/, DWORD /*flags*/) {
  if (!project) return E_POINTER;
  tQZLIST* valid = project->prerendered[0];
  tQZLIST* stale = project->prerendered[1];
  if (!valid || !stale || !valid->count) return S_FALSE;
  // Segments keep no record of the tracks they composite: every one of them may
  // show the changed track, so all become stale.
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = QzList_InsertList(stale, -1, QzList_Item<void*>(valid, 0), valid->count);
  if (FAILED(hr)) return hr;
  QzList_DeleteList(valid, 0, valid->count, 0);
  return S_OK;
}
