/*
 * Finds the port a MIDI track plays through and records the tracks on a given port for undo. Both
 * the port query and the reread check the track's type and engine object before they reach the
 * installed source. The recording walks the project's tracks and matches them with the same port
 * query.
 */
#include "timeline/miditrackports.h"

#include "kernel/base/qzservice.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "persistence/undobuffer.h"

namespace {

// Without the MIDI side no track plays through a port (-1) and nothing is read again.
class QuietPorts final : public IMidiTrackPortSource {
 public:
  int32_t PortOf(const QZTRACK*) override { return -1; }
  void Reread(QZTRACK*) override {}
};
QzService<IMidiTrackPortSource, QuietPorts> g_ports;

}  // namespace

void Timeline_InstallMidiTrackPorts(IMidiTrackPortSource* ports) { g_ports.Install(ports); }

int32_t Timeline_GetMidiTrackPort(const QZTRACK* track) {
  if (!track || track->type != QZTRACK_MIDI || !track->engineObject) return -1;
  return g_ports->PortOf(track);
}

void MidiTrackPorts_Reread(QZTRACK* track) {
  if (track && track->type == QZTRACK_MIDI && track->engineObject) g_ports->Reread(track);
}

HRESULT MidiTrackPorts_RecordTracksOnPort(QZPROJECT* project, int32_t port, BOOL /*search*/, BOOL undo) {
  if (!project) return E_POINTER;
  // -1 is the answer for a track without a port, so a search for it would match audio and video
  // tracks as well.
  if (port < 0) return E_INVALIDARG;
  if (!undo || !project->tracks) return S_FALSE;
  HRESULT result = S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int32_t i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (Timeline_GetMidiTrackPort(track) != port) continue;
    const HRESULT hr = UndoRecordTrack(project, track, kUndoTrackMidiPort, 0);
    // The first failure ends the walk; records made for earlier tracks are not taken back here.
    if (FAILED(hr)) return hr;
    result = S_OK;
  }
  return result;
}
