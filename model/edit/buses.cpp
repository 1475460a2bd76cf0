/*
 * Adds, removes and reroutes mixer channels while keeping several records of the same routing in
 * step: the live mixer channel, the tables in the project's audio properties, the audio tracks'
 * sends and selections, and the send envelopes. A change usually opens an UndoStep, records the
 * old state, calls the mixer, patches the stored data, closes the step and then notifies. Indexes
 * close up after a removal, so stored references to a higher bus, FX send or input bus must move
 * down by one. Adding and removing end with Project_BuildChannelLists, which brings the project's
 * lists back in line with the mixer.
 */
#include "model/edit/buses.h"

#include <algorithm>
#include <vector>

#include "model/services/hostmixer.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/vocabulary/results.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixer/channelviews.h"
#include "model/core/envelope.h"
#include "model/automation/pan.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/transportsuspension.h"
#include "model/services/undorecorder.h"
#include "framework/appprefs.h"
#include "model/services/timelinebusrows.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/undorecordkinds.h"
#include "model/mixer/busrowcontext.h"

namespace {

// An output word is kMixerRouteToBus combined with a bus number counted from 1; number 0 is the
// master, so the bare flag routes there. The removal code below reads the stored words of FX sends
// and soft synths as plain bus numbers without the flag.
constexpr uint32_t kToMaster = kMixerRouteToBus;
constexpr int32_t kChangeRouting = 9;
// A track's default record input: the first input device's (device -1, kind 8).
constexpr int32_t kDefaultRecordInput = -1;
constexpr int32_t kRecordFromDevice = 8;

// One undo step around a change: opened when asked, closed with the outcome.
class UndoStep {
 public:
  // UndoBegin must answer exactly S_OK for the step to count as open. In all other cases, such as
  // a project without an undo buffer, the Record calls and Close do nothing, so callers need no
  // tests of their own.
  UndoStep(QZPROJECT* project, bool on, int opCode) : project_(project), open_(on && project->undoBuffer) {
    if (open_) open_ = UndoBegin(project, opCode, nullptr) == S_OK;
  }
  // A step that goes out of scope without Close ends as failed. After an explicit Close this has
  // no effect, because Close clears open_ first.
  ~UndoStep() { Close(E_FAIL); }
  void Record(int32_t kind, int32_t index, int recordKind) {
    if (open_) UndoRecordMixerBus(project_, kind, index, recordKind);
  }
  void RecordProjectPart(int kind) {
    if (open_) UndoRecordProjectPart(project_, kind, TRUE);
  }
  void RecordTrack(QZTRACK* track) {
    if (open_) UndoRecordTrack(project_, track, kUndoKindTrackUnnamedPart, 0);
  }
  bool IsOpen() const { return open_; }
  // A failure code makes UndoEnd cancel the step. The result 1 passes SUCCEEDED, so it keeps the
  // step and marks the project modified.
  void Close(HRESULT hr) {
    if (!open_) return;
    open_ = false;
    if (SUCCEEDED(hr)) UndoMarkModified(project_);
    UndoEnd(project_, FAILED(hr));
  }

