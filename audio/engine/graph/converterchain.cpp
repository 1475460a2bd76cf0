/*
 * Turns a media stream, a live input or loop media into blocks for the mix, by linking worker
 * stages into a list and pulling from its output end. Build empties the chain, keeps the request,
 * plans from it and the source's format, and links from the reader up; Pull sizes the pool and
 * asks head_, which draws on the stages below it. Both go through helpers named Locked that expect
 * lock_ to be held, as an SRW lock cannot be taken again by its holder. Media needs SetReader
 * before Build, and Pull needs a built chain. ConverterChain_Prepare picks one of two chains for
 * an event.
 */
#include "audio/engine/graph/converterchain.h"

#include <cmath>
#include <cstring>
#include <new>

#include "audio/engine/graph/effectstage.h"
#include "audio/engine/graph/formatstages.h"
#include "audio/engine/graph/looptempostage.h"
#include "audio/engine/graph/recordmonitor.h"
#include "audio/engine/graph/resampleworker.h"
#include "audio/engine/graph/timestretchstage.h"

namespace {

// A pitch strictly between these bounds counts as exactly 1. PlanStages compares with 1.0 exactly,
// so a pitch of 1.000000000001 left by arithmetic would otherwise bring a stretcher into the
// chain.
constexpr double kUnityLow = 0.99999999999;
constexpr double kUnityHigh = 1.00000000001;
// Stretch methods whose stretcher is not the classic one.
constexpr uint32_t kStretchMethodSmooth = 2;
constexpr uint32_t kStretchMethodPlain = 3;

int64_t RoundHalf(double x) { return int64_t(x + (x < 0 ? -0.5 : 0.5)); }

}  // namespace

ConverterRequest ConverterRequest_Make(IQzReadAudioStream* stream, const WAVEFORMATEX* outputFormat) {
  ConverterRequest r = {};
  // ConverterRequest_Equal matches nothing without this mark, so the cleared request of an emptied
  // chain equals no other request.
  r.valid = 1;
  r.stream = stream;
  r.streamSerial = stream ? 0 : -1;
  // The factors start at 1, which means unchanged; a pitch left at 0 would be refused by
  // PlanSource, and a tempo of 0 would switch the stretcher off.
  r.pitchFactor = 1.0;
  r.tempoFactor = 1.0;
  r.stretchMode = -1;
  if (outputFormat) r.outputFormat = *outputFormat;
  r.diskUseBits = 1;
  r.resampleQuality = RESAMPLE_GOOD;
  r.channelMode = CHANNELMODE_BOTH;
  r.formantFactor = 1.0;
  return r;
}

// The new stage reads from the former head and becomes the output end, so the order of Link calls
// is the order the audio passes through. The chain owns the stage from here and ResetLocked
// deletes it.
void ConverterChain::Link(CQzDataConverterWorker* stage) {
  stage->source = head_;
  head_ = stage;
}

// Deletes from the output end down to the reader. The source pointer is read before its stage is
// deleted, as it is gone afterwards. The caller holds lock_ exclusively.
void ConverterChain::ResetLocked() {
  while (head_) {
    CQzDataConverterWorker* below = head_->source;
    delete head_;
    head_ = below;
  }
  request_ = {};
  built_ = false;
  effectGraph_ = nullptr;
}

HRESULT ConverterChain::Reset() {
  AcquireSRWLockExclusive(&lock_);
  ResetLocked();
  ReleaseSRWLockExclusive(&lock_);
  return S_OK;
}

void ConverterChain::SetReader(DiskReader* reader, DiskBlockRequester* requester) {
  AcquireSRWLockExclusive(&lock_);
  // The reader stage was set up with the old pair, so a change of either one empties the chain and
  // it must be built again. Handing over the same pair keeps the stages and whatever state they
  // carry.
  if (reader != reader_ || requester != requester_) {
    ResetLocked();
    reader_ = reader;
    requester_ = requester;
  }
  ReleaseSRWLockExclusive(&lock_);
}

