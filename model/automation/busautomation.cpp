/*
 * Serves a bus row's controls from two stores: automation values live in the record tables of this
 * object, while their static partners are read from and written to the kernel mixer channel, and
 * FX parameters go to the plug-in itself. GetParamCount bounds the index and GetParamRecord turns
 * a type and index into a record. BeginParamUndo has to run before StoreValue, because it records
 * the state an undo returns to. A stored value that gets past the early exits of StoreValue is
 * reported through NotifyChange and marks the project. The maker at the end creates the interfaces
 * for bus-track contexts.
 */
#include "model/automation/busautomation.h"

#include <new>

#include <medparam.h>

#include "framework/appprefs.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/automationenvelopes.h"
#include "model/mixer/fxenvelopes.h"
#include "model/automation/pan.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busundokinds.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/channelviews.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/core/ganggeneration.h"

namespace {

// These four counts must equal the array lengths written as plain numbers in the class, since the
// constructor and GetParamRecord bound the arrays by them. Raising one here alone would initialise
// records past the end of its array.
constexpr int32_t kChannelGainCount = 6;
constexpr int32_t kFxSendCount = 32;
constexpr int32_t kBusSendCount = 26;
constexpr int32_t kFxParamCount = 100;

// Undo operations of bus edits: the base plus the bus's own index within its kind.
constexpr int32_t kUndoOpMasterOrBusLevel = 172;
// GetUndoOp adds the bus index to some of these bases, so neighbouring bases must stay further
// apart than the indices reach. The send level and send pan bases of one kind lie 26 apart (225
// and 251, 443 and 469), which leaves room for 26 consecutive indices.
constexpr int32_t kUndoOpFxSendBusLevel = 601;
constexpr int32_t kUndoOpSoftSynthLevel = 391;
constexpr int32_t kUndoOpBusSendLevelChange = 225;
constexpr int32_t kUndoOpSoftSynthSendLevel = 443;
constexpr int32_t kUndoOpBusSendPanChange = 251;
constexpr int32_t kUndoOpSoftSynthSendPan = 469;
constexpr int32_t kUndoOpBusFxChange = 309;
constexpr int32_t kUndoOpBusPanPosition = 1088;
constexpr int32_t kUndoOpBusSurroundPanPosition = 1089;
constexpr int32_t kUndoOpBusCentre = 1090;
constexpr int32_t kUndoOpBusSmoothness = 1091;
constexpr int32_t kUndoOpBusMuteAutomation = 1093;
constexpr int32_t kUndoOpAddBusEnvelope = 1085;

// Project change bits of the edits.
constexpr uint32_t kChangeAutomationValue = 0x20000000;
constexpr uint32_t kChangeFxParameter = 0x4000000;
// The refresh bit that redraws the envelope lanes.
constexpr uint32_t kRefreshEnvelopeLanes = REFRESH_UI_COMMAND_STATE;

// The strip channel mask of a channel gain index: front left, front right,
// rear left, rear right, centre, LFE.
constexpr uint32_t kGainChannelMasks[kChannelGainCount] = {0x1, 0x2, 0x10, 0x20, 0x4, 0x8};

// The types whose value is kept in a record here. An FX parameter is neither in this list nor in
// IsStaticType, so GetValue and StoreValue handle it in a branch of its own.
bool IsAutomationValueType(int32_t type) {
  switch (type) {
    case kParamVolume: case kParamPan: case kParamSurroundFrontBack: case kParamSurroundCenter:
    case kParamSurroundSmoothness: case kParamFxSendLevel: case kParamFxSendPan: case kParamBusSendLevel:
    case kParamBusSendPan: case kParamMute:
      return true;
    default:
      return false;
  }
}

// The types backed by the mixer channel. GetParamRecord forces their state to off, and StoreValue
// sends them to the channel instead of the record.
bool IsStaticType(int32_t type) {
  switch (type) {
    case kParamVolumeTrim: case kParamPanTrim: case kParamSurroundFrontBackTrim: case kParamSurroundCenterTrim:
    case kParamFxSendLevelTrim: case kParamFxSendPanTrim: case kParamBusSendLevelTrim: case kParamBusSendPanTrim:
    case kParamMuteTrim:
      return true;
    default:
      return false;
  }
}

// A range test, so the send types must stay consecutive in the enumeration, from the FX send level
// to the bus send pan trim, with nothing else numbered between them.
bool IsSendType(int32_t type) { return type >= kParamFxSendLevel && type <= kParamBusSendPanTrim; }

// A component kind that no window of the program hangs on a bus.
constexpr int32_t kContextUnused = 4;

// The component kind that is not told about a change, by who made it (the
// value's source): 1 tells every component, 0 none.
int32_t OriginKindOf(int32_t source) {
  // The position in this table is the source number: source 4 yields kContextMixerStrip, so the
  // mixer strip that made the change is not told of it again. A source outside 0 to 7 counts as
  // having no origin, and every component is told.
  static constexpr int32_t kinds[] = {kContextAll,        kContextNone,     kContextAll,      kContextAll,
                                      kContextMixerStrip, kContextBusTrack, kContextPanPopup, kContextUnused};
  return source >= 0 && source < 8 ? kinds[source] : kContextAll;
}

// The control-surface mask and the other components' change kind of a changed value.
struct ChangeReport {
  uint32_t mask;
  int32_t kind;
};
// A mask of 0 makes NotifyChange return without a report. Of the static types only the two send
// levels have an entry, because StoreValue returns for the others before it reaches NotifyChange.
ChangeReport ChangeReportOf(int32_t type) {
  switch (type) {
    case kParamVolume: return {kChangeMaskVolume, kChannelChangeLevel};
    case kParamPan: case kParamSurroundFrontBack: case kParamSurroundCenter: case kParamSurroundSmoothness:
      return {kChangeMaskPan, kChannelChangePan};
    case kParamFxSendLevel: case kParamFxSendPan: case kParamBusSendLevel: case kParamBusSendPan:
      return {kChangeMaskSend, kChannelChangeSend};
    case kParamFxSendLevelTrim: case kParamBusSendLevelTrim:
      return {kChangeMaskAutomationValues | kChangeMaskSend, kChannelChangeSend};
    case kParamMute: return {kChangeMaskState, kChannelChangeMute};
    default: return {0, 0};
  }
}

// The touch mask the surround master reports per channel; 0 for none.
uint32_t TouchMaskOf(int32_t type) {
  // The cases are bare type numbers, so renumbering the parameter types would change this mapping
  // without a compile error. Numbers not listed, such as 18 to 20, give 0, and Touch then adds no
  // report of its own.
  switch (type) {
    case 1: case 21: return kChangeMaskTouch | kChangeMaskVolume;
    case 2: case 22: return kChangeMaskAutomationValues | kChangeMaskTouch | kChangeMaskVolume;
    case 3: case 5: case 7: case 9: case 23: return kChangeMaskTouch | kChangeMaskPan;
    case 4: case 6: case 8: return kChangeMaskAutomationValues | kChangeMaskTouch | kChangeMaskPan;
    case 10: case 12: case 14: case 16: case 25: return kChangeMaskTouch | kChangeMaskSend;
    case 11: case 13: case 15: case 17: return kChangeMaskAutomationValues | kChangeMaskTouch | kChangeMaskSend;
    case 24: return kChangeMaskTouch | kChangeMaskTransitionProgress;
    case 26: return kChangeMaskTouch | kChangeMaskSupersampling;
    default: return 0;
  }
}

// The part of the bus channel a static value's edit changes (its undo
// record), 0 for an automation value: those record the bus as a whole.
int32_t ChannelPartOf(int32_t type) {
  // BeginParamUndo takes any non-zero result as a channel part to record, so 0 has to stay
  // reserved for the values that record the whole bus.
  switch (type) {
    case kParamVolumeTrim: case kParamPanTrim: case kParamSurroundFrontBackTrim: case kParamMuteTrim:
      return kUndoChannelLevelPan;
    case kParamSurroundCenterTrim: return kUndoChannelSurroundPan;
    case kParamFxSendLevelTrim: case kParamFxSendPanTrim: case kParamBusSendLevelTrim: case kParamBusSendPanTrim:
      return kUndoChannelSends;
    default:
      return 0;
  }
}

void InitRecords(QZAUTOMATIONPARAM* records, int32_t count) {
  for (int32_t i = 0; i < count; ++i) AutomationParam_Init(&records[i]);
}

// The parameter interface of the plug-in an FX envelope is bound to (referenced), or null.
IMediaParams* FxParamsOf(const Envelope* envelope) {
  // The caller must release the returned interface. QueryInterface takes its own reference, which
  // is why the plug-in can be released here while the result stays usable. A null envelope, an
  // envelope without a plug-in and a plug-in without IMediaParams all end in null.
  IQzAudioFilter* plugin = nullptr;
  if (!envelope || FAILED(FxEnvelope_GetPlugin(envelope, &plugin)) || !plugin) return nullptr;
  IMediaParams* params = nullptr;
  if (FAILED(plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)))) params = nullptr;
  plugin->Release();
  return params;
}

}  // namespace

