/*
 * Carries out edits on a mixer channel: levels, pan, sends, solo, mute and the plug-in chain. A
 * value edit with undo opens a MergeableStep, changes the kernel channel, closes the step and then
 * goes through Announce, which tells the channel's other contexts and the control surfaces.
 * Inserting, removing and clearing plug-ins use ChainStep and EngineHold instead and change the
 * graph under the project lock. An undo step has to be opened before the change, because it
 * records the channel as it stands at that moment. Value edits work on App_CurrentProject, while
 * chain edits are handed their project.
 */
#include "model/mixer/channeledits.h"

#include <cstdlib>

#include "model/mixer/buscontext.h"
#include "model/services/hostmixer.h"
#include "model/services/transport.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channelviews.h"
#include "model/mixer/fxenvelopes.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/services/undorecorder.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/changecodes.h"

namespace {

// Control-surface masks of the edits.
constexpr uint32_t kReportLevel = 2056;
constexpr uint32_t kReportSend = 2080;
constexpr uint32_t kReportPan = 2064;
constexpr uint32_t kReportSolo = 1;
// 2049 is 0x801, so this mask contains the solo bit 0x1; the two masks cannot be told apart by
// testing that bit alone.
constexpr uint32_t kReportMute = 2049;
// Stands in as the channel mask for edits that concern the whole channel, such as pan, solo and
// mute.
constexpr uint32_t kAllChannels = 0xFFFFFFFFu;
constexpr DWORD kBusEffectsOffBit = 1;  // the graph option bit of bus effects switched off

uint32_t Word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

bool IsSurround(const QZPROJECT* project) {
  // A missing project or property block counts as stereo, so callers need no null check of their
  // own.
  return project && project->audioProps && project->audioProps->masterBusMode == 2;
}

// A change report: per channel for the surround master where the edit asks for it.
HRESULT Report(QZPROJECT* project, MixerChannel* channel, uint32_t mask, bool perChannel, uint32_t channelMask) {
  // Both conditions matter: a bus in a surround project, or the master in a stereo one, is
  // reported in the plain form and channelMask is dropped.
  if (perChannel && channel->GetKind() == kMixerMaster && IsSurround(project))
    return ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, mask, channel, channelMask, 1);  // per-channel form
  return ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, mask, channel);
}

// Tells the other contexts and the control surfaces (not when they made the change).
HRESULT Announce(QZPROJECT* project, MixerChannel* channel, int32_t callerKind, int32_t code, uint32_t mask,
                 bool perChannel, uint32_t channelMask, bool reportToSurfaces) {
  HRESULT hr = Channel_NotifyOtherComponents(project, channel, callerKind, code);
  // When the surfaces are told, their result replaces that of the contexts, so the caller sees the
  // last notification's code.
  if (reportToSurfaces) hr = Report(project, channel, mask, perChannel, channelMask);
  return hr;
}

// An undo step that extends the newest one while the same control of the same channel is dragged.
class MergeableStep {
 public:
  // Does nothing, and leaves Close without effect, when undo is not wanted, there is no undo
  // buffer, or the channel is the video bus. The channel itself must not be null.
  MergeableStep(QZPROJECT* project, MixerChannel* channel, int32_t opCode, int32_t part, BOOL undo) {
    if (!undo || !project || !project->undoBuffer || channel->GetKind() == kMixerVideoBus) return;
    // The newest step has to be read before UndoBegin opens another one. The lookup goes by op
    // code, so a step of a different control yields no objects to merge with.
    UndoBuffer_ReadLastStepObjects(project->undoBuffer, opCode, &objects_, &count_);
    if (UndoBegin(project, opCode, nullptr) != S_OK) return;
    project_ = project;
    UndoRecordMixerChannel(project, channel, part);
    // Ticks this channel off in the newest step's object list; found_ stays false if that step did
    // not touch it.
    if (count_) found_ = UndoObjectList_MarkFound(objects_, count_, channel->GetIndex(), channel->GetKind()) != 0;
  }
  // Closes the step; a change that extends the newest step leaves this one unmarked, so it is dropped.
  void Close(bool changed) {
    if (project_) {
      // The step is kept when there is nothing to extend, when the newest step lacks this channel,
      // or when it holds channels this edit did not cover. Example: after a step on buses 1 and 2,
      // dragging bus 1 alone leaves bus 2 unmarked and so makes a new step; dragging bus 1 again
      // then finds a list with bus 1 only and extends it.
      if (changed && (!count_ || !found_ || UndoObjectList_HasUnmarked(objects_, count_)))
        UndoMarkModified(project_);
      UndoEnd(project_, FALSE);
      // Clearing the pointer makes a second Close harmless, which the destructor relies on.
      project_ = nullptr;
    }
  }
  ~MergeableStep() {
    // Ends a step that was left open as unchanged; after an explicit Close this does nothing.
    Close(false);
    UndoObjectList_Free(objects_);
  }
  MergeableStep(const MergeableStep&) = delete;
  MergeableStep& operator=(const MergeableStep&) = delete;