HRESULT ConverterChain::SetEffectGraph(IUnknown* graph) {
  AcquireSRWLockExclusive(&lock_);
  HRESULT hr = S_FALSE;
  // Only an effect stage at the output end can take a graph. S_FALSE means there was none, or that
  // the chain already has this graph; a null graph is passed on as null and takes the effects
  // away.
  if (head_ && head_->GetKind() == STAGE_EFFECTS && graph != effectGraph_) {
    IQzEventFxGraph* fx = nullptr;
    hr = graph ? graph->QueryInterface(IID_IQzEventFxGraph, reinterpret_cast<void**>(&fx)) : S_OK;
    if (SUCCEEDED(hr)) {
      hr = static_cast<CQzGraphWorker*>(head_)->SetGraph(fx);
      // After a refusal no graph is remembered, so handing over the same one again makes another
      // attempt instead of returning S_FALSE.
      effectGraph_ = SUCCEEDED(hr) ? graph : nullptr;
    }
    if (fx) fx->Release();
  }
  ReleaseSRWLockExclusive(&lock_);
  return hr;
}

bool ConverterChain::IsBuilt() const {
  AcquireSRWLockShared(&lock_);
  const bool built = built_;
  ReleaseSRWLockShared(&lock_);
  return built;
}

ConverterRequest ConverterChain::GetRequest() const {
  AcquireSRWLockShared(&lock_);
  // A copy is returned because a build on another thread may replace request_ as soon as the lock
  // is released.
  const ConverterRequest request = request_;
  ReleaseSRWLockShared(&lock_);
  return request;
}

bool ConverterChain::HoldsRequest(const ConverterRequest& request) const {
  AcquireSRWLockShared(&lock_);
  const bool holds = built_ && ConverterRequest_Equal(request_, request);
  ReleaseSRWLockShared(&lock_);
  return holds;
}

// Compares the event's key alone: the chain may belong to the event and still have been built from
// other settings, which HoldsRequest tells apart. A chain that is not built matches no key.
bool ConverterChain::HoldsKey(const uint32_t key[2]) const {
  AcquireSRWLockShared(&lock_);
  const bool holds = built_ && request_.eventKey[0] == key[0] && request_.eventKey[1] == key[1];
  ReleaseSRWLockShared(&lock_);
  return holds;
}

HRESULT ConverterChain::Build(const ConverterRequest* request) {
  AcquireSRWLockExclusive(&lock_);
  const HRESULT hr = BuildLocked(request);
  ReleaseSRWLockExclusive(&lock_);
  return hr;
}

// What a build of plain (not loop, not monitor) media puts in the chain,
// worked out from the request and the source's format.
struct ConverterChain::BuildPlan {
  QzSampleType outType = QZSAMPLE_NONE;
  uint32_t sourceRate = 0, sourceChannels = 0, mode = CHANNELMODE_BOTH;
  double pitch = 1.0;
  double ratio = 1.0;  // output over source rate, over the pitch when resampling makes the pitch
  double timeFactor = 1.0, stretchPitch = 1.0;
  int32_t stretchType = QZTIMESTRETCH_CLASSIC;
  bool stretch = false, reverse = false, remap = false, earlyRemap = false;
  int64_t startFrame = 0;
};

// The format between stages as they are linked, the result of the last
// stage's set-up, and a stretcher's refusal (returned over a later success).
struct ConverterChain::StageBuild {
  // Each step that changes the width or the rate must update this, because the next stage is set
  // up from it.
  WAVEFORMATEX w = {};
  HRESULT last = S_OK;
  HRESULT notBuilt = S_OK;
};

HRESULT ConverterChain::BuildLocked(const ConverterRequest* request) {
  // Monitoring comes first because it needs neither a stream nor a reader, which the next line
  // demands.
  if (request && request->monitor) return BuildMonitor(request);
  // Refused before the reset, so a call with missing arguments leaves the earlier chain as it was.
  if (!request || !request->stream || !reader_) return E_INVALIDARG;
  ResetLocked();
  request_ = *request;
  built_ = true;
  BuildPlan plan;
  const HRESULT planned = PlanSource(&plan);
  if (FAILED(planned)) {
    // Planning has linked no stage yet, so on failure taking the mark back is enough to make Pull
    // refuse.
    built_ = false;
    return planned;
  }
  if (request_.loopInformation) return BuildLoop(plan.sourceRate, plan.sourceChannels, plan.pitch, plan.mode);
  PlanStages(&plan);
  return BuildStages(plan);
}

