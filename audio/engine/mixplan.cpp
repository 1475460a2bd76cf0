/*
 * Supplies neutral tracks, buses, events and the mix format for building a plan, and checks a
 * finished plan. MixPlan_Validate returns at the first value out of range and changes nothing in
 * the plan.
 */
#include "audio/engine/mixplan.h"

#include "audio/engine/panlaw.h"

namespace {

constexpr uint16_t kMixChannels = 2;
constexpr uint16_t kFloatBits = 32;

bool ValidDestination(const MixPlan& plan, int32_t bus) {
  return bus == MIXPLAN_MASTER || (bus >= 0 && size_t(bus) < plan.buses.size());
}

bool ValidLaw(int32_t law) { return law >= 0 && law < PANLAW_COUNT; }

}  // namespace

MixPlanTrack MixPlanTrack_Default() {
  MixPlanTrack t;
  // The struct gives these fields no initial values, so one left out here would be handed on
  // indeterminate.
  t.volume = 1.0f;
  t.pan = 0.0f;
  t.panLaw = PANLAW_CONSTANT_POWER;
  t.volumeEnvelope = nullptr;
  t.panEnvelope = nullptr;
  t.mute = false;
  t.solo = false;
  t.output = MIXPLAN_MASTER;
  return t;
}

MixPlanBus MixPlanBus_Default() { return {1.0f, 0.0f, PANLAW_CONSTANT_POWER, false}; }

MixPlanEvent MixPlanEvent_Make(IQzReadAudioStream* stream, int64_t start, int64_t length) {
  return {stream, start, length, 0, 1.0f, 0, 0, 1, 1, false};
}

WAVEFORMATEX MixPlan_Format(uint32_t rate) {
  // 2 channels of 32 bits make 8 bytes a frame, so a rate of 48000 gives 384000 bytes a second.
  const uint16_t align = kMixChannels * kFloatBits / 8;
  return {WAVE_FORMAT_IEEE_FLOAT, kMixChannels, rate, rate * align, align, kFloatBits, 0};
}

HRESULT MixPlan_Validate(const MixPlan& plan) {
  if (plan.format.wFormatTag != WAVE_FORMAT_IEEE_FLOAT || plan.format.nChannels != kMixChannels ||
      plan.format.nSamplesPerSec == 0)
    return E_INVALIDARG;
  for (const MixPlanBus& b : plan.buses)
    if (!ValidLaw(b.panLaw)) return E_INVALIDARG;
  for (const MixPlanTrack& t : plan.tracks) {
    if (!ValidLaw(t.panLaw) || !ValidDestination(plan, t.output)) return E_INVALIDARG;
    // ValidDestination accepts MIXPLAN_MASTER, which is -1, so the extra test for a negative bus
    // keeps sends to buses only.
    for (const MixPlanSend& s : t.sends)
      if (s.bus < 0 || !ValidDestination(plan, s.bus)) return E_INVALIDARG;
    for (const MixPlanEvent& e : t.events)
      if (!e.stream || e.length < 0 || e.fadeIn < 0 || e.fadeOut < 0) return E_INVALIDARG;
  }
  return S_OK;
}
