#include "controlsurface/channels/channelrules.h"

#include <objbase.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "audio/mixer/busmenus.h"
#include "kernel/midi/qzmidiports.h"
#include "audio/mixer/outputrouting.h"
#include "controlsurface/scales/surfacescales.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/mixer/trackmeters.h"
#include "framework/appprefs.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/buscontext.h"
#include "model/mixer/busmeters.h"
#include "model/mixer/busundokinds.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/storage/trackstream.h"

namespace {

// The track's own values are the trim parameters (what the mixer plays and the
// project keeps); request 0x800 takes the automation parameters instead.
// The surface's own parameter source, beside the header's and the mixer's.
constexpr int32_t kSurfaceValueSource = 4;
constexpr int kUndoOpSurfaceVolume = 103;
constexpr int kUndoOpSurfacePan = 104;
constexpr int kUndoOpSurfaceMute = 106;
constexpr int kUndoOpSurfaceRename = 13;
constexpr uint32_t kAudioTrackOutputs = 0x302, kAudioTrackInputs = 0x5004, kAudioTrackSends = 0x602;
constexpr uint32_t kMasterOutputs = 0x4002, kBusOutputs = 0x4302;
constexpr uint32_t kStereoMask = 3;
// A MIDI track: one pan channel, its output and input classes; with its
// flag 0x400 it carries the stereo channels of an audio track.
constexpr int32_t kMidiTrackPanChannels = 1;
constexpr uint32_t kMidiTrackOutputs = 0x4810, kMidiTrackInputs = 0x4820;
constexpr uint32_t kMidiTrackStereoFlag = 0x400;
constexpr uint32_t kAudioTrackWritable = 0x1473F;  // with the send (0x20)
constexpr uint32_t kVideoTrackWritable = 0x103FF;
constexpr const wchar_t* kPairNames[4] = {L"Front", L"Rear", L"Center", L"LFE"};
// Busses take mute, solo, volume, pan and name; master pairs their volume and state.
constexpr uint32_t kBusWritable = kChannelRequestState | kChannelRequestVolume | kChannelRequestPan |
                                  kChannelRequestSend | kChannelRequestOutput | kChannelRequestName;
constexpr uint32_t kPairWritable = kChannelRequestState | kChannelRequestVolume;
// The bus automation interface's caller that every view of the bus hears.
constexpr int32_t kBusValueSource = 0;
constexpr int32_t kUndoOpSurfaceBusMute = 1093;
constexpr wchar_t kNoOutputName[] = L"Off";
constexpr wchar_t kInputLeftSuffix[] = L" Left", kInputRightSuffix[] = L" Right";
constexpr uint32_t kChannelStateInputChannel = 0x8;
// The video bus placeholder's fixed values: its number, name and texts, and
// its monitor word (a driver's strip shows it as a one-channel row).
constexpr int32_t kVideoBusPlaceholderNumber = 1;
constexpr wchar_t kVideoBusPlaceholderName[] = L"Vid Bus";
constexpr wchar_t kVideoBusPlaceholderPan[] = L"None";
constexpr wchar_t kVideoBusPlaceholderSend[] = L"1.000";
constexpr wchar_t kVideoBusPlaceholderInput[] = L"1";
constexpr float kVideoBusPlaceholderSendValue = 1.0f;
constexpr int32_t kVideoBusPlaceholderMonitorStates = 8;
constexpr uint32_t kChannelRequestHardwareInput = 0x40;
// MIDI rows: a device port's class bits beside the other ports', and the placeholders' names.
constexpr uint32_t kMidiDevicePortBits = 0x84000, kMidiOtherPortBits = 0x80800;
constexpr uint32_t kChannelClassNoMidiOutput = 0x84010, kChannelClassMidiInputPlaceholder = 0x84020;
constexpr wchar_t kNoMidiOutputName[] = L"None";
constexpr wchar_t kMidiInputOffName[] = L"Input Off";
constexpr wchar_t kMidiAutoInputName[] = L"Auto Input";

bool Raw(const ChannelInfo& info) { return (info.state & kChannelStateRaw) != 0; }

// The meter a read asks for by the word at offset 16: 0 the level meter, 1 the second source, else none.
constexpr uint32_t kMeterLevelSource = 0, kMeterSecondSource = 1;
// A clip shows as a level above full scale.
constexpr float kClipLevel = 1.00001f;

// The channel pair of a bus meter that holds the channels of the mask at 32.
uint32_t MeterPairOf(uint32_t mask) {
  if (mask & 0x3) return 0x3;
  if (mask & 0x30) return 0x30;
  if (mask & 0xC) return 0xC;
  return 0x3;
}

// Fills the meter fields from a pair's reading: the larger value for a whole
// pair (or no mask), else the side the mask names.
void FillMeter(ChannelInfo* info, uint32_t mask, const float levels[2], const int32_t clips[2]) {
  int side = -1;
  if (mask == 0x2 || mask == 0x20 || mask == 0x8) side = 1;
  if (mask == 0x1 || mask == 0x10 || mask == 0x4) side = 0;
  float level = side < 0 ? std::max(levels[0], levels[1]) : levels[side];
  const bool clip = side < 0 ? (clips[0] || clips[1]) : clips[side] != 0;
  if (clip) level = std::max(level, kClipLevel);
  const double floorDb = -20.0 * std::log10(std::max(1, g_appPrefs.general.defaultMeterFloor));
  info->meter = Raw(*info) ? level : Meter_LevelToPosition(level, floorDb);
  info->clip = clip ? 1u : 0u;
}

// The handle of the channel a channel feeds: an audio track's master or bus,
// a bus's bus, master or output port, the master's first port; the
// no-output placeholder for an output switched off; 0 for what feeds nothing.
uint32_t OutputOf(QZPROJECT* project, const SurfaceChannel& channel, uint32_t noOutput) {
  const QZAUDIOPROPS* props = project->audioProps;
  auto busNumbered = [&](int32_t n) -> uint32_t {
    MixerChannel* target = n == 0 ? Project_GetMasterBus(project) : Project_GetBusByKind(project, kMixerBus, n);
    return target ? ChannelList_HandleOf(target) : 0;
  };
  auto port = [&](int32_t n) -> uint32_t {
    MixerChannel* target = Project_GetOutputPort(project, n);
    return target ? ChannelList_HandleOf(target) : 0;
  };
  switch (channel.kind) {
    case SurfaceChannel::kTrack: {
      if (channel.track->type != QZTRACK_AUDIO || !props) return 0;
      // The selections of the master's output pairs come first, then bus 1 on.
      const int32_t pairs = static_cast<int32_t>(std::min<uint32_t>((props->outputChannelCount + 1) / 2, 3));
      const int32_t selection = channel.track->audio.outputSelection;
      return selection < pairs ? busNumbered(0) : busNumbered(selection - pairs + 1);
    }
    case SurfaceChannel::kBus: {
      const int32_t kind = channel.bus->GetKind();
      const int32_t word = Project_GetBusOutputAssignment(project, channel.bus);
      if (kind == kMixerMaster || kind == kMixerVideoBus) return word >= 0 ? port(word) : 0;
      if (word == kOutputDisabled) return noOutput;
      if (kind == kMixerFxSend || kind == kMixerSoftSynth) return word >= 0 ? busNumbered(word) : 0;
      if (word >= 0) return port(word);
      return busNumbered(static_cast<int32_t>(static_cast<uint32_t>(word) & ~kMixerRouteToBus));
    }
    case SurfaceChannel::kMasterPair: {
      // The master's ports are kept for its front, centre/LFE and rear pairs.
      const int slot = channel.pair == 0 ? 0 : channel.pair == 1 ? 2 : 1;
      return props ? port(props->masterOutputs[slot]) : 0;
    }
    default: return 0;
  }
}

// The meters of a channel at the play position (the cursor while stopped)
// for the channels of the mask: an audio track's level meter or its second
// source, a bus's or the master's level meter for the pair that holds them.
void FillMeters(QZPROJECT* project, const SurfaceChannel& channel, ChannelInfo* info, uint32_t mask) {
  float levels[2] = {};
  int32_t clips[2] = {};
  const int64_t time = TransportClient_GetPosition(0);
  switch (channel.kind) {
    case SurfaceChannel::kTrack:
      if (channel.track->type != QZTRACK_AUDIO) return;
      if (info->options == kMeterLevelSource || info->options == kMeterSecondSource)
        Track_GetMeterLevels(channel.track, time, 0, static_cast<int>(info->options), levels, clips);
      break;
    case SurfaceChannel::kBus:
    case SurfaceChannel::kMasterPair:
      if (info->options == kMeterLevelSource)
        Bus_GetMeterLevels(project, channel.bus, time, static_cast<int>(MeterPairOf(mask)), levels, clips);
      break;
    default: return;  // output ports and the placeholder have no meter
  }
  FillMeter(info, mask, levels, clips);
}

// A track without an automation interface keeps its own values under the
// automation parameters' numbers.
int32_t StoredType(int32_t type) {
  switch (type) {
    case kParamVolumeTrim: return kParamVolume;
    case kParamPanTrim: return kParamPan;
    case kParamMuteTrim: return kParamMute;
    case kParamCompositeLevelTrim: return kParamCompositeLevel;
    case kParamFxSendLevelTrim: return kParamFxSendLevel;
    case kParamBusSendLevelTrim: return kParamBusSendLevel;
    default: return type;
  }
}

float ReadParam(const QZTRACK* track, int32_t type, int32_t index = 0) {
  if (track->automation) return track->automation->GetValueAt(type, index, TransportClient_GetPosition(0));
  return Track_GetAutomationValue(track, StoredType(type), index);
}

void WriteParam(QZTRACK* track, int32_t type, float value, int32_t index = 0) {
  if (track->automation) track->automation->SetValueAtCursor(type, index, kSurfaceValueSource, value, FALSE);
  else Track_StoreAutomationValue(track, StoredType(type), index, value);
}

// A track's send the driver names by its target: the level parameter (trim
// or automation) and its index, the send's kind bits and its entry.
struct TrackSend {
  int32_t type = 0;
  int32_t index = 0;
  uint32_t kind = 0;
  const QZSENDENTRY* entry = nullptr;
  MixerChannel* target = nullptr;
};
bool TrackSendOf(QZPROJECT* project, const QZTRACK* track, uint32_t target, bool automation, TrackSend* out) {
  if (!target || track->type != QZTRACK_AUDIO) return false;
  for (int32_t i = 0, count = Project_GetBusListCount(project); i < count; ++i) {
    MixerChannel* bus = Project_GetBusByListIndex(project, i);
    if (!bus || ChannelList_HandleOf(bus) != target) continue;
    if (bus->GetKind() == kMixerBus && bus->GetIndex() >= 1 && bus->GetIndex() <= 26) {
      *out = {automation ? kParamBusSendLevel : kParamBusSendLevelTrim, bus->GetIndex() - 1,
              kChannelSendKind | kChannelSendToBus, &track->audio.busSends[bus->GetIndex() - 1], bus};
      return true;
    }
    if (bus->GetKind() == kMixerFxSend && bus->GetIndex() >= 0 && bus->GetIndex() < 32) {
      *out = {automation ? kParamFxSendLevel : kParamFxSendLevelTrim, bus->GetIndex(),
              kChannelSendKind | kChannelSendToFxSend, &track->audio.fxSends[bus->GetIndex()], bus};
      return true;
    }
    return false;
  }
  return false;
}

// The bus or FX send a bus may send to, by its handle; null for any other.
MixerChannel* BusSendTargetOf(QZPROJECT* project, const MixerChannel* from, uint32_t target) {
  for (int32_t i = 0, count = Project_GetBusListCount(project); target && i < count; ++i) {
    MixerChannel* bus = Project_GetBusByListIndex(project, i);
    if (bus && ChannelList_HandleOf(bus) == target)
      return (bus->GetKind() == kMixerBus || bus->GetKind() == kMixerFxSend) && from->CanSendTo(bus) ? bus : nullptr;
  }
  return nullptr;
}

uint32_t SendKindOf(const MixerChannel* target) {
  return kChannelSendKind | (target->GetKind() == kMixerBus ? kChannelSendToBus : kChannelSendToFxSend);
}

// A bus's send to the target the driver named (cleared when it names none it may send to).
void FillBusSend(QZPROJECT* project, const MixerChannel* bus, ChannelInfo* info, uint32_t target) {
  info->send = ChannelSendBlock{};
  MixerChannel* to = BusSendTargetOf(project, bus, target);
  if (!to) return;
  QzMixerSend send{};
  if (!bus->GetSend(to->GetKind(), to->GetIndex(), &send)) send.level = 0.0;  // not set yet
  info->send.kind = SendKindOf(to);
  info->send.target = target;
  info->send.state = send.preVolume ? kChannelSendPreVolume : 0;
  info->send.level = Raw(*info) ? static_cast<float>(send.level)
                                : Fader_GainToPosition(send.level, kFaderFloorDb, kFaderTrimTopDb);
  info->send.targetName = ChannelRules_CopyText(to->GetName() ? to->GetName() : L"");
}

// The output word of a bus or input bus for the channel a driver named: a
// bus or the master by number, an output port by index; -1 for any other.
int64_t OutputWordOf(QZPROJECT* project, uint32_t handle) {
  MixerChannel* master = Project_GetMasterBus(project);
  if (master && ChannelList_HandleOf(master) == handle) return kMixerRouteToBus;
  for (int32_t n = 1; MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, n); ++n)
    if (ChannelList_HandleOf(bus) == handle) return kMixerRouteToBus | static_cast<uint32_t>(n);
  for (int32_t n = 0, count = Project_GetOutputPortCount(project); n < count; ++n)
    if (MixerChannel* port = Project_GetOutputPort(project, n); port && ChannelList_HandleOf(port) == handle) return n;
  return -1;
}

