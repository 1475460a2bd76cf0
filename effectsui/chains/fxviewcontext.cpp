/*
 * Gives the FX chain windows one interface to three kinds of chain owner: audio track, bus and
 * audio event. Each context finds its owner in its own way: a track is looked up by id on each
 * use, a bus is kept by reference, and an event is found again by its identity in Relocate. An
 * edit is bracketed by BeginUndoStep, which records the owner's state, and EndUndoStep; HoldAudio
 * and ResumeAudio must likewise be paired. Change counting, reference counting and the project's
 * change bits live in the shared base class.
 */
#include "effectsui/chains/fxviewcontext.h"

#include <cwchar>
#include <string>

#include "effectsui/chains/audioeventfx.h"
#include "effectsui/chains/fxchainhelpers.h"
#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "model/services/audioengine.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/fxwindows.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

// An empty string counts as missing too, so a label is never blank unless the fallback is.
const wchar_t* FxText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

namespace {

// Project change-word bits the contexts set.
constexpr uint32_t kChangeTrackFx = 0x10000000;
constexpr uint32_t kChangeBusFx = 0x800;
constexpr uint32_t kChangeEventFx = 0x8;
constexpr uint32_t kChangeTrackLength = 0x10000;

// The op code of each undo step kind, by owner.
struct UndoOperation {
  int32_t which;
  int32_t op;
};
constexpr UndoOperation kTrackUndoOperations[] = {
    {kFxUndoBypass, kUndoOpTrackFxBypass},
    {kFxUndoChainEdit, kUndoOpTrackFxChain},
    {kFxUndoParameter, kUndoOpTrackFxChange},
    {kFxUndoPreset, kUndoOpTrackFxPreset},
};
constexpr UndoOperation kEventUndoOperations[] = {
    {kFxUndoBypass, kUndoOpEventFxBypass},
    {kFxUndoChainEdit, kUndoOpEventFxChain},
    {kFxUndoParameter, kUndoOpEventFxChange},
    {kFxUndoPreset, kUndoOpEventFxPreset},
};
// Holds a channel operation instead of a finished op code, because Channel_FxOpCode works the code
// out from the bus as well.
struct BusUndoOperation {
  int32_t which;
  ChannelFxOp op;
};
constexpr BusUndoOperation kBusUndoOperations[] = {
    {kFxUndoBypass, kChannelFxBypass},
    {kFxUndoChainEdit, kChannelFxChain},
    {kFxUndoParameter, kChannelFxChange},
    {kFxUndoPreset, kChannelFxPreset},
};

// A step kind that is not in the table gives 0.
template <size_t N>
int32_t UndoOperationOf(int32_t which, const UndoOperation (&table)[N]) {
  for (const UndoOperation& row : table)
    if (row.which == which) return row.op;
  return 0;
}

// The size counts characters including the terminator: with size 4, "Bypass" becomes "Byp".
// wcsncpy does not terminate a text it cuts, so the last place is set by hand.
void Copy(wchar_t* buffer, int size, const wchar_t* text) {
  if (!buffer || size <= 0) return;
  wcsncpy(buffer, text ? text : L"", static_cast<size_t>(size) - 1);
  buffer[size - 1] = 0;
}

// Holds what the three contexts share. The count starts at 1, so whoever creates a context owns
// that reference and gives it back with Release.
class ContextBase : public FxViewContext {
 public:
  ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    // Returns the local value, because the object may already be deleted and refs_ gone with it.
    return static_cast<ULONG>(left);
  }
  int32_t GetChangeCount() override { return changes_; }
  // Readers can compare this count with an earlier one to see that the chain has changed.
  void NoteChainChanged() override { ++changes_; }
  QZPROJECT* GetProject() override { return project_; }
  // The step is closed even when cancelled; cancelling just leaves out the mark that the project
  // was modified.
  HRESULT EndUndoStep(BOOL cancelled) override {
    if (!cancelled) UndoMarkModified(project_);
    return UndoEnd(project_, FALSE);
  }
  void MarkProjectChanged() override { Project_SetChanged(project_, changeBits_); }

 protected:
  ContextBase(QZPROJECT* project, uint32_t changeBits) : project_(project), changeBits_(changeBits) {}
  // Held without a reference. The track and event contexts compare it with the current project
  // before searching in it, as a closed project's pointer must not be followed.
  QZPROJECT* project_;
  uint32_t changeBits_;
  volatile LONG refs_ = 1;
  int32_t changes_ = 0;
};

// ---- audio track ----

class AudioTrackFxContext final : public ContextBase {
 public:
  AudioTrackFxContext(QZTRACK* track, int32_t w, int32_t h)
      : ContextBase(track->project, kChangeTrackFx), id_(track->id), anchor_{w, h} {}

