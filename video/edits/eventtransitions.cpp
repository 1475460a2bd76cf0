/*
 * Places, replaces and removes transitions at the fade edges of timeline events. A time on a track
 * is hit-tested against the track's playback segments, which gives an event, one of its edges, an
 * edge kind and, at a cut, a CrossfadeRecord of how the neighbours must stretch. The editing calls
 * put a plug-in into that edge's chain or empty it, then apply the record, which resizes the
 * events and sets their fades. Events are recorded for undo before they change, inside an open
 * undo step, and the change is marked for refresh after the step ends. Alignment, default length
 * and recent ids come from the shared preference block.
 */
#include "video/edits/eventtransitions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/edit/eventedit.h"
#include "model/services/fxwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/services/videoeffects.h"
#include "video/edits/transitionoutputhold.h"

namespace {

constexpr UINT kEventTransitionsStepTextId = 17194;
constexpr const wchar_t* kPlainCrossfade = kPlainCrossfadeId;
constexpr const wchar_t* kNullGuid = kNullTransitionId;
constexpr uint32_t kFadeCreated = QZFADE_F_CREATED;          // 0x100 of the change-flag word
constexpr uint32_t kFadeStartEdited = QZFADE_F_START_EDITED;  // 0x20
constexpr uint32_t kEventNoMediaLimit = 0x100;               // the event may start before its media
constexpr uint32_t kEventTransitionsRefreshUiVideoFx = 0x10000;

// Transition_OnChoice hit-tests with this view. While it holds zeros the snap distance is 0 and
// times are not rounded to frames.
TransitionView g_handlerView = {0, 0, 0.0};

const wchar_t* EventTransitionsStepText() {
  const wchar_t* text = QzGetString(nullptr, kEventTransitionsStepTextId);
  return text && *text ? text : L"Replace Transition";
}

int64_t End(const QZEVENT* e) { return e->start + e->length; }

// Returns the address of the chain pointer, not the chain, so that a caller can fill in a chain
// the event does not have yet. A value other than fade-out selects the fade-in.
CVideoEffectChain** EdgeChain(QZEVENT* event, int edge) {
  return edge == kTransitionFadeOut ? &event->video.fadeOutChain : &event->video.fadeInChain;
}
int64_t* EdgeFade(QZEVENT* event, int edge) {
  return edge == kTransitionFadeOut ? &event->fade.fadeOut : &event->fade.fadeIn;
}
BOOL EdgeHoldsPlugIn(const QZEVENT* event, int edge) {
  const CVideoEffectChain* chain = edge == kTransitionFadeOut ? event->video.fadeOutChain : event->video.fadeInChain;
  return VideoEffectChain_Count(chain) > 0;
}

// The result is at least 1: a revision of 0 or below becomes 1, others go up by one.
void RaiseRevision(QZEVENT* event) { event->revision = std::max(1, event->revision + 1); }

// The refresh bit is ORed in atomically, so bits already waiting in the shared word are kept.
void MarkTransitionChange(QZPROJECT* project) {
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  InterlockedOr(&RefreshFlags[REFRESH_WORD_UI], static_cast<LONG>(kEventTransitionsRefreshUiVideoFx));
}

// The nearest frame, as the timeline quantises.
int64_t Quantize(const TransitionView* view, int64_t time) {
  // Without a usable frame rate the time passes through unrounded.
  if (!view || !(view->framesPerSecond > 0)) return time;
  // Times are in 100 ns units. At 30 fps, 500000 (0.05 s) is 1.5 frames and rounds up to frame 2;
  // the tiny extra term keeps a half frame from falling just below the half through floating-point
  // error.
  const double frames = std::floor(static_cast<double>(time) * 1e-7 * view->framesPerSecond + 1.5e-8 + 0.5);
  // Going back to time rounds down, so frame 2 at 30 fps gives 666666. The small addend keeps a
  // whole result from dropping by one unit.
  return static_cast<int64_t>(std::floor(frames * 10000000.0 / view->framesPerSecond + 0.00001));
}

// An index outside the list gives null, which lets callers ask for index - 1 or index + 1 without
// checking first.
const PlaybackSegment* SegmentAt(const QZTRACK* track, int index) {
  const tQZLIST* list = track->playbackSegments;
  return list && index >= 0 && index < list->count ? QzList_Item<PlaybackSegment>(list, index) : nullptr;
}
// A segment stores only its start, so it ends where the next one starts; the last one has no end
// and gets INT64_MAX.
int64_t SegmentEnd(const QZTRACK* track, int index) {
  const PlaybackSegment* next = SegmentAt(track, index + 1);
  return next ? next->start : INT64_MAX;
}

// The widest gap between two events that still counts as a cut: less than a
// frame of the view's rate, and never more than the snap distance.
int64_t Hairline(const TransitionView* view, int64_t snap) {
  if (!view || !(view->framesPerSecond > 0)) return 0;
  // At 25 fps a frame is 400000 units, so the limit is 399999, or the snap distance if that is
  // smaller. Zoomed in to a snap of 40000, only gaps up to 40000 count.
  const int64_t frame = static_cast<int64_t>(10000000.0 / view->framesPerSecond);
  return std::min(frame - 1, std::max<int64_t>(snap, 0));
}
// An empty segment (no event) shorter than the hairline.
bool IsHairlineGap(const QZTRACK* track, int index, int64_t hairline) {
  const PlaybackSegment* s = SegmentAt(track, index);
  if (!s || s->eventA || hairline <= 0) return false;
  const PlaybackSegment* next = SegmentAt(track, index + 1);
  return next && next->start - s->start <= hairline;
}

// These ids all mean that the edge has no plug-in: null, empty, the null GUID and the plain
// crossfade. The comparison ignores case.
bool IsNoTransitionId(const wchar_t* id) {
  return !id || !*id || !lstrcmpiW(id, kNullGuid) || !lstrcmpiW(id, kPlainCrossfade);
}

}  // namespace