 private:
  QZPROJECT* project_;
  bool open_;
};

void NotifyContexts(QZPROJECT* project, MixerChannel* channel, int32_t code) {
  tQZLIST* contexts = nullptr;
  if (!channel || FAILED(channel->GetContextList(&contexts)) || !contexts) return;
  for (int32_t i = 0; i < contexts->count; ++i)
    if (SProjBusContext* context = *QzList_Item<SProjBusContext*>(contexts, i)) context->OnChange(project, code);
}

// The context holds the channel's envelopes, automation and selection mark. Callers must test for
// null, which they take to mean that there is nothing to edit.
STrackViewBusContext* BusTrackContext(QZPROJECT* project, MixerChannel* channel) {
  ChannelComponentFindArgs args{project, channel, kContextBusTrack, FALSE};
  return static_cast<STrackViewBusContext*>(Channel_FindComponent(&args));
}

uint32_t AddedMask(int32_t kind) {
  return kind == kMixerBus       ? kChangeClassBus | kChangeObjectBus
         : kind == kMixerFxSend   ? kChangeClassFxSend | kChangeObjectBus
         : kind == kMixerInputBus ? kChangeClassInputBus | kChangeObjectBus
                                  : kChangeMaskNone;
}
// AddedMask knows no soft synths because Project_AddBus does not make them, but Project_RemoveBus
// does remove them, so their mask is supplied here.
uint32_t BusesRemovedMask(int32_t kind) { return kind == kMixerSoftSynth ? kChangeObjectMidiOutput : AddedMask(kind); }

// Counts output pairs, rounding an odd channel up and stopping at three: 1 or 2 channels give 1, 6
// give 3, and 8 still give 3.
int32_t MasterPairs(const QZAUDIOPROPS* props) {
  return static_cast<int32_t>(std::min<uint32_t>((props->outputChannelCount + 1) / 2, 3));
}

// A bus word towards `removed` goes to the master; a higher bus moves down one.
uint32_t RenumberBusWord(uint32_t word, int32_t removed) {
  // With bus 2 removed, flag + 2 becomes flag + 0, flag + 3 becomes flag + 2, and flag + 1 stays.
  // A word without the flag names no bus and comes back unchanged.
  if (!(word & kMixerRouteToBus)) return word;
  const int32_t bus = static_cast<int32_t>(word & ~kMixerRouteToBus);
  if (bus == removed) return kToMaster;
  if (bus > removed) return kMixerRouteToBus | static_cast<uint32_t>(bus - 1);
  return word;
}

// Sends and outputs of the audio tracks after bus r (1-based) went away.
void TracksOnBusRemoved(QZPROJECT* project, int32_t r, int32_t oldCount, UndoStep& undo) {
  if (!project->tracks) return;
  // With a stereo master `first` is 0 and bus 2 is selection 2; with six output channels `first`
  // is 2 and bus 2 is selection 4.
  const int32_t first = MasterPairs(project->audioProps) - 1;  // selection of bus n is first + n
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int32_t t = 0; t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (!track || track->type != QZTRACK_AUDIO) continue;
    // Recorded before the first edit, and for each audio track whether or not it uses the bus,
    // because the send slots move in all of them.
    undo.RecordTrack(track);
    int32_t& out = track->audio.outputSelection;
    // A track that played into the removed bus falls back to selection 0, while tracks on higher
    // buses follow their bus to its new number.
    if (out == first + r) out = 0;
    else if (out > first + r) --out;
    QZSENDENTRY* sends = track->audio.busSends;
    // Bus r owns slot r - 1. Removing bus 2 of 4 copies slot 2 to slot 1 and slot 3 to slot 2.
    for (int32_t n = r; n < std::min(oldCount, 26); ++n) sends[n - 1] = sends[n];
    // The vacated last slot is reset, so that a bus added later under that number does not start
    // with the old send level.
    if (oldCount >= 1 && oldCount <= 26) {
      sends[oldCount - 1].value = 0.0f;
      sends[oldCount - 1].flags = (sends[oldCount - 1].flags & ~0x1u) | 0x4u;
    }
    // A send to bus r has its level envelope under key 2 + r and its pan envelope under 399 + r.
    // Both must go before the shift below, or the envelope of bus r + 1 would land on a key still
    // in use. For r = 2, keys 4 and 401 are removed, then 5 becomes 4 and 402 becomes 401.
    EnvelopeList_Remove(&track->envelopes, track->automation, 2 + r);
    EnvelopeList_Remove(&track->envelopes, track->automation, 399 + r);
    if (track->envelopes.envelopes)
      for (int32_t e = 0; e < track->envelopes.envelopes->count; ++e) {
        Envelope* envelope = *QzList_Item<Envelope*>(track->envelopes.envelopes, e);
        if (!envelope) continue;
        int32_t& key = envelope->typeKey;
        // The upper limits confine the shift to bus sends. Keys from 64 and from 424 upwards
        // belong to FX sends and must stay where they are.
        if ((key > 2 + r && key <= 28) || (key > 399 + r && key <= 423)) --key;
      }
  }
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
}

// Does for FX sends what TracksOnBusRemoved does for buses, except that the index counts from 0,
// so send i sits in slot i, and the tracks' output selections are left alone.
void TracksOnFxSendRemoved(QZPROJECT* project, int32_t i, int32_t oldCount, UndoStep& undo) {
  if (!project->tracks) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int32_t t = 0; t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (!track || track->type != QZTRACK_AUDIO) continue;
    undo.RecordTrack(track);
    QZSENDENTRY* sends = track->audio.fxSends;
    // With i = 1 and oldCount = 4, slots 2 and 3 move to 1 and 2, and slot 3 is then cleared.
    // Testing n + 1 keeps the read within the old entries.
    for (int32_t n = i; n + 1 < std::min(oldCount, 32); ++n) sends[n] = sends[n + 1];
    if (oldCount >= 1 && oldCount <= 32) {
      sends[oldCount - 1].value = 0.0f;
      sends[oldCount - 1].flags = (sends[oldCount - 1].flags & ~0x2u) | 0x4u;
    }
    // Level keys start at 64 and pan keys at 424: for i = 1, keys 65 and 425 go, then 66 becomes
    // 65 and 426 becomes 425.
    EnvelopeList_Remove(&track->envelopes, track->automation, 64 + i);
    EnvelopeList_Remove(&track->envelopes, track->automation, 424 + i);
    if (track->envelopes.envelopes)
      for (int32_t e = 0; e < track->envelopes.envelopes->count; ++e) {
        Envelope* envelope = *QzList_Item<Envelope*>(track->envelopes.envelopes, e);
        if (!envelope) continue;
        int32_t& key = envelope->typeKey;
        if ((key > 64 + i && key <= 95) || (key > 424 + i && key <= 455)) --key;
      }
  }
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
}

void TracksOnInputBusRemoved(QZPROJECT* project, int32_t i, UndoStep& undo) {
  if (!project->tracks) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int32_t t = 0; t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    // recordInput is an input bus index only for this kind. For a track that records from a device
    // the same field holds a device number, which must not be shifted.
    if (!track || track->type != QZTRACK_AUDIO || track->audio.recordInputKind != kMixerInputBus) continue;
    if (track->audio.recordInput == i) {
      // The track records from the default input again, its channels kept.
      undo.RecordTrack(track);
      track->audio.recordInput = kDefaultRecordInput;
      track->audio.recordInputKind = kRecordFromDevice;
    } else if (track->audio.recordInput > i) {
      undo.RecordTrack(track);
      --track->audio.recordInput;
    }
  }
}

