#include "timeline/miditrackports.h"

#include <atomic>

#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "persistence/undobuffer.h"

namespace {

std::atomic<MidiTrackPortQuery> g_portQuery{nullptr};
std::atomic<MidiTrackRereadRequest> g_reread{nullptr};

}  // namespace

void Timeline_SetMidiTrackPortQuery(MidiTrackPortQuery query) { g_portQuery.store(query); }

int32_t Timeline_GetMidiTrackPort(const QZTRACK* track) {
  const MidiTrackPortQuery query = g_portQuery.load();
  if (!query || !track || track->type != QZTRACK_MIDI || !track->engineObject) return -1;
  return query(track);
}

void Timeline_SetMidiTrackRereadRequest(MidiTrackRereadRequest request) { g_reread.store(request); }

void MidiTrackPorts_Reread(QZTRACK* track) {
  const MidiTrackRereadRequest request = g_reread.load();
  if (request && track && track->type == QZTRACK_MIDI && track->engineObject) request(track);
}

HRESULT MidiTrackPorts_RecordTracksOnPort(QZPROJECT* project, int32_t port, BOOL /*search*/, BOOL undo) {
  if (!project) return E_POINTER;
  if (port < 0) return E_INVALIDARG;
  if (!undo || !project->tracks) return S_FALSE;
  HRESULT result = S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int32_t i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (Timeline_GetMidiTrackPort(track) != port) continue;
    const HRESULT hr = UndoRecordTrack(project, track, kUndoTrackMidiPort, 0);
    if (FAILED(hr)) return hr;
    result = S_OK;
  }
  return result;
}