AppTransitionPrefs* Transition_Prefs() { return &g_appPrefs.transitions; }
void Transition_ResetPrefs() {
  g_appPrefs.transitions = AppTransitionPrefs{};
  // The quick fade length lies outside the transitions block, so it is reset separately, from a
  // default-constructed AppPrefs.
  g_appPrefs.videoQuickFadeLength = AppPrefs{}.videoQuickFadeLength;
}
void Transition_SetHandlerView(const TransitionView* view) { g_handlerView = view ? *view : TransitionView{0, 0, 0.0}; }

int64_t Transition_SnapDistance(const TransitionView* view) {
  if (!view || view->visibleWidth <= 0) return 0;
  // With 100 s (1000000000 units) shown across 1000 pixels, 4 pixels cover 4000000 units, or 0.4
  // s.
  return std::llround(static_cast<double>(view->visibleDuration) * 4.0 / view->visibleWidth + 0.000000015);
}

// On entry *start holds the cut and *end is not read. A negative alignment puts the transition
// before the cut, a positive one after it, and zero centres it.
void Transition_PlaceAroundCut(int64_t* start, int64_t* end, const TransitionView* view, int64_t length) {
  const int64_t cut = *start;
  int64_t s = cut, e = cut;
  const int alignment = g_appPrefs.transitions.alignment;
  if (alignment < 0) {
    s = cut - length;
  } else if (alignment > 0) {
    e = cut + length;
  } else {
    s = cut - length / 2;
    e = s + length;
  }
  // A transition that would begin before time 0 is moved to start at 0 and keeps its length.
  if (alignment <= 0 && s < 0) {
    e -= s;
    s = 0;
  }
  // The end is measured from the rounded start, so the length holds to within frame rounding. With
  // a cut at 10 s, 1 s centred and 25 fps, the start of 9.5 s is 237.5 frames and becomes frame
  // 238 (9.52 s); the end becomes 10.52 s.
  s = Quantize(view, s + 5000);
  e = Quantize(view, s + length);
  *start = s;
  *end = e;
}

// Leaves the record empty unless the segment holds two events. The overlap field stays 0, so
// applying this record trims the events to meet at the cut instead of crossfading them.
void Transition_RecordFromOverlap(const QZTRACK* track, int segmentIndex, CrossfadeRecord* record) {
  *record = {};
  const PlaybackSegment* segment = SegmentAt(track, segmentIndex);
  if (!segment || !segment->eventA || !segment->eventB) return;
  const int64_t segStart = segment->start, segEnd = SegmentEnd(track, segmentIndex);
  const int alignment = g_appPrefs.transitions.alignment;
  const int64_t cut = alignment < 0 ? segEnd : alignment > 0 ? segStart : segStart + (segEnd - segStart) / 2;
  QZEVENT* a = segment->eventA;
  QZEVENT* b = segment->eventB;
  // When the first event reaches at least as far as the second, the second ends at the cut and the
  // first starts there. Otherwise only the first event is changed: cut short if it began before
  // the segment, or started later if it began with it.
  if (End(a) >= End(b)) {
    record->left = b, record->leftEnd = cut;
    record->right = a, record->rightStart = cut;
  } else if (segStart != a->start) {
    record->left = a, record->leftEnd = cut;
  } else {
    record->right = a, record->rightStart = cut;
  }
}

