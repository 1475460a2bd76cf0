#include "audio/engine/mixing/busstage.h"

#include <algorithm>

#include "audio/engine/mixing/busmix.h"
#include "audio/engine/mixing/mixmeters.h"
#include "audio/engine/signal/mixramp.h"
#include "audio/engine/mixing/mixsettings.h"
#include "audio/engine/signal/outputfold.h"
#include "audio/engine/mixing/trackmix.h"
#include "kernel/audio/qzaudiolowlevel.h"

namespace {

constexpr int32_t kBusStageStereo = 2;
constexpr size_t kBusStageChunkSamples = size_t(BUSSTAGE_CHUNK) * kBusStageStereo;

// Folds a stereo chunk into `channels`: one gets the mean of left and right.
void FoldChannels(const float* stereo, float* out, int32_t frames, int32_t channels) {
  for (int32_t f = 0; f < frames; ++f) {
    const float left = stereo[kBusStageStereo * f], right = stereo[kBusStageStereo * f + 1];
    float* o = out + size_t(f) * channels;
    if (channels == 1) {
      o[0] = 0.5f * (left + right);
      continue;
    }
    o[0] = left;
    o[1] = right;
    for (int32_t c = kBusStageStereo; c < channels; ++c) o[c] = 0.0f;
  }
}

// An FX send's input fader over the chunk; from `was` (null: no change) it
// ramps to the bus's gains over the chunk's first frames.
void ApplyInputGains(const MixPlanBus& bus, const MixPlanBus* was, float* stereo, int32_t frames) {
  const bool changed = was && (was->inputLeft != bus.inputLeft || was->inputRight != bus.inputRight);
  if (!changed && bus.inputLeft == 1.0f && bus.inputRight == 1.0f) return;
  const size_t ramp = changed ? std::min<size_t>(size_t(std::max(frames, 0)), MIXRAMP_FRAMES) : 0;
  for (size_t f = 0; f < size_t(BUSSTAGE_CHUNK); ++f) {
    float left = bus.inputLeft, right = bus.inputRight;
    if (f < ramp) {
      const float share = float(f + 1) / float(ramp);
      left = was->inputLeft + share * (bus.inputLeft - was->inputLeft);
      right = was->inputRight + share * (bus.inputRight - was->inputRight);
    }
    stereo[kBusStageStereo * f] *= left;
    stereo[kBusStageStereo * f + 1] *= right;
  }
}

void AddInto(float* destination, const float* source, size_t from, size_t count) {
  LowLevel_Add_Float(source + from, destination + from, count);
}

}  // namespace

