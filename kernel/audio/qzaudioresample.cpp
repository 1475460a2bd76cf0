#include "kernel/audio/qzaudioresample.h"

#include <numbers>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "kernel/base/qzcpu.h"

namespace {

constexpr double kMinRatio = 1.0 / 256.0;
constexpr double kMaxRatio = 256.0;
constexpr uint32_t kMaxChannels = 32;
// Coefficient rows are padded at their start to a multiple of this many taps.
constexpr int32_t kRowAlign = 8;
// A ratio of two whole numbers with a denominator up to this many has a row
// for each of its phases; another ratio interpolates between table phases.
constexpr int64_t kMostExactPhases = 2048;
constexpr double kRationalTolerance = 1e-9;
// An origin this close to a phase of an exact ratio is that phase.
constexpr double kOriginSnap = 1e-6;
// Fewest table phases per input frame of an interpolated ratio.
constexpr int32_t kFewestPhases = 16;

// Filter design per quality: zero crossings each side, Kaiser beta, the
// cutoff as a share of the lower Nyquist frequency, table points per input
// frame of an interpolated ratio. Each holds the passband the header promises
// (measured against the exact signal over long sweeps in the tests).
struct FilterDesign {
  int32_t zeroCrossings;
  double beta;
  double rolloff;
  int32_t phases;
};
constexpr FilterDesign kPreview = {8, 6.0, 0.85, 256};
constexpr FilterDesign kGood = {32, 10.5, 0.92, 512};
constexpr FilterDesign kBest = {64, 12.0, 0.96, 1024};

const FilterDesign& DesignOf(int32_t quality) {
  if (quality <= QZRESAMPLE_QUALITY_PREVIEW) return kPreview;
  if (quality >= QZRESAMPLE_QUALITY_BEST) return kBest;
  return kGood;
}

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  const double q = x * x / 4.0;
  for (int k = 1; k < 64 && term > sum * 1e-17; ++k) {
    term *= q / (double(k) * k);
    sum += term;
  }
  return sum;
}

// The ratio's input frames per output frame as num / den in lowest terms with
// a small denominator, when it is one.
bool RationalStep(double step, int64_t* num, int64_t* den) {
  for (int64_t d = 1; d <= kMostExactPhases; ++d) {
    const double n = std::round(step * double(d));
    if (n >= 1.0 && std::fabs(step * double(d) - n) < kRationalTolerance * double(d)) {
      *num = int64_t(n);
      *den = d;
      return true;
    }
  }
  return false;
}

// Sum of row[i] x data[i] for i < n (n a multiple of kRowAlign).
float DotSse(const float* row, const float* data, int32_t n) {
  __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
  for (int32_t i = 0; i < n; i += 8) {
    a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(row + i), _mm_loadu_ps(data + i)));
    b = _mm_add_ps(b, _mm_mul_ps(_mm_loadu_ps(row + i + 4), _mm_loadu_ps(data + i + 4)));
  }
  a = _mm_add_ps(a, b);
  a = _mm_add_ps(a, _mm_movehl_ps(a, a));
  a = _mm_add_ss(a, _mm_shuffle_ps(a, a, 1));
  return _mm_cvtss_f32(a);
}

__attribute__((target("avx2,fma"))) float DotFma(const float* row, const float* data, int32_t n) {
  __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps();
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    a = _mm256_fmadd_ps(_mm256_loadu_ps(row + i), _mm256_loadu_ps(data + i), a);
    b = _mm256_fmadd_ps(_mm256_loadu_ps(row + i + 8), _mm256_loadu_ps(data + i + 8), b);
  }
  if (i < n) a = _mm256_fmadd_ps(_mm256_loadu_ps(row + i), _mm256_loadu_ps(data + i), a);
  a = _mm256_add_ps(a, b);
  __m128 s = _mm_add_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
  s = _mm_add_ps(s, _mm_movehl_ps(s, s));
  s = _mm_add_ss(s, _mm_shuffle_ps(s, s, 1));
  return _mm_cvtss_f32(s);
}

using DotFunction = float (*)(const float*, const float*, int32_t);