// The send block of a track's send to the target the driver named (cleared when it names none).
void FillSend(QZPROJECT* project, const QZTRACK* track, ChannelInfo* info, uint32_t target, uint32_t request) {
  const bool automation = (request & kChannelRequestAutomationValues) != 0;
  TrackSend send;
  info->send = ChannelSendBlock{};
  if (!TrackSendOf(project, track, target, automation, &send)) return;
  const double gain = ReadParam(track, send.type, send.index);
  info->send.kind = send.kind;
  info->send.target = target;
  info->send.state = ((send.entry->flags & 0x4u) ? 0 : kChannelSendOff) | ((send.entry->flags & 0x8u) ? kChannelSendPreVolume : 0);
  info->send.level =
      Raw(*info) ? static_cast<float>(gain) : Fader_GainToPosition(gain, kFaderFloorDb, automation ? kFaderAutomationTopDb : kFaderTrimTopDb);
  info->send.targetName = ChannelRules_CopyText(send.target->GetName() ? send.target->GetName() : L"");
  if (request & kChannelRequestTexts) info->valueText = ChannelRules_CopyText(SurfaceText_Volume(gain));
}

std::wstring TrackName(const QZTRACK* track) {
  if (track->name && track->name[0]) return track->name;
  wchar_t text[32];
  swprintf(text, 32, track->type == QZTRACK_VIDEO ? L"Vid%d" : track->type == QZTRACK_MIDI ? L"MIDI%d" : L"Track %d",
           track->displayNumber);
  return text;
}

