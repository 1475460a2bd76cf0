#include "scripting/objects/bus.h"

#include <new>
#include <string>

#include "kernel/mixer/qzmixer.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/buscontext.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/busundokinds.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/channelviews.h"
#include "model/services/undorecorder.h"
#include "model/video/videocontext.h"
#include "timeline/edit/busrows/busheader.h"
#include "scripting/bstr.h"
#include "scripting/objects/envelope.h"
#include "scripting/paths.h"
#include "scripting/project.h"
#include "scripting/scriptfactories.h"

namespace {

enum : DISPID {
  kBusCount = kFirstMemberId,
  kBusName,
  kBusSolo,
  kBusMute,
  kBusVideoMuted,
  kBusListIndex,
  kBusEnvelopes,
  kBusEffects,
  kBusMultichannelEnabled,
  kBusMultichannelOrder,
  kBusPanType,
  kBusLabel,
  kBusVideoGroupWord,
};

constexpr ScriptMember kBusMembers[] = {
    {L"Count", kBusCount},           {L"Name", kBusName},         {L"Solo", kBusSolo},
    {L"Mute", kBusMute},             {L"VideoMuted", kBusVideoMuted}, {L"ListIndex", kBusListIndex},
    {L"Envelopes", kBusEnvelopes},   {L"Effects", kBusEffects},
    {L"MultichannelEnabled", kBusMultichannelEnabled}, {L"MultichannelOrder", kBusMultichannelOrder},
    {L"PanType", kBusPanType},       {L"Label", kBusLabel},       {L"VideoGroupWord", kBusVideoGroupWord},
};

// What the video bus is called (the word the bus row shows).
constexpr wchar_t kVideoBusName[] = L"Video";
// The bus list's first audio bus: after the video bus and the master.
constexpr LONG kFirstBusListIndex = 2;
// The video bus's two value groups (of the video context's four), four
// 32-bit words each.
constexpr LONG kFirstVideoGroup = QZVIDEOQUAD_BUS_A, kLastVideoGroup = QZVIDEOQUAD_BUS_B;
constexpr LONG kVideoGroupWords = 4;
// The pan types, as the bus's pan type menu lists them: add channels (0) to film (5).
constexpr LONG kLastPanType = 5;

// The audio bus the key names; null for the video bus or one that is not there.
MixerChannel* AudioBus(QZPROJECT* project, LONG bus) {
  return project && bus >= 0 ? Project_GetBus(project, bus) : nullptr;
}

// The bus's timeline row context, which keeps its multichannel render
// assignment; null when the bus has none.
STrackViewBusContext* RowContext(QZPROJECT* project, MixerChannel* channel) {
  const ChannelComponentFindArgs find{project, channel, kContextBusTrack, FALSE};
  return static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
}

}  // namespace

ScriptBusObject* ScriptBusObject::Create(ScriptRoot* root) { return new (std::nothrow) ScriptBusObject(root); }

const ScriptMember* ScriptBusObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kBusMembers) / sizeof(kBusMembers[0]));
  return kBusMembers;
}

HRESULT ScriptBusObject::Name(bool put, LONG bus, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  if (bus == kScriptVideoBus) return put ? E_FAIL : ScriptResult_Text(result, kVideoBusName);
  MixerChannel* channel = AudioBus(project, bus);
  if (!channel) return E_FAIL;
  if (!put) return ScriptResult_Text(result, channel->GetName());
  std::wstring name;
  HRESULT hr = ScriptArgs_CutText(args, 1, &name);
  if (FAILED(hr)) return hr;
  if (name.empty()) return E_INVALIDARG;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (ScriptPath_UndoOpen(change.Project()))
    UndoRecordMixerBus(change.Project(), channel->GetKind(), channel->GetIndex(), kUndoMixerBusWhole);
  if (FAILED(hr = channel->SetName(name.c_str()))) return hr;
  Project_SetChanged(change.Project(), QZCHANGE_NAMES);
  return NotifyChange();
}

