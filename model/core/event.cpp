/*
 * Makes track events, keeps them in start order, and finds, names and reflags them. A track holds
 * a list of pointers to event records sorted by Event_CompareOrder. Track_CreateEvent picks the
 * place, inserts a zeroed record and lets Event_Init fill it, while Track_AddEvent adds the length
 * afterwards. The time searches share one binary search over that order, so code that moves an
 * event has to sort the track again before relying on them. Edits to events run under the
 * project's modify lock and report what changed through Project_SetChanged, which
 * Event_ApplyChangeRule may extend.
 */
#include "model/core/event.h"

#include <cstdlib>

#include "kernel/text/qzname.h"
#include "model/core/eventsubrecords.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"

namespace {

// Reduces a 64-bit difference to -1, 0 or 1. Returning the difference itself as int would cut off
// the high half: two starts 0x100000000 apart would then compare as equal.
int Sign(int64_t value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

}  // namespace

namespace {
volatile LONG g_liveEvents = 0;
}  // namespace

// The live count goes up only when the allocation succeeded, and Event_FreeRecord ignores null, so
// the two stay balanced.
QZEVENT* Event_AllocRecord() {
  auto* event = static_cast<QZEVENT*>(App_AllocZeroed(sizeof(QZEVENT)));
  if (event) InterlockedIncrement(&g_liveEvents);
  return event;
}

// Gives back the record's memory alone. The name, takes and other things the event points to have
// to be released before this call, since their pointers go with the record.
void Event_FreeRecord(QZEVENT* event) {
  if (!event) return;
  App_FreeZeroed(event);
  InterlockedDecrement(&g_liveEvents);
}

int32_t Event_LiveCount() { return g_liveEvents; }

QZPROJECT* Event_GetProject(const QZEVENT* event) {
  return event && event->track ? event->track->project : nullptr;
}

// The event's own flag or its track's flag is enough. The callers here set their own change bit
// first and call this while they still hold the modify lock.
void Event_ApplyChangeRule(QZEVENT* event) {
  if (!event || !event->track) return;
  if ((event->flags & QZEVENT_F_EXTENTS) || (event->track->flags & QZTRACK_F_EVENT_EXTENTS))
    Project_SetChanged(event->track->project, QZCHANGE_EVENT_EXTENTS);
}

// The arguments point to list slots, which are themselves event pointers, hence the double
// indirection. Earlier starts come first; at equal starts the longer event comes first. With both
// starting at 10, length 8 sorts before length 5.
int Event_CompareOrder(void*, const void* a, const void* b) {
  const QZEVENT* x = *static_cast<QZEVENT* const*>(a);
  const QZEVENT* y = *static_cast<QZEVENT* const*>(b);
  if (x->start != y->start) return Sign(x->start - y->start);
  return Sign(y->length - x->length);
}

// For type 2 with the loop preference on, the result is 0x30000000 | 0x10000 | 0x100 = 0x30010100.
// Type 5 with it off gets just 0x30000000.
uint32_t Event_GetDefaultFlags(int type) {
  uint32_t flags = QZEVENT_F_PITCH_MODE;
  if (type == 2 || type == 3 || type == 4) flags |= QZEVENT_F_AUTOFADES;
  if (g_appPrefs.loopDefault & 1) flags |= QZEVENT_F_LOOP;
  return flags;
}

// Gains start at 1.0 because the cleared value of 0 would silence the event. The two middle curves
// take the opposite sign only when the preferred curve is 2 or -2: a preference of 2 gives 2, -2,
// -2, 2, while 1 gives 1 in all four places.
void Event_InitFadeRecord(QZFADERECORD* record, int type) {
  *record = QZFADERECORD{};
  record->flags = QZFADE_F_CREATED;
  record->gain = 1.0f;
  record->normalizeGain = 1.0f;
  int32_t c = type == 3 ? g_appPrefs.defaultFadeCurveVideo : g_appPrefs.defaultFadeCurveAudio;
  int32_t s = (c == 2 || c == -2) ? -1 : 1;
  record->curves[0] = c;
  record->curves[1] = c * s;
  record->curves[2] = c * s;
  record->curves[3] = c;
}

// The old name is freed in any case, so text that QzPrepareName turns down leaves the event
// unnamed, with S_OK. The name must come from malloc, as it is released here with free.
HRESULT Event_SetName(QZPROJECT* project, QZTRACK* /*track*/, QZEVENT* event, const wchar_t* text) {
  if (!event) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  std::free(event->name);
  event->name = nullptr;
  HRESULT hr = S_OK;
  wchar_t buffer[QZEVENT_NAME_MAX + 1];
  if (QzPrepareName(text, buffer, QZEVENT_NAME_MAX + 1)) {
    int length = lstrlenW(buffer);
    event->name = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (event->name)
      lstrcpyW(event->name, buffer);
    else
      hr = E_OUTOFMEMORY;
  }
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  Event_ApplyChangeRule(event);
  return hr;
}

// Expects a zeroed record from Event_AllocRecord, since it sets only the fields whose first value
// is not zero or has to be certain. The length is not among them and stays 0 until a caller sets
// it.
HRESULT Event_Init(QZEVENT* event, QZPROJECT* project, QZTRACK* track, int type, int64_t start, const wchar_t* name) {
  if (!event || !project || !track) return E_POINTER;
  // The type selects the member of the union filled below, and an event has to be of its track's
  // type.
  if (type != track->type) return E_FAIL;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  event->rate = 1.0;
  event->start = start;
  event->tag = QZEVENT_TAG;
  event->type = type;
  event->track = track;
  event->persistedWord = -1;
  event->flags = Event_GetDefaultFlags(type);
  event->flags2 = 0;
  event->identity = Project_NewEventIdentity(project, type);
  event->revision = 1;
  Event_InitFadeRecord(&event->fade, type);
  EnvelopeList_Init(&event->envelopes, event);
  HRESULT hr = GenericMetadataContainer_Init(&event->metadata);
  if (FAILED(hr)) return hr;
  // The sub-records share one union, so exactly one case may write to it. The default flags must
  // already be set here, because the video case clears a bit in them.
  switch (type) {
    case 2: Event_InitAudioRecord(&event->audio); break;
    case 3:
      event->flags &= ~QZEVENT_F_EXTENTS;
      Event_InitVideoRecord(&event->video, event);
      break;
    case 4: event->subKind = 40; break;
    case 5: event->subKind = 41; break;
  }
  // Points into the event itself. A bytewise copy of an event would still point to the source's
  // callback record, so a copy has to set this pointer again.
  event->callbacks = &event->callbackRecord;
  // Event_SetName takes the modify lock once more while it is held here, so the lock has to allow
  // nesting.
  if (name) Event_SetName(project, track, event, name);
  Track_MarkEventsChanged(track);
  return S_OK;
}

// On success *out is the new event, which the track's list already holds. *out is cleared first,
// so it is null after every later failure.
HRESULT Track_CreateEvent(QZEVENT** out, QZPROJECT* project, QZTRACK* track, int type, int64_t start,
                          const wchar_t* name, int64_t probeLength) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!project || !track || !track->events) return E_POINTER;
  if (track->project != project) return E_INVALIDARG;
  if (type != track->type) return E_FAIL;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  QZEVENT probe{};
  probe.start = start;
  probe.length = probeLength;
  QZEVENT* probePtr = &probe;
  int index = QzList_FindSortedInsertIndexRange(track->events, &probePtr, 0, -1, Event_CompareOrder);
  if (index < 0) index = track->events->count;
  QZEVENT* event = Event_AllocRecord();
  if (!event) return E_OUTOFMEMORY;
  // The record enters the list before it is filled, with a start of 0 until Event_Init runs. The
  // lock held across both steps keeps other lock holders from seeing it out of order.
  HRESULT hr = QzList_InsertList(track->events, index, &event, 1);
  if (FAILED(hr)) {
    Event_FreeRecord(event);
    return hr;
  }
  hr = Event_Init(event, project, track, type, start, name);
  if (FAILED(hr)) return hr;  // the event stays in the list, as created so far
  *out = event;
  Project_SetChanged(project, QZCHANGE_EVENTS_ADDED);
  Event_ApplyChangeRule(event);
  return hr;
}