// Finds out who could reach the channel before the reroute, changes the output, and then drops the
// send envelopes of those who no longer may. The mixer is changed first and the stored word
// follows only on success, so a refused target leaves the tables as they were.
HRESULT SetOutputAndPrune(uint32_t target, QZPROJECT* project, MixerChannel* channel, BOOL undoOn) {
  if (!channel || !project || !project->audioProps) return E_UNEXPECTED;
  ChannelSource* sources = nullptr;
  int32_t count = 0;
  // Collected before SetOutput: afterwards a channel that has just lost its right to send might no
  // longer be found, and its envelopes would stay behind.
  HRESULT hr = Channel_CollectSources(project, channel, &sources, &count);
  if (FAILED(hr)) return hr;
  hr = channel->SetOutput(target, 3);
  if (FAILED(hr)) {
    Channel_FreeSources(&sources, &count);
    return hr;
  }
  QZAUDIOPROPS* props = project->audioProps;
  const int32_t kind = channel->GetKind(), index = channel->GetIndex();
  // Buses count from 1 but are stored from slot 0, so bus 3 is in slot 2. Input buses and FX sends
  // use their index as the slot. The range tests keep writes inside the fixed tables.
  if (kind == kMixerBus && index >= 1 && index <= 32) props->busOutputs[index - 1] = target;
  if (kind == kMixerInputBus && index >= 0 && index < 32) props->inputBusOutputs[index] = target;
  if (kind == kMixerFxSend && index >= 0 && index < 128) props->fxSendOutputs[index] = target;
  UndoStep undo(project, false, 0);
  const bool fx = kind == kMixerFxSend;
  for (int32_t s = 0; s < count; ++s) {
    MixerChannel* source = sources[s].channel;
    // Asked again under the new routing: a source that may still send keeps its envelopes.
    if (source->CanSendTo(channel)) continue;
    STrackViewBusContext* context = BusTrackContext(project, source);
    if (!context) continue;
    const int32_t panKey = fx ? 424 + index : 399 + index, levelKey = fx ? 64 + index : 2 + index;
    // Joins a step the caller has already opened, which a depth above 0 shows, and opens none
    // itself. The record has to precede the removals to hold the old envelopes.
    if (undoOn && project->undoBuffer && project->undoBuffer->depth > 0)
      UndoRecordMixerBus(project, source->GetKind(), source->GetIndex(), kUndoMixerSendEnvelopes);
    if (EnvelopeList_Find(&context->envelopes, panKey))
      EnvelopeList_Remove(&context->envelopes, context->automation, panKey);
    if (EnvelopeList_Find(&context->envelopes, levelKey))
      EnvelopeList_Remove(&context->envelopes, context->automation, levelKey);
  }
  Channel_FreeSources(&sources, &count);
  return S_OK;
}

}  // namespace

namespace {

// The steps after the mixer made a channel: its bus-track context and FX chain,
// then the step closes, the lists follow the mixer and the change is reported.
// When a step fails the channel is removed again and the undo step rolls back.
HRESULT FinishAddedChannel(QZPROJECT* project, QzMixerEngine* engine, MixerChannel* channel, int32_t kind,
                           void* fxGraph, UndoStep& step) {
  // Takes over the caller's reference: both ways out release the channel, so the caller must not
  // use it after this call.
  HRESULT hr = S_OK;
  if (!BusTrackContext(project, channel) && !Channel_CreateComponent(project, channel, kContextBusTrack))
    hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr) && fxGraph) hr = engine->AttachFxChain(channel, fxGraph);
  // The components are destroyed while the channel still exists, and the mixer drops it before the
  // step rolls back. The lists are rebuilt last so that they show the state after the rollback.
  if (FAILED(hr)) {
    Channel_DestroyComponents(channel);
    engine->RemoveChannel(channel);
    channel->Release();
    step.Close(hr);
    Project_BuildChannelLists(project, 0);
    return hr;
  }
  step.Close(S_OK);
  Project_BuildChannelLists(project, 0);  // the mixer's report of the new channel
  Project_SetChanged(project, QZCHANGE_BUSES);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeAdded, AddedMask(kind), nullptr,
                              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(channel)));
  channel->Release();
  return S_OK;
}

}  // namespace

// At the limit the answer is 1, a success code, and no undo step has been opened. A caller that
// must know whether a send was made has to compare with S_OK.
HRESULT Project_AddFxSendChannel(QZPROJECT* project, void* fxGraph, BOOL undo) {
  if (!project || !project->audioProps) return E_POINTER;
  HostMixerEngineRef mixer;
  if (FAILED(mixer.hr)) return mixer.hr;
  QZAUDIOPROPS* props = project->audioProps;
  const int32_t n = props->fxSendCount;
  if (n >= kMaxFxSends) return 1;
  UndoStep step(project, undo, kUndoOpAddFxSend);
  // The new send's index is the count before the addition: with sends 0 and 1 present it is 2.
  step.Record(kMixerFxSend, n, kUndoMixerAddedFxSend);
  MixerChannel* channel = nullptr;
  HRESULT hr = mixer.engine->CreateFxSend(0, &channel);
  if (FAILED(hr)) {
    step.Close(hr);
    return hr;
  }
  // Plain 0 is the master. The slot has to be written because Project_RemoveBus moves the words
  // down without clearing the last one, so an old route may still be there.
  props->fxSendOutputs[n] = 0;
  Channel_ApplyDefaultPan(channel);
  return FinishAddedChannel(project, mixer.engine, channel, kMixerFxSend, fxGraph, step);
}

