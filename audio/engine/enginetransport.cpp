#include "audio/engine/enginetransport.h"

#include <algorithm>
#include <vector>

#include "audio/engine/audiomixer.h"
#include "audio/engine/engine.h"
#include "audio/engine/enginemixdown.h"
#include "audio/engine/enginemonitor.h"
#include "audio/engine/graph/liveloop.h"
#include "audio/engine/metronome.h"
#include "framework/appprefs.h"
#include "kernel/transport/qztransportclock.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"

namespace {
volatile LONG g_mixing = 0;
// Set while the transport runs at another rate than 1 (a wind or a scrub):
// the mix is not heard, and its meter readings were let go once.
volatile LONG g_unmixedRate = 0;
// The metronome node's buffer; the clock runs the hook on its one thread.
std::vector<float> g_clicks;

// The loop live playback goes round in samples, for the metronome's short-loop rule.
MetronomeLoop RunningLoop() {
  MetronomeLoop loop = {0, 0, 0};
  QzTransportLoop record = {};
  if (LiveLoop_Get(&record)) {
    loop.looping = 1;
    loop.start = Transport_TimeToSamples(record.loopStart);
    loop.length = Transport_TimeToSamples(record.loopLength);
  }
  return loop;
}

// Adds the metronome node to the block: clicks while the switch is on, and
// always over the count-in's first `counting` frames (the count-in asks for them).
void MixMetronome(const QZPROJECT* project, float* buffer, uint32_t frames, uint32_t channels, int64_t timeline,
                  uint32_t counting) {
  CQZAudio5Engine* engine = AudioEngine_Current();
  Metronome* metronome = engine ? engine->GetMetronome() : nullptr;
  if (!metronome || (!counting && !g_appPrefs.metronomeActive)) return;
  WAVEFORMATEX node = {};
  node.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  node.nChannels = WORD(channels);
  node.nSamplesPerSec = Transport_GetSampleRate();
  node.wBitsPerSample = 32;
  node.nBlockAlign = WORD(channels * sizeof(float));
  node.nAvgBytesPerSec = node.nSamplesPerSec * node.nBlockAlign;
  g_clicks.resize(size_t(frames) * channels);
  const MetronomeLoop loop = RunningLoop();
  const struct {
    uint32_t first, count;
    int32_t* active;
  } parts[] = {{0, counting, nullptr}, {counting, frames - counting, &g_appPrefs.metronomeActive}};
  for (const auto& part : parts) {
    if (!part.count) continue;
    float* clicks = g_clicks.data() + size_t(part.first) * channels;
    const int32_t made = Metronome_Mix(metronome, &project->time, &node, clicks, timeline + part.first,
                                       int32_t(part.count), &loop, part.active);
    if (made <= 0) continue;
    float* out = buffer + size_t(part.first) * channels;
    for (size_t i = 0; i < size_t(made) * channels; ++i) out[i] += clicks[i];
  }
}

// A block of the master at timeline sample `position` (the count-in's frames
// are not part of it), mixed at `speed`: a wind or a scrub is heard at its
// speed; beyond the speed bounds nothing is, and the meter readings go once.
bool MixMaster(QZPROJECT* project, double speed, int64_t position, float* buffer, int32_t frames,
               int32_t channels) {
  if (speed != 1.0 && !AudioMixer_SpeedInBounds(speed)) {
    if (!InterlockedExchange(&g_unmixedRate, 1)) EngineMixdown_ClearMeters();
    return false;
  }
  InterlockedExchange(&g_unmixedRate, 0);
  InterlockedExchange(&g_mixing, 1);
  const HRESULT hr = EngineMixdown_RenderLive(project, position, buffer, frames, channels, speed);
  // A mix that cannot be made (its plan or mixer, a failing read) is told
  // to the user once, and the transport stops.
  if (FAILED(hr)) AudioEngine_ReportError(hr);
  return true;
}

// The services of live playback behind the mixer graph's messages.
AudioMixerDestinations Destinations(void*, QZPROJECT* project) {
  AudioMixerDestinations counts;
  // The master is always there, whatever the project's mixer holds.
  counts.buses = std::max(1, Project_GetBusListCount(project) + Project_GetBusCount(project));
  counts.fxSends = Project_GetFxSendCount(project);
  switch (Project_GetMasterBusMode(project)) {
    case 1: counts.masterPairs = 1; break;
    case 2:
    case 3: counts.masterPairs = 3; break;
    case 4: counts.masterPairs = 4; break;
    default: counts.masterPairs = 0; break;
  }
  return counts;
}

HRESULT StartPlayback(void*, QZPROJECT*, int64_t, bool) {
  // The first block mixed builds the run's plan and mixer afresh.
  EngineTransport_EndPlayback();
  return S_OK;
}

// The play's mix ends, and with it the loop it went round (a start or a cue reads the next one).
void StopPlayback(void*, QZPROJECT*) {
  EngineTransport_EndPlayback();
  LiveLoop_Set(QZT_NO_LOOP);
}

// The engine keeps the output's latency, and a play in hand renders ahead by it from now on.
void SetLatency(void*, int64_t latency, int32_t bufferCount) {
  if (CQZAudio5Engine* engine = AudioEngine_Current()) engine->SetOutputLatency(latency, bufferCount);
  EngineMixdown_SetOutputLatency(latency);
}

// The loop point of a start, cue or change: the play's mixer lays its next
// chunks round it (it reads the record at every chunk).
void SetLoop(void*, QZPROJECT*, const QzTransportLoop& loop) { LiveLoop_Set(loop); }

// No plan is left that was built before the envelopes now waiting were let
// go: neither a play's or a render's nor record monitoring's.
BOOL NothingReadsEnvelopes(void*) { return !EngineTransport_ReadsEnvelopes(); }

void FreeDeferredEnvelopes(void*) { Envelope_FlushDeferredWhen(&NothingReadsEnvelopes, nullptr); }

// Record monitoring while the timeline stands; a failure to start is told once.
void StartMonitoring(void*, QZPROJECT* project, int64_t position) {
  const HRESULT hr = EngineMonitor_Start(project, position);
  if (FAILED(hr)) AudioEngine_ReportError(hr);
}

void StopMonitoring(void*, QZPROJECT*) { EngineMonitor_Stop(); }

void SilenceTracks(void*, QZPROJECT*, bool silenced) {
  if (silenced) EngineMixdown_ClearMeters();
}

// The master's node carries the output block; the buses and FX sends are
// mixed into it in the same pass, so their nodes produce nothing of their own.
int32_t Mix(void*, QZPROJECT* project, int32_t message, const AudioMixerNode& node, float* buffer, int32_t frames) {
  if (message != AUDIOMIXER_MSG_MIX_BUS || node.index != 0 || !buffer || frames <= 0) return AUDIOMIXER_NOTHING;
  const int32_t channels = node.format.nChannels;
  if (channels <= 0) return AUDIOMIXER_NOTHING;
  return MixMaster(project, node.speed, node.position, buffer, frames, channels) ? frames : AUDIOMIXER_NOTHING;
}

// The metronome node adds its clicks onto the block it is given.
int32_t Other(void*, QZPROJECT* project, int32_t message, const AudioMixerNode& node, float* buffer, int32_t frames) {
  switch (message) {
    case AUDIOMIXER_MSG_METRONOME:
      break;
    case AUDIOMIXER_MSG_BUS_OUTPUT_38:
    case AUDIOMIXER_MSG_BUS_OUTPUT_40:
    case AUDIOMIXER_MSG_BUS_OUTPUT_42:
    case AUDIOMIXER_MSG_BUS_OUTPUT_44:
      return frames;  // the engine's own pass processes the bus outputs
    default:
      return AUDIOMIXER_NOTHING;
  }
  if (!buffer || frames <= 0 || node.speed != 1.0 || node.format.nChannels == 0) return AUDIOMIXER_NOTHING;
  MixMetronome(project, buffer, uint32_t(frames), node.format.nChannels, node.position,
               uint32_t(std::clamp(node.countIn, 0, frames)));
  return frames;
}

const AudioMixerServices kLiveServices = [] {
  AudioMixerServices services;
  services.destinations = &Destinations;
  services.startPlayback = &StartPlayback;
  services.stopPlayback = &StopPlayback;
  services.setLatency = &SetLatency;
  services.setLoop = &SetLoop;
  services.freeDeferredEnvelopes = &FreeDeferredEnvelopes;
  services.startMonitoring = &StartMonitoring;
  services.stopMonitoring = &StopMonitoring;
  services.silenceTracks = &SilenceTracks;
  services.mix = &Mix;
  services.other = &Other;
  return services;
}();

}  // namespace

