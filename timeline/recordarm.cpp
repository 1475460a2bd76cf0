#include "timeline/recordarm.h"

#include "controlsurface/controlsurface.h"
#include "model/project.h"
#include "model/track.h"

namespace {

LONG g_anyTrackArmed;

}  // namespace

HRESULT Track_SetRecordArm(QZPROJECT* project, QZTRACK* track, BOOL arm) {
  if (!track) return E_POINTER;
  if (track->type != QZTRACK_AUDIO) return S_FALSE;
  const bool armed = (track->flags & QZTRACK_F_ARMED) != 0;
  if (armed == (arm != FALSE)) return S_FALSE;
  if (arm)
    track->flags |= QZTRACK_F_ARMED;
  else
    track->flags &= ~QZTRACK_F_ARMED;
  Project_SetChanged(project ? project : track->project, QZCHANGE_TRACK_FLAGS);
  ControlSurface_NotifyChange(4, 0x10000, 1, track);
  return S_OK;
}

HRESULT Project_RefreshArmedInputs(QZPROJECT* project, void* /*view*/) {
  if (!project) return E_POINTER;
  LONG any = 0;
  ProjectLockGuard lock(project, QZLOCK_READ);
  for (int i = 0; project->tracks && i < project->tracks->count; ++i)
    if ((*QzList_Item<QZTRACK*>(project->tracks, i))->flags & QZTRACK_F_ARMED) any = 1;
  InterlockedExchange(&g_anyTrackArmed, any);
  return S_OK;
}

BOOL Timeline_AnyTrackArmed() { return InterlockedCompareExchange(&g_anyTrackArmed, 0, 0) != 0; }