uint32_t BusClass(QZPROJECT* project, const MixerChannel* bus) {
  switch (bus->GetKind()) {
    case 1: return kChannelClassOutputPort;
    case 2: return Project_GetMasterBusMode(project) == kMasterModeSurround ? kChannelClassSurroundMaster : kChannelClassMaster;
    case 3: return kChannelClassBus;
    case 4: return kChannelClassFxSend;
    case 5: return kChannelClassSoftSynth;
    case 7: return kChannelClassVideoBus;
    case 11: return kChannelClassInputBus;
    default: return kChannelClassBus;
  }
}

// A MIDI track: its class, numbers, fixed words, state bits and name (this
// program's MIDI tracks have no MIDI object whose values a driver reads).
void FillMidiTrack(const QZTRACK* track, ChannelInfo* info, uint32_t request) {
  info->channelClass = kChannelClassMidiTrack;
  info->displayNumber = track->displayNumber;
  info->listIndex = track->listIndex;
  info->panChannels = kMidiTrackPanChannels;
  info->channelMask = (track->flags & kMidiTrackStereoFlag) ? kStereoMask : 0;
  info->outputClasses = kMidiTrackOutputs;
  info->inputClasses = kMidiTrackInputs;
  if (request & kChannelRequestState) {
    uint32_t state = info->state & kChannelStateRaw;
    if (track->flags & QZTRACK_F_SOLO) state |= kChannelStateSolo;
    if (track->flags & QZTRACK_F_SELECTED) state |= kChannelStateSelected;
    info->state = state;
  }
  if (request & kChannelRequestName) info->name = ChannelRules_CopyText(TrackName(track));
}

