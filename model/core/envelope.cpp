/*
 * Keeps envelopes as lists of points in time order, each with two point lists: the edit side
 * changes one while the engine side is pointed at the other. A change goes through
 * Envelope_PrepareEdit, which copies the engine's points into the spare list, and ends in
 * Envelope_Publish, which hands that list to the engine. Envelope_BeginEdit and Envelope_EndEdit
 * hold publishing back so that several changes appear as one. An EnvelopeList gathers envelopes by
 * type key and counts its changes. Released envelopes are destroyed at once or buried until a
 * flush, as the deferral decides.
 */
#include "model/core/envelope.h"

#include <cstring>
#include <new>
#include <vector>

#include "model/core/modeltesthooks.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzservice.h"
#include "model/core/envelopeeval.h"
#include "model/core/project.h"
#include "framework/appprefs.h"
#include "model/services/timelineview.h"
#include "model/services/audioengine.h"
#include "model/services/hostmixer.h"
#include "model/services/transport.h"

namespace {

constexpr DWORD kPointListFlags = 0x40000004;
constexpr DWORD kEnvelopeListFlags = 0x40000000;

// Capacity that holds `count` points with at least one point of room.
int32_t CapacityFor(int64_t count) {
  // Rounds to whole blocks and never to an exact fit: with a block of B points, B - 1 points give
  // B and B points give 2B.
  return static_cast<int32_t>((count / kEnvelopePointBlock + 1) * kEnvelopePointBlock);
}

bool NeedsGrowth(const Envelope* e, int32_t more) {
  const int64_t count = e->editPoints ? e->editPoints->count : 0;
  // Compares with the capacity recorded for the edit list, so FillList and Envelope_PrepareEdit
  // must update that record whenever they grow a list.
  return CapacityFor(count + more) > e->capacity[e->editIndex];
}

// Empties list `index` and fills it with `count` points, reserving room for `more`.
HRESULT FillList(Envelope* e, int index, const tQZENVELOPE_PT* points, int32_t count, int32_t more) {
  // The list is emptied before the points are read, so points must not lie in this same list. A
  // failure after the delete leaves the old contents gone.
  tQZLIST* list = e->lists[index];
  const int32_t capacity = CapacityFor(static_cast<int64_t>(count) + more);
  HRESULT hr = QzList_DeleteList(list, 0, -1, 0);
  if (FAILED(hr)) return hr;
  hr = QzList_GrowAllocated(list, capacity);
  if (FAILED(hr)) return hr;
  e->capacity[index] = capacity;
  return QzList_InsertList(list, 0, points, count);
}

// The index and the pointer describe the same list and must change together; Envelope_PrepareEdit
// and Envelope_Publish tell a private list from a shared one by the index alone.
void SetEditList(Envelope* e, int index) {
  e->editIndex = index;
  e->editPoints = e->lists[index];
}

// The list is made on first use. One that exists is left alone and reported as S_OK.
void EnsureEnvelopeList(EnvelopeList* list, HRESULT* hr) {
  *hr = S_OK;
  if (!list->envelopes)
    *hr = QzList_CreateExZ(&list->envelopes, sizeof(Envelope*), 64, 64, kEnvelopeListFlags, nullptr,
                           nullptr, nullptr);
}

// Envelopes removed while the engines may read them, oldest first, each with
// its place in the order of burials. They are freed only by a flush: a play's
// mix plan keeps the envelopes it was built with for the whole play (loop
// passes and jumps included), so no count of passes tells when one is no
// longer read. Any thread buries and frees; the graveyard's lock is a leaf:
// nothing else is taken while it is held (the envelopes are destroyed after
// it is let go).
struct BuriedEnvelope {
  uint64_t serial;
  Envelope* envelope;
};
SRWLOCK g_graveyardLock = SRWLOCK_INIT;
// Drawn under the same hold that appends the entry, so the graveyard stays sorted by serial and a
// flush can stop at the first one that is too new.
uint64_t g_nextBurial = 0;  // the serial of the next burial
// Made once and never freed: a release during the process's exit still finds it.
std::vector<BuriedEnvelope>& Graveyard() {
  static auto* graveyard = new std::vector<BuriedEnvelope>();
  return *graveyard;
}
class GraveyardLock {
 public:
  // An SRW lock cannot be taken again by the thread that holds it, so nothing inside a hold may
  // open a second one.
  explicit GraveyardLock(bool exclusive = true) : exclusive_(exclusive) {
    if (exclusive_) AcquireSRWLockExclusive(&g_graveyardLock);
    else AcquireSRWLockShared(&g_graveyardLock);
  }
  ~GraveyardLock() {
    if (exclusive_) ReleaseSRWLockExclusive(&g_graveyardLock);
    else ReleaseSRWLockShared(&g_graveyardLock);
  }
  GraveyardLock(const GraveyardLock&) = delete;
  GraveyardLock& operator=(const GraveyardLock&) = delete;

