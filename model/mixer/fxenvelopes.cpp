/*
 * Keeps plug-in parameter envelopes tied to the right place in an FX chain, for tracks and buses
 * alike. The work is done on an EnvelopeList; the Track_ and Bus_ editing functions find that
 * list, take the project's modify lock and pass the list on, a bus keeping its list in its
 * bus-track context. Slot changes go through FxEnvelopes_MoveSlot, whose movedMark stops an
 * envelope from moving twice, so the marks must be cleared before each batch. Envelopes whose
 * plug-in left are removed at once or given a deletionMark that a later call acts on or clears.
 * Once a chain has been replaced, slots are matched again by class id.
 */
#include "model/mixer/fxenvelopes.h"

#include <medparam.h>

#include <new>

#include "model/services/fxwindows.h"
#include "model/services/hostmixer.h"
#include "model/services/transport.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/audio/qzfxguidmap.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channelviews.h"
#include "model/core/envelopeeval.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/mixer/trackfx.h"
#include "framework/appprefs.h"
#include "model/services/timelineview.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/mixer/busrowcontext.h"

namespace {

const IID kIidMediaParams = {0x6d6cbb61, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6e}};
const IID kIidMediaParamInfo = {0x6d6cbb60, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6d}};
// Bounds the slot loops and the class id array; a larger plug-in count is cut to 4096.
constexpr int32_t kMaxPlugins = 4096;

Envelope* At(const EnvelopeList* list, int32_t i) { return EnvelopeList_At(list, i); }

// An FX type key alone is not enough: effectSlot -1 means the envelope is bound to no chain
// position.
bool IsSlotFx(const Envelope* e) { return e && EnvelopeKey_IsFx(e->typeKey) && e->effectSlot != -1; }

// Owner records must start with their int32 kind, because it is read here before the record's real
// type is known. A null list or a missing record gives 0.
int32_t OwnerKind(const EnvelopeList* list) {
  return list && list->ownerRecord ? *static_cast<const int32_t*>(list->ownerRecord) : 0;
}

// The cast is valid only after the kind check. A track that is not an audio track counts as having
// no FX owner.
QZTRACK* OwnerTrack(const EnvelopeList* list) {
  if (OwnerKind(list) != kEnvelopeOwnerTrack) return nullptr;
  auto* track = static_cast<QZTRACK*>(list->ownerRecord);
  return track->type == QZTRACK_AUDIO ? track : nullptr;
}

MixerChannel* OwnerBus(const EnvelopeList* list) {
  if (OwnerKind(list) != kEnvelopeOwnerBus) return nullptr;
  return static_cast<const BusEnvelopeOwner*>(list->ownerRecord)->bus;
}

// Looks up only, with create FALSE, so asking about a bus never gives it a context. Callers have
// to handle null.
STrackViewBusContext* BusContext(QZPROJECT* project, MixerChannel* bus) {
  ChannelComponentFindArgs find{project, bus, kContextBusTrack, FALSE};
  return static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
}

// The list lies inside the context, so the pointer is good only as long as the bus keeps that
// context.
EnvelopeList* BusList(QZPROJECT* project, MixerChannel* bus) {
  STrackViewBusContext* context = BusContext(project, bus);
  return context ? &context->envelopes : nullptr;
}

// The entry list of the bus context for the current master bus mode, when it exists.
tQZLIST* BusEntries(QZPROJECT* project, STrackViewBusContext* context) {
  // Index 1 holds the entries for surround and index 0 those for the other modes. A null project
  // falls back to the one the context belongs to.
  if (!context) return nullptr;
  const int32_t mode = Project_GetMasterBusMode(project ? project : context->project);
  return context->fxAutomationEntries[mode == kMasterModeSurround ? 1 : 0];
}

void ClearMovedMarks(EnvelopeList* list) {
  for (int32_t i = 0, n = EnvelopeList_Count(list); i < n; ++i)
    if (Envelope* e = At(list, i)) e->movedMark = 0;
}

// Searches by key from 301 up, so "first" means the lowest type key present, not the first
// envelope in list order.
Envelope* FirstFxByKey(const EnvelopeList* list) {
  for (int32_t key = kEnvFxFirst; key <= kEnvFxLast; ++key)
    if (Envelope* e = EnvelopeList_Find(list, key)) return e;
  return nullptr;
}