void FillTrack(const QZTRACK* track, ChannelInfo* info, uint32_t request) {
  if (track->type == QZTRACK_MIDI) return FillMidiTrack(track, info, request);
  const bool video = track->type == QZTRACK_VIDEO;
  const bool automation = (request & kChannelRequestAutomationValues) != 0;
  info->channelClass = video ? kChannelClassVideoTrack : kChannelClassAudioTrack;
  info->displayNumber = track->displayNumber;
  info->listIndex = track->listIndex;
  if (!video) {
    info->panChannels = 2;
    info->channelMask = kStereoMask;
    info->outputClasses = kAudioTrackOutputs;
    info->inputClasses = kAudioTrackInputs;
    info->sendClasses = kAudioTrackSends;
  }
  if (request & kChannelRequestState) {
    uint32_t state = info->state & kChannelStateRaw;
    if (track->flags & QZTRACK_F_SOLO) state |= kChannelStateSolo;
    if (ReadParam(track, automation ? kParamMute : kParamMuteTrim) == 1.0f) state |= kChannelStateMute;
    if (track->flags & QZTRACK_F_SELECTED) state |= kChannelStateSelected;
    info->state = state;
  }
  if (request & kChannelRequestVolume) {
    const double gain = ReadParam(track, video ? (automation ? kParamCompositeLevel : kParamCompositeLevelTrim)
                                               : (automation ? kParamVolume : kParamVolumeTrim));
    if (video || Raw(*info)) info->volume = static_cast<float>(gain);
    else info->volume = Fader_GainToPosition(gain, kFaderFloorDb, automation ? kFaderAutomationTopDb : kFaderTrimTopDb);
    if (request & kChannelRequestTexts) info->valueText = ChannelRules_CopyText(SurfaceText_Volume(gain));
  }
  if ((request & kChannelRequestPan) && !video) {
    const double pan = ReadParam(track, automation ? kParamPan : kParamPanTrim);
    info->pan = Raw(*info) ? static_cast<float>(pan) : Pan_ToUnit(pan);
    info->panTypeCount = kSurfacePanTypeCount;
    if (request & kChannelRequestTexts) info->valueText = ChannelRules_CopyText(SurfaceText_BusPan(pan, false));
  }
  if (request & kChannelRequestName) info->name = ChannelRules_CopyText(TrackName(track));
}

// The automation interface of the bus's row (the row made when missing and
// `make`: the program's thread only); null without one.
CAutomationInterface* BusAutomation(QZPROJECT* project, MixerChannel* bus, bool make) {
  const ChannelComponentFindArgs find{project, bus, kContextBusTrack, make ? TRUE : FALSE};
  auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  return row ? row->automation : nullptr;
}

// The index of the lowest channel of the mask (0 for an empty mask).
int32_t FirstChannelOf(uint32_t mask) {
  for (int32_t c = 0; c < kMixerStripChannels; ++c)
    if (mask & (1u << c)) return c;
  return 0;
}

// Only busses that feed a bus or the master are panned.
bool FeedsABus(QZPROJECT* project, const MixerChannel* bus) {
  switch (bus->GetKind()) {
    case kMixerFxSend:
    case kMixerSoftSynth: return true;  // their word is the bus number, 0 the master
    case kMixerBus:
    case kMixerInputBus: {
      const int32_t word = Project_GetBusOutputAssignment(project, bus);
      return word < 0 && word != kOutputDisabled;
    }
    default: return false;
  }
}

void FillBus(QZPROJECT* project, MixerChannel* bus, ChannelInfo* info, uint32_t request) {
  const bool automation = (request & kChannelRequestAutomationValues) != 0;
  info->channelClass = BusClass(project, bus);
  info->displayNumber = bus->GetIndex();
  info->listIndex = bus->GetIndex();
  info->panChannels = bus->GetKind() == 1 || bus->GetKind() == 2 ? 2 : 1;
  info->channelMask = kStereoMask;
  info->outputClasses = bus->GetKind() == 2 || bus->GetKind() == 7 ? kMasterOutputs : bus->GetKind() == 1 ? 0 : kBusOutputs;
  // The bus's rows are the program's thread's: a read on a driver's thread
  // gives the channel's own values for the automation values too.
  const bool ownThread = Project_GetOwnerThread(project) == GetCurrentThreadId();
  CAutomationInterface* values = automation && ownThread ? BusAutomation(project, bus, false) : nullptr;
  if ((request & kChannelRequestState) && bus->GetKind() != kMixerOutputPort) {
    uint32_t state = info->state & kChannelStateRaw;
    if (bus->GetSolo()) state |= kChannelStateSolo;
    const bool muted = values ? values->GetValueAtCursor(kParamMute, 0) == 1.0f : bus->GetMute() != FALSE;
    if (muted) state |= kChannelStateMute;
    info->state = state;
  }
  if ((request & kChannelRequestVolume) && bus->GetKind() != kMixerOutputPort) {
    const double gain = values ? values->GetValueAtCursor(kParamVolume, 0) : bus->GetLevel(0);
    info->volume = Raw(*info) ? static_cast<float>(gain)
                              : Fader_GainToPosition(gain, kFaderFloorDb, automation ? kFaderAutomationTopDb : kFaderTrimTopDb);
    if (request & kChannelRequestTexts) info->valueText = ChannelRules_CopyText(SurfaceText_Volume(gain));
  }
  if ((request & kChannelRequestPan) && FeedsABus(project, bus)) {
    const double pan = values ? values->GetValueAtCursor(kParamPan, 0) : bus->GetPan().x;
    info->pan = Raw(*info) ? static_cast<float>(pan) : Pan_ToUnit(pan);
    info->panTypeCount = kSurfacePanTypeCount;
    if (request & kChannelRequestTexts) info->valueText = ChannelRules_CopyText(SurfaceText_BusPan(pan, false));
  }
  if (request & kChannelRequestName) info->name = ChannelRules_CopyText(bus->GetName() ? bus->GetName() : L"");
}