 private:
  QZPROJECT* project_ = nullptr;
  UndoObjectEntry* objects_ = nullptr;
  int32_t count_ = 0;
  bool found_ = false;
};

// Separate codes keep a stereo pan drag from extending a surround one, since MergeableStep looks
// up the newest step by op code.
int32_t PanOpCode(const QZPROJECT* project) { return IsSurround(project) ? kUndoOpBusSurroundPan : kUndoOpBusPan; }

// The FX chain step of the FX-chain edits.
class ChainStep {
 public:
  // Unlike MergeableStep this never joins an earlier step. The project must not be null here; the
  // callers check it first.
  ChainStep(QZPROJECT* project, MixerChannel* channel, BOOL undo) {
    if (!undo || !project->undoBuffer) return;
    if (UndoBegin(project, Channel_FxChainOpCode(channel), nullptr) != S_OK) return;
    project_ = project;
    UndoRecordMixerChannel(project, channel, kUndoChannelFxChain);
  }
  void Commit() {
    if (!project_) return;
    UndoMarkModified(project_);
    UndoEnd(project_, FALSE);
    project_ = nullptr;
  }
  ~ChainStep() {
    // Without a Commit the step is rolled back, so an early return on failure needs no undo code
    // of its own.
    if (project_) UndoEnd(project_, TRUE);
  }
  ChainStep(const ChainStep&) = delete;
  ChainStep& operator=(const ChainStep&) = delete;

 private:
  QZPROJECT* project_ = nullptr;
};

// The transport suspended and the engine held while a chain changes; the audio
// engine never runs a half-changed chain.
class EngineHold {
 public:
  // Only a suspend that returned S_OK is matched by a resume; otherwise Release leaves the
  // transport alone.
  EngineHold() { held_ = TransportClient_Suspend() == S_OK; }
  ~EngineHold() { Release(); }
  void Release() {
    if (held_) TransportClient_ResumeHeld();
    // Lets an edit release the engine early, without the destructor resuming a second time.
    held_ = false;
  }
  EngineHold(const EngineHold&) = delete;
  EngineHold& operator=(const EngineHold&) = delete;

 private:
  bool held_ = true;
};

// The plug-in at a position among plug-ins (position filters skipped), referenced.
IQzAudioFilter* PlugInAt(CQzAudioGraph* graph, int32_t n) {
  CQzAudioFilterEnum* walk = nullptr;
  if (n < 0 || FAILED(graph->EnumFilters(&walk))) return nullptr;
  IQzAudioFilter* filter = nullptr;
  IQzAudioFilter* found = nullptr;
  int32_t index = 0;
  while (!found && walk->Next(1, &filter, nullptr) == S_OK) {
    // The short circuit keeps index from advancing on a position filter. In a chain of plug-in,
    // position filter, plug-in, n = 1 therefore yields the last one. The match keeps the reference
    // from Next, which the caller must release.
    if (!filter->IsPositionFilter() && index++ == n)
      found = filter;
    else
      filter->Release();
  }
  walk->Release();
  return found;
}

}  // namespace

// The channel index is added so that each channel has its own code and drags on two channels do
// not merge. The master has index 0 and shares the base of the buses, which count from 1: bus 3
// gives kUndoOpBusLevel + 3.
int32_t Channel_LevelOpCode(const MixerChannel* channel) {
  if (!channel) return 0;
  switch (channel->GetKind()) {
    case kMixerMaster:
    case kMixerBus: return kUndoOpBusLevel + channel->GetIndex();
    case kMixerFxSend: return kUndoOpFxSendLevel + channel->GetIndex();
    case kMixerInputBus: return kUndoOpInputBusLevel + channel->GetIndex();
    default: return 0;
  }
}