// Goes by list order, and tests the slot only, not the type key.
Envelope* FirstOfSlot(const EnvelopeList* list, int32_t slot) {
  for (int32_t i = 0, n = EnvelopeList_Count(list); i < n; ++i)
    if (Envelope* e = At(list, i); e && e->effectSlot == slot) return e;
  return nullptr;
}

// Removes every envelope the predicate selects.
template <typename Pred>
void RemoveWhere(EnvelopeList* list, Pred pred) {
  // Runs from the end so that a removal does not shift the envelopes still to be visited. Removal
  // goes by type key, so this relies on a key occurring once in the list.
  for (int32_t i = EnvelopeList_Count(list) - 1; i >= 0; --i)
    if (Envelope* e = At(list, i); e && pred(e)) EnvelopeList_Remove(list, nullptr, e->typeKey);
}

HRESULT ForTrackList(QZTRACK* track, void (*op)(EnvelopeList*)) {
  if (!track) return E_POINTER;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  op(&track->envelopes);
  return S_OK;
}

// S_FALSE means the bus has no bus-track context and therefore no envelopes to work on. The modify
// lock covers the operation alone.
HRESULT ForBusList(QZPROJECT* project, MixerChannel* bus, void (*op)(EnvelopeList*), bool busesChanged) {
  if (!bus) return E_POINTER;
  EnvelopeList* list = BusList(project, bus);
  if (!list) return S_FALSE;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    op(list);
  }
  // Sent after the inner block has released the lock, so listeners do not run inside this
  // function's modify lock.
  if (busesChanged) Project_SetChanged(project, QZCHANGE_BUSES);
  return S_OK;
}

// The owner's graph (referenced) as FxEnvelope_GetPlugin reaches it.
HRESULT OwnerGraph(const EnvelopeList* list, CQzAudioGraph** graph) {
  *graph = nullptr;
  // The caller must release the graph in both cases. The track getter already hands out a
  // reference, while Bus_GetFxChain does not, hence the AddRef in the bus branch.
  if (QZTRACK* track = OwnerTrack(list)) {
    if (!Track_HasAudioFxChain(track)) return E_FAIL;
    *graph = Track_GetAudioFxChain(track);
    return *graph ? S_OK : E_FAIL;
  }
  if (OwnerKind(list) == kEnvelopeOwnerBus) {
    MixerChannel* bus = OwnerBus(list);
    // A bus without a graph also counts 0, so this test is what makes the AddRef below valid.
    if (Bus_GetFxCount(bus) == 0) return E_FAIL;
    *graph = Bus_GetFxChain(bus);
    (*graph)->AddRef();
    return S_OK;
  }
  return E_FAIL;
}

// The capacity is in characters and includes the terminator; longer text is cut, and null becomes
// an empty string.
void CopyText(wchar_t* to, size_t capacity, const wchar_t* from) {
  lstrcpynW(to, from ? from : L"", static_cast<int>(capacity));
}

}  // namespace

CQzAudioGraph* Bus_GetFxChain(const MixerChannel* bus) {
  return bus ? static_cast<CQzAudioGraph*>(bus->GetFxChain()) : nullptr;
}

int32_t Bus_GetFxCount(const MixerChannel* bus) {
  CQzAudioGraph* graph = Bus_GetFxChain(bus);
  return graph ? graph->Count() : 0;
}

// Queries.

BOOL EnvelopeList_HasFxEnvelope(const EnvelopeList* list) { return FirstFxByKey(list) ? TRUE : FALSE; }

// Compares against the lowest-keyed FX envelope only: with key 301 in slot 2 and key 302 in slot
// 0, slot 2 gives TRUE and slot 0 gives FALSE.
BOOL EnvelopeList_FirstFxEnvelopeIsInSlot(const EnvelopeList* list, int32_t slot) {
  const Envelope* e = FirstFxByKey(list);
  return e && e->effectSlot == slot ? TRUE : FALSE;
}

BOOL Track_FirstFxEnvelopeIsInSlot(const QZTRACK* track, int32_t slot) {
  return track ? EnvelopeList_FirstFxEnvelopeIsInSlot(&track->envelopes, slot) : FALSE;
}