// The output format made canonical, the source's rate and channels, the pitch
// and the channel mode; E_INVALIDARG (or the stream's failure) for what cannot play.
HRESULT ConverterChain::PlanSource(BuildPlan* plan) {
  // A reference into the kept request: the canonical format replaces the caller's there, and it is
  // what later stages and HoldsRequest see.
  WAVEFORMATEX& out = request_.outputFormat;
  plan->outType = QzAudio_GetSampleType(&out);
  if (plan->outType == QZSAMPLE_NONE || out.nChannels == 0 || out.nSamplesPerSec == 0) return E_INVALIDARG;
  out = ConverterFormat_Make(plan->outType, out.nChannels, out.nSamplesPerSec);
  _QZFILESTREAMFORMATINFOv2 info = {};
  info.size = sizeof info;
  const HRESULT hr = request_.stream->GetFormat(&info);
  if (FAILED(hr) || !info.format.wave.sampleRate || !info.format.wave.channels) return FAILED(hr) ? hr : E_INVALIDARG;
  plan->sourceRate = info.format.wave.sampleRate;
  plan->sourceChannels = info.format.wave.channels;
  double pitch = request_.pitchFactor;
  if (pitch > kUnityLow && pitch < kUnityHigh) pitch = 1.0;
  // The pitch divides the resampling ratio, so 0 would make it infinite. Negative values pass, and
  // mean playing backwards.
  if (pitch == 0.0 || !std::isfinite(pitch)) return E_INVALIDARG;
  plan->pitch = pitch;
  plan->mode = request_.channelMode ? request_.channelMode : CHANNELMODE_BOTH;
  return S_OK;
}

// Which stages the chain takes: stretch, resampling ratio and direction,
// channel remap before or after the rate change, and the first frame read.
void ConverterChain::PlanStages(BuildPlan* plan) const {
  const double pitch = plan->pitch;
  const double tempo = std::fabs(request_.tempoFactor);
  // A pitch other than 1 asks for the stretcher even at tempo 1, as resampling alone would change
  // the length. At tempo 0 there is none and the pitch stays a plain speed change. The formant
  // factor counts only with its flag set.
  plan->stretch = !request_.loopInformation && tempo != 0.0 &&
                  (tempo != 1.0 || pitch != 1.0 || (request_.formantFlag && request_.formantFactor != 1.0));
  plan->stretchType = request_.stretchMethod == kStretchMethodSmooth  ? QZTIMESTRETCH_SMOOTH
                      : request_.stretchMethod == kStretchMethodPlain ? QZTIMESTRETCH_PLAIN
                                                                       : QZTIMESTRETCH_CLASSIC;
  const bool stretcherShifts = plan->stretch && QzTimeStretch_SupportsPitch(plan->stretchType, request_.stretchMode);
  // A stretcher that shifts pitch takes the pitch; otherwise the pitch is a
  // speed change by resampling and the stretcher makes up the length.
  double ratio = double(request_.outputFormat.nSamplesPerSec) / plan->sourceRate;
  plan->timeFactor = tempo;
  plan->stretchPitch = 1.0;
  if (stretcherShifts) {
    // Only the direction of the pitch goes into the ratio here. With equal rates and a pitch of
    // -2, the ratio becomes -1 and the stretcher gets 2, so the media is reversed but not
    // resampled.
    if (pitch < 0) ratio = -ratio;
    plan->stretchPitch = std::fabs(pitch);
  } else {
    // With both rates at 48000, pitch 2 and tempo 1, the ratio is 0.5 and the time factor 2: the
    // resampler halves the frames and the stretcher is told of the doubled speed.
    ratio /= pitch;
    plan->timeFactor = std::fabs(pitch * tempo);
  }
  // Times are in units of 100 ns, hence the 1e-7: 10,000,000 units at 48000 Hz start at frame
  // 48000. The source's rate is used because the reader counts frames of the media.
  plan->startFrame =
      RoundHalf(double(request_.mediaStart + request_.mediaOffset) * 1e-7 * plan->sourceRate);
  // The sign has done its work once the direction is noted; AddRateStages needs the size alone to
  // tell a falling rate from a rising one.
  plan->reverse = ratio < 0;
  plan->ratio = ratio < 0 ? -ratio : ratio;
  plan->remap = plan->sourceChannels != 1 && plan->mode != CHANNELMODE_BOTH;
  // For a stereo source, a mode that leaves one channel is applied early, so that later stages
  // work on half the samples; a mode that leaves two waits for AddRateStages.
  plan->earlyRemap = plan->remap && ChannelMode_OutputChannels(plan->mode) < plan->sourceChannels;
}