CBusAutomationInterface::CBusAutomationInterface(QZPROJECT* project, STrackViewBusContext* context)
    : project_(project), context_(context) {
  // One record more than the last type number, so that GetParamRecord can index the table with the
  // type itself.
  InitRecords(records_, kParamLastType + 1);
  InitRecords(channelGains_, kChannelGainCount);
  for (QZAUTOMATIONPARAM* table : {fxSendLevels_, fxSendLevelTrims_, fxSendPans_, fxSendPanTrims_})
    InitRecords(table, kFxSendCount);
  for (QZAUTOMATIONPARAM* table : {busSendLevels_, busSendLevelTrims_, busSendPans_, busSendPanTrims_})
    InitRecords(table, kBusSendCount);
  InitRecords(fxRecords_, kFxParamCount);
  // singleRecords_ comes from the base class and points into this very object, so it is valid just
  // as long as the object is.
  singleRecords_ = records_;
}

// Looked up in the context at each call rather than kept, so a channel replaced in the context is
// picked up at once. The result can be null, and the callers test for it.
MixerChannel* CBusAutomationInterface::Bus() const { return context_ ? context_->channel : nullptr; }

bool CBusAutomationInterface::SendsEnumerated() const {
  const MixerChannel* bus = Bus();
  return bus && (bus->GetKind() == kMixerBus || bus->GetKind() == kMixerSoftSynth);
}