BOOL Bus_FirstFxEnvelopeIsInSlot(QZPROJECT* project, MixerChannel* bus, int32_t slot) {
  return EnvelopeList_FirstFxEnvelopeIsInSlot(BusList(project, bus), slot);
}

// Any bound envelope counts, whatever its type key. The chain edits use this to skip renumbering
// when nothing is bound.
BOOL EnvelopeList_HasFxSlotEnvelope(const EnvelopeList* list) {
  for (int32_t i = 0, n = EnvelopeList_Count(list); i < n; ++i)
    if (const Envelope* e = At(list, i); e && e->effectSlot != -1) return TRUE;
  return FALSE;
}

int32_t EnvelopeList_GetFxCount(const EnvelopeList* list) {
  if (QZTRACK* track = OwnerTrack(list)) return std::max(Track_GetAudioFxCount(track), 0);
  if (OwnerKind(list) == kEnvelopeOwnerBus) return Bus_GetFxCount(OwnerBus(list));
  return 0;
}

// One envelope speaks for the whole slot, since EnvelopeList_ToggleFxSlotShown sets the flag alike
// on all of them. FALSE means hidden or absent; only `found` tells these apart, and it is left
// untouched when absent, so set it to 0 first.
BOOL EnvelopeList_IsFxSlotShown(const EnvelopeList* list, int32_t slot, int32_t* found) {
  const Envelope* e = FirstOfSlot(list, slot);
  if (!e) return FALSE;
  if (found) *found = 1;
  return (e->flags & kEnvelopeSlotHidden) ? FALSE : TRUE;
}

HRESULT FxEnvelope_GetPlugin(const Envelope* envelope, IQzAudioFilter** plugin) {
  if (!plugin) return E_POINTER;
  *plugin = nullptr;
  if (!envelope || !envelope->owner) return E_FAIL;
  CQzAudioGraph* graph = nullptr;
  HRESULT hr = OwnerGraph(envelope->owner, &graph);
  if (FAILED(hr)) return hr;
  IQzAudioFilter* filter = nullptr;
  hr = Graph_GetPlugIn(graph, &filter, envelope->effectSlot);
  // The filter carries its own reference, so the graph can be let go before the filter is used.
  graph->Release();
  // S_FALSE is turned into E_FAIL too, so callers may test with FAILED and rely on a plug-in
  // otherwise.
  if (hr != S_OK || !filter) return E_FAIL;
  hr = filter->QueryInterface(IID_IQzAudioFilter, reinterpret_cast<void**>(plugin));
  filter->Release();
  return hr;
}

// One plug-in that offers IMediaParamInfo is enough, and the walk stops there. The interface is
// only probed for and released at once.
BOOL FxGraph_SupportsParamAutomation(CQzAudioGraph* graph) {
  if (!graph) return FALSE;
  CQzAudioFilterEnum* walk = nullptr;
  if (FAILED(graph->EnumFilters(&walk))) return FALSE;
  BOOL supported = FALSE;
  IQzAudioFilter* filter = nullptr;
  while (!supported && walk->Next(1, &filter, nullptr) == S_OK) {
    IUnknown* info = nullptr;
    if (SUCCEEDED(filter->QueryInterface(kIidMediaParamInfo, reinterpret_cast<void**>(&info)))) {
      info->Release();
      supported = TRUE;
    }
    filter->Release();
  }
  walk->Release();
  return supported;
}

BOOL Track_FXSupportsAutomation(QZTRACK* track) {
  if (Track_GetAudioFxCount(track) < 1) return FALSE;
  CQzAudioGraph* graph = Track_GetAudioFxChain(track);
  BOOL supported = FxGraph_SupportsParamAutomation(graph);
  if (graph) graph->Release();
  return supported;
}

BOOL Bus_FxSupportsAutomation(MixerChannel* bus) {
  // No Release here, unlike the track version, because the bus graph comes without a reference.
  return Bus_GetFxCount(bus) > 0 ? FxGraph_SupportsParamAutomation(Bus_GetFxChain(bus)) : FALSE;
}