int32_t Channel_SendLevelOpCode(const MixerChannel* channel) {
  return channel && channel->GetKind() == kMixerBus ? kUndoOpBusSendLevel + channel->GetIndex() : 0;
}

int32_t Channel_FxChainOpCode(const MixerChannel* channel) { return Channel_FxOpCode(channel, kChannelFxChain); }

namespace {
// The first op code of each FX step by channel kind; the channel's own index
// is added (the master's is 0). Soft synths share the buses' codes.
struct FxOpBases {
  int32_t kind;
  int32_t base[kChannelFxOpCount];  // indexed by ChannelFxOp
};
// The columns must stay in the order of ChannelFxOp, because the operation indexes the row
// directly.
constexpr FxOpBases kFxOpBases[] = {
    {kMixerMaster, {kUndoOpBusFxChain, kUndoOpBusPlugInChange, kUndoOpBusPlugInPreset, kUndoOpBusPlugInBypass}},
    {kMixerBus, {kUndoOpBusFxChain, kUndoOpBusPlugInChange, kUndoOpBusPlugInPreset, kUndoOpBusPlugInBypass}},
    {kMixerSoftSynth, {kUndoOpBusFxChain, kUndoOpBusPlugInChange, kUndoOpBusPlugInPreset, kUndoOpBusPlugInBypass}},
    {kMixerFxSend, {kUndoOpFxSendFxChain, kUndoOpFxSendPlugInChange, kUndoOpFxSendPlugInPreset, kUndoOpFxSendPlugInBypass}},
    {kMixerInputBus, {kUndoOpInputBusFxChain, kUndoOpInputBusPlugInChange, kUndoOpInputBusPlugInPreset,
                        kUndoOpInputBusPlugInBypass}},
};
}  // namespace

int32_t Channel_FxOpCode(const MixerChannel* channel, ChannelFxOp op) {
  // The range check guards the array index below, as an enum argument can hold a value outside its
  // enumerators.
  if (!channel || op < 0 || op >= kChannelFxOpCount) return 0;
  for (const FxOpBases& row : kFxOpBases)
    if (row.kind == channel->GetKind()) return row.base[op] + channel->GetIndex();
  return 0;
}

void Channel_SetLevel(MixerChannel* channel, double level, uint32_t channelMask, int32_t callerKind, BOOL undo) {
  if (!channel) return;
  QZPROJECT* project = App_CurrentProject;
  MergeableStep step(project, channel, Channel_LevelOpCode(channel), kUndoChannelLevelPan, undo);
  // Success codes other than S_OK count as a change too. The step is closed before anyone is told,
  // so listeners never run inside the open step.
  const bool changed = SUCCEEDED(channel->SetLevel(level, channelMask));
  step.Close(changed);
  if (changed)
    Announce(project, channel, callerKind, kChannelChangeLevel, kReportLevel, true, channelMask,
             callerKind != kContextControlSurface);
}

HRESULT Channel_SetInputLevel(MixerChannel* channel, double level, uint32_t channelMask, int32_t callerKind,
                              BOOL undo) {
  if (!channel) return E_POINTER;
  QZPROJECT* project = App_CurrentProject;
  MergeableStep step(project, channel, kUndoOpInputLevel + channel->GetIndex(), kUndoChannelLevelPan, undo);
  HRESULT hr = channel->SetInputLevel(level, channelMask);
  step.Close(SUCCEEDED(hr));
  if (FAILED(hr)) return hr;
  // Once the level is set, the result is that of the notifications, not of the level change.
  return Announce(project, channel, callerKind, kChannelChangeInputLevel, kReportLevel, false, 0,
                  callerKind != kContextControlSurface);
}

void Channel_SetSendLevel(MixerChannel* channel, int32_t targetKind, int32_t targetIndex, double level,
                          int32_t callerKind, BOOL undo) {
  if (!channel) return;
  QZPROJECT* project = App_CurrentProject;
  MergeableStep step(project, channel, Channel_SendLevelOpCode(channel), kUndoChannelSends, undo);
  const bool changed = SUCCEEDED(channel->SetSendLevel(targetKind, targetIndex, level));
  step.Close(changed);
  if (changed)
    Announce(project, channel, callerKind, kChannelChangeLevel, kReportSend, false, 0,
             callerKind != kContextControlSurface);
}