// A surround master is reported to the control surface per channel, any other bus as one object;
// NotifyChange, SetAutomationState and Touch choose by this test.
bool CBusAutomationInterface::IsSurroundMaster() {
  const MixerChannel* bus = Bus();
  return bus && bus->GetKind() == kMixerMaster && Project_GetMasterBusMode(GetProject()) == kMasterModeSurround;
}

// A bus send maps by arithmetic alone: index 0 is bus 1 and index 25 is bus 26. True therefore
// does not prove that the send is set, which GetSend tells. An FX send is looked up by position
// and then named by its own index; without one the outputs are left untouched.
bool CBusAutomationInterface::SendTarget(int32_t type, int32_t index, int32_t* kind, int32_t* target) {
  if (type >= kParamBusSendLevel && type <= kParamBusSendPanTrim) {
    *kind = kMixerBus;
    *target = index + 1;  // buses are numbered from 1
    return true;
  }
  const MixerChannel* fxSend = Project_GetFxSendBus(GetProject(), index);
  if (!fxSend) return false;
  *kind = kMixerFxSend;
  *target = fxSend->GetIndex();
  return true;
}

void* CBusAutomationInterface::GetOwner() { return Bus(); }
QZPROJECT* CBusAutomationInterface::GetProject() {
  if (context_ && context_->project) return context_->project;
  return project_ ? project_ : App_CurrentProject;
}
EnvelopeList* CBusAutomationInterface::GetEnvelopeList() { return context_ ? &context_->envelopes : nullptr; }

