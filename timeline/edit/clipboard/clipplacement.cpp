#include "timeline/edit/clipboard/clipplacement.h"

#include <algorithm>
#include <new>
#include <set>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzservice.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/edit/shownframe.h"
#include "model/core/motiondata.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/eventsubrecords.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/edit/eventedit.h"
#include "model/edit/eventsettings.h"
#include "model/edit/overwrite.h"
#include "model/edit/ripple.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/edit/buses.h"
#include "model/mixer/channelviews.h"
#include "model/services/audioengine.h"
#include "model/services/mediadatabase.h"
#include "model/core/keyframerowshift.h"
#include "model/core/trackmotionkeyframes.h"
#include "model/services/trackmotion.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/busrows.h"
#include "timeline/edit/clipboard/eventmapper.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/envelopes/envelopesection.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace {

constexpr int kClipPlacementAudioType = 2, kClipPlacementVideoType = 3;
// A pasted copy is neither locked nor held at its position, carries no
// marks of the second flag word, and is selected.
constexpr uint32_t kFlagsClearedOnPaste = QZEVENT_F_LOCKED | QZEVENT_F_POSITION_LOCK;
constexpr uint32_t kFlags2ClearedOnPaste = 0x40 | 0x80;
// Events with this flag are placed but not selected.
constexpr uint32_t kFlagsNotSelected = QZEVENT_F_EXTENTS;
// The flags Paste Event Attributes carries over.
constexpr uint32_t kAttributeFlags = QZEVENT_F_CONTENT | QZEVENT_F_MUTE | QZEVENT_F_SWITCH4 | QZEVENT_F_LOCKED |
                                     QZEVENT_F_LOOP;
// Both edges of a placed event count as edited, and both get the automatic
// edge fades.
constexpr uint32_t kFadeEdgesEdited = QZFADE_F_START_EDITED | QZFADE_F_END_EDITED;
constexpr int kBothEdges = 3;
// The undo record of the project's video-bus envelopes.
constexpr int kClipPlacementUndoPartVideoBusEnvelopes = 30;
// The wait cursor shows when a placement runs longer than this.
constexpr DWORD kWaitCursorDelayMs = 500;

// Without an installed adder: Project_AddTrack, unnamed, no undo of its own.
struct ProjectTracks final : IClipPlacementTracks {
  HRESULT AddTrack(QZTRACK** out, QZPROJECT* project, int type, int index) override {
    return Project_AddTrack(out, project, type, index, nullptr, FALSE);
  }
};
QzService<IClipPlacementTracks, ProjectTracks> g_tracks;

HRESULT AddTrack(QZTRACK** out, QZPROJECT* project, int type, int index) {
  return g_tracks->AddTrack(out, project, type, index);
}

int ClipPlacementTrackCount(const QZPROJECT* p) { return p && p->tracks ? p->tracks->count : 0; }
QZTRACK* ClipPlacementTrackAt(const QZPROJECT* p, int i) { return *QzList_Item<QZTRACK*>(p->tracks, i); }

// Shows the wait cursor once the placement has run for half a second, and
// puts the previous cursor back at the end.
class WaitCursor {
 public:
  explicit WaitCursor(uint32_t startTick) : start_(startTick ? startTick : GetTickCount()) {}
  ~WaitCursor() {
    if (shown_) SetCursor(previous_);
  }
  void Check() {
    if (shown_ || GetTickCount() - start_ < kWaitCursorDelayMs) return;
    previous_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    shown_ = true;
  }

 private:
  uint32_t start_;
  HCURSOR previous_ = nullptr;
  bool shown_ = false;
};

// The item pointers of the list in placement order (ClipItem_Compare), in a
// list of their own: the caller's list keeps its order.
HRESULT SortedCopy(const tQZLIST* list, tQZLIST** out) {
  *out = nullptr;
  HRESULT hr = QzList_CreateEx(out, sizeof(void*), list->count > 0 ? list->count : 1, 16, QZLIST_F_ZEROED);
  if (FAILED(hr)) return hr;
  if (list->count > 0) hr = QzList_InsertList(*out, -1, list->items, list->count);
  if (SUCCEEDED(hr)) hr = QzList_Sort(*out, nullptr, ClipItem_Compare);
  if (FAILED(hr)) {
    QzList_Destroy(*out);
    *out = nullptr;
  }
  return hr;
}

