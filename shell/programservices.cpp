#include "shell/programservices.h"

#include "mediapool/mediabinsmodelservice.h"
#include "persistence/undorecordermodelservice.h"
#include "preview/trimmermodelservice.h"
#include "preview/videocachemodelservice.h"
#include "shell/jobsmodelservice.h"
#include "timeline/busrowsmodelservice.h"
#include "timeline/keyframehostmodelservice.h"
#include "timeline/miditrackportsmodelservice.h"
#include "timeline/recordarmmodelservice.h"
#include "timeline/timelineviewmodelservice.h"

namespace {
bool g_installed = false;
}  // namespace

void ProgramServices_Install() {
  if (g_installed) return;
  g_installed = true;

  // Framework: windows and skins.

  // Transport, audio engine, host mixer, MIDI and control surfaces.

  // Timeline view, undo, jobs, preview and media pool.
  ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
  ModelServices_SetTimelineView(TimelineView_ModelService());
  ModelServices_SetTimelineBusRows(TimelineBusRows_ModelService());
  ModelServices_SetKeyframeHost(KeyframeHost_ModelService());
  ModelServices_SetRecordArm(RecordArm_ModelService());
  ModelServices_SetMidiTrackPorts(MidiTrackPorts_ModelService());
  ModelServices_SetJobs(JobManager_ModelService());
  ModelServices_SetVideoCache(VideoCache_ModelService());
  ModelServices_SetTrimmer(Trimmer_ModelService());
  ModelServices_SetMediaBins(MediaBins_ModelService());

  // Video engine, video effects, motion and rendering.
}

void ProgramServices_Uninstall() {
  if (!g_installed) return;
  g_installed = false;

  // Video engine, video effects, motion and rendering.

  // Timeline view, undo, jobs, preview and media pool.
  ModelServices_SetMediaBins(nullptr);
  ModelServices_SetTrimmer(nullptr);
  ModelServices_SetVideoCache(nullptr);
  ModelServices_SetJobs(nullptr);
  ModelServices_SetMidiTrackPorts(nullptr);
  ModelServices_SetRecordArm(nullptr);
  ModelServices_SetKeyframeHost(nullptr);
  ModelServices_SetTimelineBusRows(nullptr);
  ModelServices_SetTimelineView(nullptr);
  ModelServices_SetUndoRecorder(nullptr);

  // Transport, audio engine, host mixer, MIDI and control surfaces.

  // Framework: windows and skins.
}