// The static volume has six entries, one per speaker gain, while the automated volume has one. An
// unknown type counts 0, so a caller's index check against the count also rejects the type.
int32_t CBusAutomationInterface::GetParamCount(int32_t type) {
  if (type == kParamVolumeTrim) return kChannelGainCount;
  if (type >= kParamFxSendLevel && type <= kParamFxSendPanTrim) return kFxSendCount;
  if (type >= kParamBusSendLevel && type <= kParamBusSendPanTrim) return kBusSendCount;
  if (type == kParamFxParameter) return kFxParamCount;
  return type >= kParamVolume && type <= kParamMuteTrim ? 1 : 0;
}

// The default case covers the parameters that have a single record, and there the capacity stays
// 1, so only index 0 is accepted.
QZAUTOMATIONPARAM* CBusAutomationInterface::GetParamRecord(int32_t type, int32_t index) {
  QZAUTOMATIONPARAM* storage = nullptr;
  int32_t capacity = 1;
  switch (type) {
    case kParamVolumeTrim: storage = channelGains_, capacity = kChannelGainCount; break;
    case kParamFxSendLevel: storage = fxSendLevels_, capacity = kFxSendCount; break;
    case kParamFxSendLevelTrim: storage = fxSendLevelTrims_, capacity = kFxSendCount; break;
    case kParamFxSendPan: storage = fxSendPans_, capacity = kFxSendCount; break;
    case kParamFxSendPanTrim: storage = fxSendPanTrims_, capacity = kFxSendCount; break;
    case kParamBusSendLevel: storage = busSendLevels_, capacity = kBusSendCount; break;
    case kParamBusSendLevelTrim: storage = busSendLevelTrims_, capacity = kBusSendCount; break;
    case kParamBusSendPan: storage = busSendPans_, capacity = kBusSendCount; break;
    case kParamBusSendPanTrim: storage = busSendPanTrims_, capacity = kBusSendCount; break;
    case kParamFxParameter: storage = fxRecords_, capacity = kFxParamCount; break;
    default:
      if (type < 0 || type > kParamLastType) return nullptr;
      storage = &records_[type];
      break;
  }
  // Types inside the records_ table but outside the counted range get through the switch and are
  // refused here, because their count is 0. The capacity test ties the index to the chosen array
  // as well, should GetParamCount ever return more than the array holds.
  if (index < 0 || index >= GetParamCount(type) || index >= capacity) return nullptr;
  QZAUTOMATIONPARAM* record = &storage[index];
  if (IsStaticType(type)) record->state = kParamStateOff;  // static values never carry an automation state
  return record;
}

// Returns 0 for an index out of range, a bus that is not there or a send that is not set, so a
// caller cannot tell these from a real value of 0.
float CBusAutomationInterface::GetValue(int32_t type, int32_t index) {
  if (index < 0 || index >= GetParamCount(type) || type < kParamVolume || type > kParamMuteTrim) return 0.0f;
  if (IsAutomationValueType(type)) {
    const QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
    return record ? record->value : 0.0f;
  }
  if (type == kParamFxParameter) {
    const Envelope* envelope = FindEnvelope(type, index);
    // A non-null result also proves that the envelope is non-null, which is what permits reading
    // paramIndex below. An FX parameter without an envelope reads as 0, since only the envelope
    // names the plug-in and its parameter.
    IMediaParams* params = FxParamsOf(envelope);
    if (!params) return 0.0f;
    float value = 0.0f;
    if (FAILED(params->GetParam(static_cast<DWORD>(envelope->paramIndex), &value))) value = 0.0f;
    params->Release();
    return value;
  }
  const MixerChannel* bus = Bus();
  if (!bus) return 0.0f;
  switch (type) {
    case kParamVolumeTrim: {
      // GetLevel wants a channel number, so the loop finds the position of the mask's bit: index
      // 2, rear left, has mask 0x10 and gives channel 4, while index 4, the centre, has mask 0x4
      // and gives channel 2. The loop ends only because every mask in the table has a bit set.
      const uint32_t mask = kGainChannelMasks[index];
      int32_t channel = 0;
      while (!(mask & (1u << channel))) ++channel;
      return static_cast<float>(bus->GetLevel(channel));
    }
    case kParamPanTrim: return bus->GetPan().x;
    case kParamSurroundFrontBackTrim: return bus->GetPan().y;
    case kParamSurroundCenterTrim: return bus->GetPan().center;
    case kParamFxSendLevelTrim: case kParamBusSendLevelTrim:
    case kParamFxSendPanTrim: case kParamBusSendPanTrim: {
      int32_t kind = 0, target = 0;
      QzMixerSend send = {};
      if (!SendTarget(type, index, &kind, &target) || !bus->GetSend(kind, target, &send)) return 0.0f;
      return type == kParamFxSendLevelTrim || type == kParamBusSendLevelTrim ? static_cast<float>(send.level)
                                                                             : send.value;
    }
    case kParamMuteTrim: return bus->GetMute() ? 1.0f : 0.0f;
    default: return 0.0f;  // type 9 is an automation value: handled above
  }
}

