/*
 * Keeps the played frames of one timeline range in a queue between the clock's thread and a
 * writer. Begin publishes a source in a global slot, OnBlock appends to whichever source is there,
 * and End empties the slot and wakes the readers. Where both locks are needed, g_activeLock is
 * taken before the source's own lock; Read takes only the latter.
 */
#include "kernel/mixer/qzrealtimerender.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "kernel/mixer/qzplayformat.h"

struct QzRealTimeRenderSource::State {
  mutable std::mutex lock;
  std::condition_variable more;
  std::deque<float> samples;  // interleaved, QZTRANSPORT_CHANNELS a frame
  int64_t firstSample = 0;    // the range in timeline samples; last < 0: no end
  int64_t lastSample = -1;
  int64_t captured = 0;
  bool ended = false;
};

namespace {

// Guards the slot and is held for the whole of OnBlock, so End cannot drop the source while a
// block is being appended.
std::mutex g_activeLock;
QzRealTimeRenderSource* g_active = nullptr;  // one reference while begun

}  // namespace

QzRealTimeRenderSource::QzRealTimeRenderSource() : state_(new State) {}
QzRealTimeRenderSource::~QzRealTimeRenderSource() { delete state_; }

ULONG QzRealTimeRenderSource::AddRef() { return Add(); }

ULONG QzRealTimeRenderSource::Release() { return Drop(); }

HRESULT QzRealTimeRenderSource::Read(float* frames, uint32_t capacity, uint32_t* got, DWORD waitMs) {
  if (!frames || !got || capacity == 0) return E_INVALIDARG;
  *got = 0;
  std::unique_lock<std::mutex> lock(state_->lock);
  // The ended flag is part of the condition, so a reader waiting on an empty queue wakes at End
  // without sitting out its timeout.
  state_->more.wait_for(lock, std::chrono::milliseconds(waitMs),
                        [&] { return !state_->samples.empty() || state_->ended; });
  const size_t available = state_->samples.size() / QZTRANSPORT_CHANNELS;
  // Frames still queued after End are handed out first; S_FALSE comes only when none are left.
  if (available == 0) return state_->ended ? S_FALSE : S_OK;
  const size_t take = std::min<size_t>(available, capacity);
  const auto end = state_->samples.begin() + std::ptrdiff_t(take * QZTRANSPORT_CHANNELS);
  std::copy(state_->samples.begin(), end, frames);
  state_->samples.erase(state_->samples.begin(), end);
  *got = uint32_t(take);
  return S_OK;
}

int64_t QzRealTimeRenderSource::GetCapturedFrames() const {
  std::lock_guard<std::mutex> lock(state_->lock);
  return state_->captured;
}

uint32_t QzRealTimeRenderSource::GetChannels() const { return QZTRANSPORT_CHANNELS; }

HRESULT QzRealTimeRender_Begin(int64_t start, int64_t length, QzRealTimeRenderSource** source) {
  if (!source) return E_POINTER;
  *source = nullptr;
  if (start < 0) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(g_activeLock);
  if (g_active) return HRESULT_FROM_WIN32(ERROR_BUSY);
  auto* made = new (std::nothrow) QzRealTimeRenderSource;
  if (!made) return E_OUTOFMEMORY;
  made->state_->firstSample = Transport_TimeToSamples(start);
  // Any negative length means no end. The end point is converted as a whole, so at one clock rate
  // a range that starts where this one stops meets it at the same sample.
  made->state_->lastSample = length < 0 ? -1 : Transport_TimeToSamples(start + length);
  g_active = made;
  // This reference is the caller's; the slot has its own, which End releases.
  made->AddRef();
  *source = made;
  return S_OK;
}

HRESULT QzRealTimeRender_End() {
  QzRealTimeRenderSource* ended = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_activeLock);
    // Emptying the slot first means no further block can arrive once the source is marked ended.
    ended = g_active;
    g_active = nullptr;
  }
  if (!ended) return S_FALSE;
  {
    std::lock_guard<std::mutex> lock(ended->state_->lock);
    ended->state_->ended = true;
  }
  ended->state_->more.notify_all();
  // Comes last because it may destroy the source if the caller has already released it.
  ended->Release();
  return S_OK;
}

BOOL QzRealTimeRender_IsActive() {
  std::lock_guard<std::mutex> lock(g_activeLock);
  return g_active ? TRUE : FALSE;
}

void QzRealTimeRender_OnBlock(const float* buffer, uint32_t frames, uint32_t channels, int64_t timeline) {
  if (!buffer || frames == 0 || channels != QZTRANSPORT_CHANNELS) return;
  std::lock_guard<std::mutex> active(g_activeLock);
  if (!g_active) return;
  QzRealTimeRenderSource::State* state = g_active->state_;
  // Only the frames inside the render's range are kept.
  int64_t from = std::max<int64_t>(timeline, state->firstSample);
  // Clips the block to the range: 480 frames at 960 against a range of 1000 to 1200 keep 200
  // frames, starting 80 floats into the buffer.
  int64_t to = timeline + frames;
  if (state->lastSample >= 0) to = std::min(to, state->lastSample);
  if (to <= from) return;
  const float* first = buffer + (from - timeline) * channels;
  {
    std::lock_guard<std::mutex> lock(state->lock);
    state->samples.insert(state->samples.end(), first, first + (to - from) * channels);
    state->captured += to - from;
  }
  state->more.notify_one();
}