const ClipEventItem* PlacedItemAt(const tQZLIST* list, int i) {
  const auto* item = *QzList_Item<const ClipEventItem*>(list, i);
  if (!item || (item->head.kind != kClipItemEvent && item->head.kind != kClipItemEnvelope) || !item->body)
    return nullptr;
  return item;
}

// Whether the item goes through the mapper to a track (events and track
// envelopes; bus and video-bus points go back to their owners).
bool MapsToTrack(const ClipEventItem& item) {
  if (item.head.mediaType != kClipPlacementAudioType && item.head.mediaType != kClipPlacementVideoType) return false;
  if (item.head.kind == kClipItemEvent) return true;
  return item.body->ownerTag == kClipOwnerTrack;
}

// The points of an envelope item `shift` later than they were copied, into
// `target`; the target's points inside the pasted span give way. Points of
// effect parameters go back only to the owner they came from (`sameOwner`),
// merging into its envelope of that parameter: another owner has no such
// effect.
HRESULT PastePoints(EnvelopeList* target, const ClipEventBody* body, int64_t shift, BOOL sameOwner = FALSE) {
  // The body holds timeline times; the target counts from its own start.
  const int64_t offset = body->envelopes.start + shift - target->start;
  return EnvelopeList_PastePoints(target, &body->envelopes, offset, -1, sameOwner, FALSE);
}

// A bus's item goes back onto the bus of its kind and index, while
// envelopes are locked to events; a bus the project no longer has, or one
// without a track row, takes nothing.
HRESULT PlaceBusEnvelopeItem(QZPROJECT* project, const ClipEventItem& item, int64_t shift) {
  if (!g_appPrefs.editing.lockEnvelopesToEvents) return S_FALSE;
  MixerChannel* bus = Project_GetBusByKind(project, item.body->ownerBusKind, item.head.sourceTrack);
  if (!bus) return S_FALSE;
  ChannelComponentFindArgs args{project, bus, kContextBusTrack, FALSE};
  auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&args));
  if (!row) return S_FALSE;
  UndoRecordMixerBus(project, bus->GetKind(), bus->GetIndex(), kUndoMixerSendEnvelopes);
  const HRESULT hr = PastePoints(&row->envelopes, item.body, shift);
  if (SUCCEEDED(hr)) EnvelopeList_Invalidate(&row->envelopes);
  return hr;
}

// The video bus's item goes into the project's video-bus envelopes while
// the view shows the video bus row.
HRESULT PlaceVideoBusEnvelopeItem(QZPROJECT* project, const ClipEventItem& item, int64_t shift, void* view) {
  if (!TrackView_ShowsVideoBusRow(view)) return S_FALSE;
  UndoRecordProjectPart(project, kClipPlacementUndoPartVideoBusEnvelopes, FALSE);
  return PastePoints(&project->envelopes, item.body, shift);
}

// One placement's running state.
class Placement {
 public:
  Placement(QZPROJECT* project, TrackViewContext* ctx, QZEventMapper* mapper, const ClipPlacementOptions& options,
            EventPlacement* out)
      : project_(project), ctx_(ctx), mapper_(mapper), options_(options), out_(out), wait_(options.startTick) {}