void FillPair(const MixerChannel* master, const MasterPairEntry& pair, ChannelInfo* info, uint32_t request) {
  info->channelClass = kChannelClassMasterPair;
  info->displayNumber = master ? master->GetIndex() : 0;
  info->listIndex = info->displayNumber;
  info->panChannels = pair.channels;
  info->channelMask = (request & kChannelRequestPan) ? 0 : pair.mask;
  info->outputClasses = kMasterOutputs;
  if (master && (request & kChannelRequestState)) {
    uint32_t state = info->state & kChannelStateRaw;
    if (master->GetSolo()) state |= kChannelStateSolo;
    if (master->GetMute()) state |= kChannelStateMute;
    info->state = state;
  }
  if (master && (request & kChannelRequestVolume)) {
    // The pair's first channel; the second side at 60 for a pair of two.
    const double gain = master->GetLevel(FirstChannelOf(pair.mask));
    info->volume = Raw(*info) ? static_cast<float>(gain) : Fader_GainToPosition(gain, kFaderFloorDb, kFaderAutomationTopDb);
    if (pair.channels == 2) {
      const double second = master->GetLevel(FirstChannelOf(pair.mask) + 1);
      info->secondVolume =
          Raw(*info) ? static_cast<float>(second) : Fader_GainToPosition(second, kFaderFloorDb, kFaderAutomationTopDb);
    }
    if (request & kChannelRequestTexts) info->valueText = ChannelRules_CopyText(SurfaceText_Volume(gain));
  }
  if (request & kChannelRequestName) info->name = ChannelRules_CopyText(kPairNames[pair.pair]);
}

// One undo step around a change of the track's parameters. The feed hears of
// it with the mask unless the model's own setter reports it (the automation
// parameters, the track flags).
template <class Change>
HRESULT TrackStep(QZPROJECT* project, QZTRACK* track, int op, uint32_t mask, bool reportedByModel, Change change) {
  HRESULT hr = UndoBegin(project, op, nullptr);
  if (FAILED(hr)) return hr;
  hr = UndoRecordTrack(project, track, track->type == QZTRACK_VIDEO ? kUndoKindVideoTrackData : kUndoKindAudioTrackData, 0);
  if (SUCCEEDED(hr)) hr = change();
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  if (SUCCEEDED(hr) && !reportedByModel) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, mask, track);
  return hr;
}

HRESULT WriteTrack(QZPROJECT* project, QZTRACK* track, const ChannelInfo& info, const std::wstring& name,
                   uint32_t request) {
  const bool video = track->type == QZTRACK_VIDEO;
  if (!(request & (video ? kVideoTrackWritable : kAudioTrackWritable))) return kSurfaceNotApplicable;
  const bool query = (request & kChannelRequestQuery) != 0;
  const bool automation = (request & kChannelRequestAutomationValues) != 0;
  const uint32_t automationBit = automation ? kChangeMaskAutomationValues : 0;
  // The automation interface reports changes of its own parameters; the
  // track's own values are reported here.
  const bool reportedByModel = automation && track->automation;
  HRESULT result = S_OK;
  if (query) return S_OK;
  if (request & kChannelRequestState) {
    const float muted = (info.state & kChannelStateMute) ? 1.0f : 0.0f;
    const int32_t type = automation ? kParamMute : kParamMuteTrim;
    if (ReadParam(track, type) != muted) {
      result = TrackStep(project, track, kUndoOpSurfaceMute, kChangeMaskState, reportedByModel, [&] {
        WriteParam(track, type, muted);
        return S_OK;
      });
    }
    const uint32_t solo = (info.state & kChannelStateSolo) ? QZTRACK_F_SOLO : 0;
    if (SUCCEEDED(result) && (track->flags & QZTRACK_F_SOLO) != solo) {
      result = TrackStep(project, track, kUndoOpSurfaceMute, kChangeMaskState, true,
                         [&] { return Track_SetFlags(track, solo, QZTRACK_F_SOLO); });
    }
  }
  if (SUCCEEDED(result) && (request & kChannelRequestVolume) && !(request & kChannelRequestAutomationMode)) {
    const int32_t type = video ? (automation ? kParamCompositeLevel : kParamCompositeLevelTrim)
                               : (automation ? kParamVolume : kParamVolumeTrim);
    double gain = info.volume;
    if (!video && !Raw(info))
      gain = Fader_PositionToGain(info.volume, kFaderFloorDb, automation ? kFaderAutomationTopDb : kFaderTrimTopDb);
    if (!(gain >= 0.0)) return E_INVALIDARG;  // NaN or negative
    result = TrackStep(project, track, kUndoOpSurfaceVolume, kChangeMaskVolume | automationBit,
                       reportedByModel, [&] {
      WriteParam(track, type, static_cast<float>(gain));
      return S_OK;
    });
  }
  if (SUCCEEDED(result) && (request & kChannelRequestPan) && !(request & kChannelRequestAutomationMode) && !video) {
    const double pan = Raw(info) ? info.pan : Pan_FromUnit(info.pan);
    if (!(pan >= -1.0 && pan <= 1.0)) return E_INVALIDARG;
    const int32_t type = automation ? kParamPan : kParamPanTrim;
    result = TrackStep(project, track, kUndoOpSurfacePan, kChangeMaskPan | automationBit, reportedByModel,
                       [&] {
      WriteParam(track, type, static_cast<float>(pan));
      return S_OK;
    });
  }
  if (SUCCEEDED(result) && (request & kChannelRequestSend) && !(request & kChannelRequestAutomationMode) && !video) {
    TrackSend send;
    if (!TrackSendOf(project, track, info.send.target, automation, &send)) return S_FALSE;  // no send there
    double gain = info.send.level;
    if (!Raw(info))
      gain = Fader_PositionToGain(info.send.level, kFaderFloorDb, automation ? kFaderAutomationTopDb : kFaderTrimTopDb);
    if (!(gain >= 0.0)) return E_INVALIDARG;
    const int op = send.target->GetKind() == kMixerBus ? kUndoOpSendPrePostBus : kUndoOpSendPrePostFx;
    result = TrackStep(project, track, op, kChangeMaskSend | automationBit, false, [&] {
      WriteParam(track, send.type, static_cast<float>(gain), send.index);
      return S_OK;
    });
  }
  // The driver subscribes to the track's level meter (a value at 108) or lets it go.
  if (SUCCEEDED(result) && (request & kChannelRequestMeters) && !video && info.options == kMeterLevelSource)
    Track_AddRemoveMeterClient(track, info.meter != 0.0f ? TRUE : FALSE);
  if (SUCCEEDED(result) && (request & kChannelRequestName)) {
    result = UndoBegin(project, kUndoOpSurfaceRename, nullptr);
    if (SUCCEEDED(result)) {
      result = Track_SetNameUndoable(project, track, name.c_str());
      UndoEnd(project, FAILED(result));
    }
  }
  return result;
}