// From the reader up: each step links its stages (E_OUTOFMEMORY stops the
// build); the result is the stretcher's refusal, else the last set-up's.
HRESULT ConverterChain::BuildStages(const BuildPlan& plan) {
  StageBuild b;
  b.w = ConverterFormat_Make(plan.outType, plan.sourceChannels, plan.sourceRate);
  // The order of these calls is the order of the stages, and the first to fail keeps the rest from
  // running.
  if (FAILED(AddReaderStages(plan, &b)) || FAILED(AddDirectionStages(plan, &b)) || FAILED(AddStretchStage(plan, &b)) ||
      FAILED(AddRateStages(plan, &b)) || FAILED(AddMonoMapper(&b)))
    return E_OUTOFMEMORY;
  if (request_.effectChain && FAILED(b.last = AddEffectStage())) return b.last;
  return FAILED(b.notBuilt) ? b.notBuilt : b.last;
}

// The reader, and for more than two channels the adapter that picks the
// event's channels (at most a pair).
HRESULT ConverterChain::AddReaderStages(const BuildPlan& plan, StageBuild* b) {
  auto* readerStage = new (std::nothrow) CQzReaderWorker;
  if (!readerStage) return E_OUTOFMEMORY;
  Link(readerStage);
  // Played backwards, position p is the media frame just before start - p: the
  // reverse stage reads the reader at -(p + n) and turns the block round.
  b->last = readerStage->Init(reader_, request_.stream, 0, plan.startFrame, int32_t(request_.diskLoadMode),
                              request_.loopFlag != 0, &b->w, request_.diskUseBits, requester_);
  if (b->w.nChannels <= 2) return S_OK;
  // A count of 0 means a pair. A count of 6 is handed to the adapter as it is, while the format
  // asked of it stays at two channels.
  const uint16_t count = request_.channelCount ? request_.channelCount : 2;
  WAVEFORMATEX adapted = ConverterFormat_Make(plan.outType, count > 2 ? 2 : count, b->w.nSamplesPerSec);
  auto* adapter = new (std::nothrow) CQzMultiChannelAdapter;
  if (!adapter) return E_OUTOFMEMORY;
  b->last = adapter->Init(&b->w, &adapted, request_.firstChannel, count);
  if (SUCCEEDED(b->last)) {
    Link(adapter);
    b->w = adapted;
    return S_OK;
  }
  // A refused selection of an acceptable shape still yields silence of the right width.
  WAVEFORMATEX silent = ConverterFormat_Make(plan.outType, adapted.nChannels, b->w.nSamplesPerSec);
  if (adapter->Init(&b->w, &silent, 0, 0) == S_OK || adapter->active) {
    Link(adapter);
    b->w = silent;
  } else {
    delete adapter;
  }
  return S_OK;
}