// Each creating case tests its limit before it opens a step, so a full mixer leaves no trace in
// the undo history. Kinds not handled here, such as soft synths and the video bus, answer 1 with
// nothing made.
HRESULT Project_AddBus(QZPROJECT* project, int32_t kind, void* fxGraph, BOOL undo) {
  if (!project || !project->audioProps) return E_POINTER;
  if (kind == kMixerMaster) return E_FAIL;
  if (kind == kMixerFxSend) return Project_AddFxSendChannel(project, fxGraph, undo);
  HostMixerEngineRef mixer;
  if (FAILED(mixer.hr)) return mixer.hr;
  QZAUDIOPROPS* props = project->audioProps;
  MixerChannel* channel = nullptr;
  HRESULT hr;
  int32_t n;
  switch (kind) {
    case kMixerBus: {
      n = props->busCount;
      if (n >= kMaxBuses) return 1;
      UndoStep step(project, undo, kUndoOpAddBus);
      step.Record(kMixerBus, n, kUndoMixerAddedBus);
      hr = mixer.engine->CreateBus(kToMaster, &channel);
      if (FAILED(hr)) {
        step.Close(hr);
        return hr;
      }
      props->busOutputs[n] = kToMaster;  // the new bus n + 1
      Channel_ApplyDefaultPan(channel);
      return FinishAddedChannel(project, mixer.engine, channel, kind, fxGraph, step);
    }
    case kMixerInputBus: {
      n = props->inputBusCount;
      if (n >= kMaxInputBuses) return 1;
      UndoStep step(project, undo, kUndoOpAddInputBus);
      step.Record(kMixerInputBus, n, kUndoMixerAddedInputBus);
      hr = mixer.engine->CreateInputBus(kInputBusOutputOff, kInputBusNoPort, &channel);
      if (FAILED(hr)) {
        step.Close(hr);
        return hr;
      }
      // A new input bus starts with its output off and no port. The tables receive the same values
      // as the mixer call above, so both sides agree from the start.
      props->inputBusOutputs[n] = static_cast<uint32_t>(kInputBusOutputOff);
      props->inputBusInputPorts[n] = kInputBusNoPort;
      Channel_ApplyDefaultPan(channel);
      return FinishAddedChannel(project, mixer.engine, channel, kind, fxGraph, step);
    }
    default: return 1;
  }
}

// The master and the video bus may not feed a bus, and a bus may not feed itself: for bus 2, flag
// + 2 answers 1 while flag + 3 passes. A soft synth's output cannot be set this way at all.
HRESULT Project_CheckOutputTarget(QZPROJECT* /*project*/, int32_t index, uint32_t target, int32_t kind) {
  const bool toBus = (target & kMixerRouteToBus) != 0;
  switch (kind) {
    case kMixerMaster:
    case kMixerVideoBus: return toBus ? 1 : S_OK;
    case kMixerBus:
      return toBus && static_cast<int32_t>(target & ~kMixerRouteToBus) == index ? 1 : S_OK;
    case kMixerFxSend:
    case kMixerInputBus: return S_OK;
    case kMixerSoftSynth: return 1;
    default: return E_UNEXPECTED;
  }
}

HRESULT Project_SetBusOutput(QZPROJECT* project, int32_t index, uint32_t target, int32_t kind, uint32_t mask,
                             BOOL undo) {
  if (!project || !project->audioProps) return E_POINTER;
  HRESULT hr = Project_CheckOutputTarget(project, index, target, kind);
  // A refusal is 1, which SUCCEEDED would let through, hence the comparison with S_OK.
  if (hr != S_OK) return hr;
  QZAUDIOPROPS* props = project->audioProps;
  // A bus target must name an existing bus (0 the master).
  if ((target & kMixerRouteToBus) && kind != kMixerFxSend &&
      static_cast<int32_t>(target & ~kMixerRouteToBus) > props->busCount)
    return E_INVALIDARG;
  MixerChannel* channel = kind == kMixerMaster ? Project_GetMasterBus(project)
                          : kind == kMixerVideoBus ? Project_GetVideoBus(project)
                                                   : Project_GetBusByKind(project, kind, index);
  if (!channel) return E_INVALIDARG;
  HostMixerEngineRef mixer;
  if (FAILED(mixer.hr)) return mixer.hr;
  // Created only after the arguments and the mixer have been checked. From here the code runs to
  // Resume without an early return, so the transport is resumed on failure as well.
  TransportSuspension transport;
  UndoStep step(project, undo && kind != kMixerVideoBus, kUndoOpRouteOutput);
  step.Record(kind, index, kUndoMixerRouting);
  switch (kind) {
    case kMixerMaster: {
      // The mask has two bits for each output pair, and the lowest pair present wins: 0x3 gives
      // pair 0, 0xC pair 1, 0x30 pair 2. A mask with none of these bits is refused before the
      // mixer is called, so -1 is never used as a table index.
      const int pair = (mask & 0x3) ? 0 : (mask & 0xC) ? 1 : (mask & 0x30) ? 2 : -1;
      hr = pair < 0 ? E_INVALIDARG : channel->SetOutput(target, mask);
      if (SUCCEEDED(hr)) props->masterOutputs[pair] = static_cast<int32_t>(target);
      break;
    }
    case kMixerBus:
    // These helpers store the new word in the tables themselves, and their envelope records join
    // the step opened above, so one undo takes back both the route and the lost envelopes.
    case kMixerInputBus: hr = Bus_SetOutputAndPruneSends(target, project, channel, undo); break;
    case kMixerFxSend: hr = FxSend_SetOutputAndPruneSends(target, project, channel, undo); break;
    case kMixerVideoBus:
      hr = channel->SetOutput(target, 3);
      if (SUCCEEDED(hr)) props->videoBusOutput = static_cast<int32_t>(target);
      break;
    default: hr = E_UNEXPECTED; break;
  }
  Project_ConvertPanToSurround(project);  // a channel that now feeds the surround master
  step.Close(hr);
  if (SUCCEEDED(hr)) {
    NotifyContexts(project, channel, kChangeRouting);
    // For a surround master the report carries the mask, which tells the receiver which output
    // pair changed; otherwise naming the channel is enough.
    if (kind == kMixerMaster && Project_GetMasterBusMode(project) == kMasterModeSurround)
      ControlSurface_NotifyChannelChange(channel, static_cast<int32_t>(mask), 0x10000, 256);
    else
      ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskOutput, channel);
    Project_SetChanged(project, QZCHANGE_BUSES);
  }
  transport.Resume(hr);
  return hr;
}