  HRESULT Run(const tQZLIST* sorted, int64_t time) {
    EventClipboard_Summarize(sorted, &summary_);
    time_ = time;
    ProjectLockGuard lock(project_, QZLOCK_MODIFY);
    NumberGroups(sorted);
    HRESULT hr = S_OK;
    int64_t latestEnd = INT64_MIN;
    // An item that places nothing (S_FALSE) does not end the placement.
    for (int i = 0; SUCCEEDED(hr) && i < sorted->count; ++i) {
      wait_.Check();
      const ClipEventItem* item = PlacedItemAt(sorted, i);
      if (!item) continue;
      QZTRACK* track = nullptr;
      if (MapsToTrack(*item)) {
        hr = TargetTrack(*item, i == options_.anchorItem, &track);
        if (FAILED(hr)) break;
      }
      if (item->head.kind == kClipItemEnvelope) {
        hr = PlaceEnvelopeItem(*item, track);
        continue;
      }
      if (!track) continue;
      QZEVENT* event = nullptr;
      hr = PlaceEvent(*item, track, &event);
      if (event) latestEnd = std::max(latestEnd, event->start + event->length);
    }
    // What was placed keeps its groups, also after a track could not be added.
    if (SUCCEEDED(hr) || hr == kTrackLimitReached) {
      const HRESULT grouped = MakeGroups();
      if (FAILED(grouped)) hr = grouped;
    }
    out_->end = std::max(time + summary_.length, latestEnd);
    if (ctx_) {
      ctx_->cacheDirty = 1;
      if (ctx_->window) TrackView_Invalidate(ctx_, 0);
    }
    if (hr == kTrackLimitReached) return S_FALSE;
    return FAILED(hr) ? hr : S_OK;
  }

 private:
  int64_t TargetTime(const ClipEventItem& item) const { return time_ + item.head.start - summary_.start; }

  // The distinct group numbers of the event items, in the order the numbers
  // first appear: number k of them becomes the project's group at (group
  // count before the placement + k).
  void NumberGroups(const tQZLIST* sorted) {
    for (int i = 0; i < sorted->count; ++i) {
      const ClipEventItem* item = PlacedItemAt(sorted, i);
      if (!item || item->head.kind != kClipItemEvent || item->head.group < 0) continue;
      if (std::find(numbers_.begin(), numbers_.end(), item->head.group) == numbers_.end())
        numbers_.push_back(item->head.group);
    }
    members_.resize(numbers_.size());
  }

  void JoinGroup(int32_t number, QZEVENT* event) {
    const auto found = std::find(numbers_.begin(), numbers_.end(), number);
    if (found != numbers_.end()) members_[found - numbers_.begin()].push_back(event);
  }

