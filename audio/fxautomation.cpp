/*
 * Streams FX envelopes to plug-ins as Media Parameters segments and writes moves made in a
 * plug-in's own window into the owner's automation. FxAutomation_Callback finds the plug-in's
 * state in a registry keyed by owner, places the block in the loop with MapIntoLoop, and
 * StreamBlock then passes each matching envelope to StreamParam, which hands segments over through
 * Send. A start or restart has to come before blocks, as it sets the base that turns project time
 * into plug-in time. The registry mutex guards the states; the recording callbacks act without it,
 * on the GUI thread.
 */
#include "audio/fxautomation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "audio/hostmixerlive.h"
#include "framework/appprefs.h"
#include "model/automation/automation.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "model/mixer/fxenvelopes.h"
#include "model/services/transport.h"

const IID kIidMediaParamsUICallback = {0xb8e0480a, 0xe08d, 0x4a5d, {0x92, 0x28, 0x24, 0x80, 0x17, 0x03, 0x23, 0x68}};
const IID kIidMediaParamsSetUICallback = {0xf5011136, 0xc416, 0x48b9, {0x8c, 0x35, 0xe7, 0xc5, 0xf9, 0xaa, 0x6f, 0xdf}};

namespace {

constexpr uint32_t kEnvelopeDisabled = 0x2;  // the slot's envelopes are switched off
constexpr int64_t kNoTime = INT64_MAX;
constexpr int32_t kRecordSource = 2;         // the plug-in's own window as a touch source

volatile LONG g_liveCallbacks = 0;

// Streaming progress of one parameter. The pending range is in plug-in time, as FlushEnvelope
// takes it; coveredUntil is compared with envelope points and so is in project time.
struct ParamState {
  int64_t pendingStart = 0;  // plug-in time range of the segments handed over
  int64_t pendingEnd = 0;
  BOOL segmentPending = FALSE;
  BOOL hasEnvelope = FALSE;
  BOOL needsJump = TRUE;     // the next window begins with a jump to the envelope value
  MP_ENVELOPE_SEGMENT segment{};
  float startValue = 0.0f;
  int32_t cachedIndex = -1;
  int64_t coveredUntil = 0;  // project time up to which segments were sent
  MP_PARAMINFO info{};
};

// What is kept for one plug-in of a chain. params is indexed by the plug-in's parameter index and
// stays empty when the parameter count can't be read; StreamBlock then streams nothing.
struct PluginState {
  std::vector<ParamState> params;
  // A play start of 4 s gives a base of -4 s, so project time 5 s is plug-in time 1 s.
  int64_t timeBase = 0;      // added to project times to give plug-in times
  int64_t sentUntil = 0;     // plug-in time
  int64_t streamPosition = 0;
  BOOL streaming = FALSE;
  int64_t playStart = 0;
  int32_t key = -1;
  int32_t stamp = 0;
  IMediaParams* mediaParams = nullptr;  // referenced
  CQzFxAutomation_RecordingCallback* callback = nullptr;
};

using OwnerKey = std::pair<const void*, int32_t>;  // identity, master-bus mode

// The states sit behind unique_ptr, so a PluginState pointer stays good while its vector grows.
// The mutex isn't recursive and is held during calls into plug-ins, so code reached from there
// must not call the FxAutomation functions that lock it.
struct Registry {
  std::mutex lock;
  std::map<OwnerKey, std::vector<std::unique_ptr<PluginState>>> owners;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // lives for the process; never torn down under a mixer thread
  return *registry;
}

// A bus has separate states for its surround and its other mode; for a track the surround flag is
// ignored and the mode is 0.
OwnerKey KeyOf(const FxAutomationOwner* owner, uint32_t flags) {
  const int32_t mode = owner->kind == kFxAutomationOwnerBus && (flags & kFxAutomationFlagSurround) ? 1 : 0;
  return {owner->identity, mode};
}

PluginState* Find(std::vector<std::unique_ptr<PluginState>>& list, int32_t key) {
  for (auto& state : list)
    if (state->key == key) return state.get();
  return nullptr;
}

// Times are in 100-ns units: 10,000,000 at 48,000 Hz gives 48,000 samples, and 480 samples turn
// back into 100,000.
int64_t ToSamples(int64_t time, double rate) { return std::llround(static_cast<double>(time) * 1e-7 * rate); }
int64_t ToTime(int64_t samples, double rate) {
  return rate > 0 ? std::llround(static_cast<double>(samples) * 1e7 / rate) : 0;
}

MP_CURVE_TYPE SegmentCurve(int32_t curve) {
  switch (curve) {
    case kCurveHold: return MP_CURVE_JUMP;
    case kCurveFast: return MP_CURVE_INVSQUARE;
    case kCurveSlow: return MP_CURVE_SQUARE;
    default: return MP_CURVE_LINEAR;
  }
}

// Takes back what the plug-in was sent for this parameter and forgets the progress. needsJump
// makes the next window open with the envelope's value there, because after a flush there is no
// segment to continue from.
void Flush(PluginState& state, ParamState& param, DWORD index) {
  if (param.segmentPending && state.mediaParams)
    state.mediaParams->FlushEnvelope(index, param.pendingStart, param.pendingEnd);
  param.pendingStart = param.pendingEnd = 0;
  param.segmentPending = FALSE;
  param.needsJump = TRUE;
  param.cachedIndex = -1;
}

void FlushAll(PluginState& state) {
  for (size_t i = 0; i < state.params.size(); ++i) Flush(state, state.params[i], static_cast<DWORD>(i));
}

// Shifts project times by timeBase, hands over one segment and widens the pending range to cover
// it, so that Flush can later name the whole span. The first segment after a flush sets the start;
// the end only grows.
void Send(PluginState& state, ParamState& param, DWORD index, int64_t start, int64_t end, float from, float to,
          MP_CURVE_TYPE curve) {
  MP_ENVELOPE_SEGMENT segment{};
  segment.rtStart = start + state.timeBase;
  segment.rtEnd = end + state.timeBase;
  segment.valStart = from;
  segment.valEnd = to;
  segment.iCurve = curve;
  segment.flags = 0;
  if (state.mediaParams) state.mediaParams->AddEnvelope(index, 1, &segment);
  if (!param.segmentPending) param.pendingStart = segment.rtStart;
  param.pendingEnd = std::max(param.pendingEnd, segment.rtEnd);
  param.segmentPending = TRUE;
  param.segment = segment;
}

// Begins a new stream. Segments of the old one are flushed first, since plug-in time counts from 0
// again and theirs could overlap the new ones. With timeBase at -start the first block begins at
// 0, and a sentUntil of 0 lets it through StreamBlock's check.
void Restart(PluginState& state, const FxAutomationOwner* owner, int64_t start, double rate) {
  FlushAll(state);
  state.sentUntil = 0;
  state.streamPosition = ToSamples(start, rate);
  state.timeBase = -start;
  state.playStart = start;
  state.streaming = TRUE;
  state.stamp = owner->envelopes ? owner->envelopes->state : 0;
  for (ParamState& param : state.params) {
    param.segment = MP_ENVELOPE_SEGMENT{};
    param.hasEnvelope = FALSE;
    param.needsJump = TRUE;
    param.cachedIndex = -1;
    param.coveredUntil = start;
  }
}

bool LoopActive(const QzTransportLoop& loop) { return loop.loopStart >= 0 && loop.loopLength > 0; }

// Places the stream time (play start plus the time played) inside the loop.
// Returns the block end in project time and sets the block start; kNoTime
// (streaming stops until the next start) when the play start lies beyond the loop.
int64_t MapIntoLoop(PluginState& state, const FxAutomationMixer* mixer, int64_t time, int64_t blockLength,
                    int64_t* blockStart) {
  const double rate = mixer && mixer->sampleRate > 0 ? mixer->sampleRate : 48000.0;
  int64_t position = time;
  int64_t end = kNoTime;
  if (mixer && LoopActive(mixer->loop)) {
    const int64_t loopStart = mixer->loop.loopStart;
    const int64_t loopEnd = loopStart + mixer->loop.loopLength;
    if (state.playStart >= loopEnd) {
      state.streaming = FALSE;
      return kNoTime;
    }
    // The modulo covers several passes: with a loop from 2 s to 5 s, a stream time of 12 s gives 2
    // + (12 - 5) % 3 = 3 s.
    if (position >= loopEnd) position = loopStart + (position - loopEnd) % mixer->loop.loopLength;
    end = loopEnd;
  }
  state.streaming = TRUE;
  state.streamPosition = ToSamples(time - state.playStart, rate);
  // Plug-in time is the time played since the start, whatever the loop did.
  const int64_t base = time - state.playStart - position;
  // Between wraps time and position move together, so the base stands still. For a loop from 2 s
  // to 5 s played from 1 s, it is -1 s at first; at stream time 12 s it is 12 - 1 - 3 = 8 s, which
  // puts position 3 s at plug-in time 11 s.
  if (base != state.timeBase) {
    // The loop wrapped: the plug-in's time runs on, the envelope starts over.
    state.timeBase = base;
    for (ParamState& param : state.params) {
      param.needsJump = TRUE;
      param.cachedIndex = -1;
      param.coveredUntil = position;
    }
  }
  if (blockStart) *blockStart = position;
  return std::min(end, position + blockLength);
}

// Limits the look-ahead: playback jumps back at the loop end, so segments past it would describe
// times it doesn't reach. A position past the loop has no limit.
int64_t LoopEnd(const FxAutomationMixer* mixer, int64_t position) {
  if (!mixer || !LoopActive(mixer->loop)) return kNoTime;
  const int64_t loopEnd = mixer->loop.loopStart + mixer->loop.loopLength;
  return position < loopEnd ? loopEnd : kNoTime;
}

bool EnvelopeOff(const Envelope* envelope) {
  return (envelope->flags & (kEnvelopeDisabled | kEnvelopeInactive)) || envelope->deletionMark;
}

// Sends segments for the window, going on from coveredUntil. An envelope that is empty, switched
// off or marked deleted is flushed instead. A segment is sent up to its own end even past the
// window, so coveredUntil may lie beyond windowEnd, and windows up to there send nothing more.
void StreamParam(PluginState& state, ParamState& param, DWORD index, Envelope* envelope, int64_t windowStart,
                 int64_t windowEnd) {
  QZEnvelopeReadProxy proxy(envelope);
  const int32_t count = proxy.GetCount();
  if (count == 0 || EnvelopeOff(envelope)) {
    Flush(state, param, index);
    return;
  }
  const tQZENVELOPE_PT* points = proxy.GetPoint(0);
  // With nothing to continue from, a zero-length jump sets the envelope's value at the window
  // start. coveredUntil then moves to that point, which after a loop wrap lies earlier than
  // before.
  if (param.needsJump || !param.segmentPending) {
    const float value = proxy.GetValueAt(windowStart);
    Send(state, param, index, windowStart, windowStart, value, value, MP_CURVE_JUMP);
    param.startValue = value;
    param.coveredUntil = windowStart;
    param.needsJump = FALSE;
  }
  int64_t t = param.coveredUntil;
  while (t < windowEnd) {
    if (t < points[0].time) {  // before the first point its value holds
      t = points[0].time;
      continue;
    }
    const int32_t i = EnvelopePoints_IndexAtTimeFrom(points, count, t, std::max(param.cachedIndex, 0));
    param.cachedIndex = i;
    if (i >= count - 1) {
      // Past the last point the value holds; a held segment before it still
      // has to reach the last value.
      const tQZENVELOPE_PT& last = points[count - 1];
      if (param.segment.valEnd != last.value || param.segment.rtEnd < last.time + state.timeBase)
        Send(state, param, index, std::max(t, last.time), std::max(t, last.time), last.value, last.value,
             MP_CURVE_JUMP);
      // Marks the parameter as covered for good: later windows skip the loop until a new jump
      // resets coveredUntil.
      t = kNoTime;
      break;
    }
    const tQZENVELOPE_PT& a = points[i];
    const tQZENVELOPE_PT& b = points[i + 1];
    if (b.time <= t) break;  // the lookup gives the last point at or before t
    // A jump can land in the middle of a segment, where the value has to be evaluated; the point's
    // own value fits only at its time.
    const float from = t == a.time ? a.value : proxy.GetValueAt(t);
    if (a.curve == kCurveHold) {
      Send(state, param, index, t, b.time, a.value, a.value, MP_CURVE_JUMP);
      t = b.time;
    } else if (a.curve == kCurveSmooth || a.curve == kCurveSharp) {
      // These two curves are sent as halves with mirrored shapes. Between points at 0 and
      // 1,000,000 the middle is 500,000: the first half runs to the evaluated middle value, and
      // the next pass of the loop sends the half up to b.
      const int64_t middle = a.time + std::llround(static_cast<double>(b.time - a.time) * 0.5);
      const MP_CURVE_TYPE first = a.curve == kCurveSmooth ? MP_CURVE_INVSQUARE : MP_CURVE_SQUARE;
      const MP_CURVE_TYPE second = a.curve == kCurveSmooth ? MP_CURVE_SQUARE : MP_CURVE_INVSQUARE;
      if (t < middle) {
        Send(state, param, index, t, middle, from, proxy.GetValueAt(middle), first);
        t = middle;
      } else {
        Send(state, param, index, t, b.time, from, b.value, second);
        t = b.time;
      }
    } else {
      Send(state, param, index, t, b.time, from, b.value, SegmentCurve(a.curve));
      t = b.time;
    }
  }
  param.coveredUntil = t;
}

// Streams the block and its look-ahead as one window and skips blocks that an earlier window
// covered. With blocks of 100,000 units and a look-ahead of 0.1 s, the first window reaches
// 1,000,000; the blocks ending at 200,000 to 1,000,000 return at once, and the one ending at
// 1,100,000 opens the next window.
void StreamBlock(PluginState& state, const FxAutomationOwner* owner, const FxAutomationMixer* mixer,
                 int64_t blockStart, int64_t blockEnd, int64_t lookAheadEnd) {
  if (blockEnd + state.timeBase <= state.sentUntil) return;
  lookAheadEnd = std::min(lookAheadEnd, blockStart + kFxAutomationLookAheadLimit);
  blockEnd = std::min(std::max(blockEnd, lookAheadEnd), LoopEnd(mixer, blockStart));
  state.sentUntil = blockEnd + state.timeBase;
  EnvelopeList* list = owner->envelopes;
  // The hasEnvelope marks are rebuilt only when the list changed: they are cleared, set again for
  // each envelope found, and parameters left unmarked with segments pending are flushed below.
  const bool changed = list->state != state.stamp;
  if (changed)
    for (ParamState& param : state.params) param.hasEnvelope = FALSE;
  for (int32_t i = 0, n = EnvelopeList_Count(list); i < n; ++i) {
    Envelope* envelope = EnvelopeList_At(list, i);
    if (!envelope || !EnvelopeKey_IsFx(envelope->typeKey) || envelope->effectSlot != state.key) continue;
    if (envelope->paramIndex < 0 || envelope->paramIndex >= static_cast<int32_t>(state.params.size())) continue;
    ParamState& param = state.params[static_cast<size_t>(envelope->paramIndex)];
    param.hasEnvelope = TRUE;
    StreamParam(state, param, static_cast<DWORD>(envelope->paramIndex), envelope, blockStart, blockEnd);
  }
  if (changed) {
    for (size_t i = 0; i < state.params.size(); ++i)
      if (state.params[i].segmentPending && !state.params[i].hasEnvelope)
        Flush(state, state.params[i], static_cast<DWORD>(i));
    state.stamp = list->state;
  }
}

// The plug-in is told to drop the callback first. It may still hold a reference of its own, so the
// callback is also disabled and answers later capture and change calls with S_FALSE.
void Unregister(PluginState& state) {
  if (state.callback) {
    IMediaParamsSetUICallback* set = nullptr;
    if (state.mediaParams &&
        SUCCEEDED(state.mediaParams->QueryInterface(kIidMediaParamsSetUICallback, reinterpret_cast<void**>(&set)))) {
      set->SetUICallback(nullptr);
      set->Release();
    }
    state.callback->SetEnabled(FALSE);
    state.callback->Release();
    state.callback = nullptr;
  }
  if (state.mediaParams) state.mediaParams->Release();
  state.mediaParams = nullptr;
  state.params.clear();
}

// Appends the new state to list, which owns it; out receives a borrowed pointer. A null params or
// info, or a plug-in that takes no UI callback, still gives a state, only without streaming or
// recording.
HRESULT Create(std::vector<std::unique_ptr<PluginState>>& list, const FxAutomationOwner* owner, int32_t key,
               IMediaParams* params, IMediaParamInfo* info, PluginState** out) {
  *out = nullptr;
  auto state = std::unique_ptr<PluginState>(new (std::nothrow) PluginState);
  if (!state) return E_OUTOFMEMORY;
  state->key = key;
  DWORD count = 0;
  if (info && SUCCEEDED(info->GetParamCount(&count))) {
    state->params.resize(count);
    for (DWORD i = 0; i < count; ++i) info->GetParamInfo(i, &state->params[i].info);
  }
  if (params) {
    params->AddRef();
    state->mediaParams = params;
    IMediaParamsSetUICallback* set = nullptr;
    if (SUCCEEDED(params->QueryInterface(kIidMediaParamsSetUICallback, reinterpret_cast<void**>(&set)))) {
      auto* callback = new (std::nothrow) CQzFxAutomation_RecordingCallback(*owner, key);
      if (callback) {
        // The object starts with a count of 0, so this reference has to exist before the plug-in
        // can add and release its own. It becomes the state's on success and is dropped if the
        // plug-in refuses.
        callback->AddRef();
        if (SUCCEEDED(set->SetUICallback(callback))) state->callback = callback;
        else callback->Release();
      }
      set->Release();
    }
  }
  *out = state.get();
  list.push_back(std::move(state));
  return S_OK;
}

// While record monitoring is live and the timeline does not play, what the
// devices play has no place on the timeline to stream automation for; a
// render to a file has its own.
bool SkippedForMonitoring(const FxAutomationMixer* mixer) {
  if (mixer && mixer->rendered) return false;
  return HostMixer_IsMonitoringLive() && !TransportClient_IsPlaying();
}

}  // namespace

