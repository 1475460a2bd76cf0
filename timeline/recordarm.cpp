#include "timeline/recordarm.h"

#include "model/services/controlsurfacefeed.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/mixer/midiports.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "kernel/vocabulary/changecodes.h"

HRESULT RecordArm_SetTrack(QZPROJECT* project, QZTRACK* track, BOOL arm) {
  if (!project || !track) return E_POINTER;
  if (track->type != QZTRACK_AUDIO) {
    QzErrorHandler_MsgBox(nullptr, MB_OK | MB_ICONWARNING, IDS_RECORD_ARM_NOT_AUDIO, E_INVALIDARG, nullptr, 0);
    return S_FALSE;
  }
  const uint32_t flags = arm ? track->flags | QZTRACK_F_ARMED : track->flags & ~QZTRACK_F_ARMED;
  if (flags == track->flags) return S_FALSE;
  track->flags = flags;
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskState, track);
  return S_OK;
}

HRESULT RecordArm_RefreshInputs(QZPROJECT* project, void* /*view*/) {
  if (!project) return E_POINTER;
  return Project_ReapplyInputPorts(project);
}
