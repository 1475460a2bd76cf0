/*
 * Merges the selected tracks of a type into one new track whose events hold one take per source
 * track, and spreads such takes back over separate tracks. Merging walks the timeline from one
 * event edge to the next, makes one event for each covered stretch and then groups the new audio
 * events with the new video events. Take order is the link between the two directions: take k of
 * an event comes from source track k and goes back to new track k. Both operations do their checks
 * first, then take the project lock, open one undo step, record what will change, edit, and close
 * the step even when an edit failed. The menu handlers at the end turn the Ctrl key and the user's
 * answer into the options of these operations.
 */
#include "shell/commands/multicam.h"

#include <algorithm>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/eventsubrecords.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/core/videoeffectchain.h"
#include "model/edit/eventedit.h"
#include "model/edit/trackremoval.h"
#include "model/media/generatedmedia.h"
#include "model/mixer/trackfx.h"
#include "model/services/trackmotion.h"
#include "model/services/timelineview.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "mediapool/mediapoolmulticam.h"
#include "mediapool/mediapoolwindow.h"
#include "shell/dispatch/commanddispatch.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/dispatch/commandtable.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "shell/app/questionbox.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

// A segment that a source track does not cover gets a take of the placeholder
// camera: a generated medium made once per merged type, named "no camera" in
// the takes; expanding recognises those takes by that name.

