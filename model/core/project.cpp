/*
 * Works on the project record: hands out event identities, numbers the tracks, supplies the
 * default event length, converts between MIDI ticks and time, and releases members the record
 * owns. Identities and track numbers change under the modify lock. The tick conversions take no
 * project but read App_CurrentProject, so their results depend on which project is current.
 */
#include "model/core/project.h"

#include <new>

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/videoeffectchain.h"
#include "model/services/mediabins.h"
#include "model/core/tempolimits.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/folderpaths.h"
#include "model/core/track.h"
#include "model/core/prerendered.h"
#include "model/core/projectenginelists.h"
#include "model/services/trimmer.h"
#include "model/services/timelineview.h"
#include "model/services/toolwindows.h"

MediaBinEntry* Project_GetMediaBins(const QZPROJECT* project) { return project ? project->mediaBins : nullptr; }

int64_t Project_NewEventIdentity(QZPROJECT* project, int type) {
  if (!project) return 0;
  Project_Lock(project, QZLOCK_MODIFY);
  uint64_t counter = static_cast<uint64_t>(++project->eventIdentityCounter);
  Project_Unlock(project, QZLOCK_MODIFY);
  // The type lands in bits 60 to 63, above the counter: type 2 with counter 5 gives
  // 0x2000000000000005. The unsigned product keeps types of 8 and up from overflowing a signed
  // int.
  uint64_t high = (counter >> 32) | static_cast<uint64_t>(static_cast<uint32_t>(type) * 0x10000000u);
  return static_cast<int64_t>(high << 32 | (counter & 0xFFFFFFFFu));
}

HRESULT Project_RenumberTracks(QZPROJECT* project) {
  if (!project || !project->tracks) return E_POINTER;
  Project_Lock(project, QZLOCK_MODIFY);
  int number = 1;
  for (int i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    track->listIndex = i;
    // An unnumbered track uses up no number: if the second of three is unnumbered, the first shows
    // 1 and the third 2.
    track->displayNumber = (track->flags & QZTRACK_F_UNNUMBERED) ? QZTRACK_UNNUMBERED : number++;
  }
  if (project->videoBusTrack) {
    project->videoBusTrack->listIndex = static_cast<int32_t>(0x80000000);
    project->videoBusTrack->displayNumber = static_cast<int32_t>(0x80000000);
  }
  Project_Unlock(project, QZLOCK_MODIFY);
  return S_OK;
}

int64_t Project_GetDefaultEventLength(const QZPROJECT* project) {
  int64_t length = g_appPrefs.defaultEventLength;
  if (!project || project->time.frameRate <= 0) return length;
  // Snapped to a frame boundary of the project's frame rate.
  double rate = project->time.frameRate;
  // Rounds to the nearest frame: 50300000 at 25 frames per second is 125.75 frames, so 126, which
  // becomes 50400000.
  double frames = static_cast<double>(static_cast<int64_t>(length * 1e-7 * rate + 1.5e-8 + 0.5));
  return static_cast<int64_t>(frames * 10000000.0 / rate + 0.00001);
}

int64_t Project_TicksToTime(int64_t tick) {
  const QZPROJECT* project = App_CurrentProject;
  if (!project || !project->tempoMap.points) return MidiTicksToTime(120.0, tick);
  return TempoMap_TicksToTime(&project->tempoMap, tick);
}

int64_t Project_TimeToTicks(int64_t time) {
  const QZPROJECT* project = App_CurrentProject;
  if (!project || !project->tempoMap.points) return TimeToMidiTicks(120.0, time);
  return TempoMap_TimeToTicks(&project->tempoMap, time);
}

// Each pointer is cleared after its release, so a record kept with freeRecord off does not go on
// naming freed blocks.
void Project_DeleteRecord(QZPROJECT* project, BOOL freeRecord) {
  if (!project) return;
  GenericMetadataContainer_Free(project->metadata);
  project->metadata = nullptr;
  delete project->cachedRenderStamp;
  project->cachedRenderStamp = nullptr;
  delete project->muteSoloState;
  project->muteSoloState = nullptr;
  project->mediaList.DestroyTree();
  if (freeRecord) App_FreeZeroed(project);
}
