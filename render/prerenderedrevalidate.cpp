// Marking which prerendered segments the project file on disk refers to.
#include "render/prerenderedfiles.h"

#include "model/core/project.h"

HRESULT PrerenderedFiles_RevalidateOnLoad(QZPROJECT* project) {
  if (!project || !project->prerendered[0] || !project->prerendered[1]) return E_FAIL;
  // Segments read back from a file are used once their file is as it was.
  PrerenderedFiles_AdmitLoaded(project);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int list = 0; list < 2; ++list) {
    tQZLIST* segments = project->prerendered[list];
    for (int i = 0; i < segments->count; ++i) {
      PrerenderedSegment* segment = *QzList_Item<PrerenderedSegment*>(segments, i);
      if (!segment) continue;
      // The valid segments are the ones the file now refers to; the stale ones are not.
      if (list == 0)
        segment->flags |= kPrerenderedInSavedFile;
      else
        segment->flags &= ~kPrerenderedInSavedFile;
    }
  }
  return S_OK;
}