// On failure only paramInfoValid is cleared; the range, default and names keep their earlier
// values, so check the flag before relying on them.
HRESULT Envelope_RefreshFxParamInfo(Envelope* envelope) {
  if (!envelope) return E_POINTER;
  IQzAudioFilter* plugin = nullptr;
  HRESULT hr = FxEnvelope_GetPlugin(envelope, &plugin);
  if (FAILED(hr)) {
    envelope->paramInfoValid = 0;
    return hr;
  }
  IMediaParamInfo* info = nullptr;
  hr = plugin->QueryInterface(kIidMediaParamInfo, reinterpret_cast<void**>(&info));
  MP_PARAMINFO param{};
  if (SUCCEEDED(hr)) {
    hr = envelope->paramIndex >= 0 ? info->GetParamInfo(static_cast<DWORD>(envelope->paramIndex), &param)
                                   : E_INVALIDARG;
    info->Release();
  }
  // A reversed range is rejected even though the call succeeded, and is reported as E_UNEXPECTED.
  // The clamp of the default value below needs minimum <= maximum.
  if (SUCCEEDED(hr) && param.mpdMinValue <= param.mpdMaxValue) {
    // The numeric fields change together under the envelope's lock, so a reader holding it cannot
    // see a new minimum with an old maximum.
    EnterCriticalSection(&envelope->lock);
    envelope->minimum = param.mpdMinValue;
    envelope->maximum = param.mpdMaxValue;
    envelope->defaultValue = std::min(std::max(param.mpdNeutralValue, param.mpdMinValue), param.mpdMaxValue);
    // Types outside MPT_INT to MPT_ENUM are treated as 1, which is MPT_FLOAT.
    envelope->paramType = param.mpType >= MPT_INT && param.mpType <= MPT_ENUM ? param.mpType : 1;
    // Set when no curve other than jump is offered: caps of jump alone, or none, give 1, while
    // jump plus linear gives 0.
    envelope->paramCaps = (param.mopCaps & ~MP_CAPS_CURVE_JUMP) == 0 ? 1 : 0;  // it can only jump
    LeaveCriticalSection(&envelope->lock);
    CopyText(envelope->paramLabel, ARRAYSIZE(envelope->paramLabel), param.szLabel);
    CopyText(envelope->paramUnit, ARRAYSIZE(envelope->paramUnit), param.szUnitText);
    CopyText(envelope->pluginName, ARRAYSIZE(envelope->pluginName), plugin->GetName());
    envelope->paramInfoValid = 1;
  } else {
    if (SUCCEEDED(hr)) hr = E_UNEXPECTED;
    envelope->paramInfoValid = 0;
  }
  plugin->Release();
  return hr;
}

// Renumbering.

void FxEnvelopes_MoveSlot(EnvelopeList* list, int32_t from, int32_t to, BOOL remove) {
  if (from == -1 || !list) return;
  for (int32_t i = 0; i < EnvelopeList_Count(list);) {
    Envelope* e = At(list, i);
    // Envelopes already moved in this batch are skipped, as their new slot may equal a later
    // `from`. On an insert at 0, an envelope going from 0 to 1 would otherwise be picked up again
    // by the step from 1 to 2.
    if (!e || e->effectSlot != from || e->movedMark) {
      ++i;
      continue;
    }
    e->movedMark = 1;
    if (to != -1) {
      e->effectSlot = to;
    } else if (remove) {
      EnvelopeList_Remove(list, nullptr, e->typeKey);
      continue;  // the next envelope moved into this place
    } else {
      // The envelope stays in the list with its old slot number until the marked ones are deleted
      // or unmarked.
      e->deletionMark = 1;
    }
    ++i;
  }
}

void FxEnvelopes_OnPluginMoved(EnvelopeList* list, int32_t from, int32_t to, int32_t count) {
  if (!list) return;
  count = std::min(count, kMaxPlugins);
  ClearMovedMarks(list);
  // The plug-in's own envelopes go first and get marked, so the shifts below cannot catch them in
  // their new slot. When `to` is -1 this removes them.
  if (from != -1) FxEnvelopes_MoveSlot(list, from, to, TRUE);
  if (to == -1) {
    // Closes the gap: with four plug-ins and slot 1 removed, 2 becomes 1 and 3 becomes 2.
    for (int32_t k = from + 1; k < count; ++k) FxEnvelopes_MoveSlot(list, k, k - 1, TRUE);
    EnvelopeList_Invalidate(list);
  } else if (from == -1) {
    for (int32_t k = to; k < count; ++k) FxEnvelopes_MoveSlot(list, k, k + 1, FALSE);
  } else if (to > from) {
    // Only the slots between the two places shift. Moving 1 to 3 turns 2 into 1 and 3 into 2, and
    // leaves 0 and 4 alone.
    for (int32_t k = from + 1; k <= to; ++k) FxEnvelopes_MoveSlot(list, k, k - 1, FALSE);
  } else if (to < from) {
    for (int32_t k = to; k < from; ++k) FxEnvelopes_MoveSlot(list, k, k + 1, FALSE);
  }
}

