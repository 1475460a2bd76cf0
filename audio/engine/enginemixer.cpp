#include "audio/engine/enginemixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/engine/engine.h"
#include "audio/engine/graph/enginehost.h"
#include "audio/engine/graph/enginepreroll.h"
#include "audio/engine/graph/liveloop.h"
#include "audio/engine/mixing/mixmeters.h"
#include "audio/engine/signal/mixramp.h"
#include "audio/engine/mixing/mixsettings.h"
#include "audio/engine/graph/playbackgaps.h"
#include "audio/engine/graph/recordmonitor.h"
#include "audio/engine/graph/trackgraph.h"
#include "audio/engine/mixing/trackmix.h"
#include "audio/engine/graph/workertrace.h"
#include "framework/engineprefs.h"
#include "kernel/transport/qztransportclock.h"

namespace {

constexpr int32_t kEngineMixerStereo = 2;
constexpr size_t kChunkSamples = size_t(STREAMWORKERS_CHUNK) * kEngineMixerStereo;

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
  // The settings in force start as the plan's own.
  hr = MixSettings_CopyPlan(*plan_, &mix_);
  if (FAILED(hr)) return hr;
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
    renders_.resize(tracks);
    trackOut_.resize(tracks);
    trackSends_.resize(tracks);
    trackOutBefore_.resize(tracks);
    trackSendsBefore_.resize(tracks);
    ramps_.assign(tracks, 0);
    renderers_.reserve(tracks);
    EnginePrerollSettings prerollSettings;
    prerollSettings.behindMs = g_enginePrefs.readBehindMs;
    prerollSettings.aheadMs = g_enginePrefs.readAheadMs;
    prerollSettings.renderAheadMs = g_enginePrefs.renderReadAheadMs;
    prerollSettings.strobeMs = g_enginePrefs.prerollStrobeMs;
    prerollSettings.threaded = g_enginePrefs.useThreadedReadScheduling != 0;
    prerollSettings.latencyFrames = outputFrames;
    preroll_ = std::make_unique<EnginePreroll>(plan_, reader, !plan_->live, prerollSettings);
    // Played live the mix goes round live playback's loop; rendered to a file it plays the range once.
    loopSource_ = plan_->live ? &LiveLoop_Get : nullptr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  hr = buses_.Init(&mix_);
  if (FAILED(hr)) return hr;
  hr = MixSettings_Hearing(mix_, &hearing_);
  if (FAILED(hr)) return hr;
  if (plan_->surround && !PreparePaths()) return E_OUTOFMEMORY;
  const int32_t masterPairs = buses_.MasterPairs();
  for (size_t i = 0; i < tracks; ++i) {
    auto* r = new (std::nothrow) TrackRenderer(&plan_->tracks[i], reader, plan_->format, preroll_.get());
    if (!r) return E_OUTOFMEMORY;
    renderers_.push_back(r);
    r->SetRendered(!plan_->live);
    const MixPlanTrack& t = plan_->tracks[i];
    // A track whose gain is 0 towards every destination is not rendered;
    // played live every track is, as its settings may change while it plays.
    if (!hearing_[i].reachesAny && !plan_->live) {
      unrendered_.push_back(int32_t(i));
      continue;
    }
    audible_.push_back(int32_t(i));
    try {
      const size_t share = kChunkSamples * (t.output == MIXPLAN_MASTER ? size_t(masterPairs) : 1);
      renders_[i].assign(size_t(slots), std::vector<float>(kChunkSamples));
      trackOut_[i].assign(share, 0.0f);
      trackSends_[i].assign(t.sends.size(), std::vector<float>(kChunkSamples));
      trackOutBefore_[i].assign(share, 0.0f);
      trackSendsBefore_[i].assign(t.sends.size(), std::vector<float>(kChunkSamples));
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  try {
    available_.assign(audible_.size(), 0);
    ahead_ = std::make_unique<RenderAhead>(int32_t(audible_.size()), slots, &RenderTrack, this);
    ahead_->SetSteadyChunks(steady);
    inStep_.assign(audible_.size(), 0);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // Played live, a track that hears its live input now renders each chunk
  // as the mixer takes it, and the chunks follow the clock's blocks: each
  // block's input has arrived when the block is mixed.
  for (size_t item = 0; plan_->live && item < audible_.size(); ++item) {
    // Mode 2 too when the play does not record: a punch-in brings its input in.
    constexpr bool kMayRecord = true;
    if (!TrackRenderer::HearsInput(plan_->tracks[size_t(audible_[item])].monitor, kMayRecord)) continue;
    inStep_[item] = 1;
    ahead_->SetRenderedInStep(int32_t(item));
    chunkLength_ = int32_t(QZTRANSPORT_BLOCK);
  }
  return S_OK;
}

// On a 5.1 master every track that moves along a surround pan path gets the
// path object its worker follows the path with.
bool EngineMixer::PreparePaths() {
  try {
    trackPaths_.resize(plan_->tracks.size());
    for (size_t i = 0; i < plan_->tracks.size(); ++i) {
      const MixPlanTrack& t = plan_->tracks[i];
      if (TrackMix_SurroundPanOf(t.panEnvelope, t.frontBackEnvelope, t.centreEnvelope) != TrackMixSurroundPan::kPath)
        continue;
      trackPaths_[i] = std::make_unique<CQzXSpline>();
      TrackMix_PrimePath(trackPaths_[i].get(), t.panEnvelope, t.frontBackEnvelope, t.smoothnessEnvelope,
                         t.centreEnvelope);
    }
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

// On a worker: the track's render (events, input and effect chain) into
// its slot; its gains, envelopes and pans are applied as the chunk is mixed.
HRESULT EngineMixer::RenderTrack(void* context, int32_t item, const RenderAheadPlace& place, int32_t slot,
                                 bool waitForDisk, ConverterPool* pool) {
  auto* self = static_cast<EngineMixer*>(context);
  const int64_t chunkStart = place.position;
  const uint32_t chunkFrames = uint32_t(place.frames);
  const size_t track = size_t(self->audible_[size_t(item)]);
  const MixPlanTrack& t = self->plan_->tracks[track];
  std::vector<float>& rendered = self->renders_[track][size_t(slot)];
  TrackIdleGuard idle(t.owner);
  if (t.owner && TrackHold_IsHeld(t.owner)) {
    // Taken away while it is edited: silent, and nothing of it is read.
    std::fill(rendered.begin(), rendered.end(), 0.0f);
    return S_OK;
  }
  // The render and its scratch live in the thread's own pool: nothing of
  // them outlasts this call.
  if (!pool) return E_POINTER;
  if (pool->work.size() < 2 * kChunkSamples) {
    try {
      pool->work.resize(2 * kChunkSamples);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  float* scratch = pool->work.data();
  TrackRenderer* renderer = self->renderers_[track];
  renderer->SetWaitForDisk(waitForDisk);
  // Live input is read at the play's own count of frames, which goes on through the loop's wraps.
  const HRESULT hr = renderer->RenderChunk(pool, chunkStart, int32_t(chunkFrames), rendered.data(), scratch,
                                           self->recordingNow_.load(std::memory_order_relaxed), place.stream);
  if (FAILED(hr)) return hr;
  return S_OK;
}

HRESULT EngineMixer::ShareTrack(void* context, int32_t item, ConverterPool* pool) {
  auto* self = static_cast<EngineMixer*>(context);
  if (!self->available_[size_t(item)]) return S_OK;  // left out of this chunk: silent
  const size_t track = size_t(self->audible_[size_t(item)]);
  if (!pool) return E_POINTER;
  if (pool->work.size() < kChunkSamples) {
    try {
      pool->work.resize(kChunkSamples);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  float* scratch = pool->work.data();
  const float* rendered = self->renders_[track][size_t(self->slot_)].data();
  // On a 5.1 master the share's pairs lie a whole chunk apart, however long this one is.
  CQzXSpline* path = self->trackPaths_.empty() ? nullptr : self->trackPaths_[track].get();
  const uint32_t frames = uint32_t(self->chunkFrames_);
  auto share = [&](const MixPlan& settings, const TrackHearing& hearing, std::vector<float>& out,
                   std::vector<std::vector<float>>& sends) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (std::vector<float>& send : sends) std::fill(send.begin(), send.end(), 0.0f);
    TrackShares_Mix(settings, settings.tracks[track], hearing, rendered, self->chunkStart_, frames, out.data(),
                    uint32_t(STREAMWORKERS_CHUNK), sends, scratch, path, self->plan_->cursorFrame);
  };
  std::vector<float>& out = self->trackOut_[track];
  std::vector<std::vector<float>>& sends = self->trackSends_[track];
  share(self->mix_, self->hearing_[track], out, sends);
  if (!self->ramping_ || !self->ramps_[track]) return S_OK;
  // The settings changed: what the old ones made fades into what the new make.
  std::vector<float>& outBefore = self->trackOutBefore_[track];
  std::vector<std::vector<float>>& sendsBefore = self->trackSendsBefore_[track];
  share(self->before_, self->hearingBefore_[track], outBefore, sendsBefore);
  const int32_t pairs = int32_t(out.size() / kChunkSamples);
  MixRamp_Blend(outBefore.data(), out.data(), frames, pairs, kChunkSamples);
  for (size_t s = 0; s < sends.size(); ++s) MixRamp_Blend(sendsBefore[s].data(), sends[s].data(), frames);
  return S_OK;
}

void EngineMixer::SetSettingsExchange(MixSettingsExchange* exchange, uint64_t session) {
  exchange_ = exchange;
  session_ = session;
}

namespace {

bool SameHearing(const TrackHearing& a, const TrackHearing& b) {
  return a.heard == b.heard && a.outputHeard == b.outputHeard && a.sends == b.sends;
}

}  // namespace

void EngineMixer::TakeSettings() {
  if (!exchange_) return;
  MixSettings* settings = exchange_->Take();
  if (!settings) return;
  MixPlan& next = settings->plan;
  // Settings read for another play, or after a change of shape, are let go.
  const bool ours = settings->session == session_ && !reshaped_;
  if (ours && !MixSettings_SameShape(next, mix_)) reshaped_ = true;
  if (ours && !reshaped_ && settings->hearing.size() == hearing_.size() && !MixSettings_SameValues(next, mix_)) {
    // What the plan alone says stays the plan's.
    next.format = mix_.format;
    next.live = mix_.live;
    next.recording = mix_.recording;
    next.cursorFrame = mix_.cursorFrame;
    // The settings in force become those before; the settings taken, those
    // in force; and the settings let go hold what was before (nothing here
    // frees or allocates).
    std::swap(before_, mix_);
    std::swap(mix_, next);
    hearingBefore_.swap(hearing_);
    hearing_.swap(settings->hearing);
    for (size_t i = 0; i < ramps_.size(); ++i)
      ramps_[i] = !MixSettings_SameTrackValues(before_.tracks[i], mix_.tracks[i]) ||
                  !SameHearing(hearingBefore_[i], hearing_[i]);
    ramping_ = true;
  }
  exchange_->Retire(settings);
}

// The track's share of its output (null: silence) goes to its meter, when it
// has one, as the chunk is mixed: the ring's one writer is the mixer's thread.
void EngineMixer::PostTrackMeter(size_t track, int64_t position, const float* share) {
  const MixPlanTrack& t = plan_->tracks[track];
  MeterRing* ring = MixMeters_TrackRing(t.owner);
  if (!ring) return;
  const int32_t pairs = t.output == MIXPLAN_MASTER ? buses_.MasterPairs() : 1;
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
    const HRESULT hr =
        ahead_->Acquire(int32_t(item), chunk, lateAllowed && !inStep_[item], waitForDisk, own, &available, &slot);
    if (FAILED(hr)) return hr;
    available_[item] = available;
    if (!available) PlaybackGaps_CountLateChunk();
  }
  return S_OK;
}

// Whether the chunk in hand is mixed as recorded (monitor mode 2 hears its
// input): a play that records, or one punched in, from the block the punch
// reads its input from (the chunks then follow the clock's blocks) to the
// punch-out, its loop's wraps and jumps meanwhile included.
void EngineMixer::FollowPunch() {
  int64_t from = 0;
  const bool punched = plan_->live && Transport_GetPunchRecord(&from);
  if (!punched) punchHeard_ = false;
  if (punched && !punchHeard_ && place_.position + place_.frames > from) punchHeard_ = true;
  recordingNow_.store(plan_->recording || punchHeard_, std::memory_order_relaxed);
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

HRESULT EngineMixer::RenderChunk(int64_t position, bool continues, int32_t frames) {
  // "Use threaded read scheduling" is read anew for every chunk.
  preroll_->SetThreaded(g_enginePrefs.useThreadedReadScheduling != 0);
  // A start or a jump: what the read-ahead held for an old place goes, and
  // the new window is asked for, nearest first, while the workers render
  // (the mixer's thread posts it without waiting).
  const bool jump = rendered_ && !continues;
  if (!rendered_ || jump) preroll_->ResetAndRun(audible_, position, false);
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
    // Chunks that follow the blocks end where the first block asked for ends.
    const int32_t phase = chunkLength_ < STREAMWORKERS_CHUNK
                              ? (chunkLength_ - std::clamp(frames, 1, chunkLength_) % chunkLength_) % chunkLength_
                              : RenderAhead::kWholeChunks;
    ahead_->Start(workers_, position, plan_->format.nSamplesPerSec, !direct_, chunkLength_, phase);
    // The live input buffered so far belongs to the place left: the monitored
    // tracks hear the input again from the next block on.
    if (jump && chunkLength_ < STREAMWORKERS_CHUNK) RecordMonitor_ResetAll();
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
  FollowPunch();
  const HRESULT hr = TakeTrackChunks(chunk);
  if (FAILED(hr)) return hr;
  // The settings handed over since the last chunk are the ones it is mixed by.
  TakeSettings();
  // The tracks' shares, a track per worker, then their meters.
  const HRESULT shared = StreamWorkerPool_Run(workers_, int32_t(audible_.size()), &ShareTrack, this);
  if (FAILED(shared)) return shared;
  for (size_t item = 0; item < audible_.size(); ++item) {
    const size_t track = size_t(audible_[item]);
    QZTRACK* owner = plan_->tracks[track].owner;
    if (!MixMeters_TrackRing(owner)) continue;
    TrackIdleGuard idle(owner);
    PostTrackMeter(track, chunkStart_, available_[item] ? trackOut_[track].data() : nullptr);
  }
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
  buses_.SetRampFrom(ramping_ ? &before_ : nullptr);
  const HRESULT mixed = buses_.Mix(chunkStart_, chunkFrames_, plan_->cursorFrame);
  buses_.SetRampFrom(nullptr);
  ramping_ = false;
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
  // A short chunk (at a loop's end, or one clock block) leaves the slices past it alone.
  const size_t used = size_t(self->chunkFrames_) * kEngineMixerStereo;
  if (from >= used) return S_OK;
  const size_t count = std::min(kSliceSamples, used - from);
  self->buses_.ClearFeeds(from, count);
  for (size_t item = 0; item < self->audible_.size(); ++item) {
    if (!self->available_[item]) continue;  // left out of this chunk: silent
    const size_t index = size_t(self->audible_[item]);
    self->buses_.AddTrack(self->plan_->tracks[index], self->trackOut_[index].data(), self->trackSends_[index],
                          from, count);
  }
  return S_OK;
}

HRESULT EngineMixer::Render(int32_t destination, int64_t position, float* out, int32_t frames, int32_t channels) {
  if (!out || frames < 0 || channels < 1 || position < 0) return E_INVALIDARG;
  if (!buses_.HasDestination(destination)) return E_INVALIDARG;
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
  if (!buses_.HasDestination(destination)) return E_INVALIDARG;
  // A block reads at most this many normal-rate frames (far beyond any wind the speed bounds allow).
  constexpr double kMostFramesRead = double(1 << 24);
  if (std::fabs(speed) * double(frames) > kMostFramesRead) return E_INVALIDARG;
  if (!direct_) {
    // From now on every track is rendered here, on demand.
    direct_ = true;
    haveChunk_ = false;
  }
  if (frames == 0) return S_OK;
  // Faster than normal, the normal-rate mix is read through a low-pass
  // that follows the step, so that what lies above the output's half rate is
  // taken out rather than folded back.
  const double step = std::fabs(speed);
  const int64_t reach = step > 1.0 ? WindFilter::Reach(step) : 0;
  if (step > 1.0) windFilter_.Prepare(step);
  const double last = double(position) + speed * double(frames - 1);
  const int64_t lo = std::max<int64_t>(0, int64_t(std::floor(std::min(double(position), last))) - reach);
  // And the frame after, to interpolate.
  const int64_t hi = int64_t(std::floor(std::max(double(position), last))) + 2 + reach;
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
    if (step > 1.0) {
      windFilter_.At(t + double(lo), varispeed_.data(), lo, span, channels, o);
      continue;
    }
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
      const HRESULT hr = RenderChunk(at, continues, frames - done);
      if (FAILED(hr)) return hr;
    }
    const int32_t offset = int32_t(at - chunkStart_);
    const int32_t n = std::min(frames - done, chunkFrames_ - offset);
    buses_.Read(destination, offset, out + size_t(done) * channels, n, channels);
    done += n;
    at += n;
    // The play goes on where the next chunk lies.
    if (at == chunkStart_ + chunkFrames_) at = ahead_->Place(chunk_ + 1).position;
  }
  playNext_ = at;
  return S_OK;
}