// One undo step that records the bus whole around a change the model's setter makes without one.
template <class Change>
HRESULT BusStep(QZPROJECT* project, MixerChannel* bus, int op, Change change) {
  const bool opened = UndoBegin(project, op, nullptr) == S_OK;
  if (opened) UndoRecordMixerBus(project, bus->GetKind(), bus->GetIndex(), kUndoMixerBusWhole);
  const HRESULT hr = change();
  if (opened) {
    if (SUCCEEDED(hr)) UndoMarkModified(project);
    UndoEnd(project, FAILED(hr));
  }
  return hr;
}

// The gain a written volume stands for; negative when the record holds none.
double WrittenGain(const ChannelInfo& info, float value, float top) {
  const double gain = Raw(info) ? value : Fader_PositionToGain(value, kFaderFloorDb, top);
  return gain >= 0.0 ? gain : -1.0;  // NaN too
}

HRESULT WriteBus(QZPROJECT* project, MixerChannel* bus, const ChannelInfo& info, const std::wstring& name,
                 uint32_t request) {
  const int32_t kind = bus->GetKind();
  if (kind == kMixerOutputPort || kind == kMixerVideoBus || !(request & kBusWritable)) return kSurfaceNotApplicable;
  if (request & kChannelRequestQuery) return S_OK;
  const bool automation = (request & kChannelRequestAutomationValues) != 0;
  CAutomationInterface* values = automation ? BusAutomation(project, bus, true) : nullptr;
  if (automation && !values) return kSurfaceNotApplicable;
  const uint32_t automationBit = automation ? kChangeMaskAutomationValues : 0;
  HRESULT result = S_OK;
  if (request & kChannelRequestState) {
    const bool mute = (info.state & kChannelStateMute) != 0;
    const bool muted = values ? values->GetValueAtCursor(kParamMute, 0) == 1.0f : bus->GetMute() != FALSE;
    if (mute != muted) {
      result = BusStep(project, bus, kUndoOpSurfaceBusMute, [&] {
        if (values) return values->SetValueAtCursor(kParamMute, 0, kBusValueSource, mute ? 1.0f : 0.0f, FALSE);
        Channel_SetMute(bus, mute ? TRUE : FALSE, kContextControlSurface);
        return S_OK;
      });
      if (SUCCEEDED(result)) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskState, bus);
    }
    // The solo switch of the mixer and the bus rows: one undo step that may clear others' mutes.
    const bool solo = (info.state & kChannelStateSolo) != 0;
    if (SUCCEEDED(result) && solo != (bus->GetSolo() != FALSE)) Bus_UpdateSolo(project, bus, FALSE);
  }
  if (SUCCEEDED(result) && (request & kChannelRequestVolume) && !(request & kChannelRequestAutomationMode)) {
    const double gain = WrittenGain(info, info.volume, automation ? kFaderAutomationTopDb : kFaderTrimTopDb);
    if (gain < 0.0) return E_INVALIDARG;
    if (values) {
      result = BusStep(project, bus, Channel_LevelOpCode(bus),
                       [&] { return values->SetValueAtCursor(kParamVolume, 0, kBusValueSource, static_cast<float>(gain), FALSE); });
    } else {
      Channel_SetLevel(bus, gain, 0, kContextControlSurface, TRUE);  // every channel of the strip
    }
    if (SUCCEEDED(result))
      ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskVolume | automationBit, bus);
  }
  if (SUCCEEDED(result) && (request & kChannelRequestPan) && !(request & kChannelRequestAutomationMode)) {
    if (!FeedsABus(project, bus)) return S_FALSE;
    const double pan = Raw(info) ? info.pan : Pan_FromUnit(info.pan);
    if (!(pan >= -1.0 && pan <= 1.0)) return E_INVALIDARG;
    if (values) {
      result = BusStep(project, bus, kUndoOpBusPan,
                       [&] { return values->SetValueAtCursor(kParamPan, 0, kBusValueSource, static_cast<float>(pan), FALSE); });
    } else {
      const QzMixerPan now = bus->GetPan();
      const ChannelPanArgs args{bus, static_cast<float>(pan), now.y, now.center, now.w, now.mode, kContextControlSurface, TRUE};
      Channel_SetPan(&args);
    }
    if (SUCCEEDED(result))
      ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskPan | automationBit, bus);
  }
  if (SUCCEEDED(result) && (request & kChannelRequestSend) && !(request & kChannelRequestAutomationMode)) {
    MixerChannel* to = BusSendTargetOf(project, bus, info.send.target);
    if (!to) return S_FALSE;  // no send there
    const double gain = WrittenGain(info, info.send.level, kFaderTrimTopDb);
    if (gain < 0.0) return E_INVALIDARG;
    Channel_SetSendLevel(bus, to->GetKind(), to->GetIndex(), gain, kContextControlSurface, TRUE);
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskSend, bus);
  }
  if (SUCCEEDED(result) && (request & kChannelRequestOutput)) {
    // Busses and input busses route by the word; the others keep their own choices.
    if (kind != kMixerBus && kind != kMixerInputBus) return kSurfaceNotApplicable;
    const int64_t word = OutputWordOf(project, info.output);
    if (word < 0 || info.output == ChannelList_HandleOf(bus)) return S_FALSE;
    if (static_cast<uint32_t>(word) != static_cast<uint32_t>(Project_GetBusOutputAssignment(project, bus)))
      result = Project_SetBusOutput(project, bus->GetIndex(), static_cast<uint32_t>(word), kind, 0, TRUE);
    if (result != S_OK && SUCCEEDED(result)) result = S_FALSE;  // a target the mixer refuses
  }
  if (SUCCEEDED(result) && (request & kChannelRequestName)) {
    result = Bus_Rename(project, bus, nullptr, nullptr, name.c_str(), nullptr, 0, FALSE);
    if (result == S_FALSE) result = S_OK;  // the name it had
  }
  return result;
}