// Each entry is worked out once from its old slot, so no moved marks are needed. Moving 3 to 1
// turns slots 0, 1, 2, 3, 4 into 0, 2, 3, 1, 4. Items must start with the int32 slot, hence the
// size check.
void FxAutomationEntries_OnPluginMoved(tQZLIST* entries, int32_t from, int32_t to) {
  if (!entries || entries->itemSize < static_cast<int>(sizeof(int32_t))) return;
  for (int32_t i = 0; i < entries->count; ++i) {
    int32_t& c = QzList_Item<FxAutomationEntry>(entries, i)->slot;
    if (to == -1) {
      if (c > from) --c;  // a removed plug-in's entries keep their index
    } else if (from != -1 && c >= from) {
      if (c == from) c = to;
      else if (to >= c) --c;
    } else if (c >= to) {
      ++c;
    }
  }
}

// Envelopes and automation entries are renumbered under one lock so that both agree on the slots.
// The entries are handled even when no envelope is bound to a slot.
HRESULT Track_MoveFXEnvelopes(QZTRACK* track, int32_t from, int32_t to, int32_t count) {
  if (!track) return E_POINTER;
  if (track->type != QZTRACK_AUDIO) return S_FALSE;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  if (EnvelopeList_HasFxSlotEnvelope(&track->envelopes)) FxEnvelopes_OnPluginMoved(&track->envelopes, from, to, count);
  FxAutomationEntries_OnPluginMoved(track->fxAutomationEntries, from, to);
  return S_OK;
}

HRESULT Bus_MoveFXEnvelopes(MixerChannel* bus, int32_t from, int32_t to, int32_t count, QZPROJECT* project) {
  if (!bus) return E_POINTER;
  STrackViewBusContext* context = BusContext(project, bus);
  if (!context) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (EnvelopeList_HasFxSlotEnvelope(&context->envelopes))
    FxEnvelopes_OnPluginMoved(&context->envelopes, from, to, count);
  // Only the entry list of the current master bus mode is renumbered.
  FxAutomationEntries_OnPluginMoved(BusEntries(project, context), from, to);
  return S_OK;
}

// When both are given, the bus wins over the track. A list without slot envelopes answers S_FALSE
// before `pairs` is looked at.
HRESULT FxEnvelopes_ApplySlotRemap(const tQZLIST* pairs, QZTRACK* track, MixerChannel* bus, QZPROJECT* project) {
  EnvelopeList* list = nullptr;
  if (bus) {
    list = BusList(project, bus);
  } else if (track && track->type == QZTRACK_AUDIO) {
    list = &track->envelopes;
    if (!project) project = track->project;
  }
  if (!list || !EnvelopeList_HasFxSlotEnvelope(list)) return S_FALSE;
  if (!pairs || pairs->itemSize < static_cast<int>(sizeof(FxSlotPair))) return E_INVALIDARG;
  bool leftChain = false;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    // Cleared once for the whole batch, not per pair, so pairs may overlap: 0 to 1 followed by 1
    // to 0 swaps the two slots instead of gathering everything in slot 0.
    ClearMovedMarks(list);
    for (int32_t i = 0; i < pairs->count; ++i) {
      const FxSlotPair* pair = QzList_Item<FxSlotPair>(pairs, i);
      FxEnvelopes_MoveSlot(list, pair->oldSlot, pair->newSlot, FALSE);
      leftChain = leftChain || pair->newSlot == -1;
    }
  }
  if (leftChain) EnvelopeList_Invalidate(list);
  return S_OK;
}

void EnvelopeList_DeleteFxEnvelopes(EnvelopeList* list) {
  RemoveWhere(list, [](const Envelope* e) { return EnvelopeKey_IsFx(e->typeKey); });
}

void EnvelopeList_DeleteMarkedFxEnvelopes(EnvelopeList* list) {
  RemoveWhere(list, [](const Envelope* e) { return e->deletionMark != 0; });
}

