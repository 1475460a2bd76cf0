#include "kernel/audio/qztimestretch.h"

#include <numbers>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include "kernel/audio/qzaudiosamples.h"

namespace {

constexpr double kMinFactor = 1.0 / 16.0;
constexpr double kMaxFactor = 16.0;
constexpr int32_t kMillisecondsPerSecond = 1000;
constexpr int32_t kMinWindowFrames = 64;
// Window lengths (ms) by stretch mode; a mode outside a table takes its first entry.
constexpr int32_t kClassicWindowMs[] = {40, 20, 30, 60, 80, 120};
constexpr int32_t kSmoothWindowMs[] = {80, 40, 60, 100, 120};
// How far a piece may move from its nominal place, as a share of the window:
// the least share, and what the quality adds on top of it.
constexpr double kSearchShareLeast = 0.10;
constexpr double kSearchShareByQuality = 0.40;
constexpr double kSmoothSearchBoost = 1.25;
constexpr double kEnergyFloor = 1e-20;

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

class TimeStretcher final : public IQzTimeStretchWorker {
 public:
  explicit TimeStretcher(int32_t type) : type_(type) {}

  HRESULT Setup(const WAVEFORMATEX* format, double timeFactor, double pitchFactor, double, BOOL, int32_t mode,
                float quality) override {
    ready_ = false;
    Reset();
    // Refused, it still fills the pulls of a format it was given with silence.
    channels_ = format ? format->nChannels : 0;
    if (!format || QzAudio_GetSampleType(format) != QZSAMPLE_FLOAT32 || format->nChannels == 0 ||
        format->nSamplesPerSec == 0)
      return E_INVALIDARG;
    if (!(timeFactor >= kMinFactor && timeFactor <= kMaxFactor) || pitchFactor != 1.0) return E_INVALIDARG;
    const bool smooth = type_ == QZTIMESTRETCH_SMOOTH;
    const int32_t* table = smooth ? kSmoothWindowMs : kClassicWindowMs;
    const int32_t entries = smooth ? int32_t(std::size(kSmoothWindowMs)) : int32_t(std::size(kClassicWindowMs));
    const int32_t ms = mode >= 0 && mode < entries ? table[mode] : table[0];
    int32_t window = int32_t(int64_t(format->nSamplesPerSec) * ms / kMillisecondsPerSecond);
    window = std::max(kMinWindowFrames, window & ~1);
    const double q = std::clamp(double(quality), 0.0, 1.0);
    double share = kSearchShareLeast + kSearchShareByQuality * q;
    if (smooth) share *= kSmoothSearchBoost;
    channels_ = format->nChannels;
    factor_ = timeFactor;
    window_ = window;
    hop_ = window / 2;
    analysisHop_ = hop_ / timeFactor;
    search_ = std::max(1, int32_t(window * share));
    try {
      // The second half mirrors the first so that two half-overlapping
      // windows add up to one.
      shape_.assign(size_t(window_), 0.0f);
      for (int32_t i = 0; i < hop_; ++i) {
        shape_[size_t(i)] = float(0.5 - 0.5 * std::cos(std::numbers::pi * i / hop_));
        shape_[size_t(i + hop_)] = 1.0f - shape_[size_t(i)];
      }
      overlap_.assign(size_t(hop_) * channels_, 0.0f);
      continuation_.assign(size_t(hop_) * channels_, 0.0f);
      hopOut_.assign(size_t(hop_) * channels_, 0.0f);
      cache_.reserve(size_t(GetMaxReadFrames()) * channels_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    ready_ = true;
    return S_OK;
  }

  HRESULT Process(IQzTimeStretchSource* source, int64_t position, int32_t frames, float* out) override {
    if (!out || frames < 0) return E_POINTER;
    if (!ready_ || !source) {
      std::memset(out, 0, sizeof(float) * size_t(frames) * std::max<uint32_t>(channels_, 1));
      return ready_ ? E_POINTER : S_OK;
    }
    if (position != next_) Seek(source, position);
    HRESULT last = S_OK;
    for (int32_t done = 0; done < frames;) {
      const int64_t at = position + done;
      if (!hopValid_ || at < hopStart_ || at >= hopStart_ + hop_) {
        const HRESULT hr = LayNext(source);
        if (FAILED(hr)) last = hr;
        continue;
      }
      const int32_t n = int32_t(std::min<int64_t>(frames - done, hopStart_ + hop_ - at));
      std::memcpy(out + size_t(done) * channels_, hopOut_.data() + size_t(at - hopStart_) * channels_,
                  sizeof(float) * size_t(n) * channels_);
      done += n;
    }
    next_ = position + frames;
    return last;
  }

  int32_t GetMaxReadFrames() const override { return window_ + 2 * search_; }
  double GetTimeFactor() const override { return factor_; }

  void Reset() override {
    next_ = std::numeric_limits<int64_t>::min();
    hopValid_ = false;
    havePiece_ = false;
    cacheFrames_ = 0;
  }

 private:
  // Starts over at output frame `position`: the piece before the hop that
  // holds it is laid first (its own hop is not heard), so that the hop is
  // whole and its piece fits the one before.
  void Seek(IQzTimeStretchSource* source, int64_t position) {
    Reset();
    frame_ = FloorDiv(position, hop_) - 1;
    LayNext(source);
    hopValid_ = false;
  }

  int64_t Nominal(int64_t frame) const { return int64_t(std::llround(double(frame) * analysisHop_)); }

  // The input frames [from, to) in the cache; what was read before and is still needed stays.
  HRESULT Fetch(IQzTimeStretchSource* source, int64_t from, int64_t to) {
    const int64_t end = cacheStart_ + cacheFrames_;
    if (cacheFrames_ > 0 && from >= cacheStart_ && to <= end) return S_OK;
    int64_t readFrom = from;
    if (cacheFrames_ > 0 && from >= cacheStart_ && from < end) {
      const size_t keep = size_t(end - from) * channels_;
      std::memmove(cache_.data(), cache_.data() + size_t(from - cacheStart_) * channels_, keep * sizeof(float));
      readFrom = end;
    }
    cacheStart_ = from;
    cacheFrames_ = to - from;
    cache_.resize(size_t(cacheFrames_) * channels_);
    return source->ReadInput(readFrom, int32_t(to - readFrom), cache_.data() + size_t(readFrom - from) * channels_);
  }

  const float* Input(int64_t frame) const { return cache_.data() + size_t(frame - cacheStart_) * channels_; }

  // How well the piece at input frame `at` continues the last piece: its
  // correlation with the continuation over its energy.
  double Fit(int64_t at) const {
    const float* y = Input(at);
    const float* x = continuation_.data();
    const size_t samples = size_t(hop_) * channels_;
    double cross = 0, energy = 0;
    for (size_t i = 0; i < samples; ++i) {
      cross += double(x[i]) * y[i];
      energy += double(y[i]) * y[i];
    }
    return cross / std::sqrt(energy + kEnergyFloor);
  }

  // Lays piece frame_ at output frame frame_ x hop: the hop from there is finished.
  HRESULT LayNext(IQzTimeStretchSource* source) {
    const int64_t nominal = Nominal(frame_);
    const int32_t reach = havePiece_ ? search_ : 0;
    const HRESULT hr = Fetch(source, nominal - reach, nominal + reach + window_);
    int64_t at = nominal;
    if (havePiece_) {
      // The nearest best place wins; a farther one only when it fits strictly better.
      double best = Fit(at);
      for (int32_t d = 1; d <= search_; ++d)
        for (const int64_t candidate : {nominal - d, nominal + d}) {
          const double fit = Fit(candidate);
          if (fit > best) best = fit, at = candidate;
        }
    }
    const float* in = Input(at);
    const uint32_t c = channels_;
    for (int32_t i = 0; i < hop_; ++i) {
      const float rise = shape_[size_t(i)], fall = shape_[size_t(i + hop_)];
      for (uint32_t k = 0; k < c; ++k) {
        const size_t s = size_t(i) * c + k;
        const float head = in[s], tail = in[size_t(i + hop_) * c + k];
        hopOut_[s] = (havePiece_ ? overlap_[s] : 0.0f) + rise * head;
        overlap_[s] = fall * tail;
        continuation_[s] = tail;
      }
    }
    hopStart_ = frame_ * hop_;
    hopValid_ = true;
    havePiece_ = true;
    ++frame_;
    return hr;
  }

  int32_t type_;
  bool ready_ = false;
  uint32_t channels_ = 0;
  double factor_ = 1.0;
  int32_t window_ = 0;
  int32_t hop_ = 0;            // output frames between pieces (half a window)
  double analysisHop_ = 0;     // input frames between the pieces' nominal places
  int32_t search_ = 0;
  std::vector<float> shape_;
  int64_t next_ = 0;           // the output frame the next pull continues from
  int64_t frame_ = 0;          // the next piece to lay
  bool havePiece_ = false;
  std::vector<float> overlap_;       // the last piece's second half, windowed
  std::vector<float> continuation_;  // the input under it, as it is
  std::vector<float> hopOut_;        // output [hopStart_, hopStart_ + hop_)
  int64_t hopStart_ = 0;
  bool hopValid_ = false;
  std::vector<float> cache_;         // input [cacheStart_, cacheStart_ + cacheFrames_)
  int64_t cacheStart_ = 0;
  int64_t cacheFrames_ = 0;
};

}  // namespace

HRESULT QzTimeStretch_CreateTimeStretchWorker(int32_t type, IQzTimeStretchWorker** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (type != QZTIMESTRETCH_CLASSIC && type != QZTIMESTRETCH_SMOOTH && type != QZTIMESTRETCH_PLAIN)
    return E_INVALIDARG;
  *out = new (std::nothrow) TimeStretcher(type);
  return *out ? S_OK : E_OUTOFMEMORY;
}

BOOL QzTimeStretch_SupportsPitch(int32_t, int32_t) { return FALSE; }