// For a static type or an FX parameter this is the live value from the channel or the plug-in, the
// same as GetValue returns.
float CBusAutomationInterface::GetAutomationValue(int32_t type, int32_t index) {
  if (IsAutomationValueType(type)) {
    const QZAUTOMATIONPARAM* record = GetParamRecord(type, index);
    return record ? record->value : 0.0f;
  }
  return GetValue(type, index);
}

BOOL CBusAutomationInterface::StoreValue(int32_t type, int32_t index, int32_t source, float value) {
  if (index < 0 || index >= GetParamCount(type) || type < kParamVolume || type > kParamMuteTrim) return FALSE;
  const int32_t origin = OriginKindOf(source);
  MixerChannel* bus = Bus();
  // The value goes straight to the plug-in and no record is touched, so the result is FALSE even
  // when the parameter was set. Without an envelope nothing is set and the project is not marked.
  if (type == kParamFxParameter) {
    const Envelope* envelope = FindEnvelope(type, index);
    if (IMediaParams* params = FxParamsOf(envelope)) {
      params->SetParam(static_cast<DWORD>(envelope->paramIndex), value);
      Project_SetChanged(GetProject(), kChangeFxParameter);
      params->Release();
    }
    return FALSE;
  }
  // These edits end in the channel setters, which are handed the origin, and return FALSE before
  // the report and the project mark at the end. The send levels are left out because they need
  // that common ending.
  if (IsStaticType(type) && type != kParamFxSendLevelTrim && type != kParamBusSendLevelTrim) {
    if (!bus) return FALSE;
    // The pan setter takes the complete position, so the current one is read first and the parts
    // not being edited are passed back unchanged. Setting the pan trim to 0.5 sends x = 0.5 with
    // the old y, centre, w and mode.
    const QzMixerPan pan = bus->GetPan();
    switch (type) {
      case kParamVolumeTrim: Channel_SetLevel(bus, value, kGainChannelMasks[index], origin, FALSE); break;
      case kParamPanTrim: {
        const ChannelPanArgs args{bus, value, pan.y, pan.center, pan.w, pan.mode, origin, FALSE};
        Channel_SetPan(&args);
        break;
      }
      case kParamSurroundFrontBackTrim: {
        const ChannelPanArgs args{bus, pan.x, value, pan.center, pan.w, pan.mode, origin, FALSE};
        Channel_SetPan(&args);
        break;
      }
      case kParamSurroundCenterTrim: {
        const ChannelCenterArgs args{bus, value, origin, FALSE};
        Channel_SetSurroundCenter(&args);
        break;
      }
      case kParamFxSendPanTrim: case kParamBusSendPanTrim: {
        int32_t kind = 0, target = 0;
        if (!SendTarget(type, index, &kind, &target)) break;
        QzMixerSend send = {};
        bus->GetSend(kind, target, &send);  // a send not set yet keeps words of 0
        Channel_SetSendPan(bus, kind, target, value, send.words[0], send.words[1], origin);
        break;
      }
      case kParamMuteTrim: Channel_SetMute(bus, value != 0.0f ? TRUE : FALSE, origin); break;
      default: break;
    }
    return FALSE;
  }
  // A send level is written to the channel and then shares the ending with the automation values.
  // For those the base class stores the value, and a FALSE from it skips the report, the project
  // mark and the changed flag.
  if (type == kParamFxSendLevelTrim || type == kParamBusSendLevelTrim) {
    int32_t kind = 0, target = 0;
    if (!bus || !SendTarget(type, index, &kind, &target)) return FALSE;
    Channel_SetSendLevel(bus, kind, target, value, origin, FALSE);
  } else if (!CAutomationInterface::StoreValue(type, index, source, value)) {
    return FALSE;
  }
  // While the transport plays or records only this report is left out; the project is still marked
  // and the record's changed flag still raised for each accepted value.
  if (!TransportClient_IsPlaying() && !TransportClient_IsRecording()) NotifyChange(type, origin);
  Project_SetChanged(GetProject(), kChangeAutomationValue);
  if (QZAUTOMATIONPARAM* record = GetParamRecord(type, index)) InterlockedExchange(&record->changed, 1);
  return TRUE;
}

