// The buses and the master of a mix plan, one chunk at a time: the tracks'
// shares are summed into the feeds of the buses and the master; each bus
// (after those that feed it) then runs its effect chain and its fader, in the
// order its chain position says, into its output and its sends (a bus on an
// output port plays beside the master); the master runs its chain and fader
// (on a 5.1 master over its three pairs, with the LFE low-pass), and each
// bus's output and the master output are posted for the meters. Live
// playback and record monitoring both mix their buses through one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/engine/signal/lfefilter.h"
#include "audio/engine/graph/mixplan.h"
#include "audio/engine/graph/streamworkers.h"
#include "audio/engine/graph/trackfx.h"
#include "kernel/maths/qzxspline.h"

// The most frames one Mix covers; every feed holds this many stereo frames,
// and the master's pairs lie this many frames apart.
constexpr int32_t BUSSTAGE_CHUNK = STREAMWORKERS_CHUNK;

class BusStage {
 public:
  BusStage() = default;
  BusStage(const BusStage&) = delete;
  BusStage& operator=(const BusStage&) = delete;

  // Makes the feeds and the chains' runs of the plan, which must outlive the
  // stage (and have passed MixPlan_Validate). E_OUTOFMEMORY.
  HRESULT Init(const MixPlan* plan);
  // 1, or the three pairs of a 5.1 master (front, centre and LFE, rear).
  int32_t MasterPairs() const { return masterPairs_; }

  // Silences samples [from, from + count) of every feed (of each master pair).
  void ClearFeeds(size_t from, size_t count);
  // Adds samples [from, from + count) of the track's output share (on a 5.1
  // master its three pairs, BUSSTAGE_CHUNK frames apart) and of `sends[s]`,
  // its share of each send s, into the feeds they go to.
  void AddTrack(const MixPlanTrack& track, const float* output, const std::vector<std::vector<float>>& sends,
                size_t from, size_t count);
  // Mixes the first `frames` frames of the feeds, which lie at `position`
  // (where the chains and the LFE filter go on from and the meters read):
  // the buses in order, then the master. The feeds of the buses are left as
  // what their chains made of them. `cursor` 0 or more reads every envelope
  // and mute envelope once, at that timeline frame; else each frame at its
  // own place from `position`.
  HRESULT Mix(int64_t position, int32_t frames, int64_t cursor = -1);

  // The next Mix ramps each bus and the master whose values differ in
  // `before` (a plan of the same shape, or null: no ramp) from what those
  // values make of the chunk to what the plan's make (audio/engine/signal/mixramp.h).
  void SetRampFrom(const MixPlan* before) { before_ = before; }

  // Whether `destination` (MIXPLAN_MASTER, or a plan bus) can be read.
  bool HasDestination(int32_t destination) const;
  // `frames` frames from `offset` of what the last Mix gave the destination
  // (the master output, or a bus's feed after its chain) as `channels`
  // interleaved channels: one gets the mean of left and right, two the pair,
  // more the pair and silence; the 5.1 master is six channels (front left,
  // front right, centre, LFE, rear left, rear right) to six or more, else
  // the downmix.
  void Read(int32_t destination, int32_t offset, float* out, int32_t frames, int32_t channels) const;

  // The chains stop playing here: their automation hears the stop now, so
  // that another mix of the same chains may start them afresh.
  void StopFx();

 private:
  HRESULT BusThroughFxAndFader(const MixPlanBus& bus, const MixPlanBus* was, TrackFx* fx, float* sum,
                               bool hardware, float* destination, bool surround);
  // Adds what `fade(bus, dim, into)` adds over `pairs` pairs into
  // `destination`: by `bus` and the plan's dim gain, or, when `was` is not
  // null, ramped from what `was` and the dim gain before add.
  template <typename Fade>
  void Faded(const MixPlanBus& bus, const MixPlanBus* was, float* destination, int32_t pairs, Fade fade);
  // The bus's values before (null when the same or no ramp runs).
  const MixPlanBus* Before(const MixPlanBus& bus, const MixPlanBus& before) const;
  HRESULT MasterThroughFxAndFader();
  HRESULT SurroundThroughFx(TrackFx* fx, float* pairs);
  void ChannelsOfMaster(int32_t offset, float* out, int32_t frames, int32_t channels) const;

  const MixPlan* plan_ = nullptr;
  const MixPlan* before_ = nullptr;  // the values the next Mix ramps from, or null
  int32_t masterPairs_ = 1;
  std::vector<std::vector<float>> buses_;  // each bus's feed
  // What the master is fed and the master after its fader, with the buses
  // on output ports: one stereo chunk, or on a 5.1 master its three pairs
  // one after the other.
  std::vector<float> master_;
  std::vector<float> output_;
  std::vector<float> busOut_;  // one bus's output, for its meter, before it joins its destination
  LfeFilter lfe_;
  int64_t lfeNext_ = -1;  // the frame the LFE filter's memory leads to
  std::vector<int32_t> busOrder_;
  std::vector<std::unique_ptr<TrackFx>> busFx_;
  std::unique_ptr<TrackFx> masterFx_;
  std::vector<float> scratch_;
  std::vector<float> rampBefore_, rampAfter_;  // a ramp's two versions of one output
  std::vector<float> postFx_;  // a post-volume chain's input and output (the master's three pairs on 5.1)
  std::vector<float> six_;     // a 5.1 chunk interleaved for the master's chain
  CQzXSpline busPath_;         // the buses' surround pan path object
  // The chunk being mixed.
  int64_t position_ = 0;
  int32_t frames_ = 0;
  int64_t cursor_ = -1;
};
