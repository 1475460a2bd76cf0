/*
 * Opens a saved project in this process with the model's own loader and destroys it again before
 * returning. ReadProject copies what it finds into a ProjectSeen of plain values and strings,
 * which stays usable after the project is gone. VisitSavedEvents lends the open project to a
 * callback instead, so pointers handed to the callback must not be kept past the visit. Missing
 * lists of tracks, events or markers count as empty ones.
 */
#include "shell/tests/journeys/harness/projectcontents.h"

#include <cwchar>
#include <iterator>

#include "kernel/fileio/qzsummary.h"
#include "media/mediarecord.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/folderpaths.h"
#include "model/core/markers.h"
#include "model/core/prerendered.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "persistence/projectsave.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/trackgroupstate.h"

namespace journey {
namespace {

// A null envelope, or one that has no point array, gives an empty vector, so callers can pass a
// failed lookup straight in.
std::vector<PointSeen> PointsOf(const Envelope* envelope) {
  std::vector<PointSeen> out;
  const tQZENVELOPE_PT* points = envelope ? Envelope_Points(envelope) : nullptr;
  for (int32_t i = 0; points && i < Envelope_PointCount(envelope); ++i)
    out.push_back({points[i].time, points[i].value, points[i].curve});
  return out;
}

// The project's folder slot of the kind, read no further than the slot
// holds (a damaged file's slot may fill it without an end).
std::wstring FolderSlotText(const QZPROJECT* project, int kind) {
  const int slot = FolderKind_ProjectSlot(kind);
  // A kind without a slot in the array reads as empty text, the same as a slot that holds none.
  if (slot < 0 || slot >= QZPROJECT_FOLDER_SLOTS) return L"";
  const wchar_t* text = project->folderSlots[slot];
  return std::wstring(text, wcsnlen(text, std::size(project->folderSlots[slot])));
}

}  // namespace

// Paths are compared whole and without regard to case: C:\m\a.wav matches c:\M\A.WAV, but another
// spelling of the same file, such as a relative path, does not. An event without media has an
// empty path.
int ProjectSeen::CountEvents(int trackType, const std::wstring& mediaPath) const {
  int n = 0;
  for (const EventSeen& e : events)
    if (e.trackType == trackType && lstrcmpiW(e.mediaPath.c_str(), mediaPath.c_str()) == 0) ++n;
  return n;
}

// The track still belongs to the project and is gone once that is destroyed.
QZTRACK* FirstVideoTrack(QZPROJECT* project) {
  for (int i = 0; project && project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (t->type == QZTRACK_VIDEO) return t;
  }
  return nullptr;
}

// True means the file opened, not that `visit` was called: a project without events gives true and
// no calls.
bool VisitSavedEvents(const std::wstring& path,
                      const std::function<void(QZPROJECT* project, int track, const QZEVENT* event)>& visit) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return false;
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int e = 0; track->events && e < track->events->count; ++e)
      visit(project, t, *QzList_Item<QZEVENT*>(track->events, e));
  }
  Project_Destroy(project, TRUE, FALSE);
  return true;
}