// The event is created without a name and with length 0, then gets its length. A length of 0 or
// less asks for the project's default length.
HRESULT Track_AddEvent(QZEVENT** out, QZPROJECT* project, QZTRACK* track, int64_t start, int64_t length) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!track) return E_POINTER;
  HRESULT hr = Track_CreateEvent(out, project, track, track->type, start, nullptr, 0);
  if (FAILED(hr)) return hr;
  (*out)->length = length > 0 ? length : Project_GetDefaultEventLength(project);
  Track_MarkEventsChanged(track);
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  return hr;
}

// To be called after starts or lengths were changed directly, because the searches by time assume
// sorted order. It takes no project lock itself.
HRESULT Track_SortEvents(QZTRACK* track) {
  if (!track || !track->events) return E_POINTER;
  HRESULT hr = QzList_Sort(track->events, nullptr, Event_CompareOrder);
  Project_SetChanged(track->project, QZCHANGE_EVENT_ORDER);
  return hr;
}

// The first index whose event starts after the time (the sorted insertion
// place). An interpolated guess, widened by doubling steps until it brackets
// the place, then a binary search inside the bracket: a few probes for evenly
// spread events, never more than about twice the probes of a plain search.
static int UpperBoundByStart(const tQZLIST* list, int64_t time) {
  const int n = list->count;
  if (n <= 0) return 0;
  QZEVENT* const* items = static_cast<QZEVENT* const*>(list->items);
  const int64_t first = items[0]->start, last = items[n - 1]->start;
  if (time < first) return 0;
  // Together with the test before it, this ensures that first < last from here on, so the division
  // below cannot be by zero.
  if (time >= last) return n;
  // With starts 0, 10, 20, 30 and time 15 the guess is 15 / 30 * 3 = 1.5, cut to 1. Item 1 starts
  // at 10, item 2 at 20 is already later, so the bracket is 1 to 2 and the result is 2.
  int guess = static_cast<int>(static_cast<double>(time - first) / static_cast<double>(last - first) * (n - 1));
  guess = guess < 0 ? 0 : guess > n - 1 ? n - 1 : guess;
  int lo, hi;  // items[lo] starts at or before the time, items[hi] (or the end) after it
  if (items[guess]->start <= time) {
    lo = guess;
    int step = 1;
    hi = lo + 1;
    while (hi < n && items[hi]->start <= time) {
      lo = hi;
      step *= 2;
      hi = lo + step;
    }
    // The last step may jump past the end; n then stands for an imaginary item later than any
    // time.
    if (hi > n) hi = n;
  } else {
    hi = guess;
    int step = 1;
    lo = hi - 1;
    while (lo > 0 && items[lo]->start > time) {
      hi = lo;
      step *= 2;
      lo = hi - step;
    }
    // Index 0 is a valid lower bound without a probe, because times before the first start have
    // already returned.
    if (lo < 0) lo = 0;
  }
  // Items up to lo are known to start at or before the time, and hi is known to be later or the
  // end, so the answer lies between lo + 1 and hi inclusive.
  int l = lo + 1, h = hi;
  while (l < h) {
    int mid = l + (h - l) / 2;
    if (items[mid]->start <= time)
      l = mid + 1;
    else
      h = mid;
  }
  return l;
}