// A pair of the surround master: the levels of its channels (-60..+12 dB) and the master's state.
HRESULT WritePair(QZPROJECT* project, MixerChannel* master, const MasterPairEntry& pair, const ChannelInfo& info,
                  uint32_t request) {
  if (!master || !(request & kPairWritable) || (request & kChannelRequestAutomationValues)) return kSurfaceNotApplicable;
  if (request & kChannelRequestQuery) return S_OK;
  HRESULT result = S_OK;
  if (request & kChannelRequestState) {
    const bool mute = (info.state & kChannelStateMute) != 0;
    if (mute != (master->GetMute() != FALSE)) {
      result = BusStep(project, master, kUndoOpSurfaceBusMute, [&] {
        Channel_SetMute(master, mute ? TRUE : FALSE, kContextControlSurface);
        return S_OK;
      });
      if (SUCCEEDED(result))
        ControlSurface_NotifyChannelChange(master, -1, kChangeScopeValues, kChangeMaskState);
    }
  }
  if (SUCCEEDED(result) && (request & kChannelRequestVolume) && !(request & kChannelRequestAutomationMode)) {
    const int32_t first = FirstChannelOf(pair.mask);
    const double gain = WrittenGain(info, info.volume, kFaderAutomationTopDb);
    const double second = pair.channels == 2 ? WrittenGain(info, info.secondVolume, kFaderAutomationTopDb) : gain;
    if (gain < 0.0 || second < 0.0) return E_INVALIDARG;
    Channel_SetLevel(master, gain, 1u << first, kContextControlSurface, TRUE);
    if (pair.channels == 2) Channel_SetLevel(master, second, 1u << (first + 1), kContextControlSurface, TRUE);
    ControlSurface_NotifyChannelChange(master, static_cast<int32_t>(pair.mask), kChangeScopeValues, kChangeMaskVolume);
  }
  return result;
}

}  // namespace