// The control surface is told first, then the bus's other components except the kind the change
// came from, so the control being moved is not sent its own change.
void CBusAutomationInterface::NotifyChange(int32_t type, int32_t originKind) {
  MixerChannel* bus = Bus();
  const ChangeReport report = ChangeReportOf(type);
  if (!bus || !report.mask) return;
  if (IsSurroundMaster())
    ControlSurface_NotifyChannelChange(bus, -1, kChangeScopeValues, report.mask);
  else
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, report.mask, bus);
  Channel_NotifyOtherComponents(GetProject(), bus, originKind, report.kind);
}

// The base class sets the state before anything is reported, so a listener that reads it back
// finds the new one. The base class's result is returned unchanged.
HRESULT CBusAutomationInterface::SetAutomationState(int32_t state, BOOL group) {
  const HRESULT hr = CAutomationInterface::SetAutomationState(state, group);
  MixerChannel* bus = Bus();
  if (!bus) return hr;
  if (IsSurroundMaster())
    ControlSurface_NotifyChannelChange(bus, 3, kChangeScopeValues, kChangeMaskAutomationMode);
  else
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskAutomationMode, bus);
  Channel_NotifyOtherComponents(GetProject(), bus, kContextAll, kChannelChangeAutomationMode);
  return hr;
}

HRESULT CBusAutomationInterface::Touch(int32_t type, int32_t index, int32_t source, BOOL on, BOOL group,
                                       int64_t time) {
  const HRESULT hr = CAutomationInterface::Touch(type, index, source, on, group, time);
  // The added report is for the surround master of the current project only. It carries the
  // speaker's mask rather than its index, so index 3, rear right, is sent as 0x20; sends and
  // indices outside 0 to 5 are sent as -1.
  const uint32_t mask = TouchMaskOf(type);
  if (!mask || !IsCurrentProject() || !IsSurroundMaster()) return hr;
  // A send's index names the send, not a speaker: its touch stands for every channel.
  const int32_t channel =
      !IsSendType(type) && index >= 0 && index < kChannelGainCount ? int32_t(kGainChannelMasks[index]) : -1;
  ControlSurface_NotifyChannelChange(Bus(), channel, kChangeScopeValues, mask);
  return hr;
}

BOOL CBusAutomationInterface::NextParam(int32_t* type, int32_t* index) {
  BOOL more = CAutomationInterface::NextParam(type, index);
  // On a bus without sends the position is moved just past the last entry of the last send type,
  // index 26 where 25 is the highest valid one, and the base class steps on from there. This
  // passes over all send types at once and relies on their being consecutive.
  if (more && IsSendType(*type) && !SendsEnumerated()) {
    *type = kParamBusSendPanTrim;
    *index = GetParamCount(kParamBusSendPanTrim);
    more = CAutomationInterface::NextParam(type, index);
  }
  return more;
}