 private:
  const bool exclusive_;
};
// Counts envelopes from allocation to destruction, so buried ones are still included.
volatile LONG g_liveEnvelopes = 0;

// A negative countdown switches this off and zero fails each further creation. A value of 2 lets
// two creations through and fails the third.
bool AllocationMustFail() {
  if (g_modelTestHooks.envelopeFailCountdown < 0) return false;
  if (g_modelTestHooks.envelopeFailCountdown == 0) return true;
  InterlockedDecrement(&g_modelTestHooks.envelopeFailCountdown);
  return false;
}

// Adding or removing an envelope with one of these keys also reports QZCHANGE_ENVELOPES to the
// project.
bool IsPanKey(int32_t key) {
  return key == kEnvPan || key == kEnvSurroundFrontBack || key == kEnvSurroundSmoothness ||
         key == kEnvSurroundCenter;
}

// Without an installed deferral: defers while the transport plays or records,
// the host mixer holds the engine or the audio engine reads envelopes.
struct TransportDeferral final : IEnvelopeDeferral {
  BOOL MustDefer() override {
    return TransportClient_IsPlaying() || HostMixer_IsHeld() || AudioEngine_ReadsEnvelopes();
  }
};
QzService<IEnvelopeDeferral, TransportDeferral> g_deferral;

void BumpChangeCount(EnvelopeList* list) {
  // A state below 1 becomes 1, 5 becomes 6, and INT32_MAX stays put instead of overflowing.
  if (list->state < 1) list->state = 1;
  else if (list->state < INT32_MAX) ++list->state;
}

}  // namespace

namespace {

// A stored curve preference, or the factory value when it is no curve code.
int32_t CurvePreference(int32_t value, int32_t factory) {
  switch (value) {
    case kCurveHold: case kCurveLinear: case kCurveFast: case kCurveSlow: case kCurveSmooth: case kCurveSharp:
      return value;
    default:
      return factory;
  }
}

}  // namespace

// The preference is read when an envelope is created and kept in its defaultCurve, so a later
// change of preference does not reach existing envelopes. Mute ignores the preferences and holds.
int32_t EnvelopeType_DefaultCurve(int32_t typeKey) {
  switch (typeKey) {
    case kEnvVolume: case kEnvPan: case kEnvSurroundFrontBack: case kEnvSurroundSmoothness: case kEnvSurroundCenter:
      return CurvePreference(g_appPrefs.defaultEnvelopeCurveAudio, kCurveSmooth);
    case 29: case 30: case 32: case 33: case kEnvTransition: case kEnvVelocity:
      return CurvePreference(g_appPrefs.defaultEnvelopeCurveVideo, kCurveSmooth);
    case kEnvMute:
      return kCurveHold;
    default:
      break;
  }
  // Both ends are included, and keys named in the switch above never get here.
  if (typeKey >= 301 && typeKey <= 400) return CurvePreference(g_appPrefs.defaultFxAutomationCurve, kCurveLinear);
  return kCurveLinear;
}