// A pair folded to the one channel its mode keeps, before anything else
// works on it; then the reverse stage for media played backwards.
HRESULT ConverterChain::AddDirectionStages(const BuildPlan& plan, StageBuild* b) {
  if (plan.earlyRemap && b->w.nChannels == 2) {
    WAVEFORMATEX mono = ConverterFormat_Make(plan.outType, 1, b->w.nSamplesPerSec);
    auto* stage = new (std::nothrow) CQzChannelRemapWorker;
    if (!stage) return E_OUTOFMEMORY;
    b->last = stage->Init(&b->w, &mono, plan.mode);
    Link(stage);
    // From here on the stages see one channel; AddMonoMapper spreads it again at the end if the
    // output is wider.
    b->w = mono;
  }
  // Placed below the stretcher and the resampler, so both receive the audio already in the order
  // it is heard.
  if (plan.reverse) {
    auto* stage = new (std::nothrow) CQzReverseWorker;
    if (!stage) return E_OUTOFMEMORY;
    b->last = stage->Init(&b->w);
    Link(stage);
  }
  return S_OK;
}

// A stretcher that cannot take the audio is left out: the event plays
// unstretched, and the build returns the stretcher's refusal.
HRESULT ConverterChain::AddStretchStage(const BuildPlan& plan, StageBuild* b) {
  if (!plan.stretch) return S_OK;
  auto* stage = new (std::nothrow) CQzTimeStretchStage;
  if (!stage) return E_OUTOFMEMORY;
  b->last = stage->Init(plan.stretchType, &b->w, plan.timeFactor, plan.stretchPitch, request_.formantFactor,
                        request_.formantFlag != 0, request_.stretchMode, TIMESTRETCH_DEFAULT_QUALITY);
  if (SUCCEEDED(b->last)) Link(stage);
  else delete stage, b->notBuilt = b->last;
  return S_OK;
}

// The resampler goes where the audio is smallest: before a late channel
// remap when the rate falls, after it when the rate rises.
HRESULT ConverterChain::AddRateStages(const BuildPlan& plan, StageBuild* b) {
  const auto addResampler = [&]() -> HRESULT {
    auto* stage = new (std::nothrow) CQzResampleWorker;
    if (!stage) return E_OUTOFMEMORY;
    b->last = stage->Init(&b->w, plan.ratio, request_.resampleQuality);
    Link(stage);
    b->w = stage->format;
    return S_OK;
  };
  // A ratio of exactly 1 passes both tests and gets no resampler. From 48000 to 44100 at pitch 1
  // the ratio is 0.91875, so it is linked here; from 44100 to 48000 it is about 1.088 and is
  // linked after the remap.
  if (plan.ratio < 1.0 && FAILED(addResampler())) return E_OUTOFMEMORY;
  if (plan.remap && !plan.earlyRemap) {
    auto* stage = new (std::nothrow) CQzChannelRemapWorker;
    if (!stage) return E_OUTOFMEMORY;
    // The same format goes in and out: a late remap changes what the channels carry, not how many
    // there are.
    b->last = stage->Init(&b->w, &b->w, plan.mode);
    Link(stage);
  }
  if (plan.ratio > 1.0 && FAILED(addResampler())) return E_OUTOFMEMORY;
  return S_OK;
}

// A mono stream spread over the output's channels.
HRESULT ConverterChain::AddMonoMapper(StageBuild* b) {
  const WAVEFORMATEX& out = request_.outputFormat;
  if (b->w.nChannels != 1 || out.nChannels <= 1) return S_OK;
  auto* stage = new (std::nothrow) CQzMonoMapperWorker;
  if (!stage) return E_OUTOFMEMORY;
  b->last = stage->Init(&b->w, 0, out.nChannels);
  Link(stage);
  b->w = stage->format;
  return S_OK;
}