// Adding, removing and starting may create or erase registry entries and are handled first. The
// other events look the state up without creating an entry. Recording and time-mapping events are
// answered before the monitoring check, so they work while streaming is skipped; what remains
// returns S_FALSE without a state.
HRESULT FxAutomation_Callback(FxAutomationMixer* mixer, const FxAutomationOwner* owner, int32_t event,
                              int32_t pluginKey, IMediaParams* params, IMediaParamInfo* info, int64_t time,
                              int32_t value1, int32_t value2, uint32_t flags) {
  if (!owner) return E_POINTER;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  const OwnerKey ownerKey = KeyOf(owner, flags);
  const double rate = mixer && mixer->sampleRate > 0 ? mixer->sampleRate : 48000.0;
  switch (event) {
    case kFxAutomationAdded: {
      auto& list = registry.owners[ownerKey];
      if (Find(list, pluginKey)) return S_OK;
      PluginState* state = nullptr;
      const HRESULT hr = Create(list, owner, pluginKey, params, info, &state);
      if (FAILED(hr) && list.empty()) registry.owners.erase(ownerKey);
      return FAILED(hr) ? hr : S_OK;
    }
    case kFxAutomationRemoved: {
      auto it = registry.owners.find(ownerKey);
      if (it == registry.owners.end()) return S_OK;
      auto& list = it->second;
      for (auto s = list.begin(); s != list.end(); ++s) {
        if ((*s)->key != pluginKey) continue;
        Unregister(**s);
        list.erase(s);
        break;
      }
      if (list.empty()) registry.owners.erase(it);
      return S_OK;
    }
    case 2:
    case 3: return S_OK;
    case 8: return S_FALSE;
    case kFxAutomationStart: {
      if (SkippedForMonitoring(mixer)) return S_FALSE;
      auto& list = registry.owners[ownerKey];
      PluginState* state = Find(list, pluginKey);
      // A bus plug-in gets its state here if it wasn't added before; a track plug-in has to be
      // added first.
      if (!state && owner->kind == kFxAutomationOwnerBus) {
        const HRESULT hr = Create(list, owner, pluginKey, params, info, &state);
        if (FAILED(hr)) return hr;
      }
      if (!state) {
        if (list.empty()) registry.owners.erase(ownerKey);
        return S_FALSE;
      }
      if (owner->envelopes) {
        Restart(*state, owner, time, rate);
        // Restart has already set the matching time base, so this only applies the loop and turns
        // streaming off when the start lies at or past the loop end.
        MapIntoLoop(*state, mixer, time, 0, nullptr);
      }
      return S_OK;
    }
    case kFxAutomationStop:
    case kFxAutomationReposition:
    case kFxAutomationBlock:
    case kFxAutomationMapTime:
    case kFxAutomationSuspendRecording:
    case kFxAutomationResumeRecording: break;
    default: return E_UNEXPECTED;
  }
  auto it = registry.owners.find(ownerKey);
  PluginState* state = it == registry.owners.end() ? nullptr : Find(it->second, pluginKey);
  switch (event) {
    case kFxAutomationSuspendRecording:
    case kFxAutomationResumeRecording:
      if (state && state->callback) state->callback->SetSuspended(event == kFxAutomationSuspendRecording);
      return S_OK;
    case kFxAutomationMapTime:
      if (state) MapIntoLoop(*state, mixer, time, 0, nullptr);
      return S_OK;
    default: break;
  }
  if (SkippedForMonitoring(mixer)) return S_FALSE;
  if (!state) return S_FALSE;
  switch (event) {
    case kFxAutomationStop: FlushAll(*state); return S_OK;
    case kFxAutomationReposition: MapIntoLoop(*state, mixer, time, 0, nullptr); return S_FALSE;
    default: break;
  }
  // A block.
  if (mixer && mixer->isIdle && mixer->isIdle(mixer->context)) return S_FALSE;
  if (!owner->envelopes) return S_FALSE;
  // A block can begin a stream without a start event before it. This has to come before the
  // streaming test, since Restart sets that flag.
  if (flags & kFxAutomationFlagRestart) Restart(*state, owner, time, rate);
  if (!state->streaming) return S_FALSE;
  int64_t blockStart = time;
  const int64_t blockEnd = MapIntoLoop(*state, mixer, time, ToTime(std::max(value1, 0), rate), &blockStart);
  if (blockEnd == kNoTime) return S_FALSE;
  StreamBlock(*state, owner, mixer, blockStart, blockEnd, blockStart + ToTime(std::max(value2, 0), rate));
  return S_OK;
}