HRESULT Envelope_Create(Envelope** out, float minimum, float maximum, float defaultValue,
                        int32_t typeKey, int32_t count, const tQZENVELOPE_PT* points) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (count < 0 || (count > 0 && !points)) return E_INVALIDARG;
  // GPTR zeroes the block, so the lists, owner, labels and point selection start out null and
  // Envelope_Destroy can take down a half-built envelope.
  auto* e = AllocationMustFail() ? nullptr
                                 : static_cast<Envelope*>(GlobalAlloc(GPTR, sizeof(Envelope)));
  if (!e) return E_OUTOFMEMORY;
  InterlockedIncrement(&g_liveEnvelopes);
  e->header = kEnvelopeHeaderWord;
  e->typeKey = typeKey;
  e->effectSlot = -1;
  e->paramType = 4;
  if (typeKey == kEnvMute) {
    e->paramType = 3;
    e->paramCaps = 1;
  }
  e->minimum = minimum;
  e->maximum = maximum;
  e->defaultValue = defaultValue;
  e->defaultCurve = EnvelopeType_DefaultCurve(typeKey);
  // Must come before the first step that can fail, because the failure path runs Envelope_Destroy,
  // which deletes this critical section.
  InitializeCriticalSection(&e->lock);
  HRESULT hr = S_OK;
  for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) {
    hr = QzList_CreateExZ(&e->lists[i], sizeof(tQZENVELOPE_PT), kEnvelopePointBlock,
                          kEnvelopePointBlock, kPointListFlags, nullptr, nullptr, nullptr);
    e->capacity[i] = kEnvelopePointBlock;
  }
  // Both sides start on list 0. Equal indexes mean that no private copy exists and the next edit
  // has to make one.
  SetEditList(e, 0);
  e->engineIndex = 0;
  e->enginePoints = e->lists[0];
  if (SUCCEEDED(hr)) {
    if (count > 0) {
      hr = FillList(e, 0, points, count, 0);
    } else {
      // Without given points the envelope gets one at time 0 with the default value, so it does
      // not start empty.
      tQZENVELOPE_PT first{};
      first.value = defaultValue;
      first.curve = e->defaultCurve;
      hr = FillList(e, 0, &first, 1, 0);
    }
  }
  if (FAILED(hr)) {
    Envelope_Destroy(e);
    return hr;
  }
  *out = e;
  return S_OK;
}

// Frees at once and does not take the envelope out of its list, so the caller must know that
// nothing reads or refers to it any more.
void Envelope_Destroy(Envelope* e) {
  if (!e) return;
  e->editPoints = nullptr;
  e->enginePoints = nullptr;
  DeleteCriticalSection(&e->lock);
  for (tQZLIST*& list : e->lists) {
    QzList_Destroy(list);
    list = nullptr;
  }
  QzList_Destroy(e->enumLabels);
  delete[] e->pointSelection;
  GlobalFree(e);
  InterlockedDecrement(&g_liveEnvelopes);
}

// Leaves the owner's list untouched: callers remove the entry or drop the whole list themselves.
// The owner is counted as changed before the link is cut, since a buried envelope may outlive it.
void Envelope_Release(Envelope* e) {
  if (!e) return;
  if (e->owner) BumpChangeCount(e->owner);
  e->owner = nullptr;
  if (g_deferral->MustDefer()) Envelope_DeferFree(e);
  else Envelope_Destroy(e);
}

IEnvelopeDeferral* Envelope_InstallDeferral(IEnvelopeDeferral* deferral) { return g_deferral.Install(deferral); }

void Envelope_DeferFree(Envelope* e) {
  if (!e) return;
  bool buried = false;
  {
    GraveyardLock hold;
    try {
      Graveyard().push_back({g_nextBurial++, e});
      buried = true;
    } catch (const std::bad_alloc&) {
    }
  }
  if (!buried) Envelope_Destroy(e);  // nowhere to keep it
}

