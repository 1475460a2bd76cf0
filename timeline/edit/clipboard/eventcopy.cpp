#include "timeline/edit/clipboard/eventcopy.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <set>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "kernel/mixer/qzmixer.h"
#include "model/mixer/audioproperties.h"
#include "model/edit/buses.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/eventsubrecords.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventedges.h"
#include "model/edit/ripple.h"
#include "model/mixersync/surroundprompt.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/busrows.h"
#include "timeline/edit/clipboard/eventmapper.h"
#include "kernel/vocabulary/results.h"
#include "timeline/edit/clipboard/pastedialogs.h"
#include "timeline/edit/clipboard/pastegenerated.h"
#include "timeline/edit/clipboard/pastetargets.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "model/core/envelopeeval.h"
#include "timeline/envelopes/envelopesection.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/clipboard/eventclipboardmedia.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewselection.h"

namespace {

constexpr int64_t kEverything = int64_t(1) << 61;
constexpr int kEventCopyAudioType = 2, kEventCopyVideoType = 3;
// The ripple record's edit kind of a paste: it extends a recorded edit.
constexpr int kRippleEditExtend = 1;

tQZLIST* g_clipboard = nullptr;
const QZPROJECT* g_clipSource = nullptr;

int EventCopyTrackCount(const QZPROJECT* p) { return p && p->tracks ? p->tracks->count : 0; }
QZTRACK* EventCopyTrackAt(const QZPROJECT* p, int i) { return *QzList_Item<QZTRACK*>(p->tracks, i); }
QZEVENT* EventCopyEventAt(const QZTRACK* t, int i) { return *QzList_Item<QZEVENT*>(t->events, i); }
int TrackIndex(const QZPROJECT* p, const QZTRACK* track) {
  for (int i = 0; i < EventCopyTrackCount(p); ++i)
    if (EventCopyTrackAt(p, i) == track) return i;
  return -1;
}
void* ItemAt(const tQZLIST* list, int i) { return *QzList_Item<void*>(list, i); }

int GroupIndexOf(QZPROJECT* project, const QZEVENT* event) {
  int position = 0;
  QZEVENTGROUP* group = Project_FindGroupOfEvent(project, &position, event);
  if (!group) return -1;
  for (int i = 0; i < Project_CountEventGroups(project); ++i)
    if (Project_GetEventGroup(project, i) == group) return i;
  return -1;
}

}  // namespace

HRESULT EventCopy_AddEventItem(QZPROJECT* project, const QZEVENT* event, int64_t s, int64_t l, tQZLIST* list) {
  if (!project || !event || !list) return E_POINTER;
  const int64_t o = std::max<int64_t>(s - event->start, 0);
  const int64_t endOffset = std::min(s + l - event->start, event->length);
  const int64_t length = endOffset - o;
  if (length <= 0) return S_FALSE;
  ClipEventHead head{};
  head.kind = kClipItemEvent;
  head.mediaType = event->type;
  head.group = GroupIndexOf(project, event);
  head.sourceTrack = TrackIndex(project, event->track);
  head.eventFlags = event->flags & ~QZEVENT_F_SELECTED;
  head.start = event->start + o;
  head.length = length;
  head.position = (event->snapOffset - o >= 0 && event->snapOffset - o < length) ? event->snapOffset - o : 0;
  head.rate = event->rate;
  QZFADERECORD fade = event->fade;
  fade.fadeIn = std::clamp<int64_t>(fade.fadeIn - o, 0, length);
  fade.fadeOut = std::clamp<int64_t>(fade.fadeOut - (event->length - endOffset), 0, length - fade.fadeIn);
  static_assert(sizeof(fade) == sizeof(head.fades), "the item keeps the whole level block");
  memcpy(head.fades, &fade, sizeof(fade));
  head.activeTake = Event_GetActiveTakeIndex(event);
  head.takeCount = std::max(1, Event_GetTakeCount(event));

  ClipEventBody* body = ClipEventBody_Create();
  if (!body) return E_OUTOFMEMORY;
  body->flags2 = event->flags2;
  HRESULT hr = S_OK;
  if (event->type == kEventCopyAudioType) {
    body->audio = event->audio;
    body->audio.fxGraph = nullptr;
    if (AudioEventFx_HasPlugIns(&event->audio)) hr = AudioGraph_Clone(event->audio.fxGraph, &body->audio.fxGraph);
  } else if (event->type == kEventCopyVideoType) {
    ClipVideoRecord_Free(&body->video);
    hr = ClipVideoRecord_CopyFromEvent(&body->video, event, o, length);
  }
  if (SUCCEEDED(hr)) hr = EnvelopeList_CopyFrom(&body->envelopes, &event->envelopes, o);
  if (SUCCEEDED(hr)) EnvelopeList_TrimToLength(&body->envelopes, length);
  for (int i = 0; SUCCEEDED(hr) && i < Event_GetTakeCount(event); ++i) {
    const QZTAKE* take = Event_GetTake(event, i);
    QZTAKE pattern{};
    if (take) {
      pattern = *take;
      pattern.offset = take->offset + o;
      pattern.length = std::min(take->length - o, length);
    }
    hr = ClipEventBody_AddTake(body, take ? take->media : nullptr, pattern, take ? take->name : nullptr);
  }
  if (FAILED(hr)) {
    ClipEventBody_Free(body);
    return hr;
  }
  return EventClipboard_AppendEventItemWithBody(list, head, event->name, body);
}