// A result of 0 makes BeginParamUndo open no step and record nothing. Where a base is shared, the
// bus index tells the buses apart: the level of a bus with index 2 gives 172 + 2 = 174.
int32_t CBusAutomationInterface::GetUndoOp(int32_t type, int32_t index) {
  if (index < 0 || index >= GetParamCount(type)) return 0;
  const MixerChannel* bus = Bus();
  const int32_t kind = bus ? bus->GetKind() : 0;
  const int32_t i = bus ? bus->GetIndex() : 0;
  switch (type) {
    case kParamVolume: case kParamVolumeTrim:
      if (kind == kMixerMaster || kind == kMixerBus) return kUndoOpMasterOrBusLevel + i;
      if (kind == kMixerFxSend) return kUndoOpFxSendBusLevel + i;
      return kind == kMixerSoftSynth ? kUndoOpSoftSynthLevel + i : 0;
    case kParamPan: case kParamPanTrim:
      // The choice follows the project's master mode, not the kind of this bus, so the pan of any
      // bus is named as surround pan in a surround project.
      return Project_GetMasterBusMode(GetProject()) == kMasterModeSurround ? kUndoOpBusSurroundPanPosition
                                                                           : kUndoOpBusPanPosition;
    case kParamSurroundCenter: case kParamSurroundCenterTrim: return kUndoOpBusCentre;
    case kParamSurroundSmoothness: return kUndoOpBusSmoothness;
    case kParamFxSendLevel: case kParamFxSendLevelTrim: case kParamBusSendLevel: case kParamBusSendLevelTrim:
      if (kind == kMixerBus) return kUndoOpBusSendLevelChange + i;
      return kind == kMixerSoftSynth ? kUndoOpSoftSynthSendLevel + i : 0;
    case kParamFxSendPan: case kParamFxSendPanTrim: case kParamBusSendPan: case kParamBusSendPanTrim:
      if (kind == kMixerBus) return kUndoOpBusSendPanChange + i;
      return kind == kMixerSoftSynth ? kUndoOpSoftSynthSendPan + i : 0;
    case kParamFxParameter: return kUndoOpBusFxChange + i;
    case kParamMute: return kUndoOpBusMuteAutomation;
    default: return 0;
  }
}

void CBusAutomationInterface::BeginGroupEdit() { AutomationEditGroup_Begin(); }

void CBusAutomationInterface::EndGroupEdit(BOOL rollback) {
  // Only a step the group holds is closed; a group without one just ends.
  AutomationEditGroup_End(rollback);
}

// The order matters: the step is opened, or the group's held one reused, then the prior state is
// recorded, and only then is the step closed or handed to the group. Records made outside an open
// step would have nothing to belong to.
void CBusAutomationInterface::BeginParamUndo(int32_t type, int32_t index) {
  const int32_t op = GetUndoOp(type, index);
  QZPROJECT* project = GetProject();
  const MixerChannel* bus = Bus();
  if (!op || !project || !bus) return;
  if (!AutomationEditGroup_HeldStep()) UndoBegin(project, op, nullptr);
  // A static edit needs just the touched part of the channel, while an automation value records
  // the whole bus.
  if (const int32_t part = ChannelPartOf(type)) {
    UndoRecordMixerChannel(project, Bus(), part);
  } else {
    UndoRecordMixerBus(project, bus->GetKind(), bus->GetIndex(), kUndoMixerBusWhole);
    const int32_t state = GetParamType(type, index);
    // In these two states the edit goes on to write into the envelope, so an existing envelope is
    // recorded as well. A missing one is created now, while the step is open, so that its creation
    // is undone together with the edit.
    if (state == kParamStateArmed || state == kParamStateWriting) {
      if (FindEnvelope(type, index))
        UndoRecordMixerBus(project, bus->GetKind(), bus->GetIndex(), kUndoMixerSendEnvelopes);
      else
        GetOrCreateEnvelope(type, index);
    }
  }
  // The first edit of a group hands its open step over, and later edits of the group find it held
  // and add their records to it. A gesture over several parameters thus becomes one undo step.
  if (AutomationEditGroup_IsActive()) {
    if (!AutomationEditGroup_HeldStep()) AutomationEditGroup_HoldStep(project);  // closed by EndGroupEdit
    return;
  }
  // A held step belongs to the group, so it is left open here even when the group is no longer
  // active; closing it would end a step this call did not open.
  if (AutomationEditGroup_HeldStep()) return;
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
}