// Frees what was buried before the call, provided nothingReads agrees; a null callback means the
// caller vouches for that itself. The callback runs without the graveyard's lock, so envelopes may
// be buried meanwhile.
void Envelope_FlushDeferredWhen(BOOL (*nothingReads)(void* context), void* context) {
  uint64_t upTo = 0;
  {
    GraveyardLock hold;
    // With serials 0 to 4 buried this is 5. An envelope buried during the callback gets serial 5
    // and stays for a later flush.
    upTo = g_nextBurial;
  }
  // A reader of an envelope buried before this point was made before the
  // burial: when none is left now, none can still read one of them.
  if (nothingReads && !nothingReads(context)) return;
  std::vector<BuriedEnvelope> taken;
  {
    GraveyardLock hold;
    std::vector<BuriedEnvelope>& graveyard = Graveyard();
    size_t count = 0;
    while (count < graveyard.size() && graveyard[count].serial < upTo) ++count;
    if (count == graveyard.size()) {
      // Swapping needs no memory, so taking the whole graveyard cannot fail.
      taken.swap(graveyard);
    } else {
      try {
        // The copy comes before the erase: if it runs out of memory, the graveyard has not been
        // touched yet.
        taken.assign(graveyard.begin(), graveyard.begin() + ptrdiff_t(count));
        graveyard.erase(graveyard.begin(), graveyard.begin() + ptrdiff_t(count));
      } catch (const std::bad_alloc&) {
        taken.clear();  // they stay buried for a later flush
      }
    }
  }
  for (const BuriedEnvelope& b : taken) Envelope_Destroy(b.envelope);
}

// Asks nobody, so it suits only a moment when no reader of a buried envelope is left.
void Envelope_FlushDeferred() { Envelope_FlushDeferredWhen(nullptr, nullptr); }

int32_t Envelope_LiveCount() { return g_liveEnvelopes; }

void Envelope_FailAllocationsAfter(int32_t count) {
  InterlockedExchange(&g_modelTestHooks.envelopeFailCountdown, count < 0 ? -1 : count);
}

void EnvelopeList_Invalidate(const EnvelopeList* list) {
  if (!list || !list->viewServices) return;
  const auto* view = static_cast<const EnvelopeViewServices*>(list->viewServices);
  // Without a window or with an empty rectangle there is nothing to redraw.
  if (!view->window || list->displayRect.right <= list->displayRect.left ||
      list->displayRect.bottom <= list->displayRect.top)
    return;
  TimelineView_InvalidateArea(view->window, &list->displayRect);
}

int32_t Envelope_DeferredCount() {
  // A shared hold is enough, as only the size is read.
  GraveyardLock hold(false);
  return int32_t(Graveyard().size());
}

HRESULT EnvelopeList_Init(EnvelopeList* list, void* ownerRecord) {
  if (!list) return E_POINTER;
  list->kind = kEnvelopeListKind;
  list->ownerRecord = ownerRecord;
  // Without main view services the field keeps its value, and EnvelopeList_Invalidate does nothing
  // while it is null.
  if (EnvelopeViewServices* view = EnvelopeView_MainServices()) list->viewServices = view;
  return S_OK;
}

// A length of zero or less stands for a list without an end.
int64_t EnvelopeList_End(const EnvelopeList* list) { return list->length > 0 ? list->length : kEnvelopeEndless; }

// A null list or one without envelopes counts as 0, so loops over the count need no check of their
// own.
int32_t EnvelopeList_Count(const EnvelopeList* list) {
  return (list && QzList_IsListFast(list->envelopes)) ? list->envelopes->count : 0;
}

Envelope* EnvelopeList_At(const EnvelopeList* list, int32_t index) {
  if (index < 0 || index >= EnvelopeList_Count(list)) return nullptr;
  return *QzList_Item<Envelope*>(list->envelopes, index);
}

Envelope* EnvelopeList_Find(const EnvelopeList* list, int32_t typeKey) {
  const int32_t n = EnvelopeList_Count(list);
  for (int32_t i = 0; i < n; ++i) {
    Envelope* e = *QzList_Item<Envelope*>(list->envelopes, i);
    if (e && e->typeKey == typeKey) return e;
  }
  return nullptr;
}

// On S_OK the list holds the envelope and becomes its owner. On S_FALSE, when the type key is
// already present, or on an error, the envelope still belongs to the caller.
HRESULT EnvelopeList_Insert(EnvelopeList* list, Envelope* envelope, int32_t index) {
  if (!list || !envelope) return E_POINTER;
  if (EnvelopeList_Find(list, envelope->typeKey)) return S_FALSE;
  const bool created = !list->envelopes;
  HRESULT hr;
  EnsureEnvelopeList(list, &hr);
  if (FAILED(hr)) return hr;
  // With 3 entries, 3 is accepted and 4 becomes -1, which appends.
  if (index < -1 || index > list->envelopes->count) index = -1;
  hr = QzList_InsertList(list->envelopes, index, &envelope, 1);
  if (FAILED(hr)) {
    // A list made by this very call is taken down again, so a failed insert leaves the field null
    // as before.
    if (created && list->envelopes->count == 0) {
      QzList_Destroy(list->envelopes);
      list->envelopes = nullptr;
    }
    return hr;
  }
  envelope->owner = list;
  BumpChangeCount(list);
  return hr;
}