// Events that start exactly at the time count as before it, so the index is behind all of them. -1
// means there is no list, while an empty list gives 0.
int Track_FindInsertIndexForTime(const QZTRACK* track, int64_t time) {
  if (!track || !track->events) return -1;
  return UpperBoundByStart(track->events, time);
}

QZEVENT* Track_FindEventAtTime(const QZTRACK* track, int64_t time) {
  // Back from the insertion place to the latest-starting event that covers the
  // time; back steps happen only across overlapping events or gaps.
  if (!track || !track->events) return nullptr;
  // An event's end is exclusive: start 10 and length 5 covers 10 to 14. A zero-length event
  // therefore never matches. In a gap the walk goes down to index 0, since a long early event may
  // still reach the time.
  for (int i = UpperBoundByStart(track->events, time) - 1; i >= 0; --i) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    if (time < event->start + event->length) return event;
  }
  return nullptr;
}

int Track_IndexOfEvent(const QZTRACK* track, const QZEVENT* event) {
  if (!track || !track->events || !event) return -1;
  const tQZLIST* list = track->events;
  QZEVENT* const* items = static_cast<QZEVENT* const*>(list->items);
  // Times are integers, so starting after start - 1 is the same as starting at or after start. The
  // loop then tells apart events that share the start by their address.
  int i = UpperBoundByStart(list, event->start - 1);  // first event starting at or after its start
  for (; i < list->count && items[i]->start == event->start; ++i)
    if (items[i] == event) return i;
  return QzList_FindSpecificItemRange(list, 0, -1, event);
}