const AudioMixerServices& EngineTransport_Services() { return kLiveServices; }

void EngineTransport_RenderHook(void* context, float* buffer, uint32_t frames, uint32_t channels, int64_t timeline,
                                int64_t stream) {
  auto* slot = static_cast<QZPROJECT* volatile*>(context);
  QZPROJECT* project = slot ? *slot : nullptr;
  if (!project) return;
  // No graph messages come with the hook's blocks: the loop is the transport's as it stands.
  LiveLoop_TakeFromTransport();
  const double speed = Transport_GetPlaySpeed();
  // The count-in's frames come first: before them the project is silent.
  const int64_t countIn = Transport_GetCountInSamples();
  const uint32_t counting = uint32_t(std::clamp<int64_t>(countIn - stream, 0, frames));
  if (counting < frames) {
    if (!MixMaster(project, counting ? 1.0 : speed, timeline + counting, buffer + size_t(counting) * channels,
                   static_cast<int32_t>(frames - counting), static_cast<int32_t>(channels)))
      return;
  } else if (speed != 1.0) {
    return;
  }
  // The clicks sit on the timeline at normal speed: a wind plays none.
  if (speed == 1.0 || counting) MixMetronome(project, buffer, frames, channels, timeline, counting);
}

bool EngineTransport_ReadsEnvelopes() { return EngineMixdown_InHand() || EngineMonitor_IsRunning(); }

void EngineTransport_EndPlayback() {
  if (InterlockedExchange(&g_mixing, 0)) EngineMixdown_Reset();
}