// Looks for an overlap first, then a cut, then the event's own fades, and the first match wins.
// The output pointers may be null, and they are cleared before any early return.
int Transition_HitTest(const TransitionView* view, const QZTRACK* track, int64_t time, BOOL quickFade,
                       BOOL* hasTransition, QZEVENT** event, CrossfadeRecord* record, int* edgeKind, BOOL allowCut) {
  if (hasTransition) *hasTransition = FALSE;
  if (event) *event = nullptr;
  if (record) *record = {};
  if (edgeKind) *edgeKind = 0;
  if (!track || !track->playbackSegments || track->playbackSegments->count == 0) return 0;
  const int count = track->playbackSegments->count;
  int index = 0;
  // Takes the last segment that starts at or before the time, which relies on the segments being
  // in time order. A time before the first segment falls to segment 0.
  for (int i = 0; i < count; ++i)
    if (SegmentAt(track, i)->start <= time) index = i;
  // Reports the segment's first event; the segment's kind flag decides which of its edges is
  // meant. The record is filled only for a quick fade, so an ordinary transition on an existing
  // overlap leaves the event lengths alone.
  auto overlap = [&](int i) {
    const PlaybackSegment* s = SegmentAt(track, i);
    const int result = (s->kind & QZSEGMENT_FADE_OUT) ? kTransitionFadeOut : kTransitionFadeIn;
    const BOOL has = EdgeHoldsPlugIn(s->eventA, result);
    if (event) *event = s->eventA;
    if (hasTransition) *hasTransition = has;
    if (edgeKind) *edgeKind = has ? kEdgeOverlapWithTransition : kEdgeOverlapWithout;
    if (quickFade && record) Transition_RecordFromOverlap(track, i, record);
    return result;
  };
  const int64_t snap = Transition_SnapDistance(view);
  const int64_t hairline = Hairline(view, snap);
  // A pointer in a hairline gap between two events counts as at the end of the first.
  if (!SegmentAt(track, index)->eventA && index > 0 && IsHairlineGap(track, index, hairline) &&
      SegmentAt(track, index - 1)->eventA && !SegmentAt(track, index - 1)->eventB)
    --index;
  const PlaybackSegment* segment = SegmentAt(track, index);
  if (segment->eventA && segment->eventB) return overlap(index);
  QZEVENT* own = segment->eventA;
  if (!own) return 0;
  const int64_t segStart = segment->start, segEnd = SegmentEnd(track, index);
  // Picks the nearer boundary of the segment; a tie goes to the end. Segment 0 has no earlier
  // neighbour, so it uses its end.
  const bool useStart = index > 0 && (time - segStart) < (segEnd - time);
  const int64_t boundary = useStart ? segStart : segEnd;
  int neighbourIndex = useStart ? index - 1 : index + 1;
  // Events placed one after the other at slightly different frame rates may
  // leave a gap shorter than a frame between them: they touch as the user sees them.
  if (allowCut && IsHairlineGap(track, neighbourIndex, hairline)) neighbourIndex += useStart ? -1 : 1;
  const PlaybackSegment* neighbour = SegmentAt(track, neighbourIndex);
  if (neighbour && std::llabs(time - boundary) <= snap) {
    if (neighbour->eventA && neighbour->eventB) return overlap(neighbourIndex);
    if (allowCut && neighbour->eventA && neighbour->eventA != own) {
      // l is the event that starts first, whichever side the pointer is on, so the three cases
      // below need to handle one order only.
      QZEVENT* l = own->start <= neighbour->eventA->start ? own : neighbour->eventA;
      QZEVENT* r = l == own ? neighbour->eventA : own;
      int64_t s = boundary, e = boundary;
      Transition_PlaceAroundCut(&s, &e, view, quickFade ? g_appPrefs.videoQuickFadeLength : g_appPrefs.transitions.defaultSize);
      CrossfadeRecord made{};
      made.overlap = e - s;
      int result = 0;
      QZEVENT* hit = nullptr;
      // The events follow each other, with a gap from 0 up to the hairline. With no view the
      // hairline is 0, so only events that touch exactly pass.
      if (End(l) <= r->start && r->start - End(l) < hairline + 1) {
        result = kTransitionFadeIn, hit = r;
        // Only an event whose edge must move enters the record. For a cut at 10 s and a transition
        // from 9.52 s to 10.52 s, l is stretched to 10.52 s, r starts at 9.52 s and the overlap is
        // 1 s.
        if (e != End(l)) made.left = l, made.leftEnd = e;
        if (s != r->start) made.right = r, made.rightStart = s;
      } else if (r->start <= l->start && End(r) > End(l)) {
        result = kTransitionFadeOut, hit = l;
        made.left = l, made.leftEnd = e;
      } else if (r->start >= l->start && End(r) < End(l)) {
        result = kTransitionFadeIn, hit = r;
        made.right = r, made.rightStart = s;
      }
      if (result) {
        if (event) *event = hit;
        if (record) *record = made;
        if (edgeKind) *edgeKind = kEdgeCut;
        return result;
      }
    }
  }
  int result = 0;
  const int64_t inEnd = own->start + own->fade.fadeIn, outStart = End(own) - own->fade.fadeOut;
  // The hit zone reaches past the inner end of each fade by the snap distance, so an edge without
  // a fade can still be hit. Where the two zones meet, the fade-in wins.
  if (time >= own->start && time < inEnd + snap) result = kTransitionFadeIn;
  else if (time > outStart - snap && time <= End(own)) result = kTransitionFadeOut;
  if (!result) return 0;
  const BOOL has = EdgeHoldsPlugIn(own, result);
  if (event) *event = own;
  if (hasTransition) *hasTransition = has;
  // A fade length of 0 is reported as no fade even if the edge holds a plug-in; hasTransition
  // still tells that it does.
  if (edgeKind) *edgeKind = *EdgeFade(own, result) == 0 ? kEdgeNoFade : has ? kEdgeFadeWithTransition : kEdgeFadeWithout;
  return result;
}