HRESULT EnvelopeList_InsertEnvelope(const EnvelopeInsertArgs* args) {
  if (!args) return E_POINTER;
  return EnvelopeList_Insert(args->list, args->envelope, args->position);
}

HRESULT EnvelopeList_Add(EnvelopeList* list, int64_t start, int64_t length, float minimum,
                         float maximum, float defaultValue, int32_t typeKey, int32_t count,
                         const tQZENVELOPE_PT* points) {
  if (!list) return E_POINTER;
  list->start = start;
  list->length = length;
  Envelope* e = nullptr;
  HRESULT hr = Envelope_Create(&e, minimum, maximum, defaultValue, typeKey, count, points);
  if (FAILED(hr)) return hr;
  hr = EnvelopeList_Insert(list, e, -1);
  // Tests for S_OK rather than FAILED because S_FALSE, a type key already present, also leaves the
  // new envelope without an owner.
  if (hr != S_OK) {
    Envelope_Destroy(e);
    return hr;
  }
  list->currentEnvelope = list->envelopes->count - 1;
  if (IsPanKey(typeKey)) Project_SetChanged(App_CurrentProject, QZCHANGE_ENVELOPES);
  return S_OK;
}

int EnvelopeList_Remove(EnvelopeList* list, void* /*automation*/, int32_t typeKey) {
  const int32_t n = EnvelopeList_Count(list);
  for (int32_t i = 0; i < n; ++i) {
    Envelope* e = *QzList_Item<Envelope*>(list->envelopes, i);
    if (e && e->typeKey == typeKey) {
      // The entry goes first, so the list no longer holds the pointer when the release may free
      // the envelope.
      QzList_DeleteList(list->envelopes, i, 1, 0);
      Envelope_Release(e);
      Project_SetChanged(App_CurrentProject,
                         QZCHANGE_TRACK_FLAGS | (IsPanKey(typeKey) ? QZCHANGE_ENVELOPES : 0u));
      return 1;
    }
  }
  return 0;
}

void EnvelopeList_Clear(EnvelopeList* list) {
  if (!list || !list->envelopes) return;
  // Each release counts a change on this list through the owner link, so the list itself must
  // outlive the loop.
  for (int32_t i = EnvelopeList_Count(list) - 1; i >= 0; --i)
    Envelope_Release(*QzList_Item<Envelope*>(list->envelopes, i));
  QzList_Destroy(list->envelopes);
  list->envelopes = nullptr;
}

// Moves the whole list by pointer, copying no envelopes. What the target held is released first,
// and the source is left without a list until its next insert makes one.
void EnvelopeList_TakeEnvelopes(EnvelopeList* to, EnvelopeList* from) {
  if (!to || !from || to == from) return;
  EnvelopeList_Clear(to);
  to->envelopes = from->envelopes;
  from->envelopes = nullptr;
  // The owner must follow the move, because Envelope_Release counts its change on whatever list
  // owner names.
  for (int32_t i = 0; i < EnvelopeList_Count(to); ++i)
    if (Envelope* e = *QzList_Item<Envelope*>(to->envelopes, i)) e->owner = to;
  BumpChangeCount(to);
}

void EnvelopeList_SetDisplayState(Envelope* entry, int32_t paramIndex, int32_t effectSlot,
                                  const uint32_t classIdWords[4]) {
  if (!entry) return;
  entry->paramIndex = paramIndex;
  entry->effectSlot = effectSlot;
  // A null classIdWords keeps the present class id; otherwise the four words fill the 16 bytes of
  // the GUID.
  if (classIdWords) std::memcpy(&entry->classId, classIdWords, sizeof(GUID));
}