HRESULT Bus_SetOutputAndPruneSends(uint32_t target, QZPROJECT* project, MixerChannel* channel, BOOL undo) {
  return SetOutputAndPrune(target, project, channel, undo);
}

HRESULT FxSend_SetOutputAndPruneSends(uint32_t target, QZPROJECT* project, MixerChannel* channel, BOOL undo) {
  return SetOutputAndPrune(target, project, channel, undo);
}

HRESULT Project_SetBusInputPort(QZPROJECT* project, int32_t index, int32_t port, int32_t kind, int32_t mode,
                                BOOL undo) {
  if (kind != kMixerBus && kind != kMixerInputBus) return 1;
  if (!project || !project->audioProps) return E_POINTER;
  // Ports run from -2 to the port count less one, so two negative values are accepted besides the
  // real ports. With four ports, 3 passes and 4 is refused.
  if (mode < 1 || mode > 3 || port < -2 || port >= Project_GetInputPortCount(project)) return E_INVALIDARG;
  MixerChannel* channel = Project_GetBusByKind(project, kind, index);
  if (!channel) return E_INVALIDARG;
  HostMixerEngineRef mixer;
  if (FAILED(mixer.hr)) return mixer.hr;
  UndoStep step(project, undo, kUndoOpRouteInput);
  step.Record(kind, index, kUndoMixerInputRouting);
  HRESULT hr = channel->SetInputPort(port, mode);
  // Only input buses have a port table in the properties; for a bus nothing is stored here. A
  // result of 1 leaves the table as it was, although the notifications below still go out.
  if (hr == S_OK && kind == kMixerInputBus && index >= 0 && index < 32)
    project->audioProps->inputBusInputPorts[index] = port;
  step.Close(hr);
  if (SUCCEEDED(hr)) {
    NotifyContexts(project, channel, kChangeRouting);
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskInput, channel);
    Project_SetChanged(project, QZCHANGE_BUSES);
  }
  return hr;
}

// On S_OK the caller owns the array and one reference on each channel in it, and gives both back
// through Channel_FreeSources. Without any source the result is still S_OK, with null and 0.
HRESULT Channel_CollectSources(QZPROJECT* project, MixerChannel* channel, ChannelSource** sources, int32_t* count) {
  if (!sources || !count) return E_POINTER;
  *sources = nullptr;
  *count = 0;
  // Both outputs are already cleared at this point, so callers may pass them to
  // Channel_FreeSources even after a failure.
  if (!project || !project->audioProps || !channel) return E_POINTER;
  tQZLIST* list = project->audioProps->channels;
  if (!list) return S_OK;
  const int32_t kind = channel->GetKind();
  // The output word of a source routed straight into this channel, flag + 3 for bus 3. It is
  // compared only when the channel is a bus.
  const uint32_t asBus = kMixerRouteToBus | static_cast<uint32_t>(channel->GetIndex());
  std::vector<ChannelSource> found;
  for (int32_t i = 0; i < list->count; ++i) {
    MixerChannel* source = *QzList_Item<MixerChannel*>(list, i);
    if (!source || source == channel) continue;
    const int32_t k = source->GetKind();
    if (k != kMixerBus && k != kMixerSoftSynth && k != kMixerInputBus) continue;
    // Feeds the channel through its output or may send to it.
    const bool feeds = (kind == kMixerBus && static_cast<uint32_t>(source->GetOutput(3)) == asBus) ||
                       source->CanSendTo(channel);
    if (feeds) found.push_back({source, k, source->GetIndex()});
  }
  if (found.empty()) return S_OK;
  // References are taken only after the allocation has succeeded, so the failing path has nothing
  // to release.
  auto* out = static_cast<ChannelSource*>(CoTaskMemAlloc(sizeof(ChannelSource) * found.size()));
  if (!out) return E_OUTOFMEMORY;
  for (size_t i = 0; i < found.size(); ++i) {
    out[i] = found[i];
    out[i].channel->AddRef();
  }
  *sources = out;
  *count = static_cast<int32_t>(found.size());
  return S_OK;
}

// Clears the caller's pointer and count, so a second call on the same pair does nothing.
// Project_RemoveBus relies on this, since its list may already have been freed.
void Channel_FreeSources(ChannelSource** sources, int32_t* count) {
  if (!sources || !*sources) return;
  for (int32_t i = 0; count && i < *count; ++i)
    if ((*sources)[i].channel) (*sources)[i].channel->Release();
  CoTaskMemFree(*sources);
  *sources = nullptr;
  if (count) *count = 0;
}