// Solo on turns the bus's mute off, and mute on its solo, as the bus row's buttons do.
HRESULT ScriptBusObject::SoloOrMute(DISPID id, bool put, LONG bus, const ScriptArgs& args, VARIANT* result) {
  MixerChannel* channel = AudioBus(ScriptPath_CurrentProject(), bus);
  if (!channel) return E_FAIL;
  if (!put) return ScriptResult_Bool(result, (id == kBusSolo ? channel->GetSolo() : channel->GetMute()) != FALSE);
  bool on = false;
  HRESULT hr = args.Bool(1, &on);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (ScriptPath_UndoOpen(change.Project()))
    UndoRecordMixerBus(change.Project(), channel->GetKind(), channel->GetIndex(), kUndoMixerBusWhole);
  if (id == kBusSolo) {
    Channel_SetSolo(channel, on ? TRUE : FALSE, kContextAll);
    if (on && channel->GetMute()) Channel_SetMute(channel, FALSE, kContextAll);
  } else {
    Channel_SetMute(channel, on ? TRUE : FALSE, kContextAll);
    if (on && channel->GetSolo()) Channel_SetSolo(channel, FALSE, kContextAll);
  }
  Project_SetChanged(change.Project(), QZCHANGE_MUTE_SOLO);
  return NotifyChange();
}

// A switch of the session's view, as the bus row's button: no undo step takes it back.
HRESULT ScriptBusObject::VideoMuted(bool put, LONG bus, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project || bus != kScriptVideoBus) return E_FAIL;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  if (!put) return ScriptResult_Bool(result, Project_IsVideoBusMuted(project, active) != FALSE);
  bool on = false;
  HRESULT hr = args.Bool(1, &on);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (FAILED(hr = Project_SetVideoBusMuted(change.Project(), active, on ? TRUE : FALSE))) return hr;
  Project_TouchIfUnmodified(change.Project());
  Project_SetChanged(change.Project(), QZCHANGE_BUSES);
  return NotifyChange();
}

// The label a bus row and the mixer's strip show: a bus's own name, the
// video bus's word.
HRESULT ScriptBusObject::Label(LONG bus, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  if (bus == kScriptVideoBus) return ScriptResult_Text(result, kVideoBusName);
  MixerChannel* channel = AudioBus(project, bus);
  if (!channel) return E_FAIL;
  wchar_t text[MAX_PATH];
  Bus_FormatLabel(channel, text, MAX_PATH);
  return ScriptResult_Text(result, text);
}

// A word of one of the video bus's value groups (3 or 4) of the active video
// context: kept with the project's video format in the project file, and
// recorded into the run's step with it. Written as the 32-bit word it is.
HRESULT ScriptBusObject::VideoGroupWord(bool put, LONG bus, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project || bus != kScriptVideoBus) return E_FAIL;
  LONG group = 0, word = 0;
  HRESULT hr = args.Long(1, &group);
  if (SUCCEEDED(hr)) hr = args.Long(2, &word);
  if (FAILED(hr)) return hr;
  if (group < kFirstVideoGroup || group > kLastVideoGroup || word < 0 || word >= kVideoGroupWords)
    return E_INVALIDARG;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  int32_t words[kVideoGroupWords] = {};
  if (FAILED(hr = Project_GetVideoContextFormat(project, active, group, words))) return hr;
  if (!put) return ScriptResult_Long(result, words[word]);
  LONG value = 0;
  if (FAILED(hr = args.Long(3, &value))) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (ScriptPath_UndoOpen(change.Project())) UndoRecordProjectPart(change.Project(), kScriptUndoPartVideo, FALSE);
  words[word] = value;
  if (FAILED(hr = Project_SetVideoContextQuad(change.Project(), active, group, words))) return hr;
  return NotifyChange();
}

// The bus's place in the project's bus list (the video bus first, the
// master next): the video bus is not searched for.
HRESULT ScriptBusObject::ListIndex(LONG bus, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project || Project_GetBusListCount(project) <= 1) return E_UNEXPECTED;
  if (!AudioBus(project, bus)) return E_FAIL;
  return ScriptResult_Long(result, bus + kFirstBusListIndex);
}

