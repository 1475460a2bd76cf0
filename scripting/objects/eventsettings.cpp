/*
 * Reads and changes the settings that depend on an event's type, plus its fade curves, for an
 * event the caller has already found. ScriptEventSettings_Call sends fade curves, colours and
 * normalizing to handlers that parse their own extra arguments, and the rest to Read or Write.
 * Changes share one order: check the arguments, open a ScriptEventsChange on the event's track and
 * test its Result, edit the event, mark the track with the change bits, then set *changed. An
 * error return before that last step leaves *changed false, so the caller has no change to report.
 */
#include "scripting/objects/eventsettings.h"

#include <iterator>

#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/eventmodes.h"
#include "model/core/track.h"
#include "model/edit/eventedges.h"
#include "model/edit/eventsettings.h"
#include "scripting/objectkeys.h"
#include "scripting/objects/event.h"
#include "scripting/packedcolour.h"

namespace {

// The ids run without gaps in step with the member table, because ScriptEventSettings_Owns derives
// its range from the table's size. A new id needs a row there too.
enum : DISPID {
  kInvertPhase = kScriptEventSettingsFirstId,
  kChannelMapping,
  kIsNormalized,
  kNormalizeGain,
  kUndersampleRate,
  kMaintainAspect,
  kReduceFlicker,
  kResampleMode,
  kFadeCurve,
  kColor,
  kNormalize,
};

constexpr ScriptMember kEventSettingsMembers[] = {
    {L"InvertPhase", kInvertPhase},         {L"ChannelMapping", kChannelMapping},
    {L"IsNormalized", kIsNormalized},       {L"NormalizeGain", kNormalizeGain},
    {L"UndersampleRate", kUndersampleRate}, {L"MaintainAspectRatio", kMaintainAspect},
    {L"ReduceInterlaceFlicker", kReduceFlicker}, {L"ResampleMode", kResampleMode},
    {L"FadeCurve", kFadeCurve},         {L"Color", kColor},
    {L"Normalize", kNormalize},
};

// The video switch kinds of the event settings.
constexpr int kMaintainAspectSwitch = 0;
constexpr int kForceResampleSwitch = 6;
// These kinds are arguments for Event_SetVideoSwitch. Reads test the QZVIDEOSW_ bits in
// event->video.switches instead, so the two sets of values must not be mixed.
constexpr int kReduceFlickerSwitch = 7;
constexpr int kSmartResampleSwitch = 8;
// Resample modes as scripts name them.
enum : LONG { kResampleSmart = 0, kResampleForced = 1, kResampleOff = 2 };
constexpr uint32_t kChannelMappingChange = QZCHANGE_EVENT_PLAYBACK | QZCHANGE_EVENT_CONTENT;
// The fade curve words: the fade-in's, the fade-out's, then the second curve of each.
constexpr int kSecondCurveOffset = 2;

// Read, Write, Colour and Normalize use these tests to answer E_FAIL for an event of the wrong
// type before they touch its audio or video settings.
bool IsAudio(const QZEVENT* event) { return event->type == QZTRACK_AUDIO; }
bool IsVideo(const QZEVENT* event) { return event->type == QZTRACK_VIDEO; }

// The normalize state and gain are read-only as properties and change through the Normalize
// method, which is itself not assignable. A put on one of the three ends in DISP_E_MEMBERNOTFOUND.
bool EventSettingsAssignable(DISPID id) { return id != kIsNormalized && id != kNormalizeGain && id != kNormalize; }

// Normalize options: bit 0x1 sets the switch from the flag, bit 0x2 takes
// the given gain (else the gain that brings the take's peak to the
// normalize level is measured).
constexpr LONG kNormalizeSetSwitch = 0x1;
constexpr LONG kNormalizeGivenGain = 0x2;
// Stands in for an omitted gain argument, and is the gain stored when normalizing is off.
constexpr float kUnityGain = 1.0f;

// Expects a video event, which Write has checked. It serves the aspect and flicker switches; the
// resample switches go through SetResampleMode, since one mode can involve two of them.
HRESULT SetVideoSwitch(const ScriptEventKey& key, int kind, bool on, bool* changed) {
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  const HRESULT hr = Event_SetVideoSwitch(change.Project(), key.event, kind, on ? TRUE : FALSE);
  if (FAILED(hr)) return hr;
  ScriptKey_MarkEventsChanged(change.Project(), key.track, QZCHANGE_EVENT_PLAYBACK | QZCHANGE_TRACK_SWITCHES);
  *changed = true;
  return S_OK;
}

HRESULT SetResampleMode(const ScriptEventKey& key, LONG mode, bool* changed) {
  // Refused before a change is opened, so a bad mode leaves the project untouched.
  if (mode < kResampleSmart || mode > kResampleOff) return E_INVALIDARG;
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  QZEVENT* event = key.event;
  HRESULT hr = S_OK;
  if (mode == kResampleSmart) {
    hr = Event_SetVideoSwitch(change.Project(), event, kSmartResampleSwitch, TRUE);
  } else if (mode == kResampleForced) {
    hr = Event_SetVideoSwitch(change.Project(), event, kForceResampleSwitch, TRUE);
  } else {
    // Off has no switch of its own. ResampleMode reports 2 only when neither resample bit is set,
    // so both switches are cleared here.
    hr = Event_SetVideoSwitch(change.Project(), event, kSmartResampleSwitch, FALSE);
    if (SUCCEEDED(hr)) hr = Event_SetVideoSwitch(change.Project(), event, kForceResampleSwitch, FALSE);
  }
  if (FAILED(hr)) return hr;
  ScriptKey_MarkEventsChanged(change.Project(), key.track, QZCHANGE_EVENT_PLAYBACK | QZCHANGE_TRACK_SWITCHES);
  *changed = true;
  return S_OK;
}

// Smart is tested first and so wins if both bits are set.
LONG ResampleMode(const QZEVENT* event) {
  if (event->video.switches & QZVIDEOSW_SMART_RESAMPLE) return kResampleSmart;
  return (event->video.switches & QZVIDEOSW_FORCE_RESAMPLE) ? kResampleForced : kResampleOff;
}

// FadeCurve(track, event, kind, second): the curve word of a fade (7 in, 8 out).
HRESULT FadeCurve(const ScriptEventKey& key, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  // Arguments 0 and 1 name the track and the event, so a member's own arguments start at 2. Here
  // the kind and the second-curve flag come first, which puts the value of a put at index 4.
  LONG kind = 0;
  bool second = false;
  HRESULT hr = args.Long(2, &kind);
  if (SUCCEEDED(hr)) hr = args.Bool(3, &second);
  if (FAILED(hr)) return hr;
  // This check also keeps the index below within 0 to 3.
  if (kind != kScriptFadeIn && kind != kScriptFadeOut) return E_FAIL;
  // For example, the fade-out's second curve is 1 + 2 = word 3, and the fade-in's first curve is
  // word 0.
  const int word = (kind == kScriptFadeIn ? 0 : 1) + (second ? kSecondCurveOffset : 0);
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Long(result, key.event->fade.curves[word]);
  LONG curve = 0;
  if (FAILED(hr = args.Long(4, &curve))) return hr;
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  // The setter takes a whole fade record, so a copy of the current one is edited and the other
  // three curve words keep their values.
  QZFADERECORD record = key.event->fade;
  record.curves[word] = curve;
  if (FAILED(Event_SetFadeCurves(key.event, &record))) return E_FAIL;
  ScriptKey_MarkEventsChanged(change.Project(), key.track, QZCHANGE_EVENT_CONTENT);
  *changed = true;
  return S_OK;
}

// Color(track, event, kind): a video event's colour of kind 2, 3 or 4 as 0xAARRGGBB.
HRESULT Colour(const ScriptEventKey& key, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  LONG kind = 0;
  HRESULT hr = args.Long(2, &kind);
  if (FAILED(hr)) return hr;
  if (!IsVideo(key.event)) return E_FAIL;
  float colour[4] = {};
  if (flags != DISPATCH_PROPERTYPUT) {
    if (!Event_GetVideoColour(key.event, kind, colour)) return E_FAIL;
    return ScriptResult_Int64(result, ScriptColour_Pack(colour));
  }
  // Read as 64 bits because an opaque colour does not fit a signed 32-bit LONG: 0xFF000000 is
  // 4278190080.
  int64_t packed = 0;
  if (FAILED(hr = args.Int64(3, &packed))) return hr;
  // A negative number is refused, not wrapped: -1 does not become 0xFFFFFFFF.
  if (packed < 0 || packed > UINT32_MAX) return E_INVALIDARG;
  // Reading the colour first makes a kind this event does not have fail before a change is opened.
  // The value read is then replaced by the unpacked one.
  if (!Event_GetVideoColour(key.event, kind, colour)) return E_FAIL;
  ScriptColour_Unpack(static_cast<uint32_t>(packed), colour);
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  if (FAILED(hr = Event_SetVideoColour(change.Project(), key.event, kind, colour))) return hr;
  ScriptKey_MarkEventsChanged(change.Project(), key.track, QZCHANGE_EVENT_PLAYBACK | QZCHANGE_TRACK_SWITCHES);
  *changed = true;
  return S_OK;
}

// Normalize(track, event, options, on, gain).
HRESULT Normalize(const ScriptEventKey& key, const ScriptArgs& args, bool* changed) {
  // The options are required, while the flag and the gain may be left out. An omitted flag counts
  // as off when bit 0x1 is set.
  LONG options = 0;
  bool on = false;
  double given = kUnityGain;
  HRESULT hr = args.Long(2, &options);
  if (SUCCEEDED(hr) && args.Has(3)) hr = args.Bool(3, &on);
  if (SUCCEEDED(hr) && args.Has(4)) hr = args.Double(4, &given);
  if (FAILED(hr)) return hr;
  if (!IsAudio(key.event)) return E_FAIL;
  // The range is tested even when the options leave the gain unused; an omitted gain passes as
  // 1.0.
  if (!(given > 0.0 && given < 1e6)) return E_INVALIDARG;  // NaN too
  ScriptEventsChange change(key.track);
  if (FAILED(change.Result())) return change.Result();
  QZEVENT* event = key.event;
  // Without bit 0x1 the event's present state replaces the flag argument. Options 0 on a
  // normalized event therefore measures its gain again, while options 2 on an event that is not
  // normalized leaves it off and ignores the given gain.
  if (!(options & kNormalizeSetSwitch)) on = (event->flags & QZEVENT_F_NORMALIZE) != 0;
  float gain = kUnityGain;
  // The take is measured only when normalizing ends up on and no gain was given. Options 3 with on
  // true and gain 2.0 stores 2.0 without measuring.
  if (on) gain = (options & kNormalizeGivenGain) ? static_cast<float>(given) : Event_ComputeNormalizeGain(event);
  // A take whose audio cannot be read gives no gain: the event keeps playing as it was.
  if (on && !(gain > 0.0f)) return E_FAIL;
  if (FAILED(hr = Event_SetNormalize(event, on ? TRUE : FALSE, gain))) return hr;
  ScriptKey_MarkEventsChanged(change.Project(), key.track, QZCHANGE_EVENT_PLAYBACK);
  *changed = true;
  return S_OK;
}

// Opens no change and marks nothing. Fade curves, colours and Normalize do not come here, as
// ScriptEventSettings_Call has already sent them to their own handlers.
HRESULT Read(const QZEVENT* event, DISPID id, VARIANT* result) {
  switch (id) {
    case kInvertPhase:
      if (!IsAudio(event)) return E_FAIL;
      return ScriptResult_Bool(result, (event->audio.stretch & QZSTRETCH_F_PHASE_INVERT) != 0);
    case kChannelMapping:
      if (!IsAudio(event)) return E_FAIL;
      return ScriptResult_Long(result, event->audio.channelMode);
    case kIsNormalized:
      if (!IsAudio(event)) return E_FAIL;
      return ScriptResult_Bool(result, (event->flags & QZEVENT_F_NORMALIZE) != 0);
    case kNormalizeGain:
      if (!IsAudio(event)) return E_FAIL;
      return ScriptResult_Double(result, event->fade.normalizeGain);
    case kUndersampleRate:
      if (!IsVideo(event)) return E_FAIL;
      return ScriptResult_Double(result, event->video.undersample);
    case kMaintainAspect:
      if (!IsVideo(event)) return E_FAIL;
      return ScriptResult_Bool(result, (event->video.switches & QZVIDEOSW_MAINTAIN_ASPECT) != 0);
    case kReduceFlicker:
      if (!IsVideo(event)) return E_FAIL;
      return ScriptResult_Bool(result, (event->video.switches & QZVIDEOSW_REDUCE_FLICKER) != 0);
    case kResampleMode:
      if (!IsVideo(event)) return E_FAIL;
      // The mode is worked out from two switch bits, not stored as a number.
      return ScriptResult_Long(result, ResampleMode(event));
  }
  return DISP_E_MEMBERNOTFOUND;
}

// Each case takes its new value from argument 2, right after the track and the event, and checks
// both value and type before it opens a change.
HRESULT Write(const ScriptEventKey& key, DISPID id, const ScriptArgs& args, bool* changed) {
  QZEVENT* event = key.event;
  switch (id) {
    case kInvertPhase: {
      bool on = false;
      HRESULT hr = args.Bool(2, &on);
      if (FAILED(hr)) return hr;
      if (!IsAudio(event)) return E_FAIL;
      ScriptEventsChange change(key.track);
      if (FAILED(change.Result())) return change.Result();
      // The stretch word holds more than the phase bit, so the bit is set or masked out and the
      // others stay as they are.
      event->audio.stretch = on ? event->audio.stretch | QZSTRETCH_F_PHASE_INVERT
                                : event->audio.stretch & ~static_cast<uint32_t>(QZSTRETCH_F_PHASE_INVERT);
      ScriptKey_MarkEventsChanged(change.Project(), key.track, QZCHANGE_EVENT_PLAYBACK);
      *changed = true;
      return S_OK;
    }
    case kChannelMapping: {
      LONG value = 0;
      HRESULT hr = args.Long(2, &value);
      if (FAILED(hr)) return hr;
      if (!IsAudio(event)) return E_FAIL;
      ScriptEventsChange change(key.track);
      if (FAILED(change.Result())) return change.Result();
      event->audio.channelMode = value;
      // Marks the content bit besides the playback bit, unlike the phase and normalize changes,
      // which mark playback alone.
      ScriptKey_MarkEventsChanged(change.Project(), key.track, kChannelMappingChange);
      *changed = true;
      return S_OK;
    }
    case kUndersampleRate: {
      double rate = 0;
      HRESULT hr = args.Double(2, &rate);
      if (FAILED(hr)) return hr;
      if (!IsVideo(event)) return E_FAIL;
      // A rate the renderer cannot use (0, negative, above 1, NaN) is refused.
      if (!(rate > 0.0 && rate <= 1.0)) return E_INVALIDARG;
      ScriptEventsChange change(key.track);
      if (FAILED(change.Result())) return change.Result();
      event->video.undersample = rate;
      ScriptKey_MarkEventsChanged(change.Project(), key.track, QZCHANGE_EVENT_PLAYBACK);
      *changed = true;
      return S_OK;
    }
    case kMaintainAspect:
    case kReduceFlicker: {
      bool on = false;
      const HRESULT hr = args.Bool(2, &on);
      if (FAILED(hr)) return hr;
      if (!IsVideo(event)) return E_FAIL;
      // Translates the member id into the switch kind that Event_SetVideoSwitch expects.
      return SetVideoSwitch(key, id == kMaintainAspect ? kMaintainAspectSwitch : kReduceFlickerSwitch, on, changed);
    }
    case kResampleMode: {
      LONG mode = 0;
      const HRESULT hr = args.Long(2, &mode);
      if (FAILED(hr)) return hr;
      if (!IsVideo(event)) return E_FAIL;
      return SetResampleMode(key, mode, changed);
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace

// The table is static, so the caller must not free it.
const ScriptMember* ScriptEventSettings_Members(int* count) {
  *count = static_cast<int>(std::size(kEventSettingsMembers));
  return kEventSettingsMembers;
}

// The range is half open: with eleven members it takes the first id up to the first id + 10.
bool ScriptEventSettings_Owns(DISPID id) {
  return id >= kScriptEventSettingsFirstId &&
         id < kScriptEventSettingsFirstId + static_cast<DISPID>(std::size(kEventSettingsMembers));
}

// The key must hold a found event, since the handlers use key.event without a null test.
HRESULT ScriptEventSettings_Call(const ScriptEventKey& key, DISPID id, WORD flags, const ScriptArgs& args,
                                 VARIANT* result, bool* changed) {
  *changed = false;
  const bool put = flags == DISPATCH_PROPERTYPUT;
  // Tested before the handlers are chosen, because Normalize is not given the flags and could not
  // tell a put from a call.
  if (put && !EventSettingsAssignable(id)) return DISP_E_MEMBERNOTFOUND;
  if (id == kFadeCurve) return FadeCurve(key, flags, args, result, changed);
  if (id == kColor) return Colour(key, flags, args, result, changed);
  if (id == kNormalize) return Normalize(key, args, changed);
  return put ? Write(key, id, args, changed) : Read(key.event, id, result);
}