HRESULT Transition_ApplyCrossfade(const CrossfadeRecord* record, QZPROJECT* project) {
  if (!record) return S_OK;
  HRESULT hr = S_OK;
  if (QZEVENT* left = record->left) {
    hr = UndoRecordEvent(project, left, kUndoKindEvent, 0);
    // Moving the end means changing the length alone. It is kept at 1 unit or more, even if
    // leftEnd lies at or before the event's start.
    int64_t length = std::max<int64_t>(1, record->leftEnd - left->start);
    hr = Event_SetStartAndLength(left, nullptr, &length, 2, nullptr, FALSE, FALSE);
    left->fade.fadeOut = record->overlap;
    left->fade.flags |= kFadeCreated;
  }
  if (QZEVENT* right = record->right) {
    hr = UndoRecordEvent(project, right, kUndoKindEvent, 0);
    // Positive when the start moves earlier, negative when it moves later. Only an earlier start
    // is limited, because it needs media from before the take's current offset.
    const int64_t wanted = right->start - record->rightStart;
    int64_t limited = wanted;
    if (!(right->flags & kEventNoMediaLimit) && right->activeTake) {
      int64_t offset = 0, mediaLength = 0;
      if (SUCCEEDED(Event_GetTakeRange(project, right, right->activeTake, &offset, &mediaLength, FALSE)))
        limited = std::min(limited, std::max<int64_t>(0, offset));
    }
    int64_t start = right->start - limited;
    int64_t length = std::max<int64_t>(1, right->length + limited);
    hr = Event_SetStartAndLength(right, &start, &length, 3, nullptr, FALSE, FALSE);
    // The fade-in shrinks by whatever the start could not move, so it still ends at rightStart +
    // overlap. Wanting 0.48 s from a start at 10 s with only 0.2 s of media ahead gives a start of
    // 9.8 s and a fade of 0.72 s instead of 1 s; both end at 10.52 s.
    right->fade.fadeIn = record->overlap + (limited - wanted);
    right->fade.savedFadeIn = right->fade.fadeIn;
    // The start stays in place here although the fade may change, so the revision and the change
    // bits are raised explicitly.
    if (limited == 0) {
      right->fade.flags |= kFadeStartEdited;
      RaiseRevision(right);
      Project_SetChanged(project, QZCHANGE_EVENT_POSITION);
      if (right->activeTake) Project_SetChanged(project, QZCHANGE_TRACK_EVENTS);
    }
    right->fade.flags |= kFadeCreated;
  }
  return hr;
}