// The pan law the mix plays an audio bus with, as its pan type menu sets it
// (kept with the pan, the saved record's last pan word).
HRESULT ScriptBusObject::PanType(bool put, LONG bus, const ScriptArgs& args, VARIANT* result) {
  MixerChannel* channel = AudioBus(ScriptPath_CurrentProject(), bus);
  if (!channel) return E_FAIL;
  if (!put) return ScriptResult_Long(result, channel->Controls().panType);
  LONG type = 0;
  HRESULT hr = args.Long(1, &type);
  if (FAILED(hr)) return hr;
  if (type < 0 || type > kLastPanType) return E_INVALIDARG;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (ScriptPath_UndoOpen(change.Project()))
    UndoRecordMixerBus(change.Project(), channel->GetKind(), channel->GetIndex(), kUndoMixerBusWhole);
  Channel_SetPanType(channel, type);
  Project_SetChanged(change.Project(), QZCHANGE_ENVELOPES);
  Channel_NotifyOtherComponents(change.Project(), channel, kContextAll, kChannelChangePan);
  return NotifyChange();
}

// The multichannel render assignment of an audio bus for a render's channel
// count: whether the bus goes into such a render and the order it takes
// there. Reads give 0 for a bus with no timeline row.
HRESULT ScriptBusObject::Multichannel(DISPID id, bool put, LONG bus, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  MixerChannel* channel = AudioBus(project, bus);
  if (!channel) return put && bus == kScriptVideoBus ? E_FAIL : E_INVALIDARG;
  LONG channels = 0;
  HRESULT hr = args.Long(1, &channels);
  if (FAILED(hr)) return hr;
  const bool enabled = id == kBusMultichannelEnabled;
  if (!put) {
    const STrackViewBusContext* row = RowContext(project, channel);
    if (enabled) return ScriptResult_Bool(result, row && row->IsRenderChannelSet(channels));
    return ScriptResult_Long(result, row ? row->GetRenderChannelOrder(channels) : 0);
  }
  bool on = false;
  LONG order = 0;
  if (FAILED(hr = enabled ? args.Bool(2, &on) : args.Long(2, &order))) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  STrackViewBusContext* row = RowContext(change.Project(), channel);
  if (!row) return E_FAIL;
  if (ScriptPath_UndoOpen(change.Project()))
    UndoRecordMixerBus(change.Project(), channel->GetKind(), channel->GetIndex(), kUndoMixerBusWhole);
  if (enabled)
    row->SetRenderChannel(channels, on ? TRUE : FALSE);
  else
    row->SetRenderChannelOrder(channels, order);
  Project_SetChanged(change.Project(), QZCHANGE_BUSES);
  return NotifyChange();
}

HRESULT ScriptBusObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  const bool put = flags == DISPATCH_PROPERTYPUT;
  if (put && id != kBusName && id != kBusSolo && id != kBusMute && id != kBusVideoMuted &&
      id != kBusMultichannelEnabled && id != kBusMultichannelOrder && id != kBusPanType && id != kBusVideoGroupWord)
    return DISP_E_MEMBERNOTFOUND;
  if (id == kBusCount) {
    QZPROJECT* project = ScriptPath_CurrentProject();
    return project ? ScriptResult_Long(result, Project_GetBusCount(project)) : E_FAIL;
  }
  LONG bus = 0;
  const HRESULT hr = args.Long(0, &bus);
  if (FAILED(hr)) return hr;
  switch (id) {
    case kBusName:
      return Name(put, bus, args, result);
    case kBusSolo:
    case kBusMute:
      return SoloOrMute(id, put, bus, args, result);
    case kBusVideoMuted:
      return VideoMuted(put, bus, args, result);
    case kBusListIndex:
      return ListIndex(bus, result);
    case kBusLabel:
      return Label(bus, result);
    case kBusVideoGroupWord:
      return VideoGroupWord(put, bus, args, result);
    case kBusPanType:
      return PanType(put, bus, args, result);
    case kBusMultichannelEnabled:
    case kBusMultichannelOrder:
      return Multichannel(id, put, bus, args, result);
    case kBusEnvelopes: {
      if (bus != kScriptVideoBus && !AudioBus(ScriptPath_CurrentProject(), bus)) return E_FAIL;
      ScriptEnvelopeObject* envelopes = ScriptEnvelopeObject::CreateForBus(Root(), bus);
      if (!envelopes) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, envelopes);
    }
    case kBusEffects:
      // The video bus's effects are the video output's.
      return ScriptFactories_Create(bus == kScriptVideoBus ? L"OutputEffects" : L"BusEffects", Root(), args, result);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
