/*
 * Supplies default plan entries, checks a plan and sorts its buses for mixing. MixPlan_Validate
 * relies on MixPlan_BusOrder to find routing loops; the sort passes over destinations outside the
 * bus list itself, so it can also run on a plan that has not been validated.
 */
#include "audio/engine/graph/mixplan.h"

#include "audio/engine/signal/panlaw.h"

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

// The other speakers' gains copy volume through their default initialisers, so they are 1 here;
// changing volume afterwards does not change them.
MixPlanBus MixPlanBus_Default() { return {1.0f, 0.0f, PANLAW_CONSTANT_POWER, false}; }

void MixPlanBus_PairGains(const MixPlanBus& bus, int32_t pair, float gains[2]) {
  constexpr int32_t kCentrePair = 1, kRearPair = 2;
  gains[0] = pair == kCentrePair ? bus.centreVolume : pair == kRearPair ? bus.rearLeftVolume : bus.volume;
  gains[1] = pair == kCentrePair ? bus.lfeVolume : pair == kRearPair ? bus.rearRightVolume : bus.rightVolume;
}

// Counts each bus's incoming routes and places a bus when its count falls to 0. With buses 0 and 1
// both playing into 2, the counts are 0, 0, 2 and the order is 0, 1, 2. A bus reached by both an
// output and a send from the same feeder is counted twice and released twice.
std::vector<int32_t> MixPlan_BusOrder(const MixPlan& plan) {
  const size_t count = plan.buses.size();
  // A bus is ready once every bus that feeds it (by output or send) is placed.
  std::vector<int32_t> feeders(count, 0);
  for (const MixPlanBus& b : plan.buses) {
    if (b.output >= 0 && size_t(b.output) < count) ++feeders[size_t(b.output)];
    for (const MixPlanSend& s : b.sends)
      if (s.bus >= 0 && size_t(s.bus) < count) ++feeders[size_t(s.bus)];
  }
  std::vector<int32_t> order;
  order.reserve(count);
  for (size_t b = 0; b < count; ++b)
    if (feeders[b] == 0) order.push_back(int32_t(b));
  // The order doubles as the work queue: buses appended by fed are visited later in this same
  // loop.
  for (size_t next = 0; next < order.size(); ++next) {
    const MixPlanBus& b = plan.buses[size_t(order[next])];
    auto fed = [&](int32_t to) {
      if (to >= 0 && size_t(to) < count && --feeders[size_t(to)] == 0) order.push_back(to);
    };
    fed(b.output);
    for (const MixPlanSend& s : b.sends) fed(s.bus);
  }
  // Buses on a loop, and those they feed, never reach 0, so the order comes up short.
  if (order.size() != count) order.clear();  // a loop
  return order;
}

MixPlanEvent MixPlanEvent_Make(IQzReadAudioStream* stream, int64_t start, int64_t length) {
  return {stream, start, length, 0, 1.0f, 0, 0, 1, 1, false};
}

WAVEFORMATEX MixPlan_Format(uint32_t rate) {
  // Two channels of 32 bits make 8 bytes a frame, or 384000 bytes a second at 48000 Hz.
  const uint16_t align = kMixChannels * kFloatBits / 8;
  return {WAVE_FORMAT_IEEE_FLOAT, kMixChannels, rate, rate * align, align, kFloatBits, 0};
}

HRESULT MixPlan_Validate(const MixPlan& plan) {
  if (plan.format.wFormatTag != WAVE_FORMAT_IEEE_FLOAT || plan.format.nChannels != kMixChannels ||
      plan.format.nSamplesPerSec == 0)
    return E_INVALIDARG;
  if (!ValidLaw(plan.master.panLaw)) return E_INVALIDARG;
  for (size_t i = 0; i < plan.buses.size(); ++i) {
    const MixPlanBus& b = plan.buses[i];
    if (!ValidLaw(b.panLaw) || !ValidDestination(plan, b.output) || b.output == int32_t(i)) return E_INVALIDARG;
    // ValidDestination accepts the master, so the test for a negative number is what limits sends
    // to buses.
    for (const MixPlanSend& s : b.sends)
      if (s.bus < 0 || !ValidDestination(plan, s.bus) || s.bus == int32_t(i)) return E_INVALIDARG;
  }
  // Sizes are compared because an empty order is also the right answer for a plan without buses.
  if (MixPlan_BusOrder(plan).size() != plan.buses.size()) return E_INVALIDARG;
  // Nothing plays into a track, so tracks need only range checks and no search for loops.
  for (const MixPlanTrack& t : plan.tracks) {
    if (!ValidLaw(t.panLaw) || !ValidDestination(plan, t.output)) return E_INVALIDARG;
    for (const MixPlanSend& s : t.sends)
      if (s.bus < 0 || !ValidDestination(plan, s.bus)) return E_INVALIDARG;
    for (const MixPlanEvent& e : t.events)
      if (!e.stream || e.length < 0 || e.fadeIn < 0 || e.fadeOut < 0) return E_INVALIDARG;
  }
  return S_OK;
}
