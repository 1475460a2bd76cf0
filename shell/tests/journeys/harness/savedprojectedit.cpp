/*
 * Opens a project file, runs an edit on it and writes it back to the same path, with a helper that
 * finds an event to edit.
 */
#include "shell/tests/journeys/harness/savedprojectedit.h"

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"

namespace journey {

HRESULT EditSavedProject(const std::wstring& path, const std::function<HRESULT(QZPROJECT* project)>& edit) {
  QZPROJECT* project = nullptr;
  HRESULT hr = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(hr)) return hr;
  if (!project) return E_FAIL;
  hr = edit(project);
  // Saved only after a successful edit; the project is destroyed either way, so `edit` must not
  // keep pointers into it.
  if (SUCCEEDED(hr)) hr = Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  return hr;
}

// A null project or track list gives null, and video tracks without events are passed over.
QZEVENT* FirstVideoEvent(QZPROJECT* project) {
  for (int t = 0; project && project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (track->type == QZTRACK_VIDEO && track->events && track->events->count)
      return *QzList_Item<QZEVENT*>(track->events, 0);
  }
  return nullptr;
}

}  // namespace journey