void EnvelopeList_UnmarkFxEnvelopes(EnvelopeList* list) {
  for (int32_t i = 0, n = EnvelopeList_Count(list); i < n; ++i)
    if (Envelope* e = At(list, i)) e->deletionMark = 0;
}

HRESULT Track_DeleteFXEnvelopes(QZTRACK* track) { return ForTrackList(track, EnvelopeList_DeleteFxEnvelopes); }
HRESULT Bus_DeleteFxEnvelopes(QZPROJECT* project, MixerChannel* bus) {
  return ForBusList(project, bus, EnvelopeList_DeleteFxEnvelopes, true);
}
HRESULT Track_DeleteMarkedFxEnvelopes(QZTRACK* track) {
  return ForTrackList(track, EnvelopeList_DeleteMarkedFxEnvelopes);
}
HRESULT Bus_DeleteMarkedFxEnvelopes(QZPROJECT* project, MixerChannel* bus) {
  return ForBusList(project, bus, EnvelopeList_DeleteMarkedFxEnvelopes, true);
}
HRESULT Track_UnmarkFxEnvelopes(QZTRACK* track) { return ForTrackList(track, EnvelopeList_UnmarkFxEnvelopes); }
HRESULT Bus_UnmarkFxEnvelopes(QZPROJECT* project, MixerChannel* bus) {
  // Passes false because only deletion marks change, so no bus change is announced.
  return ForBusList(project, bus, EnvelopeList_UnmarkFxEnvelopes, false);
}

BOOL EnvelopeList_ToggleFxSlotShown(EnvelopeList* list, int32_t slot, QZPROJECT* project) {
  const Envelope* first = FirstOfSlot(list, slot);
  if (!first) return FALSE;
  // The first envelope decides the new state for all of the slot, so envelopes that differed end
  // up alike. FALSE is returned both for "now hidden" and for a slot without envelopes.
  const bool hide = !(first->flags & kEnvelopeSlotHidden);
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (int32_t i = 0, n = EnvelopeList_Count(list); i < n; ++i) {
      Envelope* e = At(list, i);
      if (!e || e->effectSlot != slot) continue;
      if (hide) e->flags |= kEnvelopeSlotHidden;
      else e->flags &= ~kEnvelopeSlotHidden;
    }
  }
  EnvelopeList_Invalidate(list);
  return hide ? FALSE : TRUE;
}

// Lane display.

void EnvelopeList_SetShownLane(EnvelopeList* list, int32_t value) {
  if (list) list->shownLane = value;
}

// Forward runs from none through the single lanes to all and back to none; backward runs the other
// way. A list without FX envelopes keeps its value.
void EnvelopeList_CycleShownFxLane(EnvelopeList* list, BOOL forward) {
  if (!EnvelopeList_HasFxEnvelope(list)) return;
  const int32_t shown = list->shownLane;
  const int32_t n = EnvelopeList_Count(list);
  if (shown == kShownLaneNone || shown == kShownLaneAll) {
    const bool fromNone = shown == kShownLaneNone;
    if (fromNone != (forward != FALSE)) {  // -2 backwards gives -1, -1 forwards gives -2
      list->shownLane = fromNone ? kShownLaneAll : kShownLaneNone;
      return;
    }
    // Entering the single lanes from none or all. With key 301 in slot 0 and key 302 in slot 1, in
    // that list order, forward picks 301 and backward picks 302.
    int32_t bound = forward ? EnvelopeList_GetFxCount(list) - 1 : 0;
    int32_t key = forward ? kEnvFxLast : kShownLaneNone;
    for (int32_t i = 0; i < n; ++i) {
      const Envelope* e = At(list, i);
      if (!e || !EnvelopeKey_IsFx(e->typeKey)) continue;
      if (forward ? e->effectSlot <= bound : e->effectSlot >= bound) {
        bound = e->effectSlot;
        if (forward ? e->typeKey < key : e->typeKey > key) key = e->typeKey;
      }
    }
    list->shownLane = key;
    return;
  }
  const int32_t k = EnvelopeKey_IsFx(shown) ? shown : kEnvFxFirst;
  const Envelope* current = EnvelopeList_Find(list, k);
  if (!current) current = EnvelopeList_Find(list, kEnvFxFirst);
  // Cannot be null here, because the check at the top found an FX envelope.
  if (!current) current = FirstFxByKey(list);
  const int32_t s = current->effectSlot;
  const int32_t d = forward ? 1 : -1;
  bool wrapped = false;
  int32_t key = k;
  // Tries the other keys in turn, wrapping between 400 and 301, and ends on returning to k.
  for (int32_t steps = 0; steps <= kEnvFxLast - kEnvFxFirst + 1; ++steps) {
    key += d;
    if (key > kEnvFxLast) {
      key = kEnvFxFirst;
      wrapped = true;
    } else if (key < kEnvFxFirst) {
      key = kEnvFxLast;
      wrapped = true;
    }
    if (key == k) break;
    const Envelope* e = EnvelopeList_Find(list, key);
    if (!e) continue;
    // After a wrap, the same slot no longer counts, or its lanes would repeat forever; the
    // neighbouring slot still does, as its keys may lie on either side. With 301 in slot 0 and 302
    // in slot 1, forward from 301 shows 302, and the next step finds nothing and falls through to
    // all.
    if ((e->effectSlot == s && !wrapped) || e->effectSlot == s + d) {
      list->shownLane = key;
      return;
    }
  }
  list->shownLane = forward ? kShownLaneAll : kShownLaneNone;
}