Envelope* CBusAutomationInterface::GetOrCreateEnvelope(int32_t type, int32_t index) {
  // An existing envelope is returned in every automation mode; the write-mode test below guards
  // creation only.
  if (Envelope* envelope = FindEnvelope(type, index)) return envelope;
  int32_t key = -1;
  QZPROJECT* project = GetProject();
  MixerChannel* bus = Bus();
  EnvelopeList* list = GetEnvelopeList();
  if (!project || !bus || !list || GetAutomationMode() != kAutomationWrite ||
      FAILED(MapParamToEnvelopeKey(type, index, &key)))
    return nullptr;
  // Its own undo step; inside an edit's step it joins that one.
  const bool step = UndoBegin(project, kUndoOpAddBusEnvelope, nullptr) == S_OK;
  // Only a step opened by this call is recorded into, marked and ended here. Ending a joined step
  // would close the surrounding edit before it is complete.
  if (step) UndoRecordMixerBus(project, bus->GetKind(), bus->GetIndex(), kUndoMixerSendEnvelopes);
  HRESULT hr = EnvelopeList_CreateTyped(project, list, QZTRACK_AUDIO, key, this);
  // The surround master's pan comes with its front/back, smoothness and centre.
  if (hr == S_OK && key == kEnvPan && IsSurroundMaster())
    EnvelopeList_CreateSurroundPanEnvelopes(project, list, bus->GetPan().y);
  if (step) {
    // A failed creation leaves the step unmarked, but the step is ended all the same, so it does
    // not stay open and collect later edits.
    if (hr == S_OK) UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
  // Any result other than S_OK, other success codes included, counts as not created, so callers
  // must be ready for null.
  if (hr != S_OK) return nullptr;
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshEnvelopeLanes);
  // Creation reports only a result code, so the new envelope is fetched by the same lookup that
  // missed it at the start.
  return FindEnvelope(type, index);
}

void CBusAutomationInterface::ResetAutomationValues() {
  for (int32_t type = kParamVolume; type <= kParamMute; ++type) {
    if (!IsAutomationValueType(type)) continue;
    for (int32_t index = 0; index < GetParamCount(type); ++index) {
      // Calls the base class directly, bypassing the override, so a reset neither reports to the
      // control surface nor marks the project as changed.
      CAutomationInterface::StoreValue(type, index, 0, AutomationParam_DefaultValue(type));
      // One less than the current generation, so the record cannot pass for one already handled in
      // the current gang generation.
      if (QZAUTOMATIONPARAM* record = GetParamRecord(type, index)) record->gangGeneration = Automation_GetGangGeneration() - 1;
    }
  }
}

namespace {

// Makes the buses' automation interfaces for their bus-track contexts.
struct BusAutomationMaker final : IBusAutomationMaker {
  // On success the caller holds the object and gives it back through Destroy. When memory runs out
  // the output is set to null along with the error code, so it never keeps an old pointer.
  HRESULT Create(QZPROJECT* project, STrackViewBusContext* context, CAutomationInterface** made) override {
    auto* bus = new (std::nothrow) CBusAutomationInterface(project, context);
    *made = bus;
    if (!bus) return E_OUTOFMEMORY;
    bus->ResetAutomationValues();
    return S_OK;
  }
  // Pairs with the new in Create. The object is deleted through its base class, so
  // CAutomationInterface must keep a virtual destructor.
  void Destroy(CAutomationInterface* automation) override { delete automation; }
};

// Has static storage because the installer keeps being referred to by address after
// BusAutomation_InstallMaker returns. It holds no data, so one instance serves every project and
// context.
BusAutomationMaker g_busAutomationMaker;

}  // namespace

void BusAutomation_InstallMaker() { BusContext_InstallAutomationMakerIfNone(&g_busAutomationMaker); }