// Takes no undo argument and records no step. The contexts are told the level code, as for a send
// level; the send mask is what sets it apart for the surfaces.
void Channel_SetSendPan(MixerChannel* channel, int32_t targetKind, int32_t targetIndex, float value,
                        uint32_t word1, uint32_t word2, int32_t callerKind) {
  if (!channel) return;
  if (FAILED(channel->SetSendValue(targetKind, targetIndex, value, word1, word2))) return;
  Announce(App_CurrentProject, channel, callerKind, kChannelChangeLevel, kReportSend, false, 0,
           callerKind != kContextControlSurface);
}

BOOL Channel_GetSendPrePost(const MixerChannel* channel, int32_t targetKind, int32_t targetIndex) {
  return channel ? channel->IsSendPreVolume(targetKind, targetIndex) : FALSE;
}

HRESULT Channel_SetSendPrePost(MixerChannel* channel, int32_t targetKind, int32_t targetIndex, BOOL preVolume,
                               int32_t callerKind, BOOL undo) {
  if (!channel) return E_POINTER;
  // Reduced to TRUE or FALSE for the comparison below; a caller's 2 would otherwise differ from a
  // stored TRUE and pass for a change.
  preVolume = preVolume ? TRUE : FALSE;
  // A send not set yet is after the fader.
  if (channel->IsSendPreVolume(targetKind, targetIndex) == preVolume) return S_FALSE;
  QZPROJECT* project = App_CurrentProject;
  const bool recording = undo && project && project->undoBuffer &&
                         UndoBegin(project, targetKind == kMixerFxSend ? kUndoOpSendPrePostFx : kUndoOpSendPrePostBus,
                                   nullptr) == S_OK;
  if (recording) UndoRecordMixerChannel(project, channel, kUndoChannelSends);
  const HRESULT hr = channel->SetSendPreVolume(targetKind, targetIndex, preVolume);
  if (recording) {
    if (SUCCEEDED(hr)) UndoMarkModified(project);
    // A refused change rolls the step back, so no empty step is left in the history.
    UndoEnd(project, FAILED(hr) ? TRUE : FALSE);
  }
  if (FAILED(hr)) return hr;
  Announce(project, channel, callerKind, kChannelChangeSend, kReportSend, false, 0,
           callerKind != kContextControlSurface);
  return S_OK;
}

void Channel_SetPan(const ChannelPanArgs* args) {
  if (!args || !args->channel) return;
  MixerChannel* channel = args->channel;
  QZPROJECT* project = App_CurrentProject;
  MergeableStep step(project, channel, PanOpCode(project), kUndoChannelLevelPan, args->undo);
  // Depth is put back to 1 and extra is carried over from the current pan; the other values come
  // from the arguments. args->z goes where Channel_SetSurroundCenter passes its centre value.
  const bool changed = SUCCEEDED(
      channel->SetPan(args->x, args->y, 1.0f, args->z, args->w, args->panMode, channel->GetPan().extra));
  step.Close(changed);
  if (changed)
    Announce(project, channel, args->callerKind, kChannelChangePan, kReportPan, true, kAllChannels,
             args->callerKind != kContextControlSurface);
}

void Channel_SetSurroundCenter(const ChannelCenterArgs* args) {
  if (!args || !args->channel) return;
  MixerChannel* channel = args->channel;
  QZPROJECT* project = App_CurrentProject;
  MergeableStep step(project, channel, kUndoOpBusSurroundCenter, kUndoChannelSurroundPan, args->undo);
  // SetPan takes the whole pan, so the current one is read first and handed back with just the
  // centre replaced.
  const QzMixerPan pan = channel->GetPan();
  const bool changed = SUCCEEDED(channel->SetPan(pan.x, pan.y, pan.depth, args->center, pan.w, pan.mode, pan.extra));
  step.Close(changed);
  if (changed)  // reported to the control surfaces also when they made it
    Announce(project, channel, args->callerKind, kChannelChangePan, kReportPan, true, kAllChannels, true);
}

// Records no undo step and does not compare with the present state, so setting the same solo state
// again is announced again.
void Channel_SetSolo(MixerChannel* channel, BOOL on, int32_t callerKind) {
  if (!channel) return;
  channel->SetSolo(on);
  Announce(App_CurrentProject, channel, callerKind, kChannelChangeSolo, kReportSolo, true, kAllChannels,
           callerKind != kContextControlSurface);
}