HRESULT FxEnvelope_ShowPluginChain(void* ownerRecord, int32_t argument) {
  if (!ownerRecord) return E_POINTER;
  const int32_t kind = *static_cast<const int32_t*>(ownerRecord);
  if (kind == kEnvelopeOwnerTrack) {
    auto* track = static_cast<QZTRACK*>(ownerRecord);
    return FxView_ShowTrackFx(TrackView_Current, track, nullptr, track->height, argument, 1, 0, -1);
  }
  if (kind == kEnvelopeOwnerBus)
    return FxView_ShowBusFx(static_cast<BusEnvelopeOwner*>(ownerRecord)->bus, nullptr, argument, 1, 0, -1);
  return E_INVALIDARG;
}

// Values.

void EnvelopeList_ApplyFxEnvelopesToPlugins(EnvelopeList* list, int64_t time) {
  for (int32_t i = 0, n = EnvelopeList_Count(list); i < n; ++i) {
    Envelope* e = At(list, i);
    // Hidden slots and inactive envelopes leave the plug-in's parameter as it is. The index test
    // also keeps a negative value from turning into a huge DWORD.
    if (!IsSlotFx(e) || (e->flags & (kEnvelopeSlotHidden | kEnvelopeInactive)) || e->paramIndex < 0) continue;
    IQzAudioFilter* plugin = nullptr;
    // One unreachable plug-in costs only its own envelope; the rest are still applied.
    if (FAILED(FxEnvelope_GetPlugin(e, &plugin))) continue;
    IMediaParams* params = nullptr;
    if (SUCCEEDED(plugin->QueryInterface(kIidMediaParams, reinterpret_cast<void**>(&params)))) {
      params->SetParam(static_cast<DWORD>(e->paramIndex), Envelope_ValueAtTime(e, time, -1));
      params->Release();
    }
    plugin->Release();
  }
}

// Loading.

HRESULT FxChainState_GetPluginInfo(CQzAudioGraph* chain, FxPluginInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (!chain) return E_POINTER;
  const int32_t count = std::min(chain->Count(), kMaxPlugins);
  // Header and class ids share one block, so FxPluginInfo_Release frees both with a single call
  // and `ids` must not be freed or kept on its own.
  auto* made = static_cast<FxPluginInfo*>(App_AllocZeroed(sizeof(FxPluginInfo) + sizeof(CLSID) * (count + 1)));
  if (!made) return E_OUTOFMEMORY;
  made->ids = reinterpret_cast<CLSID*>(made + 1);
  IQzAudioFilter* plugin = nullptr;
  int32_t n = 0;
  while (n < count && Graph_GetPlugIn(chain, &plugin, n) == S_OK) {
    plugin->GetClassId(&made->ids[n++]);
    plugin->Release();
  }
  // Holds the number actually read, which is lower than the chain's count if a position gave no
  // plug-in.
  made->count = n;
  *info = made;
  return S_OK;
}

