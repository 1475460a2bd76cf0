#include "audio/engine/enginemixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/engine/busmix.h"
#include "audio/engine/engine.h"
#include "audio/engine/enginehost.h"
#include "audio/engine/enginepreroll.h"
#include "audio/engine/liveloop.h"
#include "audio/engine/mixmeters.h"
#include "audio/engine/outputfold.h"
#include "audio/engine/trackgraph.h"
#include "audio/engine/trackmix.h"
#include "audio/engine/trackrouting.h"
#include "audio/engine/workertrace.h"
#include "framework/engineprefs.h"
#include "model/automation/envelopesurround.h"

namespace {

constexpr int32_t kStereo = 2;
constexpr size_t kChunkSamples = size_t(STREAMWORKERS_CHUNK) * kStereo;

// Folds the stereo mix into the callback's channel count.
void FoldChannels(const float* stereo, float* out, int32_t frames, int32_t channels) {
  for (int32_t f = 0; f < frames; ++f) {
    const float left = stereo[kStereo * f], right = stereo[kStereo * f + 1];
    float* o = out + size_t(f) * channels;
    if (channels == 1) {
      o[0] = 0.5f * (left + right);
      continue;
    }
    o[0] = left;
    o[1] = right;
    for (int32_t c = kStereo; c < channels; ++c) o[c] = 0.0f;
  }
}

constexpr int32_t kSumSlices = 8;
constexpr size_t kSliceSamples = kChunkSamples / kSumSlices;
static_assert(kChunkSamples % kSumSlices == 0, "whole slices");

bool SameLoop(const QzTransportLoop& a, const QzTransportLoop& b) {
  return a.active == b.active && (!a.active || (a.loopStart == b.loopStart && a.loopLength == b.loopLength));
}

// The output's latency a mix renders ahead by (100-ns): a played mix's is
// what the kernel's playback graph reported of the output, before any report
// (and for a render to a file) the engine preferences' playback buffering.
int64_t OutputLatencyTime(bool live) {
  int64_t latency = 0;
  CQZAudio5Engine* engine = live ? AudioEngine_Current() : nullptr;
  if (engine && engine->GetOutputLatency(&latency, nullptr)) return latency;
  return TrackGraphTiming_Playback().latency;
}

int64_t TimeToFrames(int64_t time, uint32_t rate) {
  return std::llround(double(std::max<int64_t>(0, time)) * 1e-7 * double(rate));
}

void AddInto(float* destination, const float* source, size_t from) {
  for (size_t i = from; i < from + kSliceSamples; ++i) destination[i] += source[i];
}

}  // namespace

HRESULT EngineMixer::Create(const MixPlan* plan, DiskReader* reader, int32_t workers, EngineMixer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!plan || !reader) return E_INVALIDARG;
  HRESULT hr = MixPlan_Validate(*plan);
  if (FAILED(hr)) return hr;
  auto* mixer = new (std::nothrow) EngineMixer(plan);
  if (!mixer) return E_OUTOFMEMORY;
  hr = mixer->Init(reader, workers);
  if (FAILED(hr)) {
    delete mixer;
    return hr;
  }
  *out = mixer;
  return S_OK;
}