namespace {

// An audio-input channel: its port's index (-1 for the "Off" entry), its
// kind, one side or two, and the port's name with the side it takes.
void FillInputChannel(QZPROJECT* project, const InputChannelEntry& entry, ChannelInfo* info, uint32_t request) {
  info->channelClass = kChannelClassInputChannel;
  info->state |= kChannelStateInputChannel;
  info->displayNumber = entry.port;
  info->channelMask = static_cast<uint32_t>(entry.kind);
  info->panChannels = entry.kind == kInputStereo ? 2 : 1;
  if (!(request & kChannelRequestName)) return;
  MixerChannel* port = entry.port >= 0 ? Project_GetInputPort(project, entry.port) : nullptr;
  if (!port) {
    info->name = ChannelRules_CopyText(kNoOutputName);
    return;
  }
  std::wstring name = port->GetName() ? port->GetName() : L"";
  if (entry.kind == kInputLeft) name += kInputLeftSuffix;
  if (entry.kind == kInputRight) name += kInputRightSuffix;
  info->name = ChannelRules_CopyText(name);
}

// A MIDI port row or placeholder: its class, the port's index (-1 for the
// placeholders) and its name.
void FillMidiRow(const SurfaceChannel& channel, ChannelInfo* info, uint32_t request) {
  info->displayNumber = channel.pair;
  std::wstring name;
  switch (channel.kind) {
    case SurfaceChannel::kNoMidiOutput:
      info->channelClass = kChannelClassNoMidiOutput;
      name = kNoMidiOutputName;
      break;
    case SurfaceChannel::kMidiInputOff:
      info->channelClass = kChannelClassMidiInputPlaceholder;
      name = kMidiInputOffName;
      break;
    case SurfaceChannel::kMidiAutoInput:
      info->channelClass = kChannelClassMidiInputPlaceholder;
      name = kMidiAutoInputName;
      break;
    default: {
      const bool output = channel.kind == SurfaceChannel::kMidiOutputPort;
      const bool device = channel.port && channel.port->GetType() == kMidiPortHardware;
      info->channelClass = (output ? kChannelFilterMidiOutputs : kChannelFilterMidiInputs) |
                           (device ? kMidiDevicePortBits : kMidiOtherPortBits);
      wchar_t text[kMidiPortNameChars] = {};
      if (channel.port) channel.port->GetName(text, kMidiPortNameChars);
      name = text;
      break;
    }
  }
  if (request & kChannelRequestName) info->name = ChannelRules_CopyText(name);
}

// State and automation mode stay 0; a pan read gives no channels, a send read
// the value 1 (a float in the mask's word, as drivers read it there).
void FillVideoBusPlaceholder(ChannelInfo* info, uint32_t request) {
  const bool texts = (request & kChannelRequestTexts) != 0;
  info->channelClass = kChannelClassVideoBusPlaceholder;
  info->displayNumber = kVideoBusPlaceholderNumber;
  if (request & kChannelRequestPan) {
    info->panChannels = 0;
    if (texts) info->valueText = ChannelRules_CopyText(kVideoBusPlaceholderPan);
  }
  if (request & kChannelRequestSend) {
    info->channelMask = std::bit_cast<uint32_t>(kVideoBusPlaceholderSendValue);
    if (texts) {
      CoTaskMemFree(info->valueText);
      info->valueText = ChannelRules_CopyText(kVideoBusPlaceholderSend);
    }
  }
  if (request & kChannelRequestHardwareInput) {
    info->monitorStates = kVideoBusPlaceholderMonitorStates;
    info->monitorState = 0;
    if (texts) info->monitorText = ChannelRules_CopyText(kVideoBusPlaceholderInput);
  }
  if (request & kChannelRequestName) info->name = ChannelRules_CopyText(kVideoBusPlaceholderName);
}

}  // namespace

wchar_t* ChannelRules_CopyText(const std::wstring& text) {
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (copy) memcpy(copy, text.c_str(), bytes);
  return copy;
}

HRESULT ChannelRules_Fill(QZPROJECT* project, const SurfaceChannel& channel, const MasterPairEntry* pairs,
                          uint32_t noOutput, ChannelInfo* info, uint32_t request) {
  const uint32_t raw = info->state & kChannelStateRaw;
  const uint32_t options = info->options;
  const uint32_t askedMask = info->channelMask;  // the channels a meter read names
  const uint32_t askedSend = info->send.target;  // the send a send read names
  ZeroMemory(info, sizeof *info);
  info->state = raw;
  info->options = options;
  switch (channel.kind) {
    case SurfaceChannel::kTrack: FillTrack(channel.track, info, request); break;
    case SurfaceChannel::kBus:
    case SurfaceChannel::kOutputPort: FillBus(project, channel.bus, info, request); break;
    case SurfaceChannel::kMasterPair: FillPair(channel.bus, pairs[channel.pair], info, request); break;
    case SurfaceChannel::kNoOutput:
      info->channelClass = kChannelClassNoOutput;
      info->channelMask = kStereoMask;
      if (request & kChannelRequestName) info->name = ChannelRules_CopyText(kNoOutputName);
      return S_OK;
    case SurfaceChannel::kVideoBusPlaceholder: FillVideoBusPlaceholder(info, request); return S_OK;
    case SurfaceChannel::kInputChannel: FillInputChannel(project, *channel.input, info, request); return S_OK;
    case SurfaceChannel::kNoMidiOutput:
    case SurfaceChannel::kMidiOutputPort:
    case SurfaceChannel::kMidiInputOff:
    case SurfaceChannel::kMidiAutoInput:
    case SurfaceChannel::kMidiInputPort: FillMidiRow(channel, info, request); return S_OK;
  }
  if (request & kChannelRequestOutput) info->output = OutputOf(project, channel, noOutput);
  if ((request & kChannelRequestSend) && channel.kind == SurfaceChannel::kTrack)
    FillSend(project, channel.track, info, askedSend, request);
  if ((request & kChannelRequestSend) && channel.kind == SurfaceChannel::kBus) FillBusSend(project, channel.bus, info, askedSend);
  if (request & kChannelRequestMeters) {
    const uint32_t mask = channel.kind == SurfaceChannel::kMasterPair ? pairs[channel.pair].mask
                          : askedMask                                  ? askedMask
                                                                       : info->channelMask;
    FillMeters(project, channel, info, mask);
  }
  return S_OK;
}

HRESULT ChannelRules_Write(QZPROJECT* project, const SurfaceChannel& channel, const MasterPairEntry* pairs,
                           const ChannelInfo& info, const std::wstring& name, uint32_t request) {
  switch (channel.kind) {
    case SurfaceChannel::kTrack:
      if (channel.track->type == QZTRACK_MIDI) return kSurfaceNotApplicable;  // MIDI tracks take no writes
      return WriteTrack(project, channel.track, info, name, request);
    case SurfaceChannel::kBus: return WriteBus(project, channel.bus, info, name, request);
    case SurfaceChannel::kMasterPair: return WritePair(project, channel.bus, pairs[channel.pair], info, request);
    default: return kSurfaceNotApplicable;  // output ports and the no-output placeholder
  }
}
