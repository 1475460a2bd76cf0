/*
 * Answers a control-surface driver's requests to walk, read, write and remove the effects of one
 * channel and their parameters. An owner names a track or a bus, and the small helpers at the top
 * hide which one it is. Drivers hold plug-in handles, so the entry points given one turn it into a
 * chain position on the spot and fail with kSurfaceUnknownObject when no plug-in matches. Reads
 * build a record from the live plug-in; preset, bypass and parameter writes change it through
 * undo, automation or chain edits and report the change afterwards.
 */
#include "controlsurface/effects/surfaceeffects.h"

#include <medparam.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/fxautomation.h"
#include "controlsurface/effects/effectnames.h"
#include "controlsurface/effects/surfaceplugins.h"
#include "controlsurface/host/driverguard.h"
#include "controlsurface/scales/surfacescales.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzaudiopresets.h"
#include "kernel/audio/qzparamtext.h"
#include "model/automation/automation.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/buscontext.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/channelviews.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "model/services/audioengine.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"

namespace {

constexpr int32_t kSurfaceSource = 2;  // automation writes made by a control surface
// Change reports of a parameter: asked for before the write, and the write done.
constexpr int kChangeParameter = 6;
constexpr uint32_t kScopeParameter = 0x10000;
constexpr uint32_t kMaskParameterTouched = 0x10000;
constexpr uint32_t kMaskParameterValue = 0x40000;
constexpr int kChangeEffect = 5;
constexpr uint32_t kMaskEffectBypass = 0x10002;
constexpr uint32_t kMaskEffectPreset = 0x20002;

// Allocated with CoTaskMemAlloc, so whoever receives the record frees the string with
// CoTaskMemFree. Null text gives an empty string, and a null result means the allocation failed.
wchar_t* Copy(const wchar_t* text) {
  const size_t chars = wcslen(text ? text : L"") + 1;
  auto* out = static_cast<wchar_t*>(CoTaskMemAlloc(chars * sizeof(wchar_t)));
  if (out) wmemcpy(out, text ? text : L"", chars);
  return out;
}

// The object the change feed names for the channel.
void* ObjectOf(const SurfaceEffectOwner& owner) {
  // The track is tried first here while PlugInAt tries the bus first, so the helpers agree only
  // when an owner has just one of the two set.
  return owner.track ? static_cast<void*>(owner.track) : static_cast<void*>(owner.bus);
}

int PlugInCount(const SurfaceEffectOwner& owner) {
  if (owner.track) return Track_GetAudioFxCount(owner.track);
  CQzAudioGraph* graph = Bus_GetFxChain(owner.bus);
  return graph ? graph->Count() : 0;
}

// The plug-in at a chain position (referenced), or null.
IQzAudioFilter* PlugInAt(const SurfaceEffectOwner& owner, int n) {
  if (owner.bus) return Channel_GetPlugIn(owner.bus, n);
  IQzAudioFilter* plugin = nullptr;
  if (Track_GetAudioFx(owner.track, &plugin, n) != S_OK) return nullptr;
  return plugin;
}

// The track call queries by position directly; for a bus the plug-in is fetched, queried and
// released, so the caller owns only the interface in *out.
HRESULT QueryPlugIn(const SurfaceEffectOwner& owner, int n, REFIID iid, void** out) {
  if (owner.track) return Track_QueryAudioFx(owner.track, n, iid, out);
  IQzAudioFilter* plugin = PlugInAt(owner, n);
  if (!plugin) return E_INVALIDARG;
  const HRESULT hr = plugin->QueryInterface(iid, out);
  plugin->Release();
  return hr;
}

// The channel's envelopes and automation interface (a bus's those of its row); null without them.
EnvelopeList* EnvelopesOf(const SurfaceEffectOwner& owner, CAutomationInterface** automation) {
  if (owner.track) {
    *automation = owner.track->automation;
    return &owner.track->envelopes;
  }
  // A bus's envelopes are reached through its row in the bus track view; without such a row the
  // result is null, and WriteParameter then sets the plug-in directly.
  const ChannelComponentFindArgs find{owner.project, owner.bus, kContextBusTrack, FALSE};
  auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  *automation = row ? row->automation : nullptr;
  return row ? &row->envelopes : nullptr;
}

// Compares the handle of each plug-in along the chain, since a position may change between two
// driver calls. Handle 0 is refused at once because it marks the end of a walk; -1 means not
// found.
int PositionOfHandle(const SurfaceEffectOwner& owner, uint32_t handle) {
  if (!handle) return -1;
  for (int n = 0, count = PlugInCount(owner); n < count; ++n) {
    IQzAudioFilter* plugin = PlugInAt(owner, n);
    const bool match = plugin && SurfaceHandle_Of(plugin) == handle;
    if (plugin) plugin->Release();
    if (match) return n;
  }
  return -1;
}

uint32_t HandleAt(const SurfaceEffectOwner& owner, int n) {
  IQzAudioFilter* plugin = PlugInAt(owner, n);
  if (!plugin) return 0;
  const uint32_t handle = SurfaceHandle_Of(plugin);
  plugin->Release();
  return handle;
}

// The preset count and current preset of a plug-in (0 and 0 when it keeps none).
void ReadPresets(IQzAudioFilter* plugin, SurfaceEffectInfo* out) {
  // A plug-in that fails either call reads as 0, and negative answers are raised to 0, so the
  // record holds no negative count or index.
  int count = 0, current = 0;
  if (FAILED(DriverGuard_Call([&] { return QzAudioPreset_GetCount(plugin, &count); }))) count = 0;
  if (FAILED(DriverGuard_Call([&] { return QzAudioPreset_GetCurrent(plugin, &current); }))) current = 0;
  out->presetCount = std::max(count, 0);
  out->preset = std::max(current, 0);
}

// Either failure leaves the name empty, so the driver gets an empty string, and a null pointer
// only when memory runs out.
wchar_t* PresetName(IQzAudioFilter* plugin) {
  int current = -1;
  wchar_t name[kQzAudioPresetNameChars] = {};
  if (DriverGuard_Call([&] { return QzAudioPreset_GetCurrent(plugin, &current); }) != S_OK || current < 0 ||
      FAILED(DriverGuard_Call([&] { return QzAudioPreset_GetName(plugin, current, name, kQzAudioPresetNameChars); })))
    name[0] = L'\0';
  return Copy(EffectNames_Preset(name).c_str());
}

// Builds the record in a local and copies it to *info at the end, so a call that finds no plug-in
// leaves the caller's record as it was. The request bits choose the optional parts; those not
// asked for keep their defaults, and entryIndex stays -1.
HRESULT FillEffect(const SurfaceEffectOwner& owner, int n, SurfaceEffectInfo* info, uint32_t request) {
  IQzAudioFilter* plugin = PlugInAt(owner, n);
  if (!plugin) return kSurfaceUnknownObject;
  SurfaceEffectInfo out{};
  out.position = n;
  out.entryIndex = -1;
  out.vendorRows = kEffectVendorRows;
  DriverGuard_Call([&] { return plugin->GetClassId(&out.classId); });
  const QZPLUGINNODE* node = QzPlugIn_FindNode(out.classId);
  // A class without a registered node has no name to show, so at position 2 it becomes "Insert 3".
  const EffectNames names = EffectNames_Of(node ? node->name : nullptr, n);
  out.kind = kEffectKindAudioPlugIn | names.category;
  out.vendorIndex = names.vendorIndex;
  // Asked for only to learn whether the plug-in describes its parameters; the reference is dropped
  // at once.
  IMediaParamInfo* described = nullptr;
  if (FAILED(DriverGuard_Call([&] {
        return plugin->QueryInterface(__uuidof(IMediaParamInfo), reinterpret_cast<void**>(&described));
      })))
    described = nullptr;
  if (!described) out.state |= kEffectStateNoParameterInfo;
  else described->Release();
  if (plugin->GetBypass()) out.state |= kEffectStateBypassed;
  if (request & kEffectRequestPreset) ReadPresets(plugin, &out);
  if (request & kEffectRequestListEntry) out.entryIndex = SurfacePlugIns_EntryOf(out.classId, &out.entry);
  if (request & kEffectRequestPresetName) out.presetName = PresetName(plugin);
  if (request & kEffectRequestShortName) out.shortName = Copy(names.shortName.c_str());
  if (request & kEffectRequestFullName) out.fullName = Copy(names.full.c_str());
  if (request & kEffectRequestVendorName) out.vendorName = Copy(names.vendor.c_str());
  plugin->Release();
  *info = out;
  return S_OK;
}

// Selects preset `preset` of the plug-in at chain position n, one undo step;
// S_FALSE (and no step) for a preset outside the plug-in's list.
HRESULT SelectPreset(const SurfaceEffectOwner& owner, int n, int32_t preset, uint32_t effect) {
  IQzAudioFilter* plugin = PlugInAt(owner, n);
  if (!plugin) return kSurfaceUnknownObject;
  int count = 0;  // a plug-in that keeps no presets has none to select
  if (FAILED(DriverGuard_Call([&] { return QzAudioPreset_GetCount(plugin, &count); }))) count = 0;
  if (preset < 0 || preset >= count) {
    // (checked before the step: a step rolled back puts a new copy of the chain in place)
    plugin->Release();
    return S_FALSE;
  }
  QZPROJECT* project = owner.project ? owner.project : (owner.track ? owner.track->project : nullptr);
  // The preset is selected even when no step can be opened, for example in a project without an
  // undo buffer; step remembers whether there is one to close.
  const bool step = project && project->undoBuffer &&
                    UndoBegin(project, owner.track ? QZUNDO_OP_AUDIO_FX_CHAIN : kUndoOpBusPlugInPreset, nullptr) == S_OK;
  // The chain is recorded before the select, so the step holds the old preset.
  if (step) {
    if (owner.track) UndoRecordTrack(project, owner.track, kUndoKindTrackFx, 0);
    else UndoRecordMixerChannel(project, owner.bus, kUndoChannelFxChain);
  }
  const HRESULT hr = DriverGuard_Call([&] { return QzAudioPreset_Select(plugin, preset); });
  plugin->Release();
  if (FAILED(hr)) {
    if (step) UndoEnd(project, TRUE);
    return hr;
  }
  if (step) {
    UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
  if (project) Project_SetChanged(project, owner.track ? QZCHANGE_TRACK_FLAGS : QZCHANGE_BUS_SETTING);
  ControlSurface_NotifyChange(kChangeEffect, kScopeParameter, kMaskEffectPreset, ObjectOf(owner), effect);
  return S_OK;
}

// The plug-in's parameter interfaces (both referenced), or failure.
struct Params {
  IMediaParams* params = nullptr;
  IMediaParamInfo* info = nullptr;
  // Releases whatever ParamsOf obtained, so callers may return at any point, also when only one of
  // the two interfaces came back. A copy would release the same pointers twice, so hand it on by
  // reference or pointer.
  ~Params() {
    if (params) params->Release();
    if (info) info->Release();
  }
};
HRESULT ParamsOf(const SurfaceEffectOwner& owner, int n, Params* out) {
  HRESULT hr = DriverGuard_Call(
      [&] { return QueryPlugIn(owner, n, __uuidof(IMediaParamInfo), reinterpret_cast<void**>(&out->info)); });
  if (SUCCEEDED(hr))
    hr = DriverGuard_Call(
        [&] { return QueryPlugIn(owner, n, __uuidof(IMediaParams), reinterpret_cast<void**>(&out->params)); });
  return SUCCEEDED(hr) && out->info && out->params ? S_OK : kSurfaceUnknownObject;
}

// A failing plug-in counts as having no parameters, so the range checks in the callers refuse
// every number.
DWORD ParamCount(const Params& p) {
  DWORD count = 0;
  if (FAILED(DriverGuard_Call([&] { return p.info->GetParamCount(&count); }))) return 0;
  return count;
}

uint32_t KindOf(MP_TYPE type) {
  switch (type) {
    case MPT_INT: return kParameterKindInteger;
    case MPT_BOOL: return kParameterKindBoolean;
    case MPT_ENUM: return kParameterKindEnumeration;
    default: return kParameterKindFloat;
  }
}

// Takes the driver's one-based parameter number; the plug-in's own index is one less, so number 1
// reads index 0. Callers make sure the number is within ParamCount first, since 0 would wrap round
// as a DWORD.
HRESULT FillParameter(const Params& p, DWORD number, SurfaceParameterInfo* info, uint32_t request) {
  MP_PARAMINFO described{};
  HRESULT hr = DriverGuard_Call([&] { return p.info->GetParamInfo(number - 1, &described); });
  if (FAILED(hr)) return hr;
  SurfaceParameterInfo out{};
  out.kind = KindOf(described.mpType);
  out.index = static_cast<int32_t>(number - 1);
  MP_DATA value = 0;
  if (request & kParameterRequestValue) {
    hr = DriverGuard_Call([&] { return p.params->GetParam(number - 1, &value); });
    if (FAILED(hr)) return hr;
    // Compared before any scaling, because mpdNeutralValue is in the plug-in's own units.
    const bool neutral = value == described.mpdNeutralValue;
    if (out.kind == kParameterKindFloat) {
      double v = value, lo = described.mpdMinValue, hi = described.mpdMaxValue;
      // Value and limits go through together, so the three stay on one scale. The Scaled flag
      // tells WrittenValue to convert back using the limits in the record, so a driver must return
      // those with the value.
      ParamValue_DecadeScale(&v, &lo, &hi);
      out.value = static_cast<float>(v);
      out.minimum = static_cast<float>(lo);
      out.maximum = static_cast<float>(hi);
      out.valueFlags = kParameterValueScaled | (neutral ? kParameterValueNeutral : 0);
    } else {
      out.value = value;
      out.minimum = described.mpdMinValue;
      out.maximum = described.mpdMaxValue;
      out.valueFlags = neutral ? kParameterValueNeutral : 0;
    }
  }
  if (request & kParameterRequestLabel) out.label = Copy(described.szLabel);
  // The plug-in keeps its values from 0 to 1; the surface shows them in the plug-in's own range and unit.
  QZPARAMSHOWN shown{};
  if (FAILED(QzPlugIn_GetParamShown(p.info, number - 1, &shown))) shown = QZPARAMSHOWN{};
  if (request & kParameterRequestUnit) out.unit = Copy(described.szUnitText[0] ? described.szUnitText : shown.unit);
  if (request & kParameterRequestValueText) {
    const double own = shown.own ? QzParamShown_Value(shown, value) : value;
    // A float marked whole, and every other kind, prints as the nearest integer, so 2.6 reads "3".
    const std::wstring text = out.kind == kParameterKindFloat && !shown.whole
                                  ? SurfaceText_FloatParam(own)
                                  : std::to_wstring(static_cast<long long>(std::llround(own)));
    out.valueText = Copy(text.c_str());
  }
  *info = out;
  return S_OK;
}

// The value a written record stands for, in the parameter's own units.
float WrittenValue(const SurfaceParameterInfo& record, const MP_PARAMINFO& described) {
  const double lo = described.mpdMinValue, hi = described.mpdMaxValue;
  // The flags are tried in the order neutral, scaled, normalised; with none set the value is
  // already in the parameter's own units. A normalised 0.75 in a range of -24 to 24 gives -24 +
  // 0.75 * 48 = 12.
  double v = record.value;
  if (record.valueFlags & kParameterValueNeutral) v = described.mpdNeutralValue;
  else if (record.valueFlags & kParameterValueScaled) v = ParamValue_FromSurface(v, record.minimum, record.maximum, lo, hi);
  else if (record.valueFlags & kParameterValueNormalised) v = lo + v * (hi - lo);
  // std::clamp needs the lower bound first, so the limits are sorted in case a plug-in lists them
  // the other way round.
  return static_cast<float>(std::clamp(v, std::min(lo, hi), std::max(lo, hi)));
}

// Works in two parts chosen by request bits: a touched report, sent before the value changes, and
// the value itself. A request with the report bit alone sends the touch and leaves the parameter
// as it was.
HRESULT WriteParameter(const SurfaceEffectOwner& owner, int n, DWORD number, const SurfaceParameterInfo& record,
                       uint32_t request, uint32_t effect) {
  Params p;
  HRESULT hr = ParamsOf(owner, n, &p);
  if (FAILED(hr)) return hr;
  if (number < 1 || number > ParamCount(p)) return kSurfaceUnknownObject;
  if (request & kParameterRequestReport)
    ControlSurface_NotifyChange(kChangeParameter, kScopeParameter, kMaskParameterTouched, ObjectOf(owner), effect, number);
  if (!(request & kParameterRequestValue)) return S_OK;
  MP_PARAMINFO described{};
  hr = DriverGuard_Call([&] { return p.info->GetParamInfo(number - 1, &described); });
  if (FAILED(hr)) return hr;
  const float value = WrittenValue(record, described);
  CAutomationInterface* automation = nullptr;
  EnvelopeList* envelopes = EnvelopesOf(owner, &automation);
  const Envelope* envelope = envelopes ? FxAutomation_FindParamEnvelope(envelopes, n, number - 1) : nullptr;
  int32_t type = 0, index = 0;
  // A parameter with an envelope is written through the automation interface, at the cursor and
  // marked as coming from a surface. Without an envelope, an automation interface or a mapping,
  // the value goes straight to the plug-in.
  if (envelope && automation && SUCCEEDED(Automation_MapParamToEnvelopeType(envelope->typeKey, &type, &index))) {
    hr = automation->SetValueAtCursor(type, index, kSurfaceSource, value, FALSE);
    EnvelopeList_Invalidate(envelopes);
  } else {
    hr = DriverGuard_Call([&] { return p.params->SetParam(number - 1, value); });
  }
  if (SUCCEEDED(hr))
    ControlSurface_NotifyChange(kChangeParameter, kScopeParameter, kMaskParameterValue, ObjectOf(owner), effect, number);
  return hr;
}

}  // namespace

// The calls below cast info without knowing its size, so the caller must supply a buffer of at
// least this many bytes.
size_t SurfaceEffects_RecordSize(int type) {
  return type == kChannelObjectParameter ? sizeof(SurfaceParameterInfo) : sizeof(SurfaceEffectInfo);
}

// Starts a walk: fills the first object and puts the second one's handle or number in *next, 0
// when there is none. For parameters, id->effect must already name the plug-in. A channel without
// plug-ins, or a plug-in without parameters, gives S_OK with id and info untouched.
HRESULT SurfaceEffects_First(const SurfaceEffectOwner& owner, int type, ChannelObjectId* id, void* info, uint32_t* next,
                             uint32_t request) {
  *next = 0;
  if (type == kChannelObjectEffect) {
    const int count = PlugInCount(owner);
    if (count <= 0) return S_OK;  // a track without effects has none to report
    id->effect = HandleAt(owner, 0);
    if (count > 1) *next = HandleAt(owner, 1);
    return FillEffect(owner, 0, static_cast<SurfaceEffectInfo*>(info), request);
  }
  const int n = PositionOfHandle(owner, id->effect);
  if (n < 0) return kSurfaceUnknownObject;
  Params p;
  HRESULT hr = ParamsOf(owner, n, &p);
  if (FAILED(hr)) return hr;
  const DWORD count = ParamCount(p);
  if (count == 0) return S_OK;
  id->parameter = 1;
  if (count > 1) *next = 2;
  return FillParameter(p, 1, static_cast<SurfaceParameterInfo*>(info), request);
}

// Fills the object the cursor names and moves the cursor to its neighbour in the given direction,
// 0 at the end. With three parameters, cursor 2 and direction 1, it fills parameter 2 and leaves
// 3; the next call fills 3 and leaves 0.
HRESULT SurfaceEffects_Step(const SurfaceEffectOwner& owner, int type, ChannelObjectId* id, void* info, uint32_t* cursor,
                            uint32_t request, int direction) {
  // Saved before the cursor is zeroed, so a failed lookup also ends the walk.
  const uint32_t at = *cursor;
  *cursor = 0;
  if (type == kChannelObjectEffect) {
    const int n = PositionOfHandle(owner, at);
    if (n < 0) return kSurfaceUnknownObject;
    id->effect = at;
    if (direction > 0 && n + 1 < PlugInCount(owner)) *cursor = HandleAt(owner, n + 1);
    if (direction < 0 && n > 0) *cursor = HandleAt(owner, n - 1);
    return FillEffect(owner, n, static_cast<SurfaceEffectInfo*>(info), request);
  }
  const int n = PositionOfHandle(owner, id->effect);
  if (n < 0) return kSurfaceUnknownObject;
  Params p;
  HRESULT hr = ParamsOf(owner, n, &p);
  if (FAILED(hr)) return hr;
  const DWORD count = ParamCount(p);
  if (at < 1 || at > count) return kSurfaceUnknownObject;
  id->parameter = at;
  if (direction > 0 && at < count) *cursor = at + 1;
  if (direction < 0 && at > 1) *cursor = at - 1;
  return FillParameter(p, at, static_cast<SurfaceParameterInfo*>(info), request);
}

HRESULT SurfaceEffects_Read(const SurfaceEffectOwner& owner, int type, const ChannelObjectId& id, void* info, uint32_t request) {
  const int n = PositionOfHandle(owner, id.effect);
  if (n < 0) return kSurfaceUnknownObject;
  if (type == kChannelObjectEffect) return FillEffect(owner, n, static_cast<SurfaceEffectInfo*>(info), request);
  Params p;
  HRESULT hr = ParamsOf(owner, n, &p);
  if (FAILED(hr)) return hr;
  if (id.parameter < 1 || id.parameter > ParamCount(p)) return kSurfaceUnknownObject;
  return FillParameter(p, id.parameter, static_cast<SurfaceParameterInfo*>(info), request);
}

HRESULT SurfaceEffects_Write(const SurfaceEffectOwner& owner, int type, const ChannelObjectId& id,
                             const void* info, uint32_t request) {
  const int n = PositionOfHandle(owner, id.effect);
  if (n < 0) return kSurfaceUnknownObject;
  if (type == kChannelObjectParameter)
    return WriteParameter(owner, n, id.parameter, *static_cast<const SurfaceParameterInfo*>(info), request, id.effect);
  const auto& record = *static_cast<const SurfaceEffectInfo*>(info);
  HRESULT hr = S_OK;
  if (request & kEffectRequestPreset) hr = SelectPreset(owner, n, record.preset, id.effect);
  // The state bit gives the wanted bypass and is not a toggle, so sending the same record twice
  // asks for the same state.
  if (request & kEffectRequestBypass) {
    // (the chain edit marks the project itself)
    const BOOL bypass = (record.state & kEffectStateBypassed) ? TRUE : FALSE;
    hr = owner.track ? Track_SetAudioFxBypass(owner.track, n, bypass)
                     : Channel_SetPlugInBypass(owner.project, owner.bus, n, bypass, TRUE);
    if (SUCCEEDED(hr)) {
      ControlSurface_NotifyChange(kChangeEffect, kScopeParameter, kMaskEffectBypass, ObjectOf(owner), id.effect);
    }
  }
  return hr;
}

HRESULT SurfaceEffects_Remove(const SurfaceEffectOwner& owner, const ChannelObjectId& id) {
  const int n = PositionOfHandle(owner, id.effect);
  if (n < 0) return kSurfaceUnknownObject;
  if (owner.bus) {
    IQzAudioFilter* plugin = PlugInAt(owner, n);
    if (!plugin) return kSurfaceUnknownObject;
    // The reference from PlugInAt keeps the object alive through the removal, even if the chain
    // drops its own.
    const HRESULT hr = Channel_RemovePlugIn(owner.project, owner.bus, plugin, n, TRUE, TRUE);
    plugin->Release();
    return hr;
  }
  // The engine leaves the track's chain while it changes.
  AudioEngine_HoldTrack(owner.track, 1);
  const AudioFxRemoveArgs args{owner.project, owner.track, n, TRUE};
  HRESULT hr = Track_RemoveAudioFx(&args);
  // The chain is committed only after a plain S_OK from the removal; the hold is lifted either
  // way, so a failure does not leave the track held.
  if (hr == S_OK) hr = Track_CommitAudioFxChain(owner.track);
  AudioEngine_HoldTrack(owner.track, 0);
  return hr;
}

int SurfaceEffects_PlugInCount(const SurfaceEffectOwner& owner) { return PlugInCount(owner); }

uint32_t SurfaceEffects_HandleAt(const SurfaceEffectOwner& owner, int n) { return HandleAt(owner, n); }

int SurfaceEffects_PositionOf(const SurfaceEffectOwner& owner, uint32_t handle) {
  return PositionOfHandle(owner, handle);
}

// Asks whether a chain object exists, not whether it holds plug-ins; an owner with neither track
// nor bus gives false.
bool SurfaceEffects_HasChain(const SurfaceEffectOwner& owner) {
  if (owner.track) return Track_GetFxChainObject(owner.track) != nullptr;
  return owner.bus && Bus_GetFxChain(owner.bus) != nullptr;
}