DotFunction PickDot() {
  const DWORD cpu = QzGetCPUSupport(QZCPU_AVX2);
  return (cpu & QZCPU_AVX2) ? &DotFma : &DotSse;
}

}  // namespace

struct QzResampler {
  QzSampleType type = QZSAMPLE_NONE;
  uint32_t channels = 0;
  double ratio = 1.0;
  double step = 1.0;          // input frames per output frame
  int32_t quality = 0;
  int32_t halfLength = 0;     // taps each side of the centre
  int32_t taps = 0;           // 2 x halfLength
  int32_t rowLength = 0;      // taps rounded up to kRowAlign, the padding first
  double cutoff = 0.0;        // of the input's Nyquist frequency
  double beta = 0.0;
  double windowNorm = 1.0;    // the window's value at its centre before scaling
  int32_t designPhases = 0;
  // A ratio of whole numbers: output frame j lies at input time
  // (phase0 + j x num) / den, each of the den phases with its row.
  bool rational = false;
  int64_t num = 0, den = 0;
  std::vector<float> exactRows;
  // Any other ratio, or an origin off the ratio's phases: output frame j lies
  // at origin + j x step, between two of `phases` + 1 table rows.
  int32_t phases = 0;
  std::vector<float> tableRows;
  bool exact = false;         // the run uses exactRows
  int64_t phase0 = 0;
  double origin = 0.0;        // input time of output frame 0, 0 <= origin < 1
  // The input as float, one plane per channel, from bufferStart on; the
  // first `pad` frames of a plane lie before the history the API names.
  std::vector<std::vector<float>> planes;
  int32_t pad = 0;
  int64_t bufferStart = 0;    // input index of planes[c][0]
  int64_t fed = 0;            // input index of the next frame given
  int64_t made = 0;           // index of the next output frame
  std::vector<float> convert; // scratch for type conversion
  QzAudioCopyFunction toFloat = nullptr;
  QzAudioCopyFunction fromFloat = nullptr;
  DotFunction dot = nullptr;

  // The kernel at x input frames from the output time.
  double Kernel(double x) const {
    const double w = x / halfLength;
    if (!(std::fabs(w) < 1.0)) return 0.0;
    const double window = BesselI0(beta * std::sqrt(1.0 - w * w)) / windowNorm;
    const double arg = std::numbers::pi * cutoff * x;
    const double sinc = x == 0.0 ? 1.0 : std::sin(arg) / arg;
    return cutoff * sinc * window;
  }

  // The row of an output time `fraction` past an input frame n0: tap i of the
  // row (after the padding) weighs input frame n0 - halfLength + 1 + i.
  void FillRow(float* row, double fraction) const {
    const int32_t lead = rowLength - taps;
    std::fill(row, row + lead, 0.0f);
    for (int32_t i = 0; i < taps; ++i) row[lead + i] = float(Kernel(fraction + double(halfLength - 1 - i)));
  }