  // The new groups go after the project's own once the events are placed:
  // the groups' undo record follows the records of the tracks the events
  // went to, so that undo gives the restored events their group counts.
  HRESULT MakeGroups() {
    bool recorded = false;
    for (const std::vector<QZEVENT*>& members : members_) {
      if (members.empty()) continue;
      if (!recorded) {
        UndoRecordEventGroups(project_);
        recorded = true;
      }
      HRESULT hr = Project_GetEventGroupList(project_) ? S_OK : Project_CreateEventGroupList(project_);
      QZEVENTGROUP* group = nullptr;
      int index = -1;
      if (SUCCEEDED(hr))
        hr = Project_CreateEventGroup(project_, g_appPrefs.defaultEventGroupFlags, &group, &index);
      for (size_t i = 0; SUCCEEDED(hr) && i < members.size(); ++i)
        hr = EventGroup_AddEvent(project_, group, members[i]);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // The track the mapper sends the item's source track to, created when it
  // asks for a new one; the track is recorded in the undo step once.
  // kTrackLimitReached when the new track cannot be added.
  HRESULT TargetTrack(const ClipEventItem& item, bool anchor, QZTRACK** out) {
    EventMapDecision decision{};
    mapper_->MapTrack(item.head.sourceTrack, item.head.mediaType, ClipPlacementTrackCount(project_), TargetTime(item),
                      anchor ? 1 : 0, &decision);
    if (decision.useExisting && decision.index >= 0 && decision.index < ClipPlacementTrackCount(project_)) {
      QZTRACK* track = ClipPlacementTrackAt(project_, decision.index);
      if (events_.insert(track).second) UndoRecordTrack(project_, track, kUndoKindEventList, 0);
      if (g_appPrefs.editing.lockEnvelopesToEvents && envelopes_.insert(track).second)
        UndoRecordTrack(project_, track, kUndoKindEnvelopes, 0);
      *out = track;
      return S_OK;
    }
    const int at = std::clamp(decision.index, 0, ClipPlacementTrackCount(project_));
    Project_UndoRecordTrackHeaderAt(project_, at);
    QZTRACK* track = nullptr;
    const HRESULT hr = AddTrack(&track, project_, item.head.mediaType, at);
    if (FAILED(hr)) return hr;
    if (!track) return E_UNEXPECTED;
    UndoRecordTrack(project_, track, kUndoKindTrackAdded, 0);
    events_.insert(track);
    envelopes_.insert(track);
    *out = track;
    return S_OK;
  }

  HRESULT PlaceEnvelopeItem(const ClipEventItem& item, QZTRACK* track) {
    const int64_t shift = time_ - summary_.start;
    switch (item.body->ownerTag) {
      case kClipOwnerBus: return PlaceBusEnvelopeItem(project_, item, shift);
      case kClipOwnerVideoBus: return PlaceVideoBusEnvelopeItem(project_, item, shift, ctx_);
      default: break;
    }
    if (!track || track->type != item.head.mediaType) return S_FALSE;
    if (envelopes_.insert(track).second) UndoRecordTrack(project_, track, kUndoKindEnvelopes, 0);
    // Own data pasted back onto the track it was copied from.
    const BOOL sameOwner =
        options_.ownData && Project_FindTrackIndex(project_, track) == item.head.sourceTrack ? TRUE : FALSE;
    const HRESULT hr = PastePoints(&track->envelopes, item.body, shift, sameOwner);
    if (FAILED(hr)) return hr;
    MoveTrackMotion(item, track, shift);
    return hr;
  }

  // A video track's envelope item pasted at another time takes the track's
  // motion keyframes of the range it was copied from along by the offset.
  void MoveTrackMotion(const ClipEventItem& item, QZTRACK* track, int64_t shift) {
    if (shift == 0 || track->type != QZTRACK_VIDEO) return;
    int64_t requested = 0;
    static_assert(sizeof(item.head.rate) == sizeof(requested), "the requested length rides in the rate's bytes");
    memcpy(&requested, &item.head.rate, sizeof(requested));
    const int64_t start = item.head.position;
    if (requested <= 0) return;
    bool moved = false;
    for (QZCOMPOSITINGBLOCK& block : track->video.blocks) {
      IKeyframeRowSet* rows = block.motion ? TrackMotion_GetKeyframes(block.motion) : nullptr;
      if (!rows || !RowsReach(rows, start, requested)) continue;
      if (motions_.insert(track).second) UndoRecordTrack(project_, track, kUndoKindVideoTrackData, 0);
      moved = KeyframeRowSet_MoveRange(rows, start, requested, shift) == S_OK || moved;
    }
    if (moved) TrackMotion_NotifyTrackChanged(track);
  }

  static bool RowsReach(IKeyframeRowSet* rows, int64_t start, int64_t length) {
    for (int row = 0; row < rows->RowCount(); ++row)
      for (int i = 0; i < rows->KeyframeCount(row); ++i) {
        KeyframeInfo info{};
        if (rows->GetKeyframe(row, i, &info) && info.time >= start && info.time - start < length) return true;
      }
    return false;
  }

  // The item's takes on the event: each take's media found (or listed) by
  // its path in the project's media list (and the media database told); a
  // take whose media cannot be had ends the takes.
  HRESULT AddTakes(const ClipEventItem& item, QZEVENT* event) {
    const ClipEventBody* body = item.body;
    for (size_t k = 0; k < body->takes.size(); ++k) {
      const ClipTake& take = body->takes[k];
      if (!take.media) continue;
      QZMEDIA* known = nullptr;
      const bool listed = SUCCEEDED(project_->mediaList.FindByPath(take.media->path, &known)) && known;
      QZMEDIA* media = nullptr;
      HRESULT hr = project_->mediaList.FindOrCreateByPath(take.media->path, &media);
      if ((FAILED(hr) && hr != QZ_E_NOTFOUND) || !media) break;
      if (!listed) UndoRecordMedia(project_, kUndoKindMediaAdded, media);
      hr = Event_AddTake(project_, event, media, &take.pattern, TRUE, static_cast<int>(k) == item.head.activeTake);
      if (FAILED(hr)) return hr;
      VaultryMgr_NotifyMediaAdded(project_, media);
      if (take.name) Take_SetName(Event_GetTake(event, Event_GetTakeCount(event) - 1), take.name);
    }
    return S_OK;
  }

  // An item made from a media selection (the trimmer's) carries no framing
  // of its own: the video event takes the one its active take's frame gives,
  // as an event made from the media does.
  static void FrameFromTake(QZEVENT* event) {
    if (event->type != kClipPlacementVideoType || !event->activeTake) return;
    PanCropData& panCrop = event->video.panCrop;
    if (panCrop.flags & kPanCropInitialised) return;
    if (SUCCEEDED(PanCropData_Init(&panCrop, event, FALSE)))
      PanCrop_FitToShownFrame(&panCrop, Take_GetStream(event->activeTake));
  }

  HRESULT PlaceEvent(const ClipEventItem& item, QZTRACK* track, QZEVENT** out) {
    const ClipEventBody* body = item.body;
    QZEVENT* event = nullptr;
    HRESULT hr =
        Track_CreateEvent(&event, project_, track, item.head.mediaType, TargetTime(item), item.name, item.head.length);
    if (FAILED(hr)) return hr;
    *out = event;
    event->length = item.head.length;
    hr = AddTakes(item, event);
    if (FAILED(hr)) return hr;

    event->flags = (item.head.eventFlags & ~kFlagsClearedOnPaste) | QZEVENT_F_SELECTED;
    event->flags2 = body->flags2 & ~kFlags2ClearedOnPaste;
    event->rate = item.head.rate;
    static_assert(sizeof(event->fade) == sizeof(item.head.fades), "the item keeps the whole level block");
    memcpy(&event->fade, item.head.fades, sizeof(event->fade));
    event->fade.flags |= kFadeEdgesEdited;
    event->snapOffset = item.head.position;
    Event_ApplyAutoFades(event, kBothEdges);
    hr = EnvelopeList_CopyFrom(&event->envelopes, &body->envelopes, 0);
    EnvelopeList_SetOwnerRange(&event->envelopes, event->start, event->length);
    if (SUCCEEDED(hr)) hr = EventClip_ApplyStreamAttributes(event, &item);
    if (FAILED(hr)) return hr;
    FrameFromTake(event);

    if (item.head.group >= 0) JoinGroup(item.head.group, event);
    out_->placed.push_back(event);
    if (options_.recordRippleEvents) Project_AddRippleEvent(project_, event);
    if (!(event->flags & kFlagsNotSelected)) out_->selection.push_back(event);
    if (options_.clearUnderNewEvents) hr = Track_ClearUnderEvent(track, event);
    return hr;
  }

  QZPROJECT* project_;
  TrackViewContext* ctx_;
  QZEventMapper* mapper_;
  const ClipPlacementOptions& options_;
  EventPlacement* out_;
  WaitCursor wait_;
  ClipSummary summary_{};
  int64_t time_ = 0;
  std::vector<int32_t> numbers_;                // the items' group numbers, first met first
  std::vector<std::vector<QZEVENT*>> members_;  // the placed events of each
  std::set<QZTRACK*> events_;                   // tracks whose event list the step holds
  std::set<QZTRACK*> envelopes_;                // tracks whose envelopes the step holds
  std::set<QZTRACK*> motions_;                  // video tracks whose motion the step holds
};

HRESULT ApplyAudioAttributes(QZEVENT* event, const ClipEventItem& item) {
  const bool wantNormalize = (item.head.eventFlags & QZEVENT_F_NORMALIZE) != 0;
  if (wantNormalize != ((event->flags & QZEVENT_F_NORMALIZE) != 0)) {
    const float gain = wantNormalize ? Event_ComputeNormalizeGain(event) : 1.0f;
    const HRESULT hr = Event_SetNormalize(event, wantNormalize ? TRUE : FALSE, gain);
    if (FAILED(hr)) return hr;
  }
  // The event plays a copy of the item's plug-in graph (none when the item
  // has none); the copy is made before anything changes.
  void* graph = nullptr;
  if (item.body->audio.fxGraph) {
    const HRESULT hr = AudioGraph_Clone(item.body->audio.fxGraph, &graph);
    if (FAILED(hr)) return hr;
  }
  QZAUDIOEVENTREC audio = item.body->audio;
  void* old = event->audio.fxGraph;
  QZTRACK* track = event->track;
  if (old && track) {
    // The engine lets go of the old graph before it is released.
    AudioEngine_HoldTrack(track, 1);
    for (auto* converter : track->converters)
      if (converter) converter->Flush();
  }
  audio.fxGraph = graph;
  event->audio = audio;
  AudioGraph_Release(old);
  if (old && track) AudioEngine_HoldTrack(track, 0);
  if (event->rate != item.head.rate) Event_SetPlaybackRate(event, item.head.rate, TRUE);
  EventClip_MarkTrackChanged(event);
  return S_OK;
}

}  // namespace

IClipPlacementTracks* ClipPlacement_InstallTracks(IClipPlacementTracks* tracks) { return g_tracks.Install(tracks); }

bool TrackView_ShowsVideoBusRow(void* view) {
  const int rows = view ? BusRows_GetCount(view, TRUE) : 0;
  for (int row = 0; row < rows; ++row)
    if (BusRows_GetVideoBus(view, row, nullptr, TRUE)) return true;
  return false;
}

HRESULT TrackView_PlaceClipboardItems(QZPROJECT* project, TrackViewContext* ctx, const tQZLIST* list, int64_t time,
                                      QZEventMapper* mapper, const ClipPlacementOptions& options,
                                      EventPlacement* out) {
  if (!project || !list || !mapper || !out) return E_POINTER;
  tQZLIST* sorted = nullptr;
  HRESULT hr = SortedCopy(list, &sorted);
  if (FAILED(hr)) return hr;
  Placement placement(project, ctx, mapper, options, out);
  hr = placement.Run(sorted, time);
  QzList_Destroy(sorted);
  return hr;
}

HRESULT EventCopy_PlaceItems(QZPROJECT* project, const tQZLIST* list, int64_t time, QZEventMapper* mapper,
                             EventPlacement* out, void* view) {
  ClipPlacementOptions options;
  options.ownData = TRUE;
  return TrackView_PlaceClipboardItems(project, static_cast<TrackViewContext*>(view), list, time, mapper, options,
                                       out);
}

HRESULT EventClip_ApplyStreamAttributes(QZEVENT* event, const ClipEventItem* item) {
  if (!event || !item || !item->body) return E_POINTER;
  if (event->type != item->head.mediaType) return E_INVALIDARG;
  if (event->type == kClipPlacementAudioType) return ApplyAudioAttributes(event, *item);
  if (event->type != kClipPlacementVideoType) return S_FALSE;
  // A video item carries the whole video record of the copied part.
  return EventClip_ApplyVideoRecord(event, item->body->video, item->head.rate, TRUE);
}

HRESULT EventClip_ApplyAttributes(QZEVENT* event, const ClipEventItem* item) {
  if (!event || !item || !item->body) return E_POINTER;
  if (event->type != item->head.mediaType) return E_INVALIDARG;
  event->flags = (event->flags & ~kAttributeFlags) | (item->head.eventFlags & kAttributeFlags);
  // The copy keeps the list's own range and display fields.
  const HRESULT hr = EnvelopeList_CopyFrom(&event->envelopes, &item->body->envelopes, 0);
  if (FAILED(hr)) return hr;
  EnvelopeList_SetOwnerRange(&event->envelopes, event->start, event->length);
  return EventClip_ApplyStreamAttributes(event, item);
}