  int32_t GetKind() override { return kFxContextTrack; }
  void* GetOwner() override { return Track(); }
  // Looks the track up afresh, so a deleted track or a closed project gives null instead of a
  // stale pointer. Keep the result for the current call at most.
  QZTRACK* Track() {
    if (!project_ || project_ != App_CurrentProject) return nullptr;
    return Project_FindTrackById(project_, id_);
  }
  BOOL HasEffects() override {
    QZTRACK* t = Track();
    return t && Track_HasAudioFx(t);
  }
  CQzAudioGraph* GetGraph() override {
    QZTRACK* t = Track();
    if (!t) return nullptr;
    // The track is held while its chain is fetched, and let go before the graph is returned.
    AudioEngine_HoldTrack(t, 1);
    CQzAudioGraph* graph = Track_GetAudioFxChain(t);
    AudioEngine_HoldTrack(t, 0);
    return graph;
  }
  HRESULT ShowAgain() override {
    QZTRACK* t = Track();
    return t ? FxView_ShowTrackFx(nullptr, t, nullptr, anchor_[1], 0, 0, 0, -1) : S_FALSE;
  }
  HRESULT IsBypassed(BOOL* bypassed) override {
    QZTRACK* t = Track();
    if (!t) return E_UNEXPECTED;
    // The chain is asked for only if the track has one; without one the null graph reads as not
    // bypassed.
    if (bypassed) *bypassed = FxChain_GraphSwitchedOff(Track_HasAudioFxChain(t) ? Track_GetAudioFxChain(t) : nullptr);
    return S_OK;
  }
  int32_t GetUndoOperation(int32_t which) override {
    return UndoOperationOf(which, kTrackUndoOperations);
  }
  void GetTypeName(wchar_t* buffer, int size) override {
    Copy(buffer, size, FxText(IDS_FX_TYPE_TRACK, L"Audio Track FX"));
  }
  void GetName(wchar_t* buffer, int size) override {
    QZTRACK* t = Track();
    // The buffer stays as it was when the track is gone, so callers should fill it beforehand.
    if (!t) return;
    Copy(buffer, size, Track_GetDisplayName(t));
  }
  void HoldAudio() override {
    if (QZTRACK* t = Track()) AudioEngine_HoldTrack(t, 1);
  }
  void ResumeAudio() override {
    if (QZTRACK* t = Track()) AudioEngine_HoldTrack(t, 0);
  }
  void Relocate() override {}
  HRESULT BeginUndoStep(int32_t which, int32_t, BOOL, const wchar_t* text) override {
    QZTRACK* t = Track();
    if (!t) return E_UNEXPECTED;
    const HRESULT hr = UndoBegin(project_, GetUndoOperation(which), text);
    // A plug-in's own state lies in the chain record, so both step kinds record the chain.
    UndoRecordTrack(project_, t, kUndoKindEnvelopes, 0);
    UndoRecordTrack(project_, t, kUndoKindTrackFx, 0);
    return hr;
  }
  void NotifyControlSurfaces() override {
    if (QZTRACK* t = Track())
      ControlSurface_NotifyChange(kChangeKindFxChain, kChangeScopeFxChain, kChangeObjectAudioTrack, t);
  }
  BOOL SupportsAutomation() override { return TRUE; }
  EnvelopeList* GetEnvelopeList() override {
    QZTRACK* t = Track();
    // Points into the track's own record, so it is valid no longer than the track.
    return t ? &t->envelopes : nullptr;
  }
  BOOL HasEnvelopesForPlugIn(int32_t index) override {
    QZTRACK* t = Track();
    return t && FxChain_ListHasEnvelopesFor(&t->envelopes, index);
  }
  // Must follow a move of plug-ins in the chain; otherwise the envelopes' slot numbers would point
  // at other plug-ins.
  void MoveEnvelopes(int32_t from, int32_t to, int32_t count) override {
    if (QZTRACK* t = Track()) Track_MoveFXEnvelopes(t, from, to, count);
  }
  // The remap call takes a track or a bus: here the bus is null, in the bus context the track.
  void RemapEnvelopes(const tQZLIST* pairs) override {
    if (QZTRACK* t = Track()) FxEnvelopes_ApplySlotRemap(pairs, t, nullptr, project_);
  }
  void PurgeMarkedEnvelopes() override {
    if (QZTRACK* t = Track()) Track_DeleteMarkedFxEnvelopes(t);
  }
  void KeepMarkedEnvelopes() override {
    if (QZTRACK* t = Track()) Track_UnmarkFxEnvelopes(t);
  }

 private:
  int32_t id_;
  int32_t anchor_[2];
};

// ---- bus ----

