// Envelopes of plug-in parameters (type keys 301 to 400) in a track's or a
// bus's FX chain: each remembers the chain position (slot) and class id of its
// plug-in and the parameter index. These operations keep the envelopes bound
// to the right plug-in while the chain is edited or loaded, push their values
// into the plug-ins while the transport is stopped, and cycle the FX lane an
// envelope list shows. GUI thread; chain edits take the owner project's modify lock.
#pragma once

#include <ole2.h>

#include <cstdint>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/envelope.h"

struct QZPROJECT;
struct QZTRACK;

constexpr int32_t kEnvFxFirst = 301;
constexpr int32_t kEnvFxLast = 400;
constexpr int32_t kEnvelopeOwnerTrack = 32;
// Envelope flag: the envelopes of this slot are hidden.
constexpr uint32_t kEnvelopeSlotHidden = 0x2;
// Shown FX lane values besides a type key.
constexpr int32_t kShownLaneAll = -1;
constexpr int32_t kShownLaneNone = -2;

inline bool EnvelopeKey_IsFx(int32_t key) { return key >= kEnvFxFirst && key <= kEnvFxLast; }

// A bus's FX chain (the graph the channel holds, not referenced) and its plug-in count.
CQzAudioGraph* Bus_GetFxChain(const MixerChannel* bus);
int32_t Bus_GetFxCount(const MixerChannel* bus);

// Queries.
BOOL EnvelopeList_HasFxEnvelope(const EnvelopeList* list);
BOOL EnvelopeList_FirstFxEnvelopeIsInSlot(const EnvelopeList* list, int32_t slot);
BOOL Track_FirstFxEnvelopeIsInSlot(const QZTRACK* track, int32_t slot);
BOOL Bus_FirstFxEnvelopeIsInSlot(QZPROJECT* project, MixerChannel* bus, int32_t slot);
BOOL EnvelopeList_HasFxSlotEnvelope(const EnvelopeList* list);
// The plug-in count of the list's owner (track or bus); 0 for other owners.
int32_t EnvelopeList_GetFxCount(const EnvelopeList* list);
// For the first envelope of the slot: `found` 1 and true when it is shown.
BOOL EnvelopeList_IsFxSlotShown(const EnvelopeList* list, int32_t slot, int32_t* found);
// The plug-in the envelope is bound to (referenced); E_FAIL without one.
HRESULT FxEnvelope_GetPlugin(const Envelope* envelope, IQzAudioFilter** plugin);
BOOL FxGraph_SupportsParamAutomation(CQzAudioGraph* graph);
BOOL Track_FXSupportsAutomation(QZTRACK* track);
BOOL Bus_FxSupportsAutomation(MixerChannel* bus);
// Re-reads the envelope's parameter description (range, default, kind, names) from its plug-in.
HRESULT Envelope_RefreshFxParamInfo(Envelope* envelope);

// Renumbering.
void FxEnvelopes_MoveSlot(EnvelopeList* list, int32_t from, int32_t to, BOOL remove);
// A plug-in inserted at `to` (from -1), removed from `from` (to -1) or moved;
// `count` is the chain's plug-in count before the edit.
void FxEnvelopes_OnPluginMoved(EnvelopeList* list, int32_t from, int32_t to, int32_t count);
// Renumbers the slot index of each FxAutomationEntry of the list.
void FxAutomationEntries_OnPluginMoved(tQZLIST* entries, int32_t from, int32_t to);

// Chain edits.
HRESULT Track_MoveFXEnvelopes(QZTRACK* track, int32_t from, int32_t to, int32_t count);
HRESULT Bus_MoveFXEnvelopes(MixerChannel* bus, int32_t from, int32_t to, int32_t count, QZPROJECT* project);
struct FxSlotPair {
  int32_t oldSlot;
  int32_t newSlot;  // -1: the plug-in left the chain; its envelopes are marked for deletion
};
// `pairs` holds FxSlotPair items; `owner` is a track or a bus (with `project`).
HRESULT FxEnvelopes_ApplySlotRemap(const tQZLIST* pairs, QZTRACK* track, MixerChannel* bus, QZPROJECT* project);
void EnvelopeList_DeleteFxEnvelopes(EnvelopeList* list);
void EnvelopeList_DeleteMarkedFxEnvelopes(EnvelopeList* list);
void EnvelopeList_UnmarkFxEnvelopes(EnvelopeList* list);
HRESULT Track_DeleteFXEnvelopes(QZTRACK* track);
HRESULT Bus_DeleteFxEnvelopes(QZPROJECT* project, MixerChannel* bus);
HRESULT Track_DeleteMarkedFxEnvelopes(QZTRACK* track);
HRESULT Bus_DeleteMarkedFxEnvelopes(QZPROJECT* project, MixerChannel* bus);
HRESULT Track_UnmarkFxEnvelopes(QZTRACK* track);
HRESULT Bus_UnmarkFxEnvelopes(QZPROJECT* project, MixerChannel* bus);
// The new shown state of the slot's envelopes.
BOOL EnvelopeList_ToggleFxSlotShown(EnvelopeList* list, int32_t slot, QZPROJECT* project);

// Lane display.
void EnvelopeList_SetShownLane(EnvelopeList* list, int32_t value);
void EnvelopeList_CycleShownFxLane(EnvelopeList* list, BOOL forward);
// Opens the plug-in chain window of the list's owner (an owner record: a track or a bus).
HRESULT FxEnvelope_ShowPluginChain(void* ownerRecord, int32_t argument);

// Values.
void EnvelopeList_ApplyFxEnvelopesToPlugins(EnvelopeList* list, int64_t time);
// Loading. The chain state is the owner's FX graph: its plug-ins in chain order.
struct FxPluginInfo {
  int32_t count;
  CLSID* ids;  // class id of the plug-in at each position
};
HRESULT FxChainState_GetPluginInfo(CQzAudioGraph* chain, FxPluginInfo** info);
void FxPluginInfo_Release(FxPluginInfo* info);
// Binds the list's slot envelopes to the chain's plug-ins by class id; a null
// chain removes every slot-bound envelope.
void EnvelopeList_RebindFxEnvelopes(EnvelopeList* list, CQzAudioGraph* chain);
// After a bus's graph was replaced: its plug-in envelopes follow their
// plug-ins to their new places, those whose plug-in is gone are removed.
// S_FALSE for a bus without an envelope list.
HRESULT Bus_MatchFxEnvelopes(QZPROJECT* project, MixerChannel* bus);
// Rewrites an older class id of the program's own plug-in family into its current form.
BOOL FxClassId_IsLegacyForm(const GUID& id);
BOOL FxClassId_ToCurrentForm(GUID* id);