  HRESULT Design(QzSampleType t, uint32_t c, double r, int32_t q) {
    if (!QzAudio_SampleBytes(t) || c == 0 || c > kMaxChannels || !(r >= kMinRatio) || !(r <= kMaxRatio))
      return E_INVALIDARG;
    const FilterDesign& d = DesignOf(q);
    const double narrow = r < 1.0 ? r : 1.0;
    const int32_t half = int32_t(std::ceil(d.zeroCrossings / narrow));
    halfLength = half;
    taps = 2 * half;
    rowLength = (taps + kRowAlign - 1) / kRowAlign * kRowAlign;
    cutoff = narrow * d.rolloff;
    beta = d.beta;
    windowNorm = BesselI0(d.beta);
    designPhases = d.phases;
    step = 1.0 / r;
    rational = RationalStep(step, &num, &den);
    try {
      exactRows.clear();
      tableRows.clear();
      if (rational) {
        exactRows.resize(size_t(den) * rowLength);
        for (int64_t p = 0; p < den; ++p) FillRow(&exactRows[size_t(p) * rowLength], double(p) / double(den));
      }
      planes.assign(c, {});
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    type = t;
    channels = c;
    ratio = r;
    quality = q;
    pad = rowLength - taps + 1;
    toFloat = QzAudio_GetCopyFunction2(QZSAMPLE_FLOAT32, t);
    fromFloat = QzAudio_GetCopyFunction2(t, QZSAMPLE_FLOAT32);
    dot = PickDot();
    return Clear();
  }

  // The table of an interpolated run, made when a run first needs it: the
  // design's phases per input frame, fewer where the kernel is stretched.
  HRESULT NeedTable() {
    if (!tableRows.empty()) return S_OK;
    const double narrow = ratio < 1.0 ? ratio : 1.0;
    phases = std::max(kFewestPhases, int32_t(std::ceil(designPhases * narrow)));
    try {
      tableRows.resize(size_t(phases + 1) * rowLength);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    for (int32_t p = 0; p <= phases; ++p) FillRow(&tableRows[size_t(p) * rowLength], double(p) / phases);
    return S_OK;
  }

  HRESULT Clear() {
    const size_t history = size_t(halfLength + 1 + pad);
    try {
      for (std::vector<float>& plane : planes) plane.assign(history, 0.0f);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    bufferStart = -int64_t(history);
    fed = 0;
    made = 0;
    origin = 0.0;
    phase0 = 0;
    exact = rational;
    return exact ? S_OK : NeedTable();
  }

  // The input frame at or before output frame j's time.
  int64_t FloorOf(int64_t j) const {
    if (exact) return (phase0 + j * num) / den;
    return int64_t(std::floor(origin + double(j) * step));
  }

  // Input index of the last frame output frame j reads.
  int64_t LastInputOf(int64_t j) const { return FloorOf(j) + halfLength; }

  void MakeOne(int64_t j, float* out) const {
    int64_t n0;
    const float* row;
    const float* next = nullptr;
    float blend = 0.0f;
    if (exact) {
      const int64_t q = phase0 + j * num;
      n0 = q / den;
      row = &exactRows[size_t(q - n0 * den) * rowLength];
    } else {
      const double t = origin + double(j) * step;
      n0 = int64_t(std::floor(t));
      const double at = (t - double(n0)) * phases;
      const int32_t p = std::min(int32_t(at), phases - 1);
      row = &tableRows[size_t(p) * rowLength];
      next = row + rowLength;
      blend = float(at - p);
    }
    const size_t first = size_t(n0 - halfLength + 1 - (rowLength - taps) - bufferStart);
    for (uint32_t c = 0; c < channels; ++c) {
      const float* data = planes[c].data() + first;
      const float a = dot(row, data, rowLength);
      out[c] = next ? a + blend * (dot(next, data, rowLength) - a) : a;
    }
  }

  void Compact() {
    const int64_t keep = FloorOf(made) - halfLength + 1 - pad;
    const int64_t drop = keep - bufferStart;
    if (drop > 4096) {
      for (std::vector<float>& plane : planes) plane.erase(plane.begin(), plane.begin() + size_t(drop));
      bufferStart += drop;
    }
  }

  // Appends interleaved float frames to the planes.
  void Append(const float* frames, uint32_t count) {
    for (uint32_t c = 0; c < channels; ++c) {
      std::vector<float>& plane = planes[c];
      const size_t at = plane.size();
      plane.resize(at + count);
      float* to = plane.data() + at;
      for (uint32_t f = 0; f < count; ++f) to[f] = frames[size_t(f) * channels + c];
    }
  }
};

HRESULT QzAudio_Resample2OpenEx(QzSampleType type, uint32_t channels, double ratio, int32_t quality,
                                QZRESAMPLE2* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  auto* r = new (std::nothrow) QzResampler;
  if (!r) return E_OUTOFMEMORY;
  const HRESULT hr = r->Design(type, channels, ratio, quality);
  if (FAILED(hr)) {
    delete r;
    return hr;
  }
  *out = r;
  return S_OK;
}

HRESULT QzAudio_Resample2Open(const WAVEFORMATEX* source, uint32_t destinationRate, int32_t quality,
                              QZRESAMPLE2* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!source || !source->nSamplesPerSec || !destinationRate) return E_INVALIDARG;
  return QzAudio_Resample2OpenEx(QzAudio_GetSampleType(source), source->nChannels,
                                 double(destinationRate) / source->nSamplesPerSec, quality, out);
}

int32_t QzAudio_Resample2Process(QZRESAMPLE2 r, const void* input, uint32_t inputFrames, void* output,
                                 uint32_t outputFrames) {
  if (!r || (inputFrames && !input) || (outputFrames && !output)) return -1;
  const uint32_t c = r->channels;
  try {
    if (inputFrames) {
      if (r->type == QZSAMPLE_FLOAT32 && c == 1) {
        r->Append(static_cast<const float*>(input), inputFrames);
      } else {
        r->convert.resize(size_t(inputFrames) * c);
        r->toFloat(r->convert.data(), input, inputFrames * c, 1.0f);
        r->Append(r->convert.data(), inputFrames);
      }
      r->fed += inputFrames;
    }
    const bool direct = r->type == QZSAMPLE_FLOAT32;
    if (!direct) r->convert.resize(size_t(outputFrames) * c);
    float* out = direct ? static_cast<float*>(output) : r->convert.data();
    uint32_t n = 0;
    while (n < outputFrames && r->LastInputOf(r->made) < r->fed) {
      r->MakeOne(r->made, out + size_t(n) * c);
      ++r->made;
      ++n;
    }
    if (!direct && n) r->fromFloat(output, out, n * c, 1.0f);
    r->Compact();
    return int32_t(n);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

HRESULT QzAudio_Resample2Reset(QZRESAMPLE2 r) {
  if (!r) return E_INVALIDARG;
  return r->Clear();
}

HRESULT QzAudio_Resample2ResetEx(QZRESAMPLE2 r, QzSampleType type, uint32_t channels, double ratio,
                                 int32_t quality) {
  if (!r) return E_INVALIDARG;
  if (type == r->type && channels == r->channels && ratio == r->ratio && quality == r->quality) return QzAudio_Resample2Reset(r);
  return r->Design(type, channels, ratio, quality);
}

int64_t QzAudio_Resample2GetSrcFromDst(QZRESAMPLE2 r, int64_t outputFrames) {
  if (!r || outputFrames <= 0) return 0;
  const int64_t need = r->LastInputOf(r->made + outputFrames - 1) + 1 - r->fed;
  return need > 0 ? need : 0;
}

uint32_t QzAudio_Resample2GetHistoryFrames(QZRESAMPLE2 r) { return r ? uint32_t(r->halfLength + 1) : 0; }

HRESULT QzAudio_Resample2SetHistory(QZRESAMPLE2 r, const void* input, uint32_t frames) {
  if (!r || (frames && !input)) return E_INVALIDARG;
  if (r->fed != 0 || r->made != 0) return E_UNEXPECTED;
  const uint32_t room = uint32_t(r->halfLength + 1);
  const uint32_t take = frames < room ? frames : room;
  const size_t skip = size_t(frames - take) * QzAudio_SampleBytes(r->type) * r->channels;
  try {
    r->convert.resize(size_t(take) * r->channels);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  r->toFloat(r->convert.data(), static_cast<const uint8_t*>(input) + skip, take * r->channels, 1.0f);
  // The history's last frames end where the input begins.
  const size_t at = r->planes[0].size() - take;
  for (uint32_t c = 0; c < r->channels; ++c)
    for (uint32_t f = 0; f < take; ++f) r->planes[c][at + f] = r->convert[size_t(f) * r->channels + c];
  return S_OK;
}

void QzAudio_Resample2Close(QZRESAMPLE2 r) { delete r; }

HRESULT QzAudio_Resample2SetOrigin(QZRESAMPLE2 r, double origin) {
  if (!r || !(origin >= 0.0) || !(origin < 1.0)) return E_INVALIDARG;
  if (r->fed != 0 || r->made != 0) return E_UNEXPECTED;
  if (r->rational) {
    // On one of the ratio's phases the run stays exact.
    const double at = origin * double(r->den);
    const double phase = std::round(at);
    if (std::fabs(at - phase) < kOriginSnap && phase < double(r->den)) {
      r->exact = true;
      r->phase0 = int64_t(phase);
      r->origin = phase / double(r->den);
      return S_OK;
    }
    const HRESULT hr = r->NeedTable();
    if (FAILED(hr)) return hr;
    r->exact = false;
  }
  r->origin = origin;
  return S_OK;
}