void FxPluginInfo_Release(FxPluginInfo* info) { App_FreeZeroed(info); }

namespace {

// The class id of the program's own plug-in family: older forms carry one of
// two third-part patterns with the family's fourth part; the current form the third.
constexpr unsigned short kLegacyThird[2] = {0x11D0, 0x11D3};
constexpr unsigned short kCurrentThird = 0x4A7E;
constexpr unsigned char kFamilyFourth[8] = {0x9F, 0x1C, 0x00, 0x60, 0x97, 0xB0, 0x2E, 0x5A};

}  // namespace

// Only the third and fourth parts are compared; the first two may be anything.
BOOL FxClassId_IsLegacyForm(const GUID& id) {
  if (memcmp(id.Data4, kFamilyFourth, sizeof kFamilyFourth) != 0) return FALSE;
  return id.Data3 == kLegacyThird[0] || id.Data3 == kLegacyThird[1] ? TRUE : FALSE;
}

// Changes the third part only, and leaves the id untouched when it answers FALSE.
BOOL FxClassId_ToCurrentForm(GUID* id) {
  if (!id || !FxClassId_IsLegacyForm(*id)) return FALSE;
  id->Data3 = kCurrentThird;
  return TRUE;
}

void EnvelopeList_RebindFxEnvelopes(EnvelopeList* list, CQzAudioGraph* chain) {
  if (EnvelopeList_Count(list) == 0) return;
  if (!chain) {
    EnvelopeList_DeleteFxEnvelopes(list);
    return;
  }
  FxPluginInfo* info = nullptr;
  // Without the class ids nothing can be judged, so the envelopes are kept as they are.
  if (FAILED(FxChainState_GetPluginInfo(chain, &info))) return;
  for (int32_t i = 0; i < EnvelopeList_Count(list);) {
    Envelope* e = At(list, i);
    if (!e || e->effectSlot == -1) {
      ++i;
      continue;
    }
    const int32_t slot = e->effectSlot;
    // A slot beyond the chain reads as GUID_NULL, which skips the id rewrites and goes on to the
    // search. An envelope in slot 2 whose plug-in now stands first in a chain of two is thus
    // rebound to slot 0.
    const CLSID present = slot >= 0 && slot < info->count ? info->ids[slot] : GUID_NULL;
    bool bound = IsEqualGUID(present, e->classId) != 0;
    if (!bound && !IsEqualGUID(present, GUID_NULL)) {
      HRESULT (*const rewrites[])(GUID*) = {
          [](GUID* id) -> HRESULT { return FxClassId_ToCurrentForm(id) ? S_OK : S_FALSE; },
          QzGraph_MapFxGUID_OriginalToTavroVideo, QzGraph_MapFxGUID_TavroVideoToOriginal,
          QzGraph_MapFxGUID_FindVstMapping};
      for (auto rewrite : rewrites) {
        // Each rewrite works on a fresh copy, so a mapping that does not lead to the plug-in
        // present leaves the stored id unchanged.
        GUID copy = e->classId;
        if (rewrite(&copy) == S_OK && IsEqualGUID(copy, present)) {
          e->classId = copy;
          bound = true;
          break;
        }
      }
    }
    if (!bound) {
      // Every search starts at the first plug-in, so that one plug-in that left
      // the chain does not cost the envelopes of the plug-ins after it.
      for (int32_t p = 0; p < info->count && !bound; ++p)
        if (IsEqualGUID(info->ids[p], e->classId)) {
          e->effectSlot = p;
          bound = true;
        }
    }
    if (!bound) {
      EnvelopeList_Remove(list, nullptr, e->typeKey);
      // The index stays put, since the next envelope has moved into this place.
      continue;
    }
    // The result is not needed: an envelope whose description cannot be read stays bound, with
    // paramInfoValid at 0.
    Envelope_RefreshFxParamInfo(e);
    ++i;
  }
  FxPluginInfo_Release(info);
}

HRESULT Bus_MatchFxEnvelopes(QZPROJECT* project, MixerChannel* bus) {
  if (!bus) return E_INVALIDARG;
  EnvelopeList* list = BusList(project, bus);
  if (!list) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // A bus without a graph passes null here, which deletes its FX envelopes.
  EnvelopeList_RebindFxEnvelopes(list, Bus_GetFxChain(bus));
  return S_OK;
}