void Channel_SetMute(MixerChannel* channel, BOOL on, int32_t callerKind) {
  // Negating both sides compares them as truth values: a request of 2 on a channel muted with 1 is
  // no change and is not announced.
  if (!channel || !channel->GetMute() == !on) return;
  channel->SetMute(on);
  Announce(App_CurrentProject, channel, callerKind, kChannelChangeMute, kReportMute, true, kAllChannels,
           callerKind != kContextControlSurface);
}

HRESULT Channel_InsertPlugIn(QZPROJECT* project, MixerChannel* channel, REFCLSID classId, int32_t position,
                             BOOL undo, BOOL report) {
  if (!project || !channel) return E_POINTER;
  CQzAudioGraph* graph = Bus_GetFxChain(channel);
  if (!graph) return E_NOINTERFACE;
  ChainStep step(project, channel, undo);
  EngineHold hold;
  // Taken before the insertion, both to detect a chain that took nothing and to find the new
  // plug-in when it went to the end.
  const int32_t before = graph->Count();
  HRESULT hr;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    const QZPLUGINNODE* node = QzPlugIn_FindNode(classId);
    // A class without a plug-in node is still tried, under an empty name. Negative positions are
    // all passed on as -1.
    hr = graph->AddByClassId(classId, node ? node->name : L"", position < 0 ? -1 : position);
    if (SUCCEEDED(hr) && graph->Count() <= before) hr = E_FAIL;  // the chain took nothing
  }
  if (FAILED(hr)) return hr;  // the step rolls back and the hold is released
  // With 3 before, position -1 or 5 looks for the new plug-in at 3, and position 1 looks at 1. It
  // may come back null, which the report and the release below allow for.
  IQzAudioFilter* added = PlugInAt(graph, position < 0 || position > before ? before : position);
  graph->Commit();
  // The engine runs again once the graph is committed, before the undo step is closed and the
  // change reported.
  hold.Release();
  step.Commit();
  if (report) {
    ControlSurface_NotifyChange(kChangeKindFxChain, kChangeScopeAdded, kChangeFxAudioChain, channel, Word(channel), 0, Word(added));
    Project_SetChanged(project, QZCHANGE_BUS_SETTING);
  }
  if (added) added->Release();
  return S_OK;
}

// slot must be the plug-in's position in the chain: the envelopes are moved by it, and it is not
// checked against plugIn.
HRESULT Channel_RemovePlugIn(QZPROJECT* project, MixerChannel* channel, IUnknown* plugIn, int32_t slot, BOOL undo,
                             BOOL closeUndo) {
  if (!project || !channel || !plugIn) return E_POINTER;
  CQzAudioGraph* graph = Bus_GetFxChain(channel);
  if (!graph) return E_NOINTERFACE;
  const int32_t count = graph->Count();
  IQzAudioFilter* filter = nullptr;
  // This reference keeps the filter alive after the chain lets go of it, so that its pointer can
  // still be reported.
  if (FAILED(plugIn->QueryInterface(IID_IQzAudioFilter, reinterpret_cast<void**>(&filter)))) return E_NOINTERFACE;
  ChainStep step(project, channel, undo);
  EngineHold hold;
  HRESULT hr;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = graph->RemoveFilter(filter);
    if (hr == S_OK) {
      graph->Commit();
      // Runs only after a real removal and under the same lock, so chain and envelopes change
      // together. It is given the count from before the removal.
      Bus_MoveFXEnvelopes(channel, slot, -1, count, project);
    }
  }
  if (hr != S_OK) {
    filter->Release();
    return hr;  // S_FALSE: not in the chain
  }
  hold.Release();
  if (closeUndo) step.Commit();
  ControlSurface_NotifyChange(kChangeKindFxChain, kChangeScopeRemoved, kChangeFxAudioChain, channel, 0, Word(filter));
  Project_SetChanged(project, QZCHANGE_BUS_SETTING);
  filter->Release();
  return S_OK;
}

// The caller releases the result. Null comes back for a null channel, a channel without a chain, a
// negative n or one past the last plug-in.
IQzAudioFilter* Channel_GetPlugIn(const MixerChannel* channel, int32_t n) {
  CQzAudioGraph* graph = channel ? Bus_GetFxChain(channel) : nullptr;
  return graph ? PlugInAt(graph, n) : nullptr;
}