HRESULT BusStage::Init(const MixPlan* plan) {
  plan_ = plan;
  const uint32_t rate = plan->format.nSamplesPerSec;
  masterPairs_ = plan->surround ? TRACKMIX_SURROUND_PAIRS : 1;
  try {
    buses_.assign(plan->buses.size(), std::vector<float>(kBusStageChunkSamples));
    master_.assign(kBusStageChunkSamples * masterPairs_, 0.0f);
    output_.assign(kBusStageChunkSamples * masterPairs_, 0.0f);
    busOut_.assign(kBusStageChunkSamples * masterPairs_, 0.0f);
    if (plan->surround && plan->lfeCutoff > 0) lfe_.Design(plan->lfeCutoff, plan->lfeQuality, rate);
    busOrder_ = MixPlan_BusOrder(*plan);
    for (const MixPlanBus& b : plan->buses)
      busFx_.push_back(b.fxGraph ? std::make_unique<TrackFx>(b.fxGraph, b.fxOwner, b.fxEnvelopes, rate,
                                                              TRACKFX_OWNER_BUS)
                                 : nullptr);
    if (plan->master.fxGraph)
      masterFx_ = std::make_unique<TrackFx>(plan->master.fxGraph, plan->master.fxOwner, plan->master.fxEnvelopes,
                                            rate, TRACKFX_OWNER_BUS, uint32_t(2 * masterPairs_));
    for (const std::unique_ptr<TrackFx>& fx : busFx_)
      if (fx) fx->SetRendered(!plan->live);
    if (masterFx_) masterFx_->SetRendered(!plan->live);
    scratch_.assign(kBusStageChunkSamples, 0.0f);
    rampBefore_.assign(kBusStageChunkSamples * masterPairs_, 0.0f);
    rampAfter_.assign(kBusStageChunkSamples * masterPairs_, 0.0f);
    postFx_.assign(kBusStageChunkSamples * masterPairs_, 0.0f);
    if (masterPairs_ > 1) {
      six_.assign(kBusStageChunkSamples * masterPairs_, 0.0f);
      for (const MixPlanBus& b : plan->buses)
        TrackMix_PrimePath(&busPath_, b.panEnvelope, b.frontBackEnvelope, b.smoothnessEnvelope, b.centreEnvelope);
    }
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void BusStage::ClearFeeds(size_t from, size_t count) {
  for (int32_t p = 0; p < masterPairs_; ++p)
    std::fill(master_.begin() + p * kBusStageChunkSamples + from, master_.begin() + p * kBusStageChunkSamples + from + count, 0.0f);
  for (std::vector<float>& b : buses_) std::fill(b.begin() + from, b.begin() + from + count, 0.0f);
}

void BusStage::AddTrack(const MixPlanTrack& t, const float* output, const std::vector<std::vector<float>>& sends,
                        size_t from, size_t count) {
  if (t.output == MIXPLAN_MASTER)
    for (int32_t p = 0; p < masterPairs_; ++p)
      AddInto(master_.data() + p * kBusStageChunkSamples, output + p * kBusStageChunkSamples, from, count);
  else
    AddInto(buses_[size_t(t.output)].data(), output, from, count);
  for (size_t s = 0; s < t.sends.size(); ++s)
    AddInto(buses_[size_t(t.sends[s].bus)].data(), sends[s].data(), from, count);
}

const MixPlanBus* BusStage::Before(const MixPlanBus& bus, const MixPlanBus& before) const {
  if (!before_) return nullptr;
  return MixSettings_SameBusValues(bus, before) && before_->dimGain == plan_->dimGain ? nullptr : &before;
}

template <typename Fade>
void BusStage::Faded(const MixPlanBus& bus, const MixPlanBus* was, float* destination, int32_t pairs, Fade fade) {
  if (!was) {
    fade(bus, plan_->dimGain, destination);
    return;
  }
  const size_t samples = kBusStageChunkSamples * size_t(pairs);
  std::fill(rampBefore_.begin(), rampBefore_.begin() + samples, 0.0f);
  std::fill(rampAfter_.begin(), rampAfter_.begin() + samples, 0.0f);
  fade(*was, before_->dimGain, rampBefore_.data());
  fade(bus, plan_->dimGain, rampAfter_.data());
  MixRamp_Blend(rampBefore_.data(), rampAfter_.data(), uint32_t(frames_), pairs, kBusStageChunkSamples);
  for (size_t i = 0; i < samples; ++i) destination[i] += rampAfter_[i];
}

// Adds one stereo chunk of the bus into the destination through its chain and
// its fader, in the order its chain position asks for. A chain that runs
// first runs over `sum` in place (its sends take it from there). A bus panned
// over the pairs of a 5.1 master (`surround`) with a post-volume chain runs
// it between its gains and mute and its pan: the chain has the bus's two
// channels, not the master's six. A stereo bus's post-volume chain runs there
// too, its pan and dim after it; `postFx_` keeps the chain's output for the
// bus's sends after the fader.
HRESULT BusStage::BusThroughFxAndFader(const MixPlanBus& bus, const MixPlanBus* was, TrackFx* fx, float* sum,
                                       bool hardware, float* destination, bool surround) {
  const WAVEFORMATEX& format = plan_->format;
  const uint32_t frames = uint32_t(frames_);
  const int32_t pairs = TRACKMIX_SURROUND_PAIRS;
  if (fx && bus.fxPostVolume && surround) {
    // Its gains, volume envelope and mute without a pan (and no dim: it is no hardware bus).
    std::fill(postFx_.begin(), postFx_.begin() + kBusStageChunkSamples, 0.0f);
    Faded(bus, was, postFx_.data(), 1, [&](const MixPlanBus& b, float, float* into) {
      constexpr float kNoDim = 1.0f;
      BusMix_Output(b, true, kNoDim, format, sum, position_, frames, into, scratch_.data(), nullptr, cursor_);
    });
    const HRESULT hr = fx->Process(postFx_.data(), position_, frames_);
    if (FAILED(hr)) return hr;
    Faded(bus, was, destination, pairs, [&](const MixPlanBus& b, float, float* into) {
      BusMix_OutputSurround(b, format, postFx_.data(), position_, frames, into, scratch_.data(), true, &busPath_,
                            BUSSTAGE_CHUNK, cursor_);
    });
    return S_OK;
  }
  if (!fx || !bus.fxPostVolume || surround) {
    if (fx) {
      const HRESULT hr = fx->Process(sum, position_, frames_);
      if (FAILED(hr)) return hr;
    }
    if (surround)
      Faded(bus, was, destination, pairs, [&](const MixPlanBus& b, float, float* into) {
        BusMix_OutputSurround(b, format, sum, position_, frames, into, scratch_.data(), false, &busPath_,
                              BUSSTAGE_CHUNK, cursor_);
      });
    else
      Faded(bus, was, destination, 1, [&](const MixPlanBus& b, float dim, float* into) {
        BusMix_Output(b, hardware, dim, format, sum, position_, frames, into, scratch_.data(), nullptr, cursor_);
      });
    return S_OK;
  }
  // Its gains, volume envelope and mute, the chain, then its pan and dim:
  // the sends after the fader take the chain's output before the pan.
  std::fill(postFx_.begin(), postFx_.end(), 0.0f);
  Faded(bus, was, postFx_.data(), 1, [&](const MixPlanBus& b, float, float* into) {
    constexpr float kNoDim = 1.0f;
    BusMix_Output(b, true, kNoDim, format, sum, position_, frames, into, scratch_.data(), nullptr, cursor_);
  });
  const HRESULT hr = fx->Process(postFx_.data(), position_, frames_);
  if (FAILED(hr)) return hr;
  Faded(bus, was, destination, 1, [&](const MixPlanBus& b, float dim, float* into) {
    BusMix_Pan(b, hardware, dim, format, postFx_.data(), position_, frames, into, scratch_.data(), cursor_);
  });
  return S_OK;
}

// Each bus after those that feed it: its chain and fader into its output, and
// its sends; then the master's chain and fader over what it was fed.
HRESULT BusStage::Mix(int64_t position, int32_t frames, int64_t cursor) {
  if (frames < 0 || frames > BUSSTAGE_CHUNK) return E_INVALIDARG;
  position_ = position;
  frames_ = frames;
  cursor_ = cursor;
  const WAVEFORMATEX& format = plan_->format;
  std::fill(output_.begin(), output_.end(), 0.0f);
  for (int32_t index : busOrder_) {
    const MixPlanBus& bus = plan_->buses[size_t(index)];
    const MixPlanBus* was = before_ ? Before(bus, before_->buses[size_t(index)]) : nullptr;
    float* sum = buses_[size_t(index)].data();
    // An inactive bus is silent; one switched off at this chunk fades out
    // through it (its mix makes nothing once off).
    if (!bus.active && !(was && was->active)) {
      std::fill(buses_[size_t(index)].begin(), buses_[size_t(index)].end(), 0.0f);
      continue;
    }
    // An FX send's input fader, then its input as its input meter reads it.
    ApplyInputGains(bus, was, sum, frames_);
    if (MeterRing* ring = index >= plan_->fxSendBase ? MixMeters_BusInputRing(index) : nullptr)
      ring->PostChunk(position_, sum, frames_, 1, kBusStageChunkSamples, format.nSamplesPerSec);
    float* destination = bus.hardware                   ? output_.data()
                         : bus.output == MIXPLAN_MASTER ? master_.data()
                                                        : buses_[size_t(bus.output)].data();
    const bool surround = masterPairs_ > 1 && !bus.hardware && bus.output == MIXPLAN_MASTER;
    // The bus's output on its own first, for its meter, then into its destination.
    const size_t samples = kBusStageChunkSamples * (surround ? size_t(masterPairs_) : 1);
    std::fill(busOut_.begin(), busOut_.begin() + samples, 0.0f);
    const HRESULT hr =
        BusThroughFxAndFader(bus, was, busFx_[size_t(index)].get(), sum, bus.hardware, busOut_.data(), surround);
    if (FAILED(hr)) return hr;
    for (size_t i = 0; i < samples; ++i) destination[i] += busOut_[i];
    if (MeterRing* ring = MixMeters_BusRing(index))
      ring->PostChunk(position_, busOut_.data(), frames_, surround ? masterPairs_ : 1, kBusStageChunkSamples,
                      format.nSamplesPerSec);
    // A send after the fader of a bus whose chain runs after its fader takes
    // the chain's output (the bus's two channels, before its pan).
    const bool chainAfterFader = busFx_[size_t(index)] && bus.fxPostVolume;
    for (size_t s = 0; s < bus.sends.size(); ++s) {
      const bool tapsChain = chainAfterFader && !bus.sends[s].preFader;
      const float* source = tapsChain ? postFx_.data() : sum;
      Faded(bus, was, buses_[size_t(bus.sends[s].bus)].data(), 1, [&](const MixPlanBus& b, float, float* into) {
        BusMix_Send(b, b.sends[s], format, source, position_, uint32_t(frames_), into, scratch_.data(), cursor_,
                    tapsChain);
      });
    }
  }
  const HRESULT hr = MasterThroughFxAndFader();
  if (FAILED(hr)) return hr;
  if (lfe_.Order() > 0) {
    // The LFE is the second channel of the centre pair; the filter's memory
    // carries on only into the chunk that follows.
    if (position_ != lfeNext_) lfe_.Reset();
    lfe_.Process(output_.data() + kBusStageChunkSamples + 1, frames_, kBusStageStereo);
    lfeNext_ = position_ + frames_;
  }
  MixMeters_BusRing(MIXPLAN_MASTER)
      ->PostChunk(position_, output_.data(), frames_, masterPairs_, kBusStageChunkSamples, format.nSamplesPerSec);
  return S_OK;
}

// The chain over the three pairs of a 5.1 chunk (one after the other in
// `pairs`) as six interleaved channels, in place.
HRESULT BusStage::SurroundThroughFx(TrackFx* fx, float* pairs) {
  constexpr int32_t kSix = kBusStageStereo * TRACKMIX_SURROUND_PAIRS;
  for (int32_t p = 0; p < TRACKMIX_SURROUND_PAIRS; ++p)
    for (int32_t f = 0; f < frames_; ++f)
      for (int32_t c = 0; c < kBusStageStereo; ++c)
        six_[size_t(kSix) * f + kBusStageStereo * p + c] = pairs[size_t(p) * kBusStageChunkSamples + size_t(kBusStageStereo) * f + c];
  const HRESULT hr = fx->Process(six_.data(), position_, frames_, kSix);
  if (FAILED(hr)) return hr;
  for (int32_t p = 0; p < TRACKMIX_SURROUND_PAIRS; ++p)
    for (int32_t f = 0; f < frames_; ++f)
      for (int32_t c = 0; c < kBusStageStereo; ++c)
        pairs[size_t(p) * kBusStageChunkSamples + size_t(kBusStageStereo) * f + c] = six_[size_t(kSix) * f + kBusStageStereo * p + c];
  return S_OK;
}

// The master's chain and its fader and mute into the output: stereo as any
// hardware bus; on a 5.1 master each pair at its speakers' gains, the chain
// over all six channels before or after them as its position says.
HRESULT BusStage::MasterThroughFxAndFader() {
  const MixPlanBus& master = plan_->master;
  const MixPlanBus* was = before_ ? Before(master, before_->master) : nullptr;
  TrackFx* fx = masterFx_.get();
  if (masterPairs_ == 1) return BusThroughFxAndFader(master, was, fx, master_.data(), true, output_.data(), false);
  const bool post = fx && master.fxPostVolume;
  if (fx && !post) {
    const HRESULT hr = SurroundThroughFx(fx, master_.data());
    if (FAILED(hr)) return hr;
  }
  if (post) std::fill(postFx_.begin(), postFx_.end(), 0.0f);
  float* faded = post ? postFx_.data() : output_.data();
  for (int32_t p = 0; p < masterPairs_; ++p)
    Faded(master, was, faded + p * kBusStageChunkSamples, 1, [&](const MixPlanBus& b, float dim, float* into) {
      float gains[kBusStageStereo];
      MixPlanBus_PairGains(b, p, gains);
      BusMix_Output(b, true, dim, plan_->format, master_.data() + p * kBusStageChunkSamples, position_, uint32_t(frames_),
                    into, scratch_.data(), gains, cursor_);
    });
  if (!post) return S_OK;
  const HRESULT hr = SurroundThroughFx(fx, postFx_.data());
  if (FAILED(hr)) return hr;
  for (size_t i = 0; i < postFx_.size(); ++i) output_[i] += postFx_[i];
  return S_OK;
}

void BusStage::ChannelsOfMaster(int32_t offset, float* out, int32_t frames, int32_t channels) const {
  constexpr int32_t kSurround = OUTPUTFOLD_SURROUND_CHANNELS;
  const OutputFoldTables& tables = OutputFold_DownmixTables();
  for (int32_t f = 0; f < frames; ++f) {
    float frame[kSurround];
    for (int32_t p = 0; p < TRACKMIX_SURROUND_PAIRS; ++p)
      for (int32_t c = 0; c < kBusStageStereo; ++c)
        frame[kBusStageStereo * p + c] = output_[size_t(p) * kBusStageChunkSamples + size_t(kBusStageStereo) * (offset + f) + c];
    float* o = out + size_t(f) * channels;
    if (channels >= kSurround) {
      for (int32_t c = 0; c < channels; ++c) o[c] = c < kSurround ? frame[c] : 0.0f;
    } else if (channels >= kBusStageStereo) {
      // Front left, front right, centre, LFE, rear left, rear right.
      const float* g = tables.stereo;
      o[0] = g[0] * frame[0] + g[2] * frame[2] + g[3] * frame[3] + g[4] * frame[4];
      o[1] = g[1] * frame[1] + g[2] * frame[2] + g[3] * frame[3] + g[5] * frame[5];
      for (int32_t c = kBusStageStereo; c < channels; ++c) o[c] = 0.0f;
    } else {
      float sum = 0.0f;
      for (int32_t c = 0; c < kSurround; ++c) sum += tables.mono[c] * frame[c];
      o[0] = sum;
    }
  }
}

bool BusStage::HasDestination(int32_t destination) const {
  return destination == MIXPLAN_MASTER || (destination >= 0 && size_t(destination) < buses_.size());
}

void BusStage::Read(int32_t destination, int32_t offset, float* out, int32_t frames, int32_t channels) const {
  if (destination == MIXPLAN_MASTER && masterPairs_ > 1) return ChannelsOfMaster(offset, out, frames, channels);
  const float* from = destination == MIXPLAN_MASTER ? output_.data() : buses_[size_t(destination)].data();
  FoldChannels(from + size_t(kBusStageStereo) * offset, out, frames, channels);
}

void BusStage::StopFx() {
  for (const std::unique_ptr<TrackFx>& fx : busFx_)
    if (fx) fx->Stop();
  if (masterFx_) masterFx_->Stop();
}