class BusFxContext final : public ContextBase {
 public:
  BusFxContext(QZPROJECT* project, MixerChannel* bus)
      : ContextBase(project, kChangeBusFx), bus_(bus), kind_(bus->GetKind()), number_(bus->GetIndex()) {
    // This reference keeps bus_ usable for the context's whole life, so the methods below use it
    // without a null check.
    bus_->AddRef();
  }
  ~BusFxContext() override { bus_->Release(); }

  int32_t GetKind() override { return kFxContextBus; }
  void* GetOwner() override { return bus_; }
  int32_t GetBusKind() override { return kind_; }
  BOOL HasEffects() override { return Bus_GetFxCount(bus_) > 0; }
  CQzAudioGraph* GetGraph() override {
    CQzAudioGraph* graph = Bus_GetFxChain(bus_);
    // Bus_GetFxChain's result is treated as borrowed, as in IsBypassed, so the caller's reference
    // is added here.
    if (graph) graph->AddRef();
    return graph;
  }
  HRESULT ShowAgain() override { return FxView_ShowBusFx(bus_, nullptr, 0, 0, 0, -1); }
  HRESULT IsBypassed(BOOL* bypassed) override {
    if (bypassed) *bypassed = FxChain_GraphSwitchedOff(Bus_GetFxChain(bus_));
    return S_OK;
  }
  int32_t GetUndoOperation(int32_t which) override {
    for (const auto& row : kBusUndoOperations)
      if (row.which == which) return Channel_FxOpCode(bus_, row.op);
    return 0;
  }
  void GetTypeName(wchar_t* buffer, int size) override {
    switch (kind_) {
      case kMixerMaster: Copy(buffer, size, FxText(IDS_FX_TYPE_MASTER, L"Master FX")); break;
      case kMixerBus: Copy(buffer, size, FxText(IDS_FX_TYPE_BUS, L"Bus FX")); break;
      case kMixerFxSend: Copy(buffer, size, FxText(IDS_FX_TYPE_ASSIGNABLE, L"Assignable FX")); break;
      case kMixerInputBus: Copy(buffer, size, FxText(IDS_FX_TYPE_INPUT_BUS, L"Input Bus FX")); break;
      // Other channel kinds leave the buffer untouched.
      default: break;
    }
  }
  void GetName(wchar_t* buffer, int size) override { Copy(buffer, size, bus_->GetName()); }
  // Suspends the transport client, where the track and event contexts hold a single track.
  void HoldAudio() override { TransportClient_Suspend(); }
  void ResumeAudio() override { TransportClient_ResumeHeld(); }
  void Relocate() override {}
  HRESULT BeginUndoStep(int32_t which, int32_t, BOOL, const wchar_t* text) override {
    const HRESULT hr = UndoBegin(project_, GetUndoOperation(which), text);
    // The channel's own chain part: restoring it puts the plug-ins back into the bus's graph.
    UndoRecordMixerChannel(project_, bus_, kUndoChannelFxChain);
    return hr;
  }
  void NotifyControlSurfaces() override {
    ControlSurface_NotifyChange(kChangeKindFxChain, kChangeScopeFxChain, kChangeObjectBus, bus_);
  }
  BOOL SupportsAutomation() override { return TRUE; }
  EnvelopeList* GetEnvelopeList() override { return Bus_GetFxEnvelopeList(bus_); }
  BOOL HasEnvelopesForPlugIn(int32_t index) override {
    return FxChain_ListHasEnvelopesFor(Bus_GetFxEnvelopeList(bus_), index);
  }
  void MoveEnvelopes(int32_t from, int32_t to, int32_t count) override {
    Bus_MoveFXEnvelopes(bus_, from, to, count, project_);
  }
  void RemapEnvelopes(const tQZLIST* pairs) override { FxEnvelopes_ApplySlotRemap(pairs, nullptr, bus_, project_); }
  void PurgeMarkedEnvelopes() override { Bus_DeleteMarkedFxEnvelopes(project_, bus_); }
  void KeepMarkedEnvelopes() override { Bus_UnmarkFxEnvelopes(project_, bus_); }

 private:
  MixerChannel* bus_;
  int32_t kind_;
  int32_t number_;
};

// ---- audio event ----

class AudioEventFxContext final : public ContextBase {
 public:
  AudioEventFxContext(QZEVENT* event, int32_t w, int32_t h)
      : ContextBase(event->track ? event->track->project : nullptr, kChangeEventFx),
        event_(event),
        identity_(event->identity),
        anchor_{w, h} {}

