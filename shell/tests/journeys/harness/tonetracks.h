// The tone's one-track project (made by MakeProjectOf from tone.wav) turned
// into the two tracks that the event drag journeys work on: the tone on the
// first track at 0 and again later, the second track's copy further on.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/eventplacement.h"
#include "model/edit/trackcopy.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/tests/journeys/harness/savedprojectedit.h"

namespace journey {

// The first track's tone stays at 0, a copy of it goes to `secondAt` on the
// first track and one to `belowAt` on a new second track (a duplicate of the
// first); no event is left selected. `again` and `below` get the two copies.
inline HRESULT MakeToneTracks(QZPROJECT* project, int64_t secondAt, int64_t belowAt, QZEVENT** again, QZEVENT** below) {
  *again = *below = nullptr;
  QZTRACK* first = Project_GetTrackAt(project, 0);
  QZTRACK* second = nullptr;
  HRESULT hr = first ? Project_DuplicateTrack(project, first, &second, 1) : E_FAIL;
  if (SUCCEEDED(hr) && (!second || !second->events || second->events->count != 1)) hr = E_FAIL;
  if (SUCCEEDED(hr)) *below = *QzList_Item<QZEVENT*>(second->events, 0);
  if (SUCCEEDED(hr)) hr = Event_CopyToTrack(project, first, *below, again);
  if (SUCCEEDED(hr)) hr = Event_Move(project, *again, secondAt, nullptr, FALSE);
  if (SUCCEEDED(hr)) hr = Event_Move(project, *below, belowAt, nullptr, FALSE);
  for (int t = 0; SUCCEEDED(hr) && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int i = 0; track->events && i < track->events->count; ++i)
      (*QzList_Item<QZEVENT*>(track->events, i))->flags &= ~QZEVENT_F_SELECTED;
  }
  return hr;
}

// The same two tracks made in the saved project at `path`, saved again.
inline HRESULT MakeToneTracksIn(const std::wstring& path, int64_t secondAt, int64_t belowAt) {
  return EditSavedProject(path, [secondAt, belowAt](QZPROJECT* project) {
    QZEVENT *again = nullptr, *below = nullptr;
    return MakeToneTracks(project, secondAt, belowAt, &again, &below);
  });
}

}  // namespace journey