// Gives an edge without a fade the default length, so that its transition has a span to run over.
// An existing fade keeps its length.
void Transition_EnsureFadeLength(QZEVENT* event, QZPROJECT* project, int edge) {
  if (!event || (edge != kTransitionFadeIn && edge != kTransitionFadeOut)) return;
  int64_t* fade = EdgeFade(event, edge);
  if (*fade != 0) return;
  *fade = g_appPrefs.transitions.defaultSize;
  event->fade.flags |= kFadeCreated;
  if (event->activeTake) Project_SetChanged(project, QZCHANGE_TRACK_EVENTS);
  Project_SetChanged(project, QZCHANGE_EVENT_POSITION);
}

void Transition_RememberRecent(const wchar_t* id, int kind) {
  if (kind != kVideoFxKindTransition || IsNoTransitionId(id)) return;
  for (const auto& standard : g_appPrefs.transitions.standard)
    if (!lstrcmpiW(id, standard)) return;
  int at = kTransitionRecentCount - 1;  // not in the list: the fifth is dropped
  for (int k = 0; k < kTransitionRecentCount; ++k)
    if (!lstrcmpiW(id, g_appPrefs.transitions.recent[k])) {
      at = k;
      break;
    }
  // Entries ahead of the found place move down one and the id goes in front. With A B C D E,
  // choosing C gives C A B D E, while a new F gives F A B C D and drops E.
  for (int k = at; k > 0; --k) std::memcpy(g_appPrefs.transitions.recent[k], g_appPrefs.transitions.recent[k - 1], sizeof(g_appPrefs.transitions.recent[k]));
  lstrcpynW(g_appPrefs.transitions.recent[0], id, kTransitionIdChars);
}

namespace {

// Holds the project's modify lock for its scope, or does nothing when take is FALSE. The unlock in
// the destructor covers the early returns of Transition_AddFromChoice.
class OptionalModifyLock {
 public:
  OptionalModifyLock(QZPROJECT* project, BOOL take) : project_(take ? project : nullptr) {
    if (project_) Project_Lock(project_, QZLOCK_MODIFY);
  }
  ~OptionalModifyLock() {
    if (project_) Project_Unlock(project_, QZLOCK_MODIFY);
  }
  OptionalModifyLock(const OptionalModifyLock&) = delete;
  OptionalModifyLock& operator=(const OptionalModifyLock&) = delete;

 private:
  QZPROJECT* project_;
};

}  // namespace

HRESULT Transition_AddFromChoice(QZPROJECT* project, QZEVENT* event, int edge, const VideoFxChoice* choice, BOOL lock,
                                 const CrossfadeRecord* record) {
  if (!project || !event || !choice) return E_POINTER;
  // The preview's outputs held first, then the project locked (let go the other way round).
  TransitionOutputHoldScope held(lock);
  OptionalModifyLock guard(project, lock);
  // A choice or edge that does not fit is not an error: 0 is returned before an undo step is
  // opened.
  if (!(choice->flags & kVideoFxChoiceUsable) || (choice->flags & kVideoFxChoiceSkip) || event->type != QZTRACK_VIDEO ||
      choice->descriptorKind != kVideoFxKindTransition || (edge != kTransitionFadeIn && edge != kTransitionFadeOut))
    return 0;
  HRESULT hr = UndoBegin(project, kTransitionUndoOp, EventTransitionsStepText());
  if (FAILED(hr)) return hr;
  hr = UndoRecordEvent(project, event, kUndoKindEvent, 0);
  if (FAILED(hr)) {
    UndoEnd(project, 0);
    return hr;
  }
  const int ownerKind = edge == kTransitionFadeOut ? kVideoFxOwnerFadeOut : kVideoFxOwnerFadeIn;
  CVideoEffectChain** holder = EdgeChain(event, edge);
  if (!*holder) *holder = new (std::nothrow) CVideoEffectChain();
  CVideoPluginInstance* instance = nullptr;
  // The chain is emptied first, so the edge ends up with the chosen plug-in as its only one.
  if (*holder && (*holder)->IsValid()) {
    (*holder)->RemoveAll();
    instance = (*holder)->Insert(choice->descriptor, -1, choice->presetIndex);
    RaiseRevision(event);
  }
  if (instance) {
    // The fade length must be set before AttachToOwner, which is handed that length. The crossfade
    // comes after and may replace it with the overlap.
    Transition_EnsureFadeLength(event, project, edge);
    Transition_RememberRecent(choice->name, choice->descriptorKind);  // the choice names the plug-in by its id
    instance->AttachToOwner(event, ownerKind, *EdgeFade(event, edge));
    hr = Transition_ApplyCrossfade(record, project);
    if (SUCCEEDED(hr)) UndoMarkModified(project);
  } else {
    hr = E_OUTOFMEMORY;
  }
  UndoEnd(project, 0);
  MarkTransitionChange(project);
  // The video FX window showing this edge shows its new transition.
  VideoFxWindow_ShowTransitionEdgeAgain(ownerKind, event);
  return hr;
}