// Takes over the source list: it is freed and cleared before the return, so the caller must not
// read it afterwards. The return value is 1 whatever happened.
HRESULT Project_RemoveSendEnvelopesTo(QZPROJECT* project, int32_t removedKind, int32_t a, ChannelSource** sources,
                                      int32_t* count, BOOL undo) {
  if (!sources || !count) return 1;
  if (undo && *sources && *count > 0 && project) {
    for (int32_t s = 0; s < *count; ++s) {
      MixerChannel* source = (*sources)[s].channel;
      const int32_t k = source ? source->GetKind() : 0;
      if (k != kMixerBus && k != kMixerSoftSynth && k != kMixerInputBus) continue;
      STrackViewBusContext* context = BusTrackContext(project, source);
      if (!context) continue;
      bool recorded = false;
      // Records a source at most once, just before its first change. A source without matching
      // envelopes adds nothing to the undo step, and a later record would hold keys that have
      // already moved.
      auto record = [&] {
        if (!recorded && project->undoBuffer && project->undoBuffer->depth > 0)
          UndoRecordMixerBus(project, k, source->GetIndex(), kUndoMixerSendEnvelopes);
        recorded = true;
      };
      struct Range {
        int32_t first, last;
      };
      // Each range begins at the removed target's own key, which is deleted, and ends at the last
      // key to be moved down. Removing bus 3 gives 402 to 423 and 5 to 28; removing FX send 1
      // gives 425 to 455 and 65 to 95.
      std::vector<Range> ranges;
      if (removedKind == kMixerBus) ranges = {{a + 399, 423}, {a + 2, 28}};
      else if (removedKind == kMixerInputBus) ranges = {{a + 400, 423}};
      else if (removedKind == kMixerFxSend) ranges = {{a + 424, 455}, {a + 64, 95}};
      for (const Range& range : ranges) {
        if (EnvelopeList_Find(&context->envelopes, range.first)) {
          record();
          EnvelopeList_Remove(&context->envelopes, context->automation, range.first);
        }
        tQZLIST* envelopes = context->envelopes.envelopes;
        for (int32_t e = 0; envelopes && e < envelopes->count; ++e) {
          Envelope* envelope = *QzList_Item<Envelope*>(envelopes, e);
          if (envelope && envelope->typeKey > range.first && envelope->typeKey <= range.last) {
            record();
            --envelope->typeKey;
          }
        }
      }
    }
  }
  Channel_FreeSources(sources, count);
  return 1;
}

// Handles the lost buses one at a time from the top, so no kept bus changes its number. Going from
// 4 buses to 2 treats bus 4, then bus 3, and routes to either fall back to the master. Output
// words are patched in `block`, which need not be the project's own properties, while the tracks
// are changed in the project. The mixer's channels are not touched.
void Project_DropRoutesToBusesAbove(QZPROJECT* project, QZAUDIOPROPS* block, int32_t keptCount, int32_t oldCount,
                                    BOOL undo) {
  if (!project || !project->audioProps || !block) return;
  oldCount = std::min(oldCount, 26);
  if (keptCount < 0 || keptCount >= oldCount) return;
  // The tracks are recorded once, before the first change (inside the
  // caller's step when one is open, as the properties sheet's is).
  UndoStep recording(project, undo != FALSE, kUndoOpRemoveBuses);
  UndoStep none(project, false, kUndoOpRemoveBuses);
  for (int32_t r = oldCount; r > keptCount; --r) {
    // Giving r as the old count too makes it the last bus: no slot is copied down, and only slot r
    // - 1 is cleared.
    TracksOnBusRemoved(project, r, r, r == oldCount ? recording : none);
    for (int32_t b = 0; b < std::min(keptCount, 32); ++b) block->busOutputs[b] = RenumberBusWord(block->busOutputs[b], r);
    for (int32_t b = 0; b < std::min(block->inputBusCount, 32); ++b)
      block->inputBusOutputs[b] = RenumberBusWord(block->inputBusOutputs[b], r);
    for (int32_t f = 0; f < std::min(block->fxSendCount, 128); ++f)
      if (static_cast<int32_t>(block->fxSendOutputs[f]) == r) block->fxSendOutputs[f] = 0;
    for (int32_t s = 0; s < std::min(block->softSynthCount, 128); ++s)
      if (static_cast<int32_t>(block->softSynthOutputs[s]) == r) block->softSynthOutputs[s] = 0;
  }
  recording.Close(S_OK);
}