// Links the live input, then as needed a pick of two channels, a remap, a resampler and a mono
// spread, and last the effects. The stages are linked even when their set-up fails, and hr keeps
// the first failure.
HRESULT ConverterChain::BuildMonitor(const ConverterRequest* request) {
  ResetLocked();
  request_ = *request;
  WAVEFORMATEX& out = request_.outputFormat;
  const QzSampleType outType = QzAudio_GetSampleType(&out);
  if (outType == QZSAMPLE_NONE || out.nChannels == 0 || out.nSamplesPerSec == 0) return E_INVALIDARG;
  out = ConverterFormat_Make(outType, out.nChannels, out.nSamplesPerSec);
  built_ = true;
  auto* head = new (std::nothrow) CQzRecordMonitorWorker;
  if (!head) return E_OUTOFMEMORY;
  Link(head);
  // Without a registered input the chain still answers, with silence of the output's shape.
  HRESULT hr = head->Init(request_.monitorInputDevice, request_.monitorInputKind, 0, &out);
  // The stages that follow are chosen from what the input delivers, which may differ from the
  // output in width and rate.
  WAVEFORMATEX w = head->format;
  const uint32_t mode = request_.channelMode ? request_.channelMode : CHANNELMODE_BOTH;
  if (w.nChannels > 2) {
    WAVEFORMATEX pair = ConverterFormat_Make(outType, 2, w.nSamplesPerSec);
    auto* adapter = new (std::nothrow) CQzMultiChannelAdapter;
    if (!adapter) return E_OUTOFMEMORY;
    const HRESULT picked = adapter->Init(&w, &pair, request_.firstChannel, 2);
    Link(adapter);
    if (FAILED(picked) && SUCCEEDED(hr)) hr = picked;
    w = pair;
  }
  if (w.nChannels == 2 && mode != CHANNELMODE_BOTH) {
    WAVEFORMATEX to = ConverterFormat_Make(outType, ChannelMode_OutputChannels(mode), w.nSamplesPerSec);
    auto* stage = new (std::nothrow) CQzChannelRemapWorker;
    if (!stage) return E_OUTOFMEMORY;
    const HRESULT mapped = stage->Init(&w, &to, mode);
    Link(stage);
    if (FAILED(mapped) && SUCCEEDED(hr)) hr = mapped;
    w = to;
  }
  if (w.nSamplesPerSec != out.nSamplesPerSec) {
    auto* stage = new (std::nothrow) CQzResampleWorker;
    if (!stage) return E_OUTOFMEMORY;
    const HRESULT resampled = stage->Init(&w, double(out.nSamplesPerSec) / w.nSamplesPerSec, request_.resampleQuality);
    Link(stage);
    if (FAILED(resampled) && SUCCEEDED(hr)) hr = resampled;
    w = stage->format;
  }
  if (w.nChannels == 1 && out.nChannels > 1) {
    auto* stage = new (std::nothrow) CQzMonoMapperWorker;
    if (!stage) return E_OUTOFMEMORY;
    const HRESULT mapped = stage->Init(&w, 0, out.nChannels);
    Link(stage);
    if (FAILED(mapped) && SUCCEEDED(hr)) hr = mapped;
  }
  // The effect stage ends every monitor chain, without a graph when the
  // request names none: SetEffectGraph hands it the effects of the place
  // the live input plays at.
  const HRESULT added = AddEffectStage();
  // If no effect stage was linked, its result is returned in place of any earlier one.
  if (!head_ || head_->GetKind() != STAGE_EFFECTS) return added;
  if (FAILED(added) && SUCCEEDED(hr)) hr = added;
  return hr;
}