namespace {

// Who an envelope item belongs to: a track (its index), a bus (its kind and
// index) or the video bus.
struct EnvelopeOwner {
  int32_t tag;
  int32_t mediaType;
  int32_t index;
  int32_t busKind;
};

// An envelope item of the owner's envelope points over [s, s + l): each
// envelope's points inside, with its values at both ends as points of their
// own, at their timeline times (the stored form of envelope items); the
// range fitted to the points copied. A track's item keeps the requested
// range beside it, a bus's and the video bus's the bus rate. S_FALSE when
// the list has no points.
HRESULT AddOwnerEnvelopeItem(const EnvelopeList& source, const EnvelopeOwner& owner, int64_t s, int64_t l,
                             tQZLIST* list) {
  if (EnvelopeList_Count(&source) <= 0 || l <= 0) return S_FALSE;
  ClipEventBody* body = ClipEventBody_Create();
  if (!body) return E_OUTOFMEMORY;
  const int64_t from = s - source.start;  // the range in the list's time
  HRESULT hr = S_OK;
  int64_t first = INT64_MAX, last = INT64_MIN;
  for (int32_t k = 0; SUCCEEDED(hr) && k < EnvelopeList_Count(&source); ++k) {
    const Envelope* e = EnvelopeList_At(&source, k);
    const int32_t n = e ? Envelope_PointCount(e) : 0;
    if (n <= 0) continue;
    const tQZENVELOPE_PT* p = Envelope_Points(e);
    std::vector<tQZENVELOPE_PT> points;
    auto edge = [&](int64_t at) {
      tQZENVELOPE_PT point{};
      int32_t i = 0;
      while (i + 1 < n && p[i + 1].time <= at) ++i;
      point = p[i];  // the curve of the segment it lies in
      point.time = at + source.start;
      point.value = Envelope_ValueAtTime(e, at);
      point.flags = 0;
      return point;
    };
    points.push_back(edge(from));
    for (int32_t i = 0; i < n; ++i)
      if (p[i].time > from && p[i].time < from + l) {
        tQZENVELOPE_PT point = p[i];
        point.time += source.start;
        point.flags = 0;
        points.push_back(point);
      }
    points.push_back(edge(from + l));
    hr = EnvelopeList_Add(&body->envelopes, 0, kEnvelopeEndless, e->minimum, e->maximum, e->defaultValue, e->typeKey,
                          static_cast<int32_t>(points.size()), points.data());
    first = std::min(first, points.front().time);
    last = std::max(last, points.back().time);
  }
  if (FAILED(hr) || first > last) {
    ClipEventBody_Free(body);
    return FAILED(hr) ? hr : S_FALSE;
  }
  body->ownerTag = owner.tag;
  body->ownerBusKind = owner.tag == kClipOwnerBus ? owner.busKind : 0;
  ClipEventHead head{};
  head.kind = kClipItemEnvelope;
  head.mediaType = owner.mediaType;
  head.group = -1;
  head.sourceTrack = owner.index;
  head.busKind = body->ownerBusKind;
  head.start = first;
  head.length = last - first;
  head.position = s;  // the requested range: its start, and for a track its length in the rate's place
  if (owner.tag == kClipOwnerTrack) {
    static_assert(sizeof(head.rate) == sizeof(l), "the requested length takes the rate's eight bytes");
    memcpy(&head.rate, &l, sizeof(l));
  } else {
    head.rate = kClipBusOwnerRate;
  }
  head.activeTake = -1;
  return EventClipboard_AppendEventItemWithBody(list, head, nullptr, body);
}

HRESULT AddTrackEnvelopeItem(QZPROJECT* project, QZTRACK* track, int64_t s, int64_t l, tQZLIST* list) {
  if (!track) return S_FALSE;
  return AddOwnerEnvelopeItem(track->envelopes, {kClipOwnerTrack, track->type, TrackIndex(project, track), 0}, s, l,
                              list);
}

// The envelope items of the buses the view shows in its bus rows, and of the
// video bus when its row is shown, over [s, s + l).
HRESULT AddBusEnvelopeItems(QZPROJECT* project, void* view, int64_t s, int64_t l, tQZLIST* list) {
  const int rows = view ? BusRows_GetCount(view, TRUE) : 0;
  for (int row = 0; row < rows; ++row) {
    const STrackViewBusContext* context = BusRows_GetContext(view, row, TRUE);
    if (!context || !context->channel) continue;
    const MixerChannel* bus = context->channel;
    const EnvelopeOwner owner{kClipOwnerBus, QZTRACK_AUDIO, bus->GetIndex(), bus->GetKind()};
    const HRESULT hr = AddOwnerEnvelopeItem(context->envelopes, owner, s, l, list);
    if (FAILED(hr)) return hr;
  }
  if (!TrackView_ShowsVideoBusRow(view)) return S_OK;
  const HRESULT hr = AddOwnerEnvelopeItem(project->envelopes, {kClipOwnerVideoBus, QZTRACK_VIDEO, 0, 0}, s, l, list);
  return FAILED(hr) ? hr : S_OK;
}

// The envelope items of a copy: with a time selection every listed track
// over the selection, else each track over the span of its copied events.
HRESULT AddTrackEnvelopeItems(QZPROJECT* project, const std::vector<QZEVENT*>& events, bool allTracks, int64_t s,
                              int64_t l, tQZLIST* list) {
  std::map<int, std::pair<int64_t, int64_t>> spans;  // track index: start, end
  if (allTracks) {
    for (int t = 0; t < EventCopyTrackCount(project); ++t) spans[t] = {s, s + l};
  } else {
    for (const QZEVENT* e : events) {
      const int t = TrackIndex(project, e->track);
      if (t < 0) continue;
      const int64_t from = l < kEverything ? s : e->start;
      const int64_t to = l < kEverything ? s + l : e->start + e->length;
      auto found = spans.find(t);
      if (found == spans.end()) spans[t] = {from, to};
      else found->second = {std::min(found->second.first, from), std::max(found->second.second, to)};
    }
  }
  for (const auto& [t, span] : spans) {
    const HRESULT hr = AddTrackEnvelopeItem(project, EventCopyTrackAt(project, t), span.first, span.second - span.first, list);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void ClearList() {
  if (g_clipboard) EventClipboard_Clear(g_clipboard);
  g_clipSource = nullptr;
}

std::vector<QZEVENT*> AllEvents(QZPROJECT* project) {
  std::vector<QZEVENT*> out;
  for (int t = 0; t < EventCopyTrackCount(project); ++t) {
    QZTRACK* track = EventCopyTrackAt(project, t);
    for (int i = 0; track->events && i < track->events->count; ++i)
      if (!Event_IsExcluded(EventCopyEventAt(track, i))) out.push_back(EventCopyEventAt(track, i));
  }
  return out;
}

}  // namespace

namespace {

void Refresh(TrackViewContext* ctx) { TrackView_EndEdit(ctx); }

// Whether the list holds an event or envelope item: something a paste places.
bool HasItems(const tQZLIST* list) {
  for (int i = 0; list && i < list->count; ++i) {
    const int32_t kind = static_cast<const ClipEventItem*>(ItemAt(list, i))->head.kind;
    if (kind == kClipItemEvent || kind == kClipItemEnvelope) return true;
  }
  return false;
}

}  // namespace

tQZLIST* EventClipboard_List() { return g_clipboard; }

tQZLIST* EventClipboard_StartFresh() {
  if (!g_clipboard && FAILED(EventClipboard_CreateList(&g_clipboard))) return nullptr;
  ClearList();
  return g_clipboard;
}

tQZLIST* const* EventClipboard_ListHolder() { return &g_clipboard; }

HRESULT EventCopy_AddTrackEnvelopeItems(QZPROJECT* project, const std::vector<QZEVENT*>& events, tQZLIST* list) {
  if (!project || !list) return E_POINTER;
  return AddTrackEnvelopeItems(project, events, false, 0, kEverything, list);
}

void EventClipboard_ReleaseAll() {
  // The data this process placed on the Windows clipboard go with the list.
  if (g_clipboard && g_clipboard->count > 0 && IsClipboardFormatAvailable(EventClipboard_DataFormat())) {
    DWORD owner = 0;
    if (GetWindowThreadProcessId(GetClipboardOwner(), &owner) && owner == GetCurrentProcessId() &&
        OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
  if (g_clipboard) EventClipboard_DestroyList(g_clipboard);
  g_clipboard = nullptr;
  g_clipSource = nullptr;
}

void EventClipboard_ForgetProject(const QZPROJECT* project) {
  if (project && g_clipSource == project) ClearList();
}

HRESULT TrackView_Copy(TrackViewContext* ctx, int takeWholeGroups) {
  if (!ctx || !ctx->project) return E_POINTER;
  QZPROJECT* project = ctx->project;
  int64_t s = 0, l = 0;
  TrackView_GetSelection(ctx, &s, &l);
  std::vector<QZEVENT*> events = TrackView_CollectEditEvents(ctx, takeWholeGroups);
  if (events.empty() && l == 0) return S_FALSE;
  if (l == 0) s = 0, l = kEverything;
  const bool noneSelected = events.empty();
  if (noneSelected) events = AllEvents(project);
  if (!g_clipboard && FAILED(EventClipboard_CreateList(&g_clipboard))) return E_OUTOFMEMORY;
  ClearList();
  HRESULT hr = S_OK;
  {
    ProjectLockGuard lock(project, QZLOCK_READ);
    for (const QZEVENT* e : events) {
      if (!(e->start + e->length > s && e->start < s + l)) continue;
      hr = EventCopy_AddEventItem(project, e, s, l, g_clipboard);
      if (FAILED(hr)) break;
    }
    // With envelopes locked to events the tracks' points travel with them;
    // a time selection takes every track's points under it.
    std::vector<QZEVENT*> copied;
    for (QZEVENT* e : events)
      if (e->start + e->length > s && e->start < s + l) copied.push_back(e);
    if (SUCCEEDED(hr) && g_appPrefs.editing.lockEnvelopesToEvents && (noneSelected || !copied.empty()))
      hr = AddTrackEnvelopeItems(project, copied, noneSelected, s, l, g_clipboard);
    // A time selection alone takes the shown buses' points as well.
    if (SUCCEEDED(hr) && noneSelected) hr = AddBusEnvelopeItems(project, ctx, s, l, g_clipboard);
    // What another instance needs of the media: generated media whole, carried frame rates.
    if (SUCCEEDED(hr) && HasItems(g_clipboard)) hr = EventClipboard_AddMediaRecords(g_clipboard);
  }
  if (SUCCEEDED(hr) && !HasItems(g_clipboard)) hr = S_FALSE;
  if (hr == S_OK) hr = EventClipboard_AddHeader(g_clipboard, l == kEverything ? -1 : s, l == kEverything ? 0 : l);
  if (FAILED(hr) || hr == S_FALSE) {
    ClearList();
    return hr;
  }
  g_clipSource = project;
  // Other strips and instances read the items from the Windows clipboard;
  // when it cannot be opened the copy still serves this process.
  if (ctx->window) {
    ctx->clipboardList = &g_clipboard;
    EventClipboard_PublishFrom(ctx->window, g_clipboard);
  }
  return S_OK;
}

HRESULT TrackView_Cut(TrackViewContext* ctx, int takeWholeGroups, int ripple) {
  const HRESULT hr = TrackView_Copy(ctx, takeWholeGroups);
  if (hr != S_OK) return hr;
  int64_t s = 0, l = 0;
  TrackView_GetSelection(ctx, &s, &l);
  if (l > 0) {
    TrackView_DeleteRange(ctx, s, l, ripple, kUndoCut);
    return S_OK;
  }
  std::vector<QZEVENT*> events = TrackView_CollectEditEvents(ctx, takeWholeGroups);
  QZPROJECT* project = ctx->project;
  UndoBegin(project, kUndoCut, nullptr);
  UndoRecordEventGroups(project);
  int deleted = 0;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    deleted = TrackView_DeleteEventsRipple(ctx, events, ripple);
  }
  if (deleted) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  TrackView_ClearSelectedEvents(ctx);
  Refresh(ctx);
  return S_OK;
}

namespace {

// The clip another window or instance placed on the Windows clipboard, read
// into the program's list when "Always use windows clipboard" is on or the
// strip does not own the clipboard.
HRESULT ReadSystemClip(TrackViewContext* ctx) {
  if (ctx->window && (g_appPrefs.editing.alwaysUseWindowsClipboard || GetClipboardOwner() != ctx->window) &&
      IsClipboardFormatAvailable(EventClipboard_DataFormat())) {
    if (!g_clipboard && FAILED(EventClipboard_CreateList(&g_clipboard))) return E_OUTOFMEMORY;
    const HRESULT read = EventClipboard_ReadSystemClipboard(ctx->window, ctx->project, g_clipboard);
    if (FAILED(read)) return read;
    if (read == S_OK) {
      g_clipSource = nullptr;
      // Another window's clip: its generated media become media of this
      // program's own, its carried frame rates apply.
      if (GetClipboardOwner() != ctx->window) {
        const HRESULT resolved = EventClipboard_ResolveMedia(g_clipboard);
        if (FAILED(resolved)) return resolved;
      }
    }
  }
  return S_OK;
}

// The clip a paste places: what another strip or instance placed is read
// back first. *clone gets whether the copies get generated media of their
// own. S_FALSE when there is nothing to paste.
HRESULT ReadClip(TrackViewContext* ctx, int32_t* clone) {
  *clone = 0;
  if (!ctx || !ctx->project) return E_POINTER;
  const HRESULT read = ReadSystemClip(ctx);
  if (FAILED(read)) return read;
  if (!HasItems(g_clipboard)) return S_FALSE;
  // Own events that play generated media: shared, or each copy its own medium.
  if (!ctx->window || GetClipboardOwner() == ctx->window) {
    const HRESULT asked = EventClipboard_AskGeneratedMedia(ctx->window, g_clipboard, clone);
    if (FAILED(asked)) return asked;
  }
  return S_OK;
}

// Places `count` copies of the clip read, end to end with `evenSpacing`,
// else `spacing` apart from the cursor, in one undo step.
HRESULT PlaceCopies(TrackViewContext* ctx, int insert, int count, int evenSpacing, int64_t spacing, int32_t clone) {
  const uint32_t startTick = GetTickCount();
  QZPROJECT* project = ctx->project;
  QzList_Sort(g_clipboard, nullptr, ClipItem_Compare);
  ClipSummary summary{};
  EventClipboard_Summarize(g_clipboard, &summary);
  const int64_t cursor = TrackView_GetCursorTime(ctx);
  // The mapper lays the clip out from the focus track (the first track when out of range).
  const int focus = TrackView_GetFocusTrack(ctx);
  const int64_t total = evenSpacing ? count * summary.length : std::llround(double(count) * double(spacing));
  UndoBegin(project, kUndoPaste, nullptr);
  HRESULT hr = S_OK;
  int64_t end = cursor;
  std::vector<QZEVENT*> placedFirst;  // the first copy's events
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    if (insert && total > 0) TrackView_InsertTime(ctx, 0, cursor, total, 1, g_appPrefs.editing.rippleMarkers);
    for (QZEVENT* e : AllEvents(project))
      if (e->flags & QZEVENT_F_SELECTED) {
        UndoRecordEvent(project, e, kUndoKindEvent, 0);
        e->flags &= ~QZEVENT_F_SELECTED;
      }
    int64_t at = cursor;
    QZPasteEventMapper mapper(ctx);
    mapper.Init(project, summary.firstTrack);
    if (!insert) {
      // The tracks the copies land on are marked, and those a paste needs
      // inside the track list inserted, before anything is placed.
      mapper.Begin(EventCopyTrackCount(project), focus);
      TrackView_PrepareTargetTracks(ctx, g_clipboard, focus, &mapper, cursor);
      // The marked tracks ripple by the pasted length after the paste,
      // when the post-edit ripple runs; the marks are spent then.
      Project_RecordRippleEdit(project, nullptr, cursor, cursor, total, TRUE, kRippleEditExtend, FALSE);
      TrackView_ClearPasteMarks(project);
    }
    ClipPlacementOptions options;
    options.startTick = startTick;
    // What the paste placed stays where it lands when the ripple runs.
    options.recordRippleEvents = !insert;
    options.ownData = g_clipSource == project ? TRUE : FALSE;
    // A track that cannot be added ends the paste quietly (S_FALSE).
    for (int i = 0; i < count && hr == S_OK; ++i) {
      EventPlacement placement;
      mapper.Begin(EventCopyTrackCount(project), focus);
      hr = TrackView_PlaceClipboardItems(project, ctx, g_clipboard, at, &mapper, options, &placement);
      if (i == 0 && SUCCEEDED(hr)) placedFirst = placement.placed;
      for (size_t k = 0; clone && SUCCEEDED(hr) && k < placement.placed.size(); ++k)
        hr = Event_CloneGeneratedMedia(ctx, placement.placed[k]);
      end = std::max(end, std::max(placement.end, at + summary.length));
      at = evenSpacing ? at + summary.length : cursor + std::llround(double(i + 1) * double(spacing));
    }
  }
  // The post-edit ripple runs inside the paste's step: one undo step.
  if (SUCCEEDED(hr) && !insert) {
    const HRESULT rippled = Project_PostEditRipple(project, FALSE);
    if (FAILED(rippled)) hr = rippled;
  }
  if (SUCCEEDED(hr)) EventCopy_OfferSurround(project, placedFirst);
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
  TrackView_MoveCursor(ctx, evenSpacing ? end : cursor + total, 0);
  Refresh(ctx);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT PasteCopies(TrackViewContext* ctx, int insert, int count, int evenSpacing, int64_t spacing) {
  if (!ctx || !ctx->project) return E_POINTER;
  if (count < 1 || (!evenSpacing && spacing < 0)) return E_INVALIDARG;
  int32_t clone = 0;
  const HRESULT read = ReadClip(ctx, &clone);
  if (read != S_OK) return read;
  return PlaceCopies(ctx, insert, count, evenSpacing, spacing, clone);
}

}  // namespace

void EventCopy_OfferSurround(QZPROJECT* project, const std::vector<QZEVENT*>& placed) {
  for (const QZEVENT* e : placed)
    if (e && e->activeTake && Media_HasMultichannelAudio(e->activeTake->media, project)) {
      Project_PromptSwitchToSurround(project);
      return;
    }
}

HRESULT TrackView_Paste(TrackViewContext* ctx, int insert, int count) {
  if (!ctx || !ctx->project) return E_POINTER;
  // Without the legacy path behaviour an untitled project takes no pasted
  // events until it is saved: the paste keys end here as the menu items are
  // greyed.
  if (!g_appPrefs.editing.legacyPathBehavior && Project_IsUntitled(ctx->project)) return S_FALSE;
  if (count >= 1) return PasteCopies(ctx, insert, count, 1, 0);
  // Nothing to paste: no question to ask. The generated-media question
  // comes before the repeat dialog.
  int32_t clone = 0;
  const HRESULT read = ReadClip(ctx, &clone);
  if (read != S_OK) return read;
  PasteRepeatSettings& stored = g_pasteRepeatSettings;
  int32_t copies = stored.count;
  double spacing = stored.spacing;
  int32_t even = stored.evenSpacing;
  int32_t unit = stored.timeFormat;
  QZTIMESETTINGS format = ctx->timeFormat;
  const int answer = PasteRepeatDialog_Show(ctx->window, &format, &copies, &spacing, &even, &unit);
  if (answer < 0) return E_FAIL;
  if (answer > 0) return QZ_E_CANCELLED;
  stored.count = copies;
  stored.spacing = spacing;
  stored.evenSpacing = even;
  stored.timeFormat = unit;
  if (copies < 1 || (!even && spacing < 0)) return E_INVALIDARG;
  return PlaceCopies(ctx, insert, copies, even, std::llround(spacing), clone);
}

HRESULT TrackView_PasteRepeat(TrackViewContext* ctx, int count, int evenSpacing, int64_t spacing) {
  return PasteCopies(ctx, 0, count, evenSpacing, spacing);
}

HRESULT TrackView_PasteEventAttributes(TrackViewContext* ctx) {
  if (!ctx || !ctx->project) return E_POINTER;
  // The attributes come from the same clip a paste would place.
  const HRESULT read = ReadSystemClip(ctx);
  if (FAILED(read)) return read;
  const ClipEventItem* last[2] = {nullptr, nullptr};  // audio, video
  for (int i = 0; g_clipboard && i < g_clipboard->count; ++i) {
    const auto* item = static_cast<const ClipEventItem*>(ItemAt(g_clipboard, i));
    if (item->head.kind != kClipItemEvent || !item->body) continue;
    if (item->head.mediaType == kEventCopyAudioType) last[0] = item;
    if (item->head.mediaType == kEventCopyVideoType) last[1] = item;
  }
  if (!last[0] && !last[1]) return S_FALSE;
  QZPROJECT* project = ctx->project;
  UndoBegin(project, kUndoPasteAttributes, nullptr);
  UndoRecordEventGroups(project);
  int changed = 0;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (QZEVENT* e : AllEvents(project)) {
      if (!(e->flags & QZEVENT_F_SELECTED) || (e->type != kEventCopyAudioType && e->type != kEventCopyVideoType)) continue;
      const ClipEventItem* item = last[e->type == kEventCopyAudioType ? 0 : 1];
      if (!item) continue;
      UndoRecordEvent(project, e, kUndoKindEvent, 0);
      QZFADERECORD fade;
      memcpy(&fade, item->head.fades, sizeof(fade));
      Event_SetFadeRecord(e, &fade);
      if (SUCCEEDED(EventClip_ApplyAttributes(e, item))) ++changed;
    }
  }
  if (changed) {
    UndoMarkModified(project);
    // The pasted pan/crop, motion and effects change the picture the events
    // show: the preview shows the frame at the cursor again.
    Project_SetChanged(project, QZCHANGE_EVENT_PLAYBACK);
  }
  const HRESULT hr = UndoEnd(project, FALSE);
  Refresh(ctx);
  return hr;
}