// In the bus, FX send and input bus cases the mixer drops the channel first, and the tables and
// tracks are patched only if that succeeded. Buses count from 1, the other kinds from 0. The
// result starts as 1, so an index out of range or an unsupported kind answers 1 with nothing
// removed.
HRESULT Project_RemoveBus(QZPROJECT* project, int32_t i, int32_t kind, BOOL undo) {
  if (!project || !project->audioProps) return E_POINTER;
  HostMixerEngineRef mixer;
  if (FAILED(mixer.hr)) return mixer.hr;
  QZAUDIOPROPS* props = project->audioProps;
  HRESULT hr = 1;
  MixerChannel* channel = nullptr;
  ChannelSource* sources = nullptr;
  int32_t sourceCount = 0;
  switch (kind) {
    case kMixerBus: {
      if (i < 1 || i > props->busCount || !(channel = Project_GetBusByKind(project, kMixerBus, i))) break;
      props->pendingRemovalIndex = i;
      props->pendingRemovalKind = kind;
      // Collected while the channel is still routed, because the envelope cleanup after the
      // removal needs to know who could send to it.
      Channel_CollectSources(project, channel, &sources, &sourceCount);
      UndoStep step(project, undo, kUndoOpRemoveBuses);
      step.Record(kMixerBus, i, kUndoMixerRemovedChannel);
      hr = mixer.engine->RemoveChannel(channel);
      if (SUCCEEDED(hr)) {
        const int32_t old = std::min(props->busCount, 32);
        // Words are renumbered before the slots close up; the removed bus's own word is skipped
        // because it is overwritten or dropped. With bus 2 of 4 removed, bus 4's word flag + 3
        // becomes flag + 2 in slot 3 and then moves to slot 2, the slot of its new number 3.
        for (int32_t b = 0; b < old; ++b)
          if (b != i - 1) props->busOutputs[b] = RenumberBusWord(props->busOutputs[b], i);
        for (int32_t b = i - 1; b + 1 < old; ++b) props->busOutputs[b] = props->busOutputs[b + 1];
        for (int32_t b = 0; b < std::min(props->inputBusCount, 32); ++b)
          props->inputBusOutputs[b] = RenumberBusWord(props->inputBusOutputs[b], i);
        for (int32_t f = 0; f < std::min(props->fxSendCount, 128); ++f) {
          // A plain bus number: with bus 2 removed, 2 becomes 0 (the master) and 3 becomes 2. The
          // mixer channel is handed the word in either case, so it matches the table.
          uint32_t& word = props->fxSendOutputs[f];
          if (static_cast<int32_t>(word) == i) word = 0;
          else if (static_cast<int32_t>(word) > i) --word;
          if (MixerChannel* send = Project_GetFxSendBus(project, f)) send->SetOutput(word, 3);
        }
        for (int32_t s = 0; s < std::min(props->softSynthCount, 128); ++s) {
          uint32_t& word = props->softSynthOutputs[s];
          if (static_cast<int32_t>(word) == i) word = 0;
          else if (static_cast<int32_t>(word) > i) --word;
          if (MixerChannel* synth = Project_GetSoftSynthBus(project, s)) synth->SetOutput(word, 3);
        }
        // The mixer's channels follow the renumbered words.
        for (int32_t b = 1; b <= old; ++b) {
          // The lists are rebuilt only after the switch, so buses are looked up by their old
          // numbers and the removed channel may still turn up and must be skipped. The word comes
          // from the channel itself, since the table's slots have already moved.
          MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, b);
          if (bus && bus != channel)
            bus->SetOutput(RenumberBusWord(static_cast<uint32_t>(bus->GetOutput(3)), i), 3);
        }
        for (int32_t b = 0; b < props->inputBusCount; ++b)
          if (MixerChannel* in = Project_GetInputBus(project, b))
            in->SetOutput(RenumberBusWord(static_cast<uint32_t>(in->GetOutput(3)), i), 3);
        TracksOnBusRemoved(project, i, old, step);
        Project_RemoveSendEnvelopesTo(project, kMixerBus, i, &sources, &sourceCount, step.IsOpen());
      }
      step.Close(hr);
      break;
    }
    case kMixerFxSend: {
      if (i < 0 || i >= props->fxSendCount || !(channel = Project_GetFxSendBus(project, i))) break;
      props->pendingRemovalIndex = i;
      props->pendingRemovalKind = kind;
      Channel_CollectSources(project, channel, &sources, &sourceCount);
      UndoStep step(project, undo, kUndoOpRemoveFxSend);
      step.Record(kMixerFxSend, i, kUndoMixerRemovedFxSend);
      hr = mixer.engine->RemoveChannel(channel);
      if (SUCCEEDED(hr)) {
        const int32_t old = std::min(props->fxSendCount, 128);
        TracksOnFxSendRemoved(project, i, old, step);
        for (int32_t f = i; f + 1 < old; ++f) props->fxSendOutputs[f] = props->fxSendOutputs[f + 1];
        Project_RemoveSendEnvelopesTo(project, kMixerFxSend, i, &sources, &sourceCount, step.IsOpen());
      }
      step.Close(hr);
      break;
    }
    case kMixerSoftSynth:
      if (i < 0 || i >= props->softSynthCount || !Project_GetSoftSynthBus(project, i)) break;
      channel = Project_GetSoftSynthBus(project, i);
      HostMixer_ResetPlayingState();
      // The undo flag is passed on, so no UndoStep is opened in this case, and no table is patched
      // here.
      hr = Project_RemoveSoftSynth(project, i, undo);
      break;
    case kMixerInputBus: {
      if (i < 0 || i >= props->inputBusCount || !(channel = Project_GetInputBus(project, i))) break;
      props->pendingRemovalIndex = i;
      props->pendingRemovalKind = kind;
      UndoStep step(project, undo, kUndoOpRemoveBuses);
      step.Record(kMixerInputBus, i, kUndoMixerRemovedChannel);
      hr = mixer.engine->RemoveChannel(channel);
      if (SUCCEEDED(hr)) {
        for (int32_t b = i; b + 1 < 32; ++b) {
          props->inputBusOutputs[b] = props->inputBusOutputs[b + 1];
          props->inputBusInputPorts[b] = props->inputBusInputPorts[b + 1];
        }
        // The loop above moves the full table regardless of the bus count, so the last slot still
        // repeats slot 30 and has to be reset.
        props->inputBusOutputs[31] = static_cast<uint32_t>(kInputBusOutputOff);
        props->inputBusInputPorts[31] = kInputBusNoPort;
        TracksOnInputBusRemoved(project, i, step);
      }
      step.Close(hr);
      break;
    }
    default: break;
  }
  // Only S_OK means that a channel was removed. With the initial 1, `channel` may still be null,
  // so a SUCCEEDED test would not do.
  if (hr == S_OK) {
    channel->AddRef();  // the report names it after the rebuild dropped it
    Project_BuildChannelLists(project, 0);
    Project_SetChanged(project, QZCHANGE_BUSES);
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeRemoved, BusesRemovedMask(kind), channel);
    channel->Release();
  }
  Project_ConvertPanToSurround(project);  // channels re-routed to the surround master
  // Frees the list on paths that never reached Project_RemoveSendEnvelopesTo, such as a failed
  // removal; otherwise it is already null.
  Channel_FreeSources(&sources, &sourceCount);
  return hr;
}