// Loop media: the loop-tempo stage at the head, then a reverse stage when the
// pitch is negative and a channel remap for a stereo source's mode; nothing
// else (no resampler, no effect chain).
HRESULT ConverterChain::BuildLoop(uint32_t sourceRate, uint32_t sourceChannels, double pitch, uint32_t mode) {
  constexpr double kMicrosecondsPerMinute = 60000000.0;
  const WAVEFORMATEX& out = request_.outputFormat;
  const WAVEFORMATEX w = ConverterFormat_Make(QzAudio_GetSampleType(&out), 2, out.nSamplesPerSec);
  // The rates are positive, so the sign is the pitch's. With equal rates and a pitch of -2 the
  // ratio is -0.5: the loop stage gets |1 / -0.5| = 2 and a reverse stage follows.
  const double ratio = double(out.nSamplesPerSec) / sourceRate / pitch;
  QzLoopTempo tempo = {};
  // For loops the tempo factor is read as beats per minute: 120 gives 60,000,000 / 120 = 500,000
  // microseconds per beat. At 0 or below the field stays 0.
  if (request_.tempoFactor > 0)
    tempo.microsecondsPerBeat = uint32_t(RoundHalf(kMicrosecondsPerMinute / request_.tempoFactor));
  // Turns 100 ns units into frames at the source's rate, not the output's.
  const auto frames = [&](int64_t time) { return RoundHalf(double(time) * 1e-7 * sourceRate); };
  auto* head = new (std::nothrow) CQzKemaWorker;
  if (!head) return E_OUTOFMEMORY;
  Link(head);
  HRESULT hr = head->Init(&w, static_cast<const QzLoopSource*>(request_.loopInformation), std::fabs(1.0 / ratio),
                          tempo, request_.loopFlag != 0, frames(request_.mediaStart), 1.0, 1.0,
                          frames(request_.loopRegionStart), frames(request_.loopRegionLength));
  if (ratio < 0) {
    auto* stage = new (std::nothrow) CQzReverseWorker;
    if (!stage) return E_OUTOFMEMORY;
    hr = stage->Init(&w);
    Link(stage);
  }
  if (sourceChannels > 1 && mode != CHANNELMODE_BOTH) {
    auto* stage = new (std::nothrow) CQzChannelRemapWorker;
    if (!stage) return E_OUTOFMEMORY;
    hr = stage->Init(&w, &w, mode);
    Link(stage);
  }
  return hr;
}

// A stage that comes back is linked whatever the result says, so that the chain owns it.
// Remembering its graph lets SetEffectGraph pass over a second hand-over of the same one.
HRESULT ConverterChain::AddEffectStage() {
  CQzGraphWorker* stage = nullptr;
  const HRESULT hr = EffectStage_Create(request_.effectChain, &request_.outputFormat, &stage);
  if (stage) Link(stage);
  if (stage) effectGraph_ = request_.effectChain;
  return hr;
}

HRESULT ConverterChain::PullLocked(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames,
                                   uint32_t flags, void** data, int32_t* framesOut) {
  // Cleared before any check, so a caller that gave these pointers finds null and 0 after every
  // early return.
  if (data) *data = nullptr;
  if (framesOut) *framesOut = 0;
  if (!built_ || !head_) return E_UNEXPECTED;
  if (!pool || !data || !framesOut) return E_INVALIDARG;
  // The pool is grown before Process runs, to the size the output stage names for this position
  // and length. A request for no frames ends after this, with S_OK.
  const int64_t bytes = head_->GetBufferSize(position, frames);
  if (bytes > 0) {
    const HRESULT grown = ConverterPool_EnsureBufferSize(pool, size_t(bytes));
    if (FAILED(grown)) return grown;
  }
  if (frames <= 0) return S_OK;
  ConverterBufferDesc* desc = nullptr;
  const HRESULT hr = head_->Process(pool, position, passOffset, frames, flags, framesOut, &desc);
  // A pointer to the stage's block, not a copy. It stays null when Process hands back no
  // descriptor, even on success, so callers must check it.
  if (desc) *data = desc->data;
  return hr;
}

HRESULT ConverterChain::Pull(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames,
                             uint32_t flags, void** data, int32_t* framesOut) {
  AcquireSRWLockExclusive(&lock_);
  const HRESULT hr = PullLocked(pool, position, passOffset, frames, flags, data, framesOut);
  ReleaseSRWLockExclusive(&lock_);
  return hr;
}

// Builds if needed and pulls under one hold of the lock, so no other thread can reset or rebuild
// the chain in between. A chain already built is pulled as it is, without comparing it with the
// request.
HRESULT ConverterChain::PullFor(const ConverterRequest* request, ConverterPool* pool, int64_t position,
                                int32_t passOffset, int32_t frames, uint32_t flags, void** data, int32_t* framesOut,
                                bool* rebuilt) {
  if (rebuilt) *rebuilt = false;
  AcquireSRWLockExclusive(&lock_);
  HRESULT hr = S_OK;
  if (!built_) {
    if (rebuilt) *rebuilt = true;
    hr = BuildLocked(request);
    // Emptied so that the next call builds again.
    if (FAILED(hr)) ResetLocked();
  }
  if (SUCCEEDED(hr)) hr = PullLocked(pool, position, passOffset, frames, flags, data, framesOut);
  ReleaseSRWLockExclusive(&lock_);
  return hr;
}