int Track_FindEventIndex(QZPROJECT* project, const QZEVENT* event) {
  if (!event || !event->track || !event->track->events) return -1;
  Project_Lock(project, QZLOCK_READ);
  int index = Track_IndexOfEvent(event->track, event);
  Project_Unlock(project, QZLOCK_READ);
  return index;
}

// Ranges are pairs of start and length. For {10, 20} and {25, 10} the reach is 10 + 20 - 25 = 5,
// so the overlap is {25, 5}. Ranges that only touch have a reach of 0 and do not intersect;
// overlap is then left unwritten.
int Range_Intersect(int64_t overlap[2], const int64_t a[2], const int64_t b[2]) {
  int64_t start, length;
  if (a[0] < b[0]) {
    start = b[0];
    int64_t reach = a[0] + a[1] - b[0];
    length = reach < b[1] ? reach : b[1];
  } else {
    start = a[0];
    int64_t reach = b[0] + b[1] - a[0];
    length = reach < a[1] ? reach : a[1];
  }
  if (length <= 0) return 0;
  if (overlap) {
    overlap[0] = start;
    overlap[1] = length;
  }
  return 1;
}

// Returns the first matching index from first on, so passing the last result plus one continues
// the walk. A negative first starts at 0, and a negative rangeLength extends the range to the
// track's endTime.
int Track_FindEventInRange(QZPROJECT*, const QZTRACK* track, int first, int64_t rangeStart, int64_t rangeLength,
                           int64_t overlap[2]) {
  if (!track || !track->events) return -1;
  if (rangeLength < 0) rangeLength = track->endTime - rangeStart;
  if (rangeLength <= 0) return -1;
  const int64_t range[2] = {rangeStart, rangeLength};
  int64_t rangeEnd = rangeStart + rangeLength;
  for (int i = first < 0 ? 0 : first; i < track->events->count; ++i) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    // Start order lets the search stop here, as no later event can start inside the range.
    if (event->start >= rangeEnd) return -1;
    if (event->length > 0) {
      const int64_t span[2] = {event->start, event->length};
      // Range_Intersect never reports an empty overlap, so zero-length events are handled apart:
      // they match when their start lies inside the range, with the end excluded, and give an
      // overlap of length 0.
      if (Range_Intersect(overlap, range, span)) return i;
    } else if (event->length == 0 && rangeStart <= event->start && event->start <= rangeEnd - 1) {
      if (overlap) {
        overlap[0] = event->start;
        overlap[1] = 0;
      }
      return i;
    }
  }
  return -1;
}