void Envelope_BeginEdit(Envelope* e) {
  if (!e) return;
  // Only the outermost call starts a new bracket and clears the copy mark; inner calls just deepen
  // it.
  if (e->editDepth <= 0) {
    e->editDepth = 0;
    e->copiedInEdit = 0;
  }
  ++e->editDepth;
}

void Envelope_EndEdit(Envelope* e) {
  if (!e || e->editDepth <= 0) return;
  // After two begins the first end takes the depth from 2 to 1 and publishes nothing; the second
  // reaches 0 and publishes all changes together.
  if (--e->editDepth == 0) Envelope_Publish(e);
}

// Makes the edit list private and gives it room for more further points. Pointers to points
// fetched earlier must be fetched again afterwards, since the edit list may have switched or
// grown.
HRESULT Envelope_PrepareEdit(Envelope* e, int32_t more) {
  if (!e || !e->editPoints) return E_POINTER;
  if (more < 0) more = 0;
  if (e->editIndex != e->engineIndex) {
    // Already private: grow in place, nobody else reads this list.
    if (!NeedsGrowth(e, more)) return S_OK;
    const int32_t capacity = CapacityFor(static_cast<int64_t>(e->editPoints->count) + more);
    HRESULT hr = QzList_GrowAllocated(e->editPoints, capacity);
    if (FAILED(hr)) return hr;
    e->capacity[e->editIndex] = capacity;
    return S_OK;
  }
  // If the engine is on list 0 the spare is 1, and the other way round. The edit side moves over
  // only after the copy has succeeded, so a failure leaves it on the engine's points.
  const int spare = 1 - e->engineIndex;
  HRESULT hr = FillList(e, spare, static_cast<const tQZENVELOPE_PT*>(e->enginePoints->items),
                        e->enginePoints->count, more);
  if (FAILED(hr)) return hr;
  SetEditList(e, spare);
  if (e->editDepth > 0) e->copiedInEdit = 1;
  return S_OK;
}

// Does nothing inside an edit bracket or when no private copy exists. Afterwards both sides share
// one list again, so the next edit copies once more.
void Envelope_Publish(Envelope* e) {
  if (!e || e->editDepth > 0 || e->editIndex == e->engineIndex) return;
  // Index and pointer change under the lock, so a reader that takes it sees a matching pair.
  EnterCriticalSection(&e->lock);
  e->engineIndex = e->editIndex;
  e->enginePoints = e->lists[e->engineIndex];
  LeaveCriticalSection(&e->lock);
}

int32_t Envelope_PointCount(const Envelope* e) {
  return (e && e->editPoints) ? e->editPoints->count : 0;
}

const tQZENVELOPE_PT* Envelope_Points(const Envelope* e) {
  return (e && e->editPoints) ? static_cast<const tQZENVELOPE_PT*>(e->editPoints->items) : nullptr;
}

// An index of -1 appends. The time is not checked against the neighbours, so the caller must
// choose an index that keeps the points in time order.
HRESULT Envelope_InsertPointAt(Envelope* e, int32_t index, const tQZENVELOPE_PT* point) {
  if (!e || !point) return E_POINTER;
  if (index < -1 || index > Envelope_PointCount(e)) return E_INVALIDARG;
  HRESULT hr = Envelope_PrepareEdit(e, 1);
  if (FAILED(hr)) return hr;
  hr = QzList_InsertList(e->editPoints, index, point, 1);
  Envelope_Publish(e);
  return hr;
}