// Removing a selected channel removes the whole selection with it, while an unselected one goes
// alone and leaves the selection in place. The master and the video bus are refused with 1 and
// passed over when they are part of a selection.
HRESULT Project_RemoveBusOfTrack(QZPROJECT* project, MixerChannel* channel, BOOL undo) {
  if (!project || !project->audioProps || !channel) return E_POINTER;
  const int32_t kind = channel->GetKind();
  if (kind == kMixerMaster || kind == kMixerVideoBus) return 1;
  STrackViewBusContext* own = BusTrackContext(project, channel);
  if (!own || !own->selected) return Project_RemoveBus(project, channel->GetIndex(), kind, undo);
  // Kind and index are kept instead of channel pointers, because each removal rebuilds the lists
  // and Project_RemoveBus looks its channel up again by these two.
  struct Target {
    int32_t kind, index;
  };
  std::vector<Target> targets;
  tQZLIST* list = project->audioProps->channels;
  for (int32_t i = 0; list && i < list->count; ++i) {
    MixerChannel* c = *QzList_Item<MixerChannel*>(list, i);
    if (!c || c->GetKind() == kMixerMaster || c->GetKind() == kMixerVideoBus) continue;
    STrackViewBusContext* context = BusTrackContext(project, c);
    if (context && context->selected) targets.push_back({c->GetKind(), c->GetIndex()});
  }
  auto rank = [](int32_t k) { return k == kMixerFxSend ? 0 : k == kMixerSoftSynth ? 1 : k == kMixerInputBus ? 2 : 3; };
  // Within a kind the highest index goes first, because a removal renumbers only what lies above
  // it. With buses 2 and 4 selected, removing 4 leaves 2 valid; the other order would turn 4 into
  // 3 and miss it.
  std::sort(targets.begin(), targets.end(), [&](const Target& a, const Target& b) {
    return rank(a.kind) != rank(b.kind) ? rank(a.kind) < rank(b.kind) : a.index > b.index;
  });
  if (targets.size() < 2) {
    return targets.empty() ? 1 : Project_RemoveBus(project, targets[0].index, targets[0].kind, undo);
  }
  // Taken down once around the whole batch, and raised again below only if this call answered
  // S_OK.
  const bool graphDown = HostMixer_SetGraphLive(FALSE, 0, 0) == S_OK;
  UndoStep step(project, undo, kUndoOpRemoveBuses);
  // One record of the mixer part, made before the first removal, covers the whole batch. The
  // removals therefore get undo FALSE and open no steps of their own, and a single undo brings
  // everything back.
  step.RecordProjectPart(kUndoProjectMixerPart);
  HRESULT hr = 1;
  for (const Target& t : targets) hr = Project_RemoveBus(project, t.index, t.kind, FALSE);
  step.Close(hr);
  if (graphDown) HostMixer_SetGraphLive(TRUE, 0, 0);
  Project_SetChanged(project, QZCHANGE_BUSES);
  return hr;
}

// Position 0 means after the volume; any other value, such as the -1 used by the toggle, does not.
// A null channel and an FX send answer FALSE.
BOOL Bus_IsFxChainPostVolume(const MixerChannel* channel) {
  return channel && channel->GetKind() != kMixerFxSend && channel->Controls().fxChainPosition == 0;
}

// Stores the value without a range test and opens no undo step. An FX send answers 1 and keeps its
// position. The project is used only when the channel is the master.
HRESULT Bus_SetFxChainPosition(QZPROJECT* project, MixerChannel* channel, int32_t value, int32_t /*ignored*/) {
  if (!channel) return E_POINTER;
  if (channel->GetKind() == kMixerFxSend) return 1;
  channel->Controls().fxChainPosition = value;
  if (channel->GetKind() == kMixerMaster && Project_GetMasterBusMode(project) == kMasterModeSurround)
    ControlSurface_NotifyChannelChange(channel, -1, 0x10000, 1);
  else
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskState, channel);
  return S_OK;
}

// Switches between 0 and -1. A null channel tests as FALSE and reaches Bus_SetFxChainPosition,
// which answers E_POINTER, so no test is needed here.
HRESULT Bus_ToggleFxChainPosition(QZPROJECT* project, MixerChannel* channel, int32_t ignored) {
  return Bus_SetFxChainPosition(project, channel, Bus_IsFxChainPostVolume(channel) ? -1 : 0, ignored);
}
