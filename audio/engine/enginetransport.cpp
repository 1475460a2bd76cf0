#include "audio/engine/enginetransport.h"

#include <algorithm>
#include <vector>

#include "audio/engine/audiomixer.h"
#include "audio/engine/engine.h"
#include "audio/engine/enginemixdown.h"
#include "audio/engine/metronome.h"
#include "framework/appprefs.h"
#include "kernel/qztransportclock.h"
#include "model/core/project.h"

namespace {
volatile LONG g_mixing = 0;
// Set while the transport runs at another rate than 1 (a wind or a scrub):
// the mix is not heard, and its meter readings were let go once.
volatile LONG g_unmixedRate = 0;
// The metronome node's buffer; the clock runs the hook on its one thread.
std::vector<float> g_clicks;

// The loop of the running transport in samples, for the metronome's short-loop rule.
MetronomeLoop RunningLoop() {
  MetronomeLoop loop = {0, 0, 0};
  IQzInternalTransport* transport = nullptr;
  QzTransportLoop record = {};
  if (SUCCEEDED(Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport))) &&
      SUCCEEDED(transport->GetLoop(&record)) && record.active && record.loopStart >= 0 && record.loopLength > 0) {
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
  node.nSamplesPerSec = QZTRANSPORT_RATE;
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

}  // namespace

void EngineTransport_RenderHook(void* context, float* buffer, uint32_t frames, uint32_t channels, int64_t timeline,
                                int64_t stream) {
  auto* slot = static_cast<QZPROJECT* volatile*>(context);
  QZPROJECT* project = slot ? *slot : nullptr;
  if (!project) return;
  // A wind or a scrub is heard at its speed; beyond the speed bounds nothing is.
  const double speed = Transport_GetPlaySpeed();
  if (speed != 1.0 && !AudioMixer_SpeedInBounds(speed)) {
    if (!InterlockedExchange(&g_unmixedRate, 1)) EngineMixdown_ClearMeters();
    return;
  }
  InterlockedExchange(&g_unmixedRate, 0);
  // The count-in's frames come first: before them the project is silent.
  const int64_t countIn = Transport_GetCountInSamples();
  const uint32_t counting = uint32_t(std::clamp<int64_t>(countIn - stream, 0, frames));
  if (counting < frames) {
    InterlockedExchange(&g_mixing, 1);
    const HRESULT hr = EngineMixdown_RenderLive(project, timeline + counting, buffer + size_t(counting) * channels,
                                                static_cast<int32_t>(frames - counting), static_cast<int32_t>(channels),
                                                counting ? 1.0 : speed);
    // A mix that cannot be made (its plan or mixer, a failing read) is told
    // to the user once, and the transport stops.
    if (FAILED(hr)) AudioEngine_ReportError(hr);
  }
  MixMetronome(project, buffer, frames, channels, timeline, counting);
}

void EngineTransport_EndPlayback() {
  if (InterlockedExchange(&g_mixing, 0)) EngineMixdown_Reset();
}