// Every event is looked at, because start order says nothing about ends: an early long event may
// outlast the last one. Unbounded events do not count, and a track without others ends at 0.
int64_t Track_GetEnd(QZPROJECT* project, const QZTRACK* track) {
  if (!track || !track->events) return 0;
  Project_Lock(project, QZLOCK_READ);
  int64_t end = 0;
  for (int i = 0; i < track->events->count; ++i) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    if (event->length == QZEVENT_UNBOUNDED) continue;
    if (event->start + event->length > end) end = event->start + event->length;
  }
  Project_Unlock(project, QZLOCK_READ);
  return end;
}

// Among the events earlier in the list, picks the one with the latest end that still lies before
// this event's end. For an event from 20 to 30 and earlier ones 0 to 12, 5 to 25 and 10 to 40, it
// is 5 to 25; the last one is passed over because it outlasts the event. On equal ends the first
// in the list wins.
QZEVENT* Event_FindPredecessor(const QZEVENT* event) {
  if (!event || !event->track || !event->track->events) return nullptr;
  tQZLIST* events = event->track->events;
  int index = QzList_FindSpecificItemRange(events, 0, -1, event);
  int64_t end = event->start + event->length;
  QZEVENT* best = nullptr;
  int64_t bestEnd = 0;
  for (int i = 0; i < index; ++i) {
    QZEVENT* other = *QzList_Item<QZEVENT*>(events, i);
    int64_t otherEnd = other->start + other->length;
    if (otherEnd <= 0 || otherEnd >= end) continue;
    if (!best || otherEnd > bestEnd) {
      best = other;
      bestEnd = otherEnd;
    }
  }
  return best;
}

// The inverse of Event_FindPredecessor, not simply the next item. With A from 0 to 10, B from 5 to
// 8 and C from 9 to 20, the successor of A is C, since A outlasts B. Each candidate costs a full
// predecessor search, so this is slow on long tracks.
QZEVENT* Event_FindSuccessor(const QZEVENT* event) {
  if (!event || !event->track || !event->track->events) return nullptr;
  tQZLIST* events = event->track->events;
  int index = QzList_FindSpecificItemRange(events, 0, -1, event);
  if (index < 0) return nullptr;
  for (int i = index + 1; i < events->count; ++i) {
    QZEVENT* other = *QzList_Item<QZEVENT*>(events, i);
    if (Event_FindPredecessor(other) == event) return other;
  }
  return nullptr;
}

namespace {
// The context serves only as a yes or no for ascending order and is never dereferenced. Events
// without a track count as track -1 and so come first when ascending.
int CompareByTrackAndStart(void* context, const void* a, const void* b) {
  const QZEVENT* x = *static_cast<QZEVENT* const*>(a);
  const QZEVENT* y = *static_cast<QZEVENT* const*>(b);
  int tx = x->track ? x->track->listIndex : -1, ty = y->track ? y->track->listIndex : -1;
  int order = tx != ty ? (tx < ty ? -1 : 1) : Sign(x->start - y->start);
  return context ? order : -order;
}
}  // namespace

HRESULT Events_SortByTrackAndStart(tQZLIST* list, BOOL ascending) {
  if (!list) return E_POINTER;
  return QzList_Sort(list, ascending ? reinterpret_cast<void*>(1) : nullptr, CompareByTrackAndStart);
}