HRESULT EngineMixer::Init(DiskReader* reader, int32_t workers) {
  reader_ = reader;
  // A new mix: the buses' and the master's readings of an earlier one go.
  MixMeters_ClearAll(nullptr);
  HRESULT hr = StreamWorkerPool_Create(workers, &workers_);
  if (FAILED(hr)) return hr;
  const size_t tracks = plan_->tracks.size();
  // The workers render ahead by the track render buffering and the output's latency.
  const uint32_t rate = plan_->format.nSamplesPerSec;
  const int64_t outputFrames = TimeToFrames(OutputLatencyTime(plan_->live), rate);
  const int64_t lookAhead = TimeToFrames(g_enginePrefs.trackRenderLatency, rate) + outputFrames;
  // Without worker threads nothing is rendered ahead: one slot per track. A
  // start renders the larger of the look-ahead and "Trackrender prebuffer
  // (samples)" at once; later the workers stay the look-ahead ahead.
  const bool threaded = StreamWorkerPool_IsThreaded(workers_);
  const int32_t steady = RenderAhead::ChunksFor(lookAhead);
  const int32_t prebuffer = std::max(steady, RenderAhead::ChunksFor(CQZTavroInterface::GetTrackRenderPrebuffer()));
  const int32_t slots = threaded ? prebuffer + 1 : 1;
  try {
    trackBuffers_.assign(tracks, std::vector<float>(kChunkSamples));
    trackScratch_.assign(tracks, std::vector<float>(kChunkSamples));
    masterPairs_ = plan_->surround ? TRACKMIX_SURROUND_PAIRS : 1;
    trackOut_.resize(tracks);
    trackSends_.resize(tracks);
    buses_.assign(plan_->buses.size(), std::vector<float>(kChunkSamples));
    master_.assign(kChunkSamples * masterPairs_, 0.0f);
    output_.assign(kChunkSamples * masterPairs_, 0.0f);
    busOut_.assign(kChunkSamples * masterPairs_, 0.0f);
    if (plan_->surround && plan_->lfeCutoff > 0)
      lfe_.Design(plan_->lfeCutoff, plan_->lfeQuality, plan_->format.nSamplesPerSec);
    busOrder_ = MixPlan_BusOrder(*plan_);
    for (const MixPlanBus& b : plan_->buses)
      busFx_.push_back(b.fxGraph ? std::make_unique<TrackFx>(b.fxGraph, b.fxOwner, b.fxEnvelopes, rate,
                                                              TRACKFX_OWNER_BUS)
                                 : nullptr);
    if (plan_->master.fxGraph)
      masterFx_ = std::make_unique<TrackFx>(plan_->master.fxGraph, plan_->master.fxOwner, plan_->master.fxEnvelopes,
                                            rate, TRACKFX_OWNER_BUS);
    scratch_.assign(kChunkSamples, 0.0f);
    postFx_.assign(kChunkSamples * masterPairs_, 0.0f);
    if (masterPairs_ > 1) six_.assign(kChunkSamples * masterPairs_, 0.0f);
    renderers_.reserve(tracks);
    EnginePrerollSettings prerollSettings;
    prerollSettings.threaded = g_enginePrefs.useThreadedReadScheduling != 0;
    prerollSettings.latencyFrames = outputFrames;
    preroll_ = std::make_unique<EnginePreroll>(plan_, reader, !plan_->live, prerollSettings);
    // Played live the mix goes round live playback's loop; rendered to a file it plays the range once.
    loopSource_ = plan_->live ? &LiveLoop_Get : nullptr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  const bool anySolo = std::any_of(plan_->tracks.begin(), plan_->tracks.end(),
                                   [](const MixPlanTrack& t) { return t.solo; });
  try {
    heard_.assign(tracks, 0);
    outputHeard_.reserve(tracks);
    sendHeard_.resize(tracks);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  if (plan_->surround && !PreparePaths()) return E_OUTOFMEMORY;
  TrackRouting routing;
  for (size_t i = 0; i < tracks; ++i) {
    auto* r = new (std::nothrow) TrackRenderer(&plan_->tracks[i], reader, plan_->format, preroll_.get());
    if (!r) return E_OUTOFMEMORY;
    renderers_.push_back(r);
    const MixPlanTrack& t = plan_->tracks[i];
    heard_[i] = TrackMix_IsAudible(t, anySolo);
    // A track whose gain is 0 towards every destination is not rendered.
    try {
      TrackRouting_Refresh(*plan_, t, heard_[i] == 0, &routing);
      outputHeard_.push_back(routing.output != 0.0f);
      for (float gain : routing.sends) sendHeard_[i].push_back(gain != 0.0f);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    if (TrackRouting_CountAudible(routing) == 0) {
      unrendered_.push_back(int32_t(i));
      continue;
    }
    audible_.push_back(int32_t(i));
    try {
      const size_t share = kChunkSamples * (t.output == MIXPLAN_MASTER ? size_t(masterPairs_) : 1);
      trackOut_[i].assign(size_t(slots), std::vector<float>(share));
      trackSends_[i].assign(size_t(slots), std::vector<std::vector<float>>(t.sends.size(),
                                                                           std::vector<float>(kChunkSamples)));
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  try {
    available_.assign(audible_.size(), 0);
    ahead_ = std::make_unique<RenderAhead>(int32_t(audible_.size()), slots, &RenderTrack, this);
    ahead_->SetSteadyChunks(steady);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

namespace {

// Follows the path once, so that the path object holds its point list before
// the mixing starts (it grows again only when the envelopes gain points).
void PrimePath(CQzXSpline* path, Envelope* pan, Envelope* frontBack, Envelope* smoothness, Envelope* centre) {
  const int64_t start = 0;
  SurroundPanPathPoint point = {};
  Envelope_EvaluateSurroundPanPathAt(pan, frontBack, smoothness, centre, point, &start, 1, &point, path);
}

}  // namespace

// On a 5.1 master every track that moves along a surround pan path gets the
// path object its worker follows the path with; the buses share the one of
// the mixer's own thread.
bool EngineMixer::PreparePaths() {
  try {
    trackPaths_.resize(plan_->tracks.size());
    for (size_t i = 0; i < plan_->tracks.size(); ++i) {
      const MixPlanTrack& t = plan_->tracks[i];
      if (TrackMix_SurroundPanOf(t.panEnvelope, t.frontBackEnvelope, t.centreEnvelope) != TrackMixSurroundPan::kPath)
        continue;
      trackPaths_[i] = std::make_unique<CQzXSpline>();
      PrimePath(trackPaths_[i].get(), t.panEnvelope, t.frontBackEnvelope, t.smoothnessEnvelope, t.centreEnvelope);
    }
    for (const MixPlanBus& b : plan_->buses)
      PrimePath(&busPath_, b.panEnvelope, b.frontBackEnvelope, b.smoothnessEnvelope, b.centreEnvelope);
  } catch (...) {
    return false;
  }
  return true;
}

EngineMixer::~EngineMixer() {
  // The workers go first: none may still be in a track render. The
  // read-ahead's thread then works off what it was sent and ends, before
  // the reader it uses can go.
  if (ahead_ && ahead_->Started()) WorkerTrace_Write(StreamWorkerPool_GetTrace(workers_), WORKERTRACE_PLAYBACK_STOP);
  if (ahead_) ahead_->Stop(workers_);
  StreamWorkerPool_Destroy(&workers_);
  preroll_.reset();
  for (TrackRenderer* r : renderers_) delete r;
  // Its buses' and master's readings go with it.
  MixMeters_ClearAll(nullptr);
}

// On a worker: the track's render, then its gains, envelopes and pans into
// what it adds to its output and to each send, so that only the sums are
// left to the caller's thread.
HRESULT EngineMixer::RenderTrack(void* context, int32_t item, const RenderAheadPlace& place, int32_t slot,
                                 bool waitForDisk, ConverterPool* pool) {
  auto* self = static_cast<EngineMixer*>(context);
  const int64_t chunkStart = place.position;
  const uint32_t chunkFrames = uint32_t(place.frames);
  const size_t track = size_t(self->audible_[size_t(item)]);
  const MixPlanTrack& t = self->plan_->tracks[track];
  std::vector<float>& out = self->trackOut_[track][size_t(slot)];
  std::vector<std::vector<float>>& sends = self->trackSends_[track][size_t(slot)];
  TrackIdleGuard idle(t.owner);
  if (t.owner && TrackHold_IsHeld(t.owner)) {
    // Taken away while it is edited: silent, and nothing of it is read.
    std::fill(out.begin(), out.end(), 0.0f);
    for (std::vector<float>& send : sends) std::fill(send.begin(), send.end(), 0.0f);
    return S_OK;
  }
  float* rendered = self->trackBuffers_[track].data();
  float* scratch = self->trackScratch_[track].data();
  TrackRenderer* renderer = self->renderers_[track];
  renderer->SetWaitForDisk(waitForDisk);
  const HRESULT hr =
      renderer->RenderChunk(pool, chunkStart, int32_t(chunkFrames), rendered, scratch, self->plan_->recording);
  if (FAILED(hr)) return hr;
  std::fill(out.begin(), out.end(), 0.0f);
  for (std::vector<float>& send : sends) std::fill(send.begin(), send.end(), 0.0f);
  const WAVEFORMATEX& format = self->plan_->format;
  const bool surround = self->masterPairs_ > 1 && t.output == MIXPLAN_MASTER;
  const int64_t cursor = self->plan_->cursorFrame;
  // The chunk in runs of one state of the track's mute envelope: a muted run
  // plays as a muted track does (its pre-fader sends and entry only). At the
  // cursor the whole chunk takes the state there.
  for (uint32_t at = 0; at < chunkFrames;) {
    uint32_t frames = chunkFrames - at;
    const bool open = !t.muteEnvelope || BusMix_MuteRun(t.muteEnvelope, format.nSamplesPerSec,
                                                        cursor >= 0 ? cursor : chunkStart + at, &frames);
    if (frames == 0 || cursor >= 0) frames = chunkFrames - at;
    const bool heard = self->heard_[track] && open;
    const float* from = rendered + size_t(kStereo) * at;
    const int64_t position = chunkStart + at;
    if (heard && surround)
      TrackMix_MixOutputSurround(t, format, from, position, frames, out.data() + size_t(kStereo) * at, scratch,
                                 self->trackPaths_[track].get(), chunkFrames, cursor);
    else if (heard ? self->outputHeard_[track] : !surround && TrackMix_OutputIsHeard(t, false))
      TrackMix_MixOutput(t, format, from, position, frames, out.data() + size_t(kStereo) * at, scratch, heard, cursor);
    for (size_t s = 0; s < t.sends.size(); ++s) {
      const bool sounds = open ? self->sendHeard_[track][s] != 0
                               : TrackMix_SendIsHeard(t.sends[s], false, self->plan_->preFaderSendsListenToMute);
      if (sounds)
        TrackMix_MixSend(t, t.sends[s], format, from, position, frames,
                         sends[s].data() + size_t(kStereo) * at, scratch,
                         self->plan_->postFaderSendsSkipPan, cursor);
    }
    at += frames;
  }
  return S_OK;
}

// The track's share of its output (null: silence) goes to its meter, when it
// has one, as the chunk is mixed: the ring's one writer is the mixer's thread.
void EngineMixer::PostTrackMeter(size_t track, int64_t position, const float* share) {
  const MixPlanTrack& t = plan_->tracks[track];
  MeterRing* ring = MixMeters_TrackRing(t.owner);
  if (!ring) return;
  const int32_t pairs = t.output == MIXPLAN_MASTER ? masterPairs_ : 1;
  ring->PostChunk(position, share, chunkFrames_, pairs, kChunkSamples, plan_->format.nSamplesPerSec);
}

int64_t EngineMixer::FramesRenderedAhead(size_t track) const {
  const auto found = std::find(audible_.begin(), audible_.end(), int32_t(track));
  if (found == audible_.end() || !ahead_->Started()) return 0;
  const int64_t to = ahead_->RenderedTo(int32_t(found - audible_.begin()));
  if (to <= chunk_ + 1) return 0;
  const RenderAheadPlace last = ahead_->Place(to - 1), now = ahead_->Place(chunk_);
  return last.stream + last.frames - (now.stream + now.frames);
}

// Takes each audible track's chunk from its render-ahead slots. Rendered to
// a file, within the look-ahead after a start or a jump, and always without
// worker threads, every chunk is made ready (rendered here when no worker has
// it, else waited for): a play starts with its whole look-ahead rendered, so
// the output's first buffers, asked for at once, never lose a chunk. Later,
// played live with workers, a chunk they have not finished is left out: the
// track is silent for it (and read as silent by its meter). Played live, a
// chunk rendered here waits for the disk only in that first window: after it
// the read-ahead has the blocks asked for, and one not there yet is silence
// rather than a wait on the output's thread (the workers' own renders always
// wait).
HRESULT EngineMixer::TakeTrackChunks(int64_t chunk) {
  const int64_t startWindow = std::max<int64_t>(1, PrebufferChunks());
  const bool between = plan_->live && chunk >= startWindow;
  // In the direct mode (a wind or a scrub) no worker renders ahead: every
  // chunk is rendered here, and waits for its media (a reverse play has no
  // read-ahead before it).
  const bool lateAllowed = between && StreamWorkerPool_IsThreaded(workers_) && !direct_;
  const bool waitForDisk = !between || direct_;
  ConverterPool* own = StreamWorkerPool_GetFirstConverterPool(workers_);
  for (size_t item = 0; item < audible_.size(); ++item) {
    bool available = false;
    int32_t slot = 0;
    const HRESULT hr = ahead_->Acquire(int32_t(item), chunk, lateAllowed, waitForDisk, own, &available, &slot);
    if (FAILED(hr)) return hr;
    available_[item] = available;
    const size_t track = size_t(audible_[item]);
    QZTRACK* owner = plan_->tracks[track].owner;
    if (!MixMeters_TrackRing(owner)) continue;
    TrackIdleGuard idle(owner);
    PostTrackMeter(track, chunkStart_, available ? trackOut_[track][size_t(slot)].data() : nullptr);
  }
  return S_OK;
}

// The loop the play goes round now: the source's, while it loops.
QzTransportLoop EngineMixer::CurrentLoop() const {
  QzTransportLoop loop = {};
  if (!loopSource_ || !loopSource_(&loop) || !loop.active) loop = QzTransportLoop{};
  return loop;
}

void EngineMixer::SetOutputLatency(int64_t latency) {
  if (!ahead_) return;
  const uint32_t rate = plan_->format.nSamplesPerSec;
  ahead_->SetSteadyChunks(
      RenderAhead::ChunksFor(TimeToFrames(g_enginePrefs.trackRenderLatency, rate) + TimeToFrames(latency, rate)));
}

void EngineMixer::SetLoopSource(EnginePreroll::LoopSource source) {
  loopSource_ = source;
  preroll_->SetLoopSource(source);
}

HRESULT EngineMixer::RenderChunk(int64_t position, bool continues) {
  // "Use threaded read scheduling" is read anew for every chunk.
  preroll_->SetThreaded(g_enginePrefs.useThreadedReadScheduling != 0);
  // A jump: what the read-ahead held for the old place goes, and the new
  // window is asked for while the workers render (the mixer's thread posts
  // it without waiting).
  const bool jump = rendered_ && !continues;
  if (jump) preroll_->ResetAndRun(audible_, position, false);
  // A play goes round the loop only when it started before the loop's end.
  if (!rendered_ || jump) preroll_->SetPlayStart(position);
  // The pool keeps the loop record the play goes round; a change while
  // playing lays out the chunks from then on along the new loop.
  const QzTransportLoop loop = CurrentLoop();
  if (!SameLoop(loop, loop_)) {
    loop_ = loop;
    StreamWorkerPool_SetLoop(workers_, &loop_);
    if (rendered_ && !jump) StreamWorkerPool_SetLoopChanged(workers_);
  }
  // A start or a jump: what was rendered ahead for the old place goes, and
  // the workers render on from the new one.
  int64_t chunk = chunk_ + 1;
  WorkerTrace* trace = StreamWorkerPool_GetTrace(workers_);
  if (!rendered_ || jump) {
    WorkerTrace_Write(trace, jump ? WORKERTRACE_RESEEK_BEGIN : WORKERTRACE_PLAYBACK_START);
    ahead_->Stop(workers_);
    ahead_->Start(workers_, position, plan_->format.nSamplesPerSec, !direct_);
    if (jump) WorkerTrace_Write(trace, WORKERTRACE_RESEEK_END);
    chunk = 0;
  } else {
    WorkerTrace_Write(trace, WORKERTRACE_POSITION_UPDATE);
  }
  rendered_ = true;
  haveChunk_ = false;
  chunk_ = chunk;
  place_ = ahead_->Place(chunk);
  chunkStart_ = place_.position;
  chunkFrames_ = place_.frames;
  slot_ = int32_t(chunk % ahead_->Slots());
  const HRESULT hr = TakeTrackChunks(chunk);
  if (FAILED(hr)) return hr;
  // The sums, a slice of the chunk per worker.
  const HRESULT summed = StreamWorkerPool_Run(workers_, kSumSlices, &SumSlice, this);
  if (FAILED(summed)) return summed;
  // The tracks not rendered (muted, soloed away, or heard nowhere) read
  // silence, those that are metered.
  for (int32_t index : unrendered_) {
    QZTRACK* owner = plan_->tracks[size_t(index)].owner;
    if (!MixMeters_TrackRing(owner)) continue;
    TrackIdleGuard idle(owner);
    PostTrackMeter(size_t(index), chunkStart_, nullptr);
  }
  const HRESULT mixed = MixBuses();
  if (FAILED(mixed)) return mixed;
  // Its slots are free for the workers again.
  ahead_->Consumed(workers_, chunk);
  haveChunk_ = true;
  // The media around the next chunk loads while this one is handed out.
  preroll_->Schedule(audible_, ahead_->Place(chunk + 1).position);
  return S_OK;
}

// Adds the tracks' shares into the master and the buses over one slice of
// the chunk, in track order whatever worker rendered which track, so that
// every sample is summed in the same order with any worker count.
HRESULT EngineMixer::SumSlice(void* context, int32_t item, ConverterPool*) {
  auto* self = static_cast<EngineMixer*>(context);
  const size_t from = size_t(item) * kSliceSamples;
  const int32_t pairs = self->masterPairs_;
  for (int32_t p = 0; p < pairs; ++p)
    std::fill(self->master_.begin() + p * kChunkSamples + from,
              self->master_.begin() + p * kChunkSamples + from + kSliceSamples, 0.0f);
  for (std::vector<float>& b : self->buses_) std::fill(b.begin() + from, b.begin() + from + kSliceSamples, 0.0f);
  for (size_t item = 0; item < self->audible_.size(); ++item) {
    if (!self->available_[item]) continue;  // left out of this chunk: silent
    const int32_t index = self->audible_[item];
    const MixPlanTrack& t = self->plan_->tracks[size_t(index)];
    const size_t slot = size_t(self->slot_);
    const float* share = self->trackOut_[size_t(index)][slot].data();
    if (t.output == MIXPLAN_MASTER)
      for (int32_t p = 0; p < pairs; ++p) AddInto(self->master_.data() + p * kChunkSamples, share + p * kChunkSamples, from);
    else
      AddInto(self->buses_[size_t(t.output)].data(), share, from);
    for (size_t s = 0; s < t.sends.size(); ++s)
      AddInto(self->buses_[size_t(t.sends[s].bus)].data(), self->trackSends_[size_t(index)][slot][s].data(), from);
  }
  return S_OK;
}

// Adds one stereo chunk of the bus into the destination through its chain and
// its fader, in the order its chain position asks for. A chain that runs
// first runs over `sum` in place (its sends take it from there). A bus panned
// over the pairs of a 5.1 master (`surround`) with a post-volume chain runs
// it between its gains and mute and its pan: the chain has the bus's two
// channels, not the master's six.
HRESULT EngineMixer::BusThroughFxAndFader(const MixPlanBus& bus, TrackFx* fx, float* sum, bool hardware,
                                          float* destination, bool surround) {
  const WAVEFORMATEX& format = plan_->format;
  if (fx && bus.fxPostVolume && surround) {
    // Its gains, volume envelope and mute without a pan (and no dim: it is no hardware bus).
    constexpr float kNoDim = 1.0f;
    std::fill(postFx_.begin(), postFx_.begin() + kChunkSamples, 0.0f);
    BusMix_Output(bus, true, kNoDim, format, sum, chunkStart_, chunkFrames_, postFx_.data(), scratch_.data());
    const HRESULT hr = fx->Process(postFx_.data(), chunkStart_, chunkFrames_);
    if (FAILED(hr)) return hr;
    BusMix_OutputSurround(bus, format, postFx_.data(), chunkStart_, chunkFrames_, destination, scratch_.data(),
                          true, &busPath_);
    return S_OK;
  }
  if (!fx || !bus.fxPostVolume || surround) {
    if (fx) {
      const HRESULT hr = fx->Process(sum, chunkStart_, chunkFrames_);
      if (FAILED(hr)) return hr;
    }
    if (surround)
      BusMix_OutputSurround(bus, format, sum, chunkStart_, chunkFrames_, destination, scratch_.data(), false,
                            &busPath_);
    else
      BusMix_Output(bus, hardware, plan_->dimGain, format, sum, chunkStart_, chunkFrames_, destination,
                    scratch_.data());
    return S_OK;
  }
  std::fill(postFx_.begin(), postFx_.end(), 0.0f);
  BusMix_Output(bus, hardware, plan_->dimGain, format, sum, chunkStart_, chunkFrames_, postFx_.data(),
                scratch_.data());
  const HRESULT hr = fx->Process(postFx_.data(), chunkStart_, chunkFrames_);
  if (FAILED(hr)) return hr;
  for (size_t i = 0; i < kChunkSamples; ++i) destination[i] += postFx_[i];
  return S_OK;
}

// Each bus after those that feed it: its chain and fader into its output, and
// its sends; then the master's chain and fader over what it was fed.
HRESULT EngineMixer::MixBuses() {
  const WAVEFORMATEX& format = plan_->format;
  std::fill(output_.begin(), output_.end(), 0.0f);
  for (int32_t index : busOrder_) {
    const MixPlanBus& bus = plan_->buses[size_t(index)];
    float* sum = buses_[size_t(index)].data();
    if (!bus.active) {
      std::fill(buses_[size_t(index)].begin(), buses_[size_t(index)].end(), 0.0f);
      continue;
    }
    float* destination = bus.hardware                   ? output_.data()
                         : bus.output == MIXPLAN_MASTER ? master_.data()
                                                        : buses_[size_t(bus.output)].data();
    const bool surround = masterPairs_ > 1 && !bus.hardware && bus.output == MIXPLAN_MASTER;
    // The bus's output on its own first, for its meter, then into its destination.
    const size_t samples = kChunkSamples * (surround ? size_t(masterPairs_) : 1);
    std::fill(busOut_.begin(), busOut_.begin() + samples, 0.0f);
    const HRESULT hr =
        BusThroughFxAndFader(bus, busFx_[size_t(index)].get(), sum, bus.hardware, busOut_.data(), surround);
    if (FAILED(hr)) return hr;
    for (size_t i = 0; i < samples; ++i) destination[i] += busOut_[i];
    if (MeterRing* ring = MixMeters_BusRing(index))
      ring->PostChunk(chunkStart_, busOut_.data(), chunkFrames_, surround ? masterPairs_ : 1, kChunkSamples,
                      format.nSamplesPerSec);
    for (const MixPlanSend& send : bus.sends)
      BusMix_Send(bus, send, format, sum, chunkStart_, chunkFrames_, buses_[size_t(send.bus)].data(),
                  scratch_.data());
  }
  const HRESULT hr = MasterThroughFxAndFader();
  if (FAILED(hr)) return hr;
  if (lfe_.Order() > 0) {
    // The LFE is the second channel of the centre pair; the filter's memory
    // carries on only into the chunk that follows.
    if (chunkStart_ != lfeNext_) lfe_.Reset();
    lfe_.Process(output_.data() + kChunkSamples + 1, chunkFrames_, kStereo);
    lfeNext_ = chunkStart_ + chunkFrames_;
  }
  MixMeters_BusRing(MIXPLAN_MASTER)
      ->PostChunk(chunkStart_, output_.data(), chunkFrames_, masterPairs_, kChunkSamples, format.nSamplesPerSec);
  return S_OK;
}

// The chain over the three pairs of a 5.1 chunk (one after the other in
// `pairs`) as six interleaved channels, in place.
HRESULT EngineMixer::SurroundThroughFx(TrackFx* fx, float* pairs) {
  constexpr int32_t kSix = kStereo * TRACKMIX_SURROUND_PAIRS;
  for (int32_t p = 0; p < TRACKMIX_SURROUND_PAIRS; ++p)
    for (int32_t f = 0; f < chunkFrames_; ++f)
      for (int32_t c = 0; c < kStereo; ++c)
        six_[size_t(kSix) * f + kStereo * p + c] = pairs[size_t(p) * kChunkSamples + size_t(kStereo) * f + c];
  const HRESULT hr = fx->Process(six_.data(), chunkStart_, chunkFrames_, kSix);
  if (FAILED(hr)) return hr;
  for (int32_t p = 0; p < TRACKMIX_SURROUND_PAIRS; ++p)
    for (int32_t f = 0; f < chunkFrames_; ++f)
      for (int32_t c = 0; c < kStereo; ++c)
        pairs[size_t(p) * kChunkSamples + size_t(kStereo) * f + c] = six_[size_t(kSix) * f + kStereo * p + c];
  return S_OK;
}

// The master's chain and its fader and mute into the output: stereo as any
// hardware bus; on a 5.1 master each pair at its speakers' gains, the chain
// over all six channels before or after them as its position says.
HRESULT EngineMixer::MasterThroughFxAndFader() {
  const MixPlanBus& master = plan_->master;
  TrackFx* fx = masterFx_.get();
  if (masterPairs_ == 1) return BusThroughFxAndFader(master, fx, master_.data(), true, output_.data());
  const bool post = fx && master.fxPostVolume;
  if (fx && !post) {
    const HRESULT hr = SurroundThroughFx(fx, master_.data());
    if (FAILED(hr)) return hr;
  }
  if (post) std::fill(postFx_.begin(), postFx_.end(), 0.0f);
  float* faded = post ? postFx_.data() : output_.data();
  for (int32_t p = 0; p < masterPairs_; ++p) {
    float gains[kStereo];
    MixPlanBus_PairGains(master, p, gains);
    BusMix_Output(master, true, plan_->dimGain, plan_->format, master_.data() + p * kChunkSamples, chunkStart_,
                  chunkFrames_, faded + p * kChunkSamples, scratch_.data(), gains);
  }
  if (!post) return S_OK;
  const HRESULT hr = SurroundThroughFx(fx, postFx_.data());
  if (FAILED(hr)) return hr;
  for (size_t i = 0; i < postFx_.size(); ++i) output_[i] += postFx_[i];
  return S_OK;
}

void EngineMixer::ChannelsOfMaster(int32_t offset, float* out, int32_t frames, int32_t channels) const {
  constexpr int32_t kSurround = OUTPUTFOLD_SURROUND_CHANNELS;
  const OutputFoldTables& tables = OutputFold_DownmixTables();
  for (int32_t f = 0; f < frames; ++f) {
    float frame[kSurround];
    for (int32_t p = 0; p < TRACKMIX_SURROUND_PAIRS; ++p)
      for (int32_t c = 0; c < kStereo; ++c)
        frame[kStereo * p + c] = output_[size_t(p) * kChunkSamples + size_t(kStereo) * (offset + f) + c];
    float* o = out + size_t(f) * channels;
    if (channels >= kSurround) {
      for (int32_t c = 0; c < channels; ++c) o[c] = c < kSurround ? frame[c] : 0.0f;
    } else if (channels >= kStereo) {
      // Front left, front right, centre, LFE, rear left, rear right.
      const float* g = tables.stereo;
      o[0] = g[0] * frame[0] + g[2] * frame[2] + g[3] * frame[3] + g[4] * frame[4];
      o[1] = g[1] * frame[1] + g[2] * frame[2] + g[3] * frame[3] + g[5] * frame[5];
      for (int32_t c = kStereo; c < channels; ++c) o[c] = 0.0f;
    } else {
      float sum = 0.0f;
      for (int32_t c = 0; c < kSurround; ++c) sum += tables.mono[c] * frame[c];
      o[0] = sum;
    }
  }
}

const float* EngineMixer::Destination(int32_t destination) const {
  if (destination == MIXPLAN_MASTER) return output_.data();
  if (destination >= 0 && size_t(destination) < buses_.size()) return buses_[size_t(destination)].data();
  return nullptr;
}

HRESULT EngineMixer::Render(int32_t destination, int64_t position, float* out, int32_t frames, int32_t channels) {
  if (!out || frames < 0 || channels < 1 || position < 0) return E_INVALIDARG;
  if (!Destination(destination)) return E_INVALIDARG;
  if (direct_) {
    // Back at normal rate: the workers start again where the play stands.
    direct_ = false;
    haveChunk_ = false;
  }
  return RenderFrames(destination, position, out, frames, channels);
}

HRESULT EngineMixer::RenderAtSpeed(int32_t destination, int64_t position, double speed, float* out, int32_t frames,
                                   int32_t channels) {
  if (speed == 1.0) return Render(destination, position, out, frames, channels);
  if (!out || frames < 0 || channels < 1 || position < 0 || !std::isfinite(speed)) return E_INVALIDARG;
  if (!Destination(destination)) return E_INVALIDARG;
  // A block reads at most this many normal-rate frames (far beyond any wind the speed bounds allow).
  constexpr double kMostFramesRead = double(1 << 24);
  if (std::fabs(speed) * double(frames) > kMostFramesRead) return E_INVALIDARG;
  if (!direct_) {
    // From now on every track is rendered here, on demand.
    direct_ = true;
    haveChunk_ = false;
  }
  if (frames == 0) return S_OK;
  const double last = double(position) + speed * double(frames - 1);
  const int64_t lo = std::max<int64_t>(0, int64_t(std::floor(std::min(double(position), last))));
  const int64_t hi = int64_t(std::floor(std::max(double(position), last))) + 2;  // and the frame after, to interpolate
  const int64_t span = std::max<int64_t>(hi - lo, 1);
  try {
    varispeed_.resize(size_t(span) * size_t(channels));
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = RenderFrames(destination, lo, varispeed_.data(), int32_t(span), channels);
  if (FAILED(hr)) return hr;
  for (int32_t i = 0; i < frames; ++i) {
    float* o = out + size_t(i) * channels;
    const double t = double(position) + speed * double(i) - double(lo);
    if (t < 0) {
      std::fill(o, o + channels, 0.0f);  // before the timeline's start
      continue;
    }
    const int64_t at = std::min<int64_t>(int64_t(t), span - 1);
    const float w = float(t - double(at));
    const float* a = varispeed_.data() + size_t(at) * channels;
    const float* b = at + 1 < span ? a + channels : a;
    for (int32_t c = 0; c < channels; ++c) o[c] = w == 0.0f ? a[c] : a[c] + w * (b[c] - a[c]);
  }
  return S_OK;
}

HRESULT EngineMixer::RenderFrames(int32_t destination, int64_t position, float* out, int32_t frames,
                                  int32_t channels) {
  int64_t at = position;
  for (int32_t done = 0; done < frames;) {
    const bool within = haveChunk_ && at >= chunkStart_ && at < chunkStart_ + chunkFrames_;
    if (!within) {
      // The place that follows the chunk in hand continues the play (the
      // loop's start after its end); any other is a jump.
      const bool continues = haveChunk_ && at == ahead_->Place(chunk_ + 1).position;
      const HRESULT hr = RenderChunk(at, continues);
      if (FAILED(hr)) return hr;
    }
    const int32_t offset = int32_t(at - chunkStart_);
    const int32_t n = std::min(frames - done, chunkFrames_ - offset);
    if (destination == MIXPLAN_MASTER && masterPairs_ > 1)
      ChannelsOfMaster(offset, out + size_t(done) * channels, n, channels);
    else
      FoldChannels(Destination(destination) + size_t(kStereo) * offset, out + size_t(done) * channels, n, channels);
    done += n;
    at += n;
    // The play goes on where the next chunk lies.
    if (at == chunkStart_ + chunkFrames_) at = ahead_->Place(chunk_ + 1).position;
  }
  playNext_ = at;
  return S_OK;
}