// Matches on identity alone, whatever the mode in the key. erase returns the next entry, which is
// why the iterator is advanced only on a mismatch.
void FxAutomation_ReleaseOwner(const void* identity) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (auto it = registry.owners.begin(); it != registry.owners.end();) {
    if (it->first.first != identity) {
      ++it;
      continue;
    }
    for (auto& state : it->second) Unregister(*state);
    it = registry.owners.erase(it);
  }
}

void FxAutomation_ReleaseAll() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (auto& [key, list] : registry.owners)
    for (auto& state : list) Unregister(*state);
  registry.owners.clear();
}

int32_t FxAutomation_StateCount() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  int32_t count = 0;
  for (auto& [key, list] : registry.owners) count += static_cast<int32_t>(list.size());
  return count;
}

LONG FxAutomation_LiveCallbackCount() { return InterlockedCompareExchange(&g_liveCallbacks, 0, 0); }


// The recording callback.

CQzFxAutomation_RecordingCallback::CQzFxAutomation_RecordingCallback(const FxAutomationOwner& owner,
                                                                     int32_t pluginKey)
    : QzRefCounted(0), owner_(owner), pluginKey_(pluginKey) {
  // owner_ is a copy, but the envelope list and automation interface in it are plain pointers
  // without a reference. They must outlive the callback, or it must be disabled first, as
  // Unregister does.
  InterlockedIncrement(&g_liveCallbacks);
}