// Lists the stages from the output end down to the reader. The result is the full number even when
// capacity is smaller, so a capacity of 0 can be used to count them.
int32_t ConverterChain::GetStageKinds(ConverterStageKind* kinds, int32_t capacity) const {
  int32_t n = 0;
  for (const CQzDataConverterWorker* s = head_; s; s = s->source) {
    if (n < capacity) kinds[n] = s->GetKind();
    ++n;
  }
  return n;
}

// Decides whether a chain can be kept, so a field that affects the build must be compared here;
// left out, a change to it would keep the old stages. Factors must match exactly, and streams,
// loop information and effects are compared by address.
bool ConverterRequest_Equal(const ConverterRequest& a, const ConverterRequest& b) {
  if (!a.valid || !b.valid) return false;
  return a.valid == b.valid && a.reserved0 == b.reserved0 && a.eventKey[0] == b.eventKey[0] &&
         a.eventKey[1] == b.eventKey[1] && a.stream == b.stream && a.streamSerial == b.streamSerial &&
         a.monitor == b.monitor && a.monitorInputDevice == b.monitorInputDevice &&
         a.monitorInputKind == b.monitorInputKind && a.loopInformation == b.loopInformation &&
         a.reserved1[0] == b.reserved1[0] && a.reserved1[1] == b.reserved1[1] && a.diskLoadMode == b.diskLoadMode &&
         a.reserved2 == b.reserved2 && a.mediaStart == b.mediaStart && a.mediaOffset == b.mediaOffset &&
         a.reserved3 == b.reserved3 && a.loopRegionLength == b.loopRegionLength &&
         a.loopRegionStart == b.loopRegionStart && a.pitchFactor == b.pitchFactor &&
         a.tempoFactor == b.tempoFactor && a.stretchMethod == b.stretchMethod && a.stretchMode == b.stretchMode &&
         a.loopFlag == b.loopFlag && std::memcmp(&a.outputFormat, &b.outputFormat, sizeof(WAVEFORMATEX)) == 0 &&
         a.diskUseBits == b.diskUseBits && a.resampleQuality == b.resampleQuality &&
         a.channelMode == b.channelMode && a.firstChannel == b.firstChannel && a.channelCount == b.channelCount &&
         a.formantFactor == b.formantFactor && a.formantFlag == b.formantFlag && a.effectChain == b.effectChain;
}

// Returns the chain to use for the request, with S_FALSE in the result if it was kept as it stood.
// The chain is returned even when Build fails, so the result has to be read too.
ConverterChain* ConverterChain_Prepare(ConverterChain* chains[2], const ConverterRequest* request,
                                       const uint32_t otherKey[2], HRESULT* result) {
  HRESULT scratch;
  if (!result) result = &scratch;
  *result = E_INVALIDARG;
  if (!chains || !chains[0] || !chains[1] || !request) return nullptr;
  ConverterChain* chosen = nullptr;
  // The event's own chain is preferred even if its settings changed: it is rebuilt in place and
  // the other chain is left alone.
  for (int i = 0; i < 2 && !chosen; ++i)
    if (chains[i]->HoldsKey(request->eventKey)) chosen = chains[i];
  if (chosen && chosen->HoldsRequest(*request)) {
    *result = S_FALSE;
    return chosen;
  }
  if (!chosen) {
    // Both halves at 0xFFFFFFFF mean there is no other event. If event A sits in the first chain
    // and B is prepared with A as the other key, B gets the second and A's stages survive; in any
    // other case the first is taken.
    const bool pair = otherKey && !(otherKey[0] == 0xFFFFFFFFu && otherKey[1] == 0xFFFFFFFFu);
    chosen = pair && chains[0]->HoldsKey(otherKey) ? chains[1] : chains[0];
  }
  *result = chosen->Build(request);
  return chosen;
}