HRESULT Channel_SetPlugInBypass(QZPROJECT* project, MixerChannel* channel, int32_t n, BOOL bypass, BOOL undo) {
  if (!project || !channel) return E_POINTER;
  IQzAudioFilter* filter = Channel_GetPlugIn(channel, n);
  if (!filter) return E_INVALIDARG;
  bypass = bypass ? TRUE : FALSE;
  // Stays S_FALSE when the plug-in already has the wanted state; then no undo step is made and the
  // project is not marked changed.
  HRESULT hr = S_FALSE;
  if ((filter->GetBypass() ? TRUE : FALSE) != bypass) {
    const bool step = undo && project->undoBuffer && UndoBegin(project, kUndoOpBusPlugInBypass, nullptr) == S_OK;
    if (step) UndoRecordMixerChannel(project, channel, kUndoChannelFxChain);
    hr = filter->SetBypass(bypass);
    if (step) {
      if (SUCCEEDED(hr)) UndoMarkModified(project);
      UndoEnd(project, FAILED(hr) ? TRUE : FALSE);
    }
    if (SUCCEEDED(hr)) Project_SetChanged(project, QZCHANGE_BUS_SETTING);
  }
  filter->Release();
  return hr;
}

HRESULT Channel_ClearFxChain(QZPROJECT* project, MixerChannel* channel, BOOL undo) {
  if (!project || !channel) return E_POINTER;
  CQzAudioGraph* graph = Bus_GetFxChain(channel);
  // A channel without a chain has nothing to clear, so this is no error here, unlike in insertion
  // and removal.
  if (!graph) return S_FALSE;
  ChainStep step(project, channel, undo);
  EngineHold hold;
  HRESULT hr = S_OK;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    // Position 0 is taken every time because the rest move up after a removal. PlugInAt skips
    // position filters, so those stay in the graph.
    for (IQzAudioFilter* filter = PlugInAt(graph, 0); filter && SUCCEEDED(hr); filter = PlugInAt(graph, 0)) {
      hr = graph->RemoveFilter(filter);
      filter->Release();
      // S_FALSE would pass the SUCCEEDED test and the loop would meet the same plug-in at position
      // 0 for ever.
      if (hr == S_FALSE) hr = E_FAIL;  // a plug-in that will not leave
    }
    // Committed after a failure as well, since some plug-ins may already have gone.
    graph->Commit();
    if (SUCCEEDED(hr)) Bus_DeleteFxEnvelopes(project, channel);  // the envelopes stay with a chain that stayed
  }
  if (FAILED(hr)) return hr;
  hold.Release();
  step.Commit();
  Project_SetChanged(project, QZCHANGE_BUS_SETTING);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeFxChain, kChangeObjectBus, channel);
  return S_OK;
}

BOOL Channel_ChainHasFlaggedPlugIn(const MixerChannel* channel) {
  CQzAudioGraph* graph = Bus_GetFxChain(channel);
  if (!graph) return FALSE;
  BOOL flagged = FALSE;
  // Runs until PlugInAt finds nothing, so no count is needed, and stops at the first bypassed
  // plug-in.
  for (int32_t i = 0; !flagged; ++i) {
    IQzAudioFilter* filter = PlugInAt(graph, i);
    if (!filter) break;
    flagged = filter->GetBypass();
    filter->Release();
  }
  return flagged;
}

HRESULT Project_SetBusEffectsOption(QZPROJECT* project, BOOL on) {
  if (!project) return E_POINTER;
  QzMixer* mixer = HostMixer_GetMixer();
  if (!mixer) return S_OK;
  for (int32_t i = 0; i < mixer->GetObjectCount(); ++i) {
    MixerChannel* channel = mixer->GetObject(i);
    auto* graph = channel ? static_cast<CQzAudioGraph*>(channel->GetFxChain()) : nullptr;
    if (!graph) continue;
    const DWORD options = graph->GetProperty(QZAUDIOGRAPH_PROP_OPTIONS);
    // The bit means off, so switching on clears it: options 5 become 4, and switching off turns 4
    // into 5. Other option bits are kept.
    HRESULT hr = graph->SetProperty(QZAUDIOGRAPH_PROP_OPTIONS,
                                    on ? options & ~kBusEffectsOffBit : options | kBusEffectsOffBit);
    // Stops at the first failure; channels handled before it keep the new setting.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