// On failure `opened` keeps the loader's result and the other fields keep their defaults, such as
// -1 for the time format; check `opened` before trusting empty lists.
ProjectSeen ReadProject(const std::wstring& path) {
  ProjectSeen seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  seen.trackCount = Project_GetTrackCount(project);
  seen.timeFormat = project->time.timeFormat;
  seen.recordFolder = FolderSlotText(project, QZFOLDER_RECORD);
  seen.prerenderFolder = FolderSlotText(project, QZFOLDER_PRERENDER);
  for (int t = 0; t < seen.trackCount; ++t) {
    const QZTRACK* track = Project_GetTrackAt(project, t);
    // A skipped track adds nothing to `tracks`, whose places match the track indexes only while no
    // track is null.
    if (!track) continue;
    for (int32_t k = 0; k < EnvelopeList_Count(&track->envelopes); ++k) {
      const Envelope* envelope = EnvelopeList_At(&track->envelopes, k);
      seen.trackEnvelopes.push_back({t, envelope->typeKey, PointsOf(envelope)});
    }
    // Fields of the other kind keep their defaults: a video track reads volume 1 and pan 0, an
    // audio track composite level -1.
    TrackSeen levels{.type = track->type};
    levels.height = track->height;
    levels.minimized = (track->flags & kTrackFlagMinimized) != 0;
    if (const wchar_t* name = Track_GetName(track)) levels.name = name;
    levels.groupHeader = TrackGroup_GetHeaderIndex(project, t);
    levels.collapsed = Track_IsHiddenByGroup(track);
    if (const wchar_t* group = Track_GetGroupName(track)) levels.groupName = group;
    if (track->type == QZTRACK_AUDIO) {
      levels.volume = track->audio.volume;
      levels.pan = track->audio.params[0];
    }
    if (track->type == QZTRACK_VIDEO) {
      for (int c = 0; c < 4; ++c) {  // stored blue, green, red, alpha
        // Swaps blue and red into the order TrackSeen promises: c = 0 (red) reads place 2, 1 reads
        // 1, 2 (blue) reads 0, and alpha stays at 3.
        const int from = c < 3 ? 2 - c : 3;
        levels.topFade[c] = track->video.colors[1].c[from];
        levels.bottomFade[c] = track->video.colors[2].c[from];
      }
      levels.compositeLevel = TrackControl_GetSliderValue(kControlCompositeLevel, track);
    }
    // These two envelopes are also in `trackEnvelopes`; here they are sorted out by type for the
    // track's own checks.
    levels.volumePoints = PointsOf(EnvelopeList_Find(&track->envelopes, kEnvVolume));
    levels.panPoints = PointsOf(EnvelopeList_Find(&track->envelopes, kEnvPan));
    seen.tracks.push_back(levels);
    // Comes after the push, so a track without an event list is still recorded.
    if (!track->events) continue;
    for (int i = 0; i < track->events->count; ++i) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
      EventSeen e{.trackType = track->type, .start = event->start, .length = event->length};
      // An event with no active take, or a take with no media, is still recorded, with an empty
      // path; the take's offset and channel count do not depend on its media.
      if (event->activeTake && event->activeTake->media) {
        e.mediaPath = event->activeTake->media->path;
        e.stabilized = event->activeTake->media->HasStabilization();
      }
      if (event->activeTake) e.mediaOffset = event->activeTake->offset;
      if (event->activeTake) e.takeChannels = event->activeTake->channelCount;
      e.fadeIn = event->fade.fadeIn;
      e.fadeOut = event->fade.fadeOut;
      e.fadeInCurve = event->fade.curves[0];
      e.fadeOutCurve = event->fade.curves[1];
      e.trackIndex = t;
      e.rate = event->rate;
      e.gain = event->fade.gain;
      e.snapOffset = event->snapOffset;
      e.loop = (event->flags & QZEVENT_F_LOOP) != 0;
      seen.events.push_back(e);
    }
  }
  for (int i = 0; project->markers && i < project->markers->count; ++i) {
    const _qzmarker* marker = *QzList_Item<_qzmarker*>(project->markers, i);
    // Each marker adds one entry to all three lists, so one index serves them all. A region of
    // five seconds gives length 50000000, a plain marker 0, and a missing name an empty string.
    seen.markers.push_back(marker->position);
    seen.markerNames.push_back(marker->name ? marker->name : L"");
    seen.markerLengths.push_back((marker->flags & QZMARKER_F_REGION) ? marker->length : 0);
  }
  if (const wchar_t* title = project->summary ? QzSummary_GetItem(project->summary, QzSummaryCode("INAM")) : nullptr)
    seen.title = title;
  if (tQZLIST* valid = project->prerendered[0]) {
    for (int i = 0; i < valid->count; ++i)
      if (const PrerenderedSegment* segment = *QzList_Item<PrerenderedSegment*>(valid, i))
        seen.prerenderedFiles.push_back(segment->path);
  }
  // Must stay last: the names, titles and paths above are read from the project's own memory and
  // copied before it goes.
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

}  // namespace journey
