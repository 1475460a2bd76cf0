/*
 * Runs one effect graph in place over successive blocks and keeps the effect automation in step
 * with it. next_ ties the parts together: Process compares it with the block's position to decide
 * whether the automation goes on or starts again, and StopAutomation sets it back to -1. The
 * bypass is one process-wide switch.
 */
#include "audio/engine/graph/trackfx.h"

#include <atomic>

#include "kernel/base/qzservice.h"

namespace {

constexpr double kTicksPerSecond = 1e7;

// Without installed automation: the graphs play as they stand.
struct NoAutomation final : ITrackFxAutomation {
  void Start(void*, int32_t, EnvelopeList*, CQzAudioGraph*, double, int64_t, bool) override {}
  void Block(void*, int32_t, EnvelopeList*, CQzAudioGraph*, double, int64_t, int32_t, bool) override {}
  void Stop(void*, int32_t, CQzAudioGraph*, bool) override {}
};
QzService<ITrackFxAutomation, NoAutomation> g_automation;
std::atomic<bool> g_bypass{false};

}  // namespace

ITrackFxAutomation* TrackFx_InstallAutomation(ITrackFxAutomation* automation) {
  return g_automation.Install(automation);
}

void TrackFx_SetGlobalBypass(bool on) { g_bypass.store(on, std::memory_order_relaxed); }

bool TrackFx_IsGloballyBypassed() { return g_bypass.load(std::memory_order_relaxed); }

TrackFx::TrackFx(CQzAudioGraph* graph, void* owner, EnvelopeList* envelopes, uint32_t rate, int32_t ownerKind,
                 uint32_t channels)
    : graph_(graph), owner_(owner), ownerKind_(ownerKind), envelopes_(envelopes), rate_(rate) {
  if (!graph_) return;
  graph_->AddRef();
  if (rate_ && channels) graph_->Prepare(rate_, channels);
}

TrackFx::~TrackFx() {
  // The automation is handed the graph when it stops, so the stop comes before the reference is
  // given up.
  if (!graph_) return;
  StopAutomation();
  graph_->Release();
}

void TrackFx::StopAutomation() {
  if (next_ < 0) return;
  next_ = -1;
  g_automation->Stop(owner_, ownerKind_, graph_, rendered_);
}

HRESULT TrackFx::Process(float* data, int64_t position, int32_t frames, uint32_t channels) {
  if (!graph_ || frames <= 0) return S_FALSE;
  if (!data || !rate_ || channels == 0) return E_INVALIDARG;
  if (Bypassed()) {
    StopAutomation();
    return S_FALSE;
  }
  // Rounds to the nearest tick, with the half taking the position's sign because the cast
  // truncates: frame 1 at 44100 Hz is 226.76, which gives 227.
  const int64_t time = int64_t(double(position) * kTicksPerSecond / rate_ + (position < 0 ? -0.5 : 0.5));
  ITrackFxAutomation& automation = g_automation.Get();
  if (position != next_) {
    runStart_ = time;
    automation.Start(owner_, ownerKind_, envelopes_, graph_, double(rate_), time, rendered_);
  }
  automation.Block(owner_, ownerKind_, envelopes_, graph_, double(rate_), time, frames, rendered_);
  // Moved on before the graph runs, so a block the graph fails on does not restart the automation
  // at the next one.
  next_ = position + frames;
  const HRESULT hr = graph_->ProcessInPlace(data, uint32_t(frames), channels, rate_, time - runStart_);
  return FAILED(hr) ? hr : S_OK;
}

void TrackFx::LatchBypass() {
  bypassed_ = TrackFx_IsGloballyBypassed();
  latched_ = true;
}

int32_t TrackFx::LatencyFrames() const {
  constexpr DWORD kMostFrames = 1u << 24;  // a graph claiming more is not believed
  // Compared unsigned: 0xFFFFFFFF is over the limit and gives 0, where a signed reading would give
  // -1.
  const DWORD frames = Active() ? graph_->GetProperty(QZAUDIOGRAPH_PROP_LATENCY) : 0;
  return frames <= kMostFrames ? int32_t(frames) : 0;
}