// Returns the index of the new point, or -1 when none was added, which includes the case where
// overwrite changed an existing point.
int32_t Envelope_InsertPoint(EnvelopeList* list, Envelope* e, int64_t time, float value,
                             BOOL overwrite) {
  if (!e || !e->editPoints) return -1;
  const int32_t n = e->editPoints->count;
  const tQZENVELOPE_PT* pts = Envelope_Points(e);
  int32_t i = 0;
  for (; i < n; ++i) {
    if (pts[i].time == time) {
      if (overwrite) Envelope_SetPointValue(e, time, value);
      return -1;
    }
    // With points at 0, 10 and 20, a time of 15 stops at index 2, where the new point goes in.
    if (pts[i].time > time) break;
  }
  // A time before the first point adds nothing, so the first point stays first; with overwrite its
  // value is changed instead.
  if (i == 0 && n > 0) {
    if (overwrite) Envelope_SetPointValue(e, pts[0].time, value);
    return -1;
  }
  tQZENVELOPE_PT point{};
  point.time = time;
  point.value = value;
  // The new point takes the curve of the point before it. This is read before the insert, which
  // may switch lists and leave pts out of date.
  point.curve = i > 0 ? pts[i - 1].curve : e->defaultCurve;
  if (FAILED(Envelope_InsertPointAt(e, i, &point))) return -1;
  if (list && list->selectedCount > 0) {
    // Keeps the same points selected. With points 3 and 4 selected, an insert at 3 moves the start
    // to 4, one at 4 widens the selection to three points, and one at 5 changes nothing.
    if (list->selectedFirst >= i) ++list->selectedFirst;
    else if (i < list->selectedFirst + list->selectedCount) ++list->selectedCount;
  }
  return i;
}

int Envelope_DeletePoint(EnvelopeList* list, Envelope* e, int32_t index) {
  // Index 0 is refused, so the first point cannot be deleted and the envelope does not become
  // empty this way.
  if (!e || index <= 0 || index >= Envelope_PointCount(e)) return 0;
  if (FAILED(Envelope_PrepareEdit(e, 0))) return 0;
  if (list && list->selectedCount > 0) {
    // With points 3 and 4 selected, deleting 2 moves the start to 2, deleting 4 leaves one
    // selected, and deleting 5 changes nothing.
    if (index < list->selectedFirst) --list->selectedFirst;
    else if (index < list->selectedFirst + list->selectedCount) --list->selectedCount;
  }
  const HRESULT hr = QzList_DeleteList(e->editPoints, index, 1, 0);
  Envelope_Publish(e);
  return SUCCEEDED(hr) ? 1 : 0;
}

HRESULT Envelope_SetPointValueAndCurve(Envelope* e, int64_t time, float value, int32_t curve) {
  if (!e || !e->editPoints) return E_POINTER;
  const int32_t i = EnvelopePoints_IndexAtTime(e->editPoints, time);
  if (i < 0) return QZ_E_NOTFOUND;
  HRESULT hr = Envelope_PrepareEdit(e, 0);
  if (FAILED(hr)) return hr;
  // The index found earlier still holds because the copy keeps the order, but the pointer must be
  // taken now, from the private list.
  tQZENVELOPE_PT* p = QzList_Item<tQZENVELOPE_PT>(e->editPoints, i);
  p->value = value;
  p->curve = curve;
  Envelope_Publish(e);
  return S_OK;
}

// Looks up the point's present curve and passes it back unchanged. The time must belong to an
// existing point, otherwise QZ_E_NOTFOUND is returned.
HRESULT Envelope_SetPointValue(Envelope* e, int64_t time, float value) {
  if (!e || !e->editPoints) return E_POINTER;
  const int32_t i = EnvelopePoints_IndexAtTime(e->editPoints, time);
  if (i < 0) return QZ_E_NOTFOUND;
  return Envelope_SetPointValueAndCurve(e, time, value,
                                        QzList_Item<tQZENVELOPE_PT>(e->editPoints, i)->curve);
}

HRESULT Envelope_Reset(Envelope* e) {
  if (!e || !e->editPoints) return E_POINTER;
  // The copied points are dropped again by the refill, but the switch to a private list is needed
  // so that the engine's list is not emptied.
  HRESULT hr = Envelope_PrepareEdit(e, 0);
  if (FAILED(hr)) return hr;
  tQZENVELOPE_PT first{};
  first.value = e->defaultValue;
  first.curve = e->defaultCurve;
  hr = FillList(e, e->editIndex, &first, 1, 0);
  Envelope_Publish(e);
  return hr;
}

BOOL Envelope_HasPointAtTime(const Envelope* e, int64_t time) {
  const int32_t n = Envelope_PointCount(e);
  const tQZENVELOPE_PT* pts = Envelope_Points(e);
  for (int32_t i = 0; i < n; ++i) {
    if (pts[i].time == time) return TRUE;
    // The points are in time order, so the first later one ends the search.
    if (pts[i].time > time) break;
  }
  return FALSE;
}