// Text starting with $ is an address with numbers from 1: "$2$3" is the third event of the second
// track. Such text is never looked up as a name. Other text is compared with event names without
// regard to case, and the first match in track and list order wins.
QZEVENT* Project_FindEvent(const QZPROJECT* project, const wchar_t* text) {
  if (!project || !project->tracks || !text) return nullptr;
  if (text[0] == L'$') {
    wchar_t copy[40];
    lstrcpynW(copy, text + 1, 40);
    wchar_t* second = nullptr;
    for (wchar_t* p = copy; *p; ++p)
      if (*p == L'$') {
        *p = 0;
        second = p + 1;
        break;
      }
    if (!second) return nullptr;
    // _wtoi gives 0 for text that is not a number, which the range checks below then refuse.
    int trackNumber = _wtoi(copy), eventNumber = _wtoi(second);
    if (trackNumber < 1 || trackNumber > project->tracks->count) return nullptr;
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, trackNumber - 1);
    if (eventNumber < 1 || eventNumber > track->events->count) return nullptr;
    return *QzList_Item<QZEVENT*>(track->events, eventNumber - 1);
  }
  for (int t = 0; t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int i = 0; i < track->events->count; ++i) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
      if (event->name && lstrcmpiW(event->name, text) == 0) return event;
    }
  }
  return nullptr;
}

// Only bits in the mask change. Flags 0x102 with values 0x1 and mask 0x3 become 0x101. S_FALSE
// means the bits already had these values and nothing was touched.
HRESULT Event_ChangeFlags(QZEVENT* event, uint32_t values, uint32_t mask) {
  if (!event) return E_POINTER;
  if ((values & mask) == (event->flags & mask)) return S_FALSE;
  QZPROJECT* project = Event_GetProject(event);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  uint32_t old = event->flags;
  event->flags = (old & ~mask) | (values & mask);
  Project_SetChanged(project, QZCHANGE_EVENT_PLAYBACK);
  uint32_t changed = old ^ event->flags;
  // Only switching looping on rewrites the takes; switching it off leaves their offsets and
  // lengths as they are.
  if ((changed & QZEVENT_F_LOOP) && (event->flags & QZEVENT_F_LOOP)) {
    for (int i = Event_GetTakeCount(event) - 1; i >= 0; --i) {
      QZTAKE* take = Event_GetTake(event, i);
      if (!take || !Take_GetStream(take)) continue;
      int64_t span = Take_MediaSpan(event, take);
      // Keeps the remainder below from dividing by zero.
      if (span < 1) span = 1;
      // Brings the offset into one pass of the media. The remainder keeps the sign of the offset,
      // hence the correction: with span 100, an offset of -30 becomes 70 and the length 30, and
      // 250 becomes 50 with length 50.
      int64_t offset = take->offset % span;
      if (offset < 0) offset += span;
      take->offset = offset;
      take->length = span - offset;
    }
  }
  if (changed & (QZEVENT_F_CONTENT | QZEVENT_F_MUTE | QZEVENT_F_LOOP)) Track_MarkEventsChanged(event->track);
  Event_ApplyChangeRule(event);
  return S_OK;
}

// The revision goes up even when the flags already had the wanted values. One lock bit in the mask
// is enough to leave the revision alone.
HRESULT Event_ChangeFlagsAndTouch(QZEVENT* event, uint32_t mask, BOOL on) {
  if (!event) return E_POINTER;
  HRESULT hr = Event_ChangeFlags(event, on ? mask : 0, mask);
  if (!(mask & (QZEVENT_F_LOCKED | QZEVENT_F_POSITION_LOCK))) Revision_Bump(event->revision);
  return hr;
}

// The list may mix events and tracks, told apart by the tag in their first four bytes, so the tag
// has to stay the first member of both structures. Null entries and objects with another tag are
// skipped.
HRESULT Project_ChangeFlagsOfObjects(QZPROJECT* project, const tQZLIST* objects, uint32_t values, uint32_t mask) {
  if (!project || !objects) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int i = 0; i < objects->count; ++i) {
    void* object = *QzList_Item<void*>(objects, i);
    if (!object) continue;
    uint32_t tag = *static_cast<uint32_t*>(object);
    if (tag == QZEVENT_TAG) {
      Event_ChangeFlags(static_cast<QZEVENT*>(object), values, mask);
    } else if (tag == QZTRACK_TAG) {
      auto* track = static_cast<QZTRACK*>(object);  // the track setter comes with the track settings
      track->flags = (track->flags & ~mask) | (values & mask);
      Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
    }
  }
  return S_OK;
}