  int32_t GetKind() override { return kFxContextEvent; }
  void* GetOwner() override { return event_; }
  BOOL HasEffects() override { return event_ && AudioEvent_PlugInCount(&event_->audio) > 0; }
  // Asking for the graph attaches an empty one to an event that has none, and the caller gets a
  // reference. HasEffects counts plug-ins instead, so it creates nothing.
  CQzAudioGraph* GetGraph() override {
    if (!event_) return nullptr;
    HoldAudio();
    CQzAudioGraph* graph = AudioEvent_GetOrCreateFxGraph(&event_->audio);
    ResumeAudio();
    return graph;
  }
  HRESULT ShowAgain() override { return event_ ? FxView_ShowEventFx(nullptr, event_, nullptr, 0, 0, 0, 0, -1) : S_FALSE; }
  // The count rises first, so the change is noticed even if the event is gone. The event is then
  // found again before its track is touched, since the old pointer may be stale.
  void NoteChainChanged() override {
    ++changes_;
    Relocate();
    if (!event_ || !event_->track) return;
    // A changed chain also marks the track dirty and has the project's length worked out again.
    event_->track->flags |= QZTRACK_F_DIRTY;
    Project_SetChanged(project_, kChangeTrackLength);
    Project_UpdateLength(project_, FALSE, TRUE);
  }
  HRESULT IsBypassed(BOOL* bypassed) override {
    if (!event_) return E_UNEXPECTED;
    // Reads the event's mute flag, where the other two contexts read the graph's enable property.
    if (bypassed) *bypassed = (event_->flags & QZEVENT_F_MUTE) != 0;
    return S_OK;
  }
  int32_t GetUndoOperation(int32_t which) override {
    return UndoOperationOf(which, kEventUndoOperations);
  }
  void GetTypeName(wchar_t* buffer, int size) override {
    Copy(buffer, size, FxText(IDS_FX_TYPE_EVENT, L"Audio Event FX"));
  }
  void GetName(wchar_t* buffer, int size) override {
    if (!buffer || size <= 0) return;
    // Emptied first, so a missing event or take gives an empty name, while a take without a name
    // gives the untitled text.
    buffer[0] = 0;
    if (!event_ || !event_->activeTake) return;
    const wchar_t* name = event_->activeTake->name;
    Copy(buffer, size, name && *name ? name : FxText(IDS_FX_UNTITLED_TAKE, L"Untitled"));
  }
  void HoldAudio() override {
    if (event_ && event_->track) AudioEngine_HoldTrack(event_->track, 1);
  }
  void ResumeAudio() override {
    if (event_ && event_->track) AudioEngine_HoldTrack(event_->track, 0);
  }
  // Apart from the constructor, this is the one place that sets event_, so it must run after
  // anything that may delete or replace the event.
  void Relocate() override {
    // The project closed (the window outlives it): its event is gone with it.
    if (!project_ || project_ != App_CurrentProject) {
      event_ = nullptr;
      return;
    }
    // The 64-bit identity is passed as its low half, then its high half: 0x500000007 goes in as 7
    // and 5. If no event matches, event_ becomes null and the other methods treat the event as
    // gone.
    QZEVENT* found = Project_FindEventById(project_, nullptr, static_cast<uint32_t>(identity_),
                                           static_cast<uint32_t>(static_cast<uint64_t>(identity_) >> 32));
    event_ = found;
  }
  HRESULT BeginUndoStep(int32_t which, int32_t, BOOL, const wchar_t* text) override {
    if (!event_) return E_UNEXPECTED;
    const HRESULT hr = UndoBegin(project_, GetUndoOperation(which), text);
    // The event is recorded as a whole, and there are no envelopes to record beside it.
    UndoRecordEvent(project_, event_, kUndoKindEvent, 0);
    return hr;
  }
  void NotifyControlSurfaces() override {}
  // Event chains have no automation, so the envelope methods below answer with nothing; the remap,
  // purge and keep calls stay as inherited.
  BOOL SupportsAutomation() override { return FALSE; }
  EnvelopeList* GetEnvelopeList() override { return nullptr; }
  BOOL HasEnvelopesForPlugIn(int32_t) override { return FALSE; }
  void MoveEnvelopes(int32_t, int32_t, int32_t) override {}

 private:
  QZEVENT* event_;
  int64_t identity_;
  int32_t anchor_[2];
};

}  // namespace

// The caller owns the new context's first reference. Tracks that are not audio tracks give null.
FxViewContext* FxViewContext_ForTrack(QZTRACK* track, int32_t w, int32_t h) {
  if (!track || track->type != QZTRACK_AUDIO) return nullptr;
  return new AudioTrackFxContext(track, w, h);
}

// Only the bus is checked for null; the project is stored as given.
FxViewContext* FxViewContext_ForBus(QZPROJECT* project, MixerChannel* bus) {
  return bus ? new BusFxContext(project, bus) : nullptr;
}

FxViewContext* FxViewContext_ForEvent(QZEVENT* event, int32_t w, int32_t h) {
  // Requiring a track here also ensures that the constructor finds a project to take from it.
  if (!event || !event->track || event->track->type != QZTRACK_AUDIO) return nullptr;
  return new AudioEventFxContext(event, w, h);
}