HRESULT Transition_SetById(QZPROJECT* project, const CrossfadeRecord* record, QZEVENT* event, BOOL fadeOut,
                           const wchar_t* id) {
  if (!project || !event) return E_POINTER;
  const int edge = fadeOut ? kTransitionFadeOut : kTransitionFadeIn;
  const int ownerKind = fadeOut ? kVideoFxOwnerFadeOut : kVideoFxOwnerFadeIn;
  // A null descriptor means the edge is only emptied, whether the id stands for no transition or
  // was not found among the installed ones.
  const VideoPlugInDescriptor* descriptor =
      IsNoTransitionId(id) ? nullptr : VideoPluginList_FindById(id, kVideoFxKindTransition);
  if (event->type != QZTRACK_VIDEO) {
    // Only the overlap for other events, as an undo step of its own all the same.
    HRESULT hr = UndoBegin(project, kTransitionUndoOp, EventTransitionsStepText());
    if (FAILED(hr)) return hr;
    hr = Transition_ApplyCrossfade(record, project);
    if (SUCCEEDED(hr)) UndoMarkModified(project);
    UndoEnd(project, FAILED(hr));
    return hr;
  }
  HRESULT hr = UndoBegin(project, kTransitionUndoOp, EventTransitionsStepText());
  if (FAILED(hr)) return hr;
  hr = UndoRecordEvent(project, event, kUndoKindEvent, 0);
  if (FAILED(hr)) {
    UndoEnd(project, 0);
    return hr;
  }
  CVideoEffectChain** holder = EdgeChain(event, edge);
  if (*holder) (*holder)->RemoveAll();
  // Without a descriptor hr is still the success of the undo record, so the overlap below is
  // applied as well and a plain crossfade remains.
  if (descriptor) {
    CVideoPluginInstance* instance = nullptr;
    hr = CVideoEffectChain::InsertCreating(holder, descriptor, &instance, event, ownerKind, event->length, -1, 0);
    RaiseRevision(event);
    if (SUCCEEDED(hr)) Transition_EnsureFadeLength(event, project, edge);
  }
  if (SUCCEEDED(hr)) {
    hr = Transition_ApplyCrossfade(record, project);
    UndoMarkModified(project);
  }
  UndoEnd(project, 0);
  MarkTransitionChange(project);
  // The video FX window showing this edge shows what it holds now (nothing
  // when the edge became a plain crossfade).
  VideoFxWindow_ShowTransitionEdgeAgain(ownerKind, event);
  return hr;
}

HRESULT Transition_SetAtPosition(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time,
                                 const wchar_t* id) {
  BOOL has = FALSE;
  QZEVENT* event = nullptr;
  CrossfadeRecord record{};
  int kind = 0;
  // With cuts allowed, a cut yields a record that makes the events overlap. On an overlap or a
  // fade the record stays empty and only the chain and, if it was 0, the fade length change.
  const int hit = Transition_HitTest(view, track, time, FALSE, &has, &event, &record, &kind, TRUE);
  if (!hit) return 0;
  return Transition_SetById(project, &record, event, hit == kTransitionFadeOut, id);
}