namespace {

constexpr wchar_t kCreateStepText[] = L"Multicam_CreateMulticamTrack";
constexpr wchar_t kExpandStepText[] = L"Multicam_ExpandMulticamTrack";
constexpr wchar_t kPlaceholderCameraGenerator[] = L"{D9DD0DFC-274F-45A7-B874-3D2BCFA61FE9}";

// A project or track without a list counts as empty. TrackAt and EventAt don't check their list or
// index, so call them only with an index below the matching count.
int TrackCount(const QZPROJECT* project) { return project->tracks ? project->tracks->count : 0; }
QZTRACK* TrackAt(const QZPROJECT* project, int i) { return *QzList_Item<QZTRACK*>(project->tracks, i); }
int EventCount(const QZTRACK* track) { return track->events ? track->events->count : 0; }
QZEVENT* EventAt(const QZTRACK* track, int i) { return *QzList_Item<QZEVENT*>(track->events, i); }
int64_t EndOf(const QZEVENT* e) { return e->start + e->length; }

bool IsSelected(const QZTRACK* track) { return (track->flags & QZTRACK_F_SELECTED) != 0; }

// The tracks come back in project order. Sweep adds takes in this order, so it decides which take
// number each camera gets.
std::vector<QZTRACK*> SelectedOfType(const QZPROJECT* project, int type) {
  std::vector<QZTRACK*> tracks;
  for (int i = 0; i < TrackCount(project); ++i) {
    QZTRACK* t = TrackAt(project, i);
    if (IsSelected(t) && t->type == type) tracks.push_back(t);
  }
  return tracks;
}

constexpr uint32_t kCompositingChildOrParent = 0x20 | 0x40;
// Only the first compositing block is compared with this mode and with a level of 1.0, while track
// motion is looked for in all blocks.
constexpr int32_t kDefaultCompositeMode = 4;
constexpr uint32_t kEventPhaseInverted = 0x1;  // of the audio record's stretch word

bool ChainHasEffects(const CVideoEffectChain* chain) { return chain && chain->Count() > 0; }

// Effects, automation or compositing the track carries beyond a new track's.
bool TrackCarriesExtras(const QZTRACK* track) {
  if (EnvelopeList_Count(&track->envelopes) > 0) return true;
  if (track->type == QZTRACK_VIDEO) {
    const QZVIDEOTRACKSETTINGS& v = track->video;
    if (v.switches & kCompositingChildOrParent) return true;
    if (ChainHasEffects(v.fxChain)) return true;
    for (const QZCOMPOSITINGBLOCK& block : v.blocks)
      if (block.motion && TrackMotion_HasMotion(block.motion, QZMOTION_ANY)) return true;
    return v.blocks[0].mode != kDefaultCompositeMode || v.blocks[0].level != 1.0f;
  }
  if (track->type != QZTRACK_AUDIO) return false;
  const QZAUDIOTRACKSETTINGS& a = track->audio;
  const AppPrefs& prefs = g_appPrefs;
  // The track is compared with the preferences as they are now, not with fixed values. The
  // comparison is exact, so even a slight volume change counts as something the merge would lose.
  if (a.volume != prefs.defaultTrackVolume || a.params[0] != prefs.trackParam10636 ||
      a.params[1] != prefs.trackParam10637 || a.params[2] != prefs.trackParam10638)
    return true;
  for (const QZSENDENTRY& send : a.fxSends)
    if (send.value != 0.0f) return true;
  return Track_HasAudioFx(track) != FALSE;
}

// Envelopes, effects, pan/crop, extra takes or an inverted phase on the event.
bool EventCarriesExtras(const QZEVENT* e) {
  // More than one take counts as a loss because Sweep carries over only the source event's active
  // take.
  if (EnvelopeList_Count(&e->envelopes) > 0 || Event_GetTakeCount(e) > 1) return true;
  if (e->type == QZTRACK_VIDEO) {
    const QZVIDEOEVENTREC& v = e->video;
    if (ChainHasEffects(v.fxChain) || VideoMotion_HasMotion(&v.motion, 0)) return true;
    return EventPanCrop_HasChanges(&v.panCrop, TRUE) != 0;
  }
  return e->type == QZTRACK_AUDIO && (e->audio.fxGraph || (e->audio.stretch & kEventPhaseInverted));
}

// Whether merging drops something the track or its events carry.
bool MergeLoses(const QZTRACK* track) {
  if (TrackCarriesExtras(track)) return true;
  for (int i = 0; i < EventCount(track); ++i)
    if (EventCarriesExtras(EventAt(track, i))) return true;
  return false;
}

// Puts the event into the group of `partner`, or makes a new group of the
// two when the partner has none.
HRESULT JoinPartner(QZPROJECT* project, QZEVENT* event, QZEVENT* partner) {
  // The partner is added to a new group before the event, so the group holds both once this
  // succeeds. A partner that already has a group keeps it, and that group simply grows.
  int position = 0;
  QZEVENTGROUP* group = Project_FindGroupOfEvent(project, &position, partner);
  if (!group) {
    HRESULT hr = Project_CreateEventGroup(project, QZEVENTGROUP_DEFAULT_FLAGS, &group, nullptr);
    if (FAILED(hr)) return hr;
    hr = EventGroup_AddEvent(project, group, partner);
    if (FAILED(hr)) return hr;
  }
  return EventGroup_AddEvent(project, group, event);
}

bool InAnyGroup(QZPROJECT* project, const QZEVENT* event) {
  int position = 0;
  return Project_FindGroupOfEvent(project, &position, event) != nullptr;
}

// Ties the events of the new audio and video tracks together: mutual best
// overlaps form pairs first; every event left joins its best partner's group.
HRESULT GroupAudioWithVideo(QZPROJECT* project, QZTRACK* video, QZTRACK* audio) {
  // The project may not have a group list yet, and the groups made below need one.
  if (!Project_GetEventGroupList(project)) {
    HRESULT hr = Project_CreateEventGroupList(project);
    if (FAILED(hr)) return hr;
  }
  for (int i = 0; i < EventCount(video); ++i) {
    QZEVENT* v = EventAt(video, i);
    QZEVENT* a = Multicam_FindOverlappingEvent(audio, v->start, EndOf(v));
    // A pair is formed only when each event is the other's best match. With video 0-100 and audio
    // 0-60 and 60-100, the video picks the first audio event (overlap 60) and that one picks the
    // video, so they pair. The second audio event also picks the video but is not picked back, so
    // it waits for the second pass.
    if (!a || Multicam_FindOverlappingEvent(video, a->start, EndOf(a)) != v) continue;
    // Both events leave their earlier groups first, so the new pair is the one group they belong
    // to.
    Event_RemoveFromAllGroups(project, v, TRUE);
    Event_RemoveFromAllGroups(project, a, TRUE);
    QZEVENTGROUP* group = nullptr;
    HRESULT hr = Project_CreateEventGroup(project, QZEVENTGROUP_DEFAULT_FLAGS, &group, nullptr);
    if (SUCCEEDED(hr)) hr = EventGroup_AddEvent(project, group, v);
    if (SUCCEEDED(hr)) hr = EventGroup_AddEvent(project, group, a);
    if (FAILED(hr)) return hr;
  }
  for (QZTRACK* track : {video, audio}) {
    QZTRACK* other = track == video ? audio : video;
    for (int i = 0; i < EventCount(track); ++i) {
      QZEVENT* e = EventAt(track, i);
      if (InAnyGroup(project, e)) continue;
      // In the example above, the audio event 60-100 finds the video here and joins its group. An
      // event that overlaps nothing on the other track stays ungrouped.
      QZEVENT* partner = Multicam_FindOverlappingEvent(other, e->start, EndOf(e));
      if (!partner) continue;
      HRESULT hr = JoinPartner(project, e, partner);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

// The last event starting at or before t that has not ended.
QZEVENT* EventCovering(const QZTRACK* track, int64_t t) {
  QZEVENT* found = nullptr;
  for (int i = 0; i < EventCount(track); ++i) {
    QZEVENT* e = EventAt(track, i);
    // Stopping here relies on the track's events being sorted by start.
    if (e->start > t) break;
    // An event that ends exactly at t no longer covers it. Where two events overlap, the later one
    // wins: with 0-100 and 80-200, t = 80 gives the second, so an overlap turns into a cut at 80.
    if (EndOf(e) > t) found = e;
  }
  return found;
}

// The earliest event start or end after t over the tracks; false when none.
bool NextBoundary(const std::vector<QZTRACK*>& tracks, int64_t t, int64_t* next) {
  bool any = false;
  for (const QZTRACK* track : tracks) {
    for (int i = 0; i < EventCount(track); ++i) {
      const QZEVENT* e = EventAt(track, i);
      for (int64_t b : {e->start, EndOf(e)}) {
        // The edge must lie strictly after t, or Sweep would never move on. `next` is written only
        // when an edge is found.
        if (b > t && (!any || b < *next)) {
          *next = b;
          any = true;
        }
      }
    }
  }
  return any;
}

// The source take's media offset moved to t and kept inside the stream.
void CameraTakeRange(const QZEVENT* source, const QZTAKE* take, bool looped, int64_t t, int64_t segment,
                     int64_t* offset, int64_t* length) {
  *offset = take->offset + (t - source->start);
  *length = segment;
  // Example: the source event starts at 1000 with take offset 200, and t is 1500, so the offset is
  // 700. With a stream of 1000 and a segment of 600, the length is cut to the 300 that remain.
  const MediaStream* stream = Take_GetMediaStream(take);
  const int64_t period = stream ? stream->length : 0;
  // Without a known stream length there is nothing to keep the range inside, so the plain offset
  // and the full segment length stand.
  if (period <= 0) return;
  if (looped) {
    *offset %= period;
  } else {
    *offset = std::clamp<int64_t>(*offset, 0, period - 1);
  }
  // The remainder of a negative number is negative in C++, so a looped offset of -300 in a stream
  // of 1000 becomes 700 here. The clamped case is already 0 or more.
  if (*offset < 0) *offset += period;
  *length = std::min(segment, period - *offset);
}

// `placeholder` is made on the first need, with that segment's length.
HRESULT AddNoCameraTake(QZPROJECT* project, QZEVENT* event, int64_t length, bool makeActive, QZMEDIA** placeholder) {
  if (!*placeholder) {
    HRESULT hr = Project_CreateGeneratedMedia(project, kPlaceholderCameraGenerator, length, placeholder, -1);
    if (FAILED(hr)) return hr;
  }
  QZTAKE pattern{};
  pattern.length = length;
  HRESULT hr = Event_AddTake(project, event, *placeholder, &pattern, TRUE, makeActive);
  if (FAILED(hr)) return hr;
  // The new take is read back as the last one, which relies on Event_AddTake appending it. It must
  // get its name, because IsNoCameraTake has no other mark to go by, so a failure to name it is
  // returned as an error.
  QZTAKE* added = Event_GetTake(event, Event_GetTakeCount(event) - 1);
  return added ? Take_SetName(added, QzGetString(nullptr, IDS_MULTICAM_NO_CAMERA)) : E_FAIL;
}

// Only the name is compared, with the same string resource that AddNoCameraTake writes. Change
// both together.
bool IsNoCameraTake(const QZTAKE* take) {
  return take && take->name && lstrcmpW(take->name, QzGetString(nullptr, IDS_MULTICAM_NO_CAMERA)) == 0;
}

// The time sweep that fills the new track with one event per segment.
HRESULT Sweep(QZPROJECT* project, QZTRACK* target, const std::vector<QZTRACK*>& sources) {
  // Each pass handles the segment from t to the next event edge. With camera A at 0-100 and camera
  // B at 50-150 the segments are 0-50 (A, no camera), 50-100 (A, B) and 100-150 (no camera, B).
  // Each event gets one take for every source, covered or not, which keeps the take numbers the
  // same along the whole track.
  QZMEDIA* placeholder = nullptr;
  int64_t t = 0;
  for (;;) {
    int64_t next = 0;
    const bool more = NextBoundary(sources, t, &next);
    bool covered = false;
    for (QZTRACK* s : sources) covered |= EventCovering(s, t) != nullptr;
    // A stretch that no source covers gets no event, so gaps common to all the cameras stay gaps.
    if (covered && more) {
      QZEVENT* event = nullptr;
      HRESULT hr = Track_AddEvent(&event, project, target, t, next - t);
      if (FAILED(hr)) return hr;
      for (size_t k = 0; k < sources.size(); ++k) {
        QZEVENT* source = EventCovering(sources[k], t);
        const bool last = k + 1 == sources.size();
        // A source event without an active take, or whose take has no medium, is treated like a
        // gap and gets the placeholder.
        if (source && source->activeTake && source->activeTake->media) {
          const QZTAKE* take = source->activeTake;
          QZTAKE pattern{};
          const bool looped = ((source->flags | event->flags) & QZEVENT_F_LOOP) != 0;
          CameraTakeRange(source, take, looped, t, next - t, &pattern.offset, &pattern.length);
          pattern.streamIndex = take->streamIndex;
          pattern.firstChannel = take->firstChannel;
          pattern.channelCount = take->channelCount;
          // The first source that is not muted becomes active. If none qualifies, the last source
          // is made active even when muted or a placeholder, so that the event does not end up
          // without an active take. With A muted and B and C not, B is chosen; with all three
          // muted, C.
          const bool active = !event->activeTake && (!(source->flags & QZEVENT_F_MUTE) || last);
          hr = Event_AddTake(project, event, take->media, &pattern, TRUE, active);
          if (FAILED(hr)) return hr;
          QZTAKE* added = Event_GetTake(event, Event_GetTakeCount(event) - 1);
          // The track's name is preferred as the camera's name; the take's own name serves when
          // the track has none.
          const wchar_t* name = sources[k]->name && sources[k]->name[0] ? sources[k]->name : take->name;
          if (added && name) Take_SetName(added, name);
        } else {
          hr = AddNoCameraTake(project, event, next - t, !event->activeTake && last, &placeholder);
          if (FAILED(hr)) return hr;
        }
      }
      event->flags |= kMulticamEventFlag;
    }
    // No edge is left after t, so all events have ended. Otherwise t grows with each pass, which
    // ends the loop.
    if (!more) return S_OK;
    t = next;
  }
}

// The undo record is made while the track and its events are still in the project.
HRESULT RemoveTrack(QZPROJECT* project, QZTRACK* track) {
  UndoRecordTrack(project, track, kUndoKindTrackRemoved, 0);
  return Project_RemoveTrack(project, track, 0);
}

}  // namespace

QZEVENT* Multicam_FindOverlappingEvent(const QZTRACK* track, int64_t start, int64_t end) {
  if (!track) return nullptr;
  QZEVENT* best = nullptr;
  int64_t bestOverlap = 0;
  for (int i = 0; i < EventCount(track); ++i) {
    QZEVENT* e = EventAt(track, i);
    // Relies on the events being sorted by start, as in EventCovering.
    if (e->start > end) break;
    const int64_t overlap = std::min(EndOf(e), end) - std::max(e->start, start);
    // Starting from 0 with a strict comparison leaves out events that merely touch the range. For
    // 50-150, an event 0-100 overlaps by 50 and beats one at 100-140, which overlaps by 40.
    if (overlap > bestOverlap) {
      bestOverlap = overlap;
      best = e;
    }
  }
  return best;
}

HRESULT Multicam_CreateMulticamTrack(QZPROJECT* project, BOOL keepSources) {
  if (!project) return E_POINTER;
  int firstSelected = -1;
  for (int i = 0; i < TrackCount(project) && firstSelected < 0; ++i) {
    if (IsSelected(TrackAt(project, i))) firstSelected = i;
  }
  const std::vector<QZTRACK*> video = SelectedOfType(project, QZTRACK_VIDEO);
  const std::vector<QZTRACK*> audio = SelectedOfType(project, QZTRACK_AUDIO);
  // Each type is judged by itself: two video tracks and one audio track merge the video and leave
  // the audio unmerged.
  const bool mergeVideo = video.size() >= 2, mergeAudio = audio.size() >= 2;
  if (!mergeVideo && !mergeAudio) return S_FALSE;
  bool loses = false;
  if (mergeVideo) for (QZTRACK* t : video) loses |= MergeLoses(t);
  if (mergeAudio) for (QZTRACK* t : audio) loses |= MergeLoses(t);
  // Asked once for both types and before the lock and the undo step, so answering no leaves the
  // project unchanged.
  if (loses && App_AskQuestion(Frame_GetWindow(), IDS_MULTICAM_LOSS_TEXT, MB_YESNO | MB_ICONWARNING) != IDYES)
    return S_FALSE;

  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = UndoBegin(project, kUndoOpCreateMulticam, kCreateStepText);
  if (FAILED(hr)) return hr;
  // The media pool is recorded because Sweep may add the placeholder medium, and the event groups
  // because GroupAudioWithVideo rearranges them.
  UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
  UndoRecordEventGroups(project);
  // The new tracks go in at the place of the first selected track, video before audio, and push
  // the sources down.
  int index = firstSelected;
  QZTRACK* newVideo = nullptr;
  QZTRACK* newAudio = nullptr;
  for (int type : {QZTRACK_VIDEO, QZTRACK_AUDIO}) {
    if (FAILED(hr) || !(type == QZTRACK_VIDEO ? mergeVideo : mergeAudio)) continue;
    QZTRACK*& made = type == QZTRACK_VIDEO ? newVideo : newAudio;
    Project_UndoRecordTrackHeaderAt(project, index);
    hr = Project_AddTrack(&made, project, type, index, nullptr, TRUE);
    if (SUCCEEDED(hr)) {
      UndoRecordTrack(project, made, kUndoKindTrackAdded, 0);
      // The removal loop below goes by the selected flag, so a new track left selected would be
      // deleted with its sources.
      made->flags &= ~QZTRACK_F_SELECTED;
      ++index;
    }
  }
  // Both tracks must be filled before grouping, which matches their finished events by overlap.
  if (SUCCEEDED(hr) && newAudio) hr = Sweep(project, newAudio, audio);
  if (SUCCEEDED(hr) && newVideo) hr = Sweep(project, newVideo, video);
  if (SUCCEEDED(hr) && newVideo && newAudio) hr = GroupAudioWithVideo(project, newVideo, newAudio);
  if (SUCCEEDED(hr) && !keepSources) {
    // The selected tracks of a type not merged stay, deselected; the merged sources go.
    if (!mergeVideo) for (QZTRACK* t : video) t->flags &= ~QZTRACK_F_SELECTED;
    if (!mergeAudio) for (QZTRACK* t : audio) t->flags &= ~QZTRACK_F_SELECTED;
    // Going from the end keeps the indices still to be visited valid after a removal.
    for (int i = TrackCount(project) - 1; i >= 0 && SUCCEEDED(hr); --i) {
      QZTRACK* t = TrackAt(project, i);
      if (IsSelected(t)) hr = RemoveTrack(project, t);
    }
  }
  // Reached after a failure too: once UndoBegin has succeeded, the step must be closed. The first
  // error is returned in preference to the result of UndoEnd.
  UndoMarkModified(project);
  const HRESULT ended = UndoEnd(project, FALSE);
  return FAILED(hr) ? hr : ended;
}

HRESULT Multicam_ExpandMulticamTrack(QZPROJECT* project, BOOL keepUnusedTakes, BOOL keepSource) {
  if (!project) return E_POINTER;
  int index = -1;
  for (int i = 0; i < TrackCount(project) && index < 0; ++i) {
    if (IsSelected(TrackAt(project, i))) index = i;
  }
  if (index < 0) return S_FALSE;
  QZTRACK* source = TrackAt(project, index);
  // The event with the most takes sets the number of new tracks: events with 1, 3 and 2 takes give
  // three tracks.
  int takes = 1;
  for (int i = 0; i < EventCount(source); ++i) takes = std::max(takes, Event_GetTakeCount(EventAt(source, i)));

  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = UndoBegin(project, kUndoOpExpandMulticam, kExpandStepText);
  if (FAILED(hr)) return hr;
  UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
  UndoRecordEventGroups(project);
  Project_UndoRecordTrackHeaderAt(project, index);
  int groupFirst = -1, groupLast = -1;
  // The group's range is read before any track is inserted, since the insertions shift the indices
  // of the tracks below.
  const bool grouped = TrackGroup_IsInGroup(TrackView_Current, source, index, &groupFirst, &groupLast) != FALSE;
  std::vector<QZTRACK*> made;
  for (int k = 0; k < takes && SUCCEEDED(hr); ++k) {
    QZTRACK* track = nullptr;
    hr = Project_AddTrack(&track, project, source->type, index + 1 + k, nullptr, TRUE);
    if (FAILED(hr)) break;
    track->flags &= ~QZTRACK_F_SELECTED;
    UndoRecordTrack(project, track, kUndoKindTrackAdded, 0);
    made.push_back(track);
  }
  for (int i = 0; i < EventCount(source) && SUCCEEDED(hr); ++i) {
    QZEVENT* e = EventAt(source, i);
    const int count = Event_GetTakeCount(e);
    const int active = Event_GetActiveTakeIndex(e);
    for (int k = 0; k < static_cast<int>(made.size()) && SUCCEEDED(hr); ++k) {
      // Take k goes to new track k, and an event with fewer takes leaves the later tracks empty at
      // that spot. An event with a single take is placed on the first new track only.
      if (count > 1 && k >= count) continue;
      QZTAKE* take = count <= 1 ? e->activeTake : Event_GetTake(e, k);
      const bool isActive = count <= 1 ? k == 0 : k == active;
      if (count <= 1 && k > 0) continue;
      // Placeholder takes are not copied, so a stretch a camera did not cover becomes a gap again
      // on its track.
      if (!take || IsNoCameraTake(take)) continue;
      if (!keepUnusedTakes && !isActive) continue;
      QZEVENT* copy = nullptr;
      hr = Track_AddEvent(&copy, project, made[k], e->start, e->length);
      if (FAILED(hr)) break;
      // The old take serves as the pattern for the new one, so the source track has to stay in
      // place until all the copies are made.
      hr = Event_AddTake(project, copy, take->media, take, TRUE, TRUE);
      if (FAILED(hr)) break;
      copy->flags |= kMulticamEventFlag;
      // Unused takes are kept but muted, so that just the take that was active plays at each spot.
      if (!isActive) copy->flags |= QZEVENT_F_MUTE;
    }
  }
  int remaining = static_cast<int>(made.size());
  for (int k = static_cast<int>(made.size()) - 1; k >= 0 && SUCCEEDED(hr); --k) {
    // A track can stay empty when its takes were all placeholders or were never active and unused
    // takes are dropped. With three tracks of which the third is empty, `remaining` ends at 2.
    if (EventCount(made[k]) != 0) continue;
    hr = RemoveTrack(project, made[k]);
    --remaining;
  }
  if (SUCCEEDED(hr) && !keepSource) hr = RemoveTrack(project, source);
  if (SUCCEEDED(hr)) {
    // The new tracks join the source's track group, or form one of their own.
    if (grouped) {
      // The group grows by the tracks added and shrinks by the source if that was removed. For a
      // group at 2-4 with three new tracks and the source gone, the last index is 4 + 3 - 1 = 6.
      TrackGroup_Recreate(TrackView_Current, groupFirst, groupLast + remaining - (keepSource ? 0 : 1));
    } else if (remaining > 1) {
      // Once the source is removed, the new tracks move up into its place. With the source at 3
      // and two new tracks, the group is 3-4, or 4-5 when the source is kept. A single new track
      // gets no group.
      const int first = keepSource ? index + 1 : index;
      TrackGroup_Recreate(TrackView_Current, first, first + remaining - 1);
    }
  }
  UndoMarkModified(project);
  const HRESULT ended = UndoEnd(project, FALSE);
  return FAILED(hr) ? hr : ended;
}

HRESULT MulticamCommand_Expand(CommandCall*) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return kCommandNothingDone;
  // Ctrl is read before the question appears, because the key may be released while the box is
  // open. It keeps the source track.
  const BOOL ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const int answer = App_AskQuestion(Frame_GetWindow(), IDS_MULTICAM_KEEP_UNUSED, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return kCommandNothingDone;
  // Yes keeps the unused takes as muted events, No copies only the active ones.
  return Multicam_ExpandMulticamTrack(project, answer == IDYES, ctrl);
}

HRESULT MulticamCommand_Create(CommandCall*) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return kCommandNothingDone;
  const BOOL ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  return Multicam_CreateMulticamTrack(project, ctrl);
}

// Tools > Multicamera's items are offered only where they do something:
// Create with two selected tracks or more; Expand with one selected track
// that has an event of several takes; the layouts with more than one medium
// selected in Project Media.
BOOL MulticamCommand_CanCreate() {
  const QZPROJECT* project = App_CurrentProject;
  if (!project) return FALSE;
  int selected = 0;
  for (int i = 0; i < TrackCount(project); ++i) selected += IsSelected(TrackAt(project, i)) ? 1 : 0;
  return selected >= 2;
}

BOOL MulticamCommand_CanExpand() {
  const QZPROJECT* project = App_CurrentProject;
  if (!project) return FALSE;
  const QZTRACK* only = nullptr;
  for (int i = 0; i < TrackCount(project); ++i) {
    const QZTRACK* t = TrackAt(project, i);
    if (!IsSelected(t)) continue;
    // A second selected track turns the item off, whereas Multicam_ExpandMulticamTrack itself
    // would take the first selected one.
    if (only) return FALSE;
    only = t;
  }
  if (!only) return FALSE;
  for (int i = 0; i < EventCount(only); ++i)
    if (Event_GetTakeCount(EventAt(only, i)) > 1) return TRUE;
  return FALSE;
}

BOOL MulticamCommand_CanLayOut() {
  const MediaPoolWindow* pool = MediaPool_Current();
  // Without a current media pool window the item is off.
  return pool && MediaPool_GetSelectedMedia(pool).size() > 1;
}

HRESULT MulticamCommand_LayOut(CommandCall* call) {
  MediaPoolWindow* pool = MediaPool_Current();
  if (!pool || !call) return kCommandNothingDone;
  // One handler serves both layouts: CMD_TOOLS_LAY_OUT_TRACKS_BY_MEDIA selects the timecode
  // layout, and any other id that is routed here selects the one by date and time.
  const UINT poolCommand = call->id == CMD_TOOLS_LAY_OUT_TRACKS_BY_MEDIA ? kMulticamLayoutByTimecode : kMulticamLayoutByDateTime;
  return Multicam_LayoutTracks(pool, poolCommand);
}