CQzFxAutomation_RecordingCallback::~CQzFxAutomation_RecordingCallback() { InterlockedDecrement(&g_liveCallbacks); }

HRESULT STDMETHODCALLTYPE CQzFxAutomation_RecordingCallback::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidMediaParamsUICallback)) {
    *out = static_cast<IMediaParamsUICallback*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CQzFxAutomation_RecordingCallback::AddRef() { return Add(); }

ULONG STDMETHODCALLTYPE CQzFxAutomation_RecordingCallback::Release() { return Drop(); }

// Gate for the capture and change calls. Once it has passed, both owner pointers are known to be
// set, so the callers use them without a check.
BOOL CQzFxAutomation_RecordingCallback::Active() const {
  return enabled_ && !suspended_ && owner_.envelopes && owner_.automation &&
         GetCurrentThreadId() == Transport_GetAppGUIThreadID();
}

namespace {

Envelope* FindParamEnvelope(const EnvelopeList* list, int32_t pluginKey, DWORD param) {
  return FxAutomation_FindParamEnvelope(list, pluginKey, param);
}

}  // namespace

Envelope* FxAutomation_FindParamEnvelope(const EnvelopeList* list, int32_t pluginKey, DWORD param) {
  for (int32_t i = 0, n = EnvelopeList_Count(list); i < n; ++i) {
    Envelope* e = EnvelopeList_At(list, i);
    if (e && EnvelopeKey_IsFx(e->typeKey) && e->effectSlot == pluginKey &&
        e->paramIndex == static_cast<int32_t>(param) && !e->deletionMark)
      return e;
  }
  return nullptr;
}

// Begins (touched TRUE) or ends a touch for each listed parameter. One without an envelope, or
// whose type key has no mapping, is passed over and the rest still run.
HRESULT CQzFxAutomation_RecordingCallback::Capture(DWORD count, const DWORD* params, BOOL touched) {
  if (!Active()) return S_FALSE;
  if (count && !params) return E_POINTER;
  if (touched) firstChange_ = TRUE;
  for (DWORD i = 0; i < count; ++i) {
    const Envelope* e = FindParamEnvelope(owner_.envelopes, pluginKey_, params[i]);
    int32_t type = 0, index = 0;
    if (!e || FAILED(Automation_MapParamToEnvelopeType(e->typeKey, &type, &index))) continue;
    owner_.automation->TouchAtCursor(type, index, kRecordSource, touched, FALSE);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQzFxAutomation_RecordingCallback::ParamsBeginCapture(DWORD count, DWORD* params) {
  return Capture(count, params, TRUE);
}

HRESULT STDMETHODCALLTYPE CQzFxAutomation_RecordingCallback::ParamsEndCapture(DWORD count, DWORD* params) {
  return Capture(count, params, FALSE);
}

HRESULT STDMETHODCALLTYPE CQzFxAutomation_RecordingCallback::ParamsChanged(DWORD count, DWORD* params,
                                                                           MP_DATA* values) {
  if (!Active()) return S_FALSE;
  if (count && (!params || !values)) return E_POINTER;
  for (DWORD i = 0; i < count; ++i) {
    const Envelope* e = FindParamEnvelope(owner_.envelopes, pluginKey_, params[i]);
    int32_t type = 0, index = 0;
    if (!e || FAILED(Automation_MapParamToEnvelopeType(e->typeKey, &type, &index))) continue;
    // The flag stands for the whole slot, so the plug-in's remaining parameters are left too.
    if (e->flags & kEnvelopeDisabled) break;
    firstChange_ = FALSE;
    // std::clamp needs its lower bound first, so the limits are sorted in case they are reversed.
    // With minimum 1 and maximum 0, a value of 1.5 becomes 1.
    const float value = std::clamp(values[i], std::min(e->minimum, e->maximum), std::max(e->minimum, e->maximum));
    owner_.automation->SetValueAtCursor(type, index, kRecordSource, value, FALSE);
  }
  EnvelopeList_Invalidate(owner_.envelopes);
  // Paces a plug-in that reports continuously ("Automation record rate limiting (ms)").
  const int32_t pause = g_appPrefs.automationRecordRateLimitMs;
  // A negative setting skips the pause; 0 still calls Sleep, which gives up the rest of the time
  // slice.
  if (pause >= 0) Sleep(static_cast<DWORD>(pause));
  return S_OK;
}