namespace {

// The event of the track that overlaps `event`'s edge: for the fade-in the
// one running across its start, for the fade-out the one starting inside it.
QZEVENT* OverlapPartner(const QZTRACK* track, const QZEVENT* event, int edge) {
  const tQZLIST* list = track ? track->events : nullptr;
  QZEVENT* best = nullptr;
  for (int i = 0; list && i < list->count; ++i) {
    QZEVENT* other = *QzList_Item<QZEVENT*>(list, i);
    if (!other || other == event) continue;
    if (edge == kTransitionFadeIn) {
      if (other->start < event->start && End(other) > event->start && End(other) < End(event) &&
          (!best || End(other) > End(best)))
        best = other;
    } else if (other->start > event->start && other->start < End(event) && End(other) > End(event) &&
               (!best || other->start < best->start)) {
      best = other;
    }
  }
  return best;
}

// The chain object stays with the event, only its content goes; the revision rises only if there
// was something to remove.
void EmptyEdgeChain(QZEVENT* event, int edge) {
  CVideoEffectChain* chain = *EdgeChain(event, edge);
  if (chain && VideoEffectChain_Count(chain) > 0) {
    chain->RemoveAll();
    RaiseRevision(event);
  }
}

}  // namespace

HRESULT Transition_ConvertToCut(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time) {
  if (!project || !track) return E_POINTER;
  BOOL has = FALSE;
  QZEVENT* event = nullptr;
  int kind = 0;
  const int edge = Transition_HitTest(view, track, time, FALSE, &has, &event, nullptr, &kind, FALSE);
  // The S_FALSE returns all come before UndoBegin, so a time with nothing to convert leaves no
  // undo step.
  if (!edge || !event || (kind != kEdgeOverlapWithTransition && kind != kEdgeOverlapWithout)) return S_FALSE;
  QZEVENT* partner = OverlapPartner(track, event, edge);
  if (!partner) return S_FALSE;
  QZEVENT* left = edge == kTransitionFadeIn ? partner : event;
  QZEVENT* right = edge == kTransitionFadeIn ? event : partner;
  const int64_t from = right->start, to = End(left);
  const int alignment = g_appPrefs.transitions.alignment;
  // With the left event at 0 to 10 s and the right at 8 to 18 s, the cut falls at 10 s, 8 s or,
  // centred, 9 s.
  int64_t cut = alignment < 0 ? to : alignment > 0 ? from : Quantize(view, from + (to - from) / 2);
  // Frame rounding can leave a short overlap: at 25 fps the middle of 10.01 to 10.03 s rounds to
  // 10.04 s and is brought back to 10.03 s. The partner search guarantees from < to, as clamp
  // needs.
  cut = std::clamp(cut, from, to);
  // Both events must keep a length above zero.
  if (cut <= left->start || cut >= End(right)) return S_FALSE;
  HRESULT hr = UndoBegin(project, kTransitionUndoOp, nullptr);
  if (FAILED(hr)) return hr;
  // Both events are recorded before either is resized.
  hr = UndoRecordEvent(project, left, kUndoKindEvent, 0);
  if (SUCCEEDED(hr)) hr = UndoRecordEvent(project, right, kUndoKindEvent, 0);
  if (SUCCEEDED(hr)) {
    int64_t leftLength = cut - left->start;
    hr = Event_SetStartAndLength(left, nullptr, &leftLength, 2, nullptr, FALSE, FALSE);
  }
  if (SUCCEEDED(hr)) {
    int64_t rightStart = cut;
    // Taken from the old end, so the right event's end stays where it was while its start moves.
    int64_t rightLength = End(right) - cut;
    hr = Event_SetStartAndLength(right, &rightStart, &rightLength, 3, nullptr, FALSE, FALSE);
  }
  if (SUCCEEDED(hr)) {
    // The fades and chains are cleared only once both resizes have succeeded. The saved fade-in is
    // cleared along with the current one.
    left->fade.fadeOut = 0;
    right->fade.fadeIn = 0;
    right->fade.savedFadeIn = 0;
    left->fade.flags &= ~kFadeCreated;
    right->fade.flags &= ~kFadeCreated;
    EmptyEdgeChain(left, kTransitionFadeOut);
    EmptyEdgeChain(right, kTransitionFadeIn);
    RaiseRevision(left);
    RaiseRevision(right);
    Project_SetChanged(project, QZCHANGE_EVENT_POSITION);
    Project_SetChanged(project, QZCHANGE_TRACK_EVENTS);
    UndoMarkModified(project);
  }
  UndoEnd(project, FAILED(hr));
  MarkTransitionChange(project);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT Transition_OnChoice(QZPROJECT* project, void* holder, int holderKind, const VideoFxChoice* choice,
                            int64_t time) {
  // The holder is a track or an event depending on holderKind, so a wrong kind would make the cast
  // read the wrong type.
  QZTRACK* track = holderKind == kVideoFxOwnerTrack ? static_cast<QZTRACK*>(holder)
                   : holder                         ? static_cast<QZEVENT*>(holder)->track
                                                    : nullptr;
  if (!track) return 0;
  BOOL has = FALSE;
  QZEVENT* event = nullptr;
  CrossfadeRecord record{};
  int kind = 0;
  const int hit = Transition_HitTest(&g_handlerView, track, time, FALSE, &has, &event, &record, &kind, TRUE);
  if (!hit) return 0;
  // Near a neighbour the hit may fall on the other event. A choice made for one event is then
  // dropped, not applied to its neighbour.
  if (holderKind == kVideoFxOwnerEvent && event != holder) return 0;
  return Transition_AddFromChoice(project, event, hit, choice, TRUE, &record);
}

HRESULT Transition_ApplyToSelectedEvents(QZPROJECT* project, const TransitionView* view, QZEVENT* const* selected,
                                         int selectedCount, QZEVENT* droppedOn, int edge, const VideoFxChoice* choice,
                                         int mode) {
  if (!project || !choice || (edge != kTransitionFadeIn && edge != kTransitionFadeOut)) return 0;
  // The two fade modes leave cuts out, so a fade beside a touching event is still seen as a fade.
  // In the edges mode such an edge is reported as a cut, which that mode does not accept, so
  // touching edges are passed over.
  const bool cutsAllowed = mode == kTransitionModeOverlapWith || mode == kTransitionModeOverlaps ||
                           mode == kTransitionModeOverlapsAndCuts || mode == kTransitionModeEdges;
  for (int i = 0; i < selectedCount; ++i) {
    QZEVENT* e = selected[i];
    if (!e || e == droppedOn || e->type != QZTRACK_VIDEO || !e->track) continue;
    // An event's end already belongs to the next segment, so the fade-out is tested one unit
    // earlier.
    const int64_t at = edge == kTransitionFadeIn ? e->start : End(e) - 1;
    BOOL has = FALSE;
    QZEVENT* hitEvent = nullptr;
    CrossfadeRecord record{};
    int kind = 0;
    const int hit = Transition_HitTest(view, e->track, at, FALSE, &has, &hitEvent, &record, &kind, cutsAllowed);
    // Where two events follow each other, the hit is the later one's fade-in, so the earlier
    // event's fade-out is skipped there.
    if (hit != edge || hitEvent != e) continue;
    bool accepted = false;
    switch (mode) {
      case kTransitionModeOverlapWith: accepted = kind == kEdgeOverlapWithTransition; break;
      case kTransitionModeOverlaps: accepted = kind == kEdgeOverlapWithTransition || kind == kEdgeOverlapWithout; break;
      case kTransitionModeOverlapsAndCuts:
        accepted = kind == kEdgeOverlapWithTransition || kind == kEdgeOverlapWithout ||
                   (kind == kEdgeCut && !(record.left && record.left->fade.fadeOut) &&
                    !(record.right && record.right->fade.fadeIn));
        break;
      case kTransitionModeFadeWith: accepted = kind == kEdgeFadeWithTransition; break;
      case kTransitionModeFades: accepted = kind == kEdgeFadeWithTransition || kind == kEdgeFadeWithout; break;
      case kTransitionModeEdges:
        accepted = kind == kEdgeFadeWithTransition || kind == kEdgeFadeWithout || kind == kEdgeNoFade;
        break;
      default: break;
    }
    if (!accepted) continue;
    // The fade modes change only the event itself, so no neighbour may be stretched.
    if (mode >= kTransitionModeFadeWith) record = {};
    // The result is not checked, so a failure on one event does not stop the rest.
    Transition_AddFromChoice(project, e, edge, choice, FALSE, &record);
  }
  return 0;
}
