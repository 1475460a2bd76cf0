#include "kernel/audio/qzaudioresample.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMinRatio = 1.0 / 256.0;
constexpr double kMaxRatio = 256.0;
constexpr uint32_t kMaxChannels = 32;

// Filter design per quality: zero crossings each side, Kaiser beta, passband
// edge as a share of the lower Nyquist frequency, table points per input frame.
struct FilterDesign {
  int32_t zeroCrossings;
  double beta;
  double rolloff;
  int32_t phases;
};
constexpr FilterDesign kPreview = {8, 6.0, 0.85, 256};
constexpr FilterDesign kGood = {24, 9.0, 0.92, 512};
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

}  // namespace

struct QzResampler {
  QzSampleType type = QZSAMPLE_NONE;
  uint32_t channels = 0;
  double ratio = 1.0;
  double step = 1.0;          // input frames per output frame
  int32_t quality = 0;
  int32_t halfLength = 0;     // taps each side of the centre
  int32_t phases = 0;
  std::vector<float> table;   // h(i / phases) for i = 0 .. halfLength x phases + 1
  std::vector<float> input;   // interleaved float frames from bufferStart on
  int64_t bufferStart = 0;    // input index of input[0]
  int64_t fed = 0;            // input index of the next frame given
  int64_t made = 0;           // index of the next output frame
  double origin = 0.0;        // input time of output frame 0, 0 <= origin < 1
  std::vector<float> convert; // scratch for type conversion
  std::vector<double> accumulator;
  QzAudioCopyFunction toFloat = nullptr;
  QzAudioCopyFunction fromFloat = nullptr;

  HRESULT Design(QzSampleType t, uint32_t c, double r, int32_t q) {
    if (!QzAudio_SampleBytes(t) || c == 0 || c > kMaxChannels || !(r >= kMinRatio) ||
        !(r <= kMaxRatio))
      return E_INVALIDARG;
    const FilterDesign& d = DesignOf(q);
    const double narrow = r < 1.0 ? r : 1.0;
    const int32_t half = int32_t(std::ceil(d.zeroCrossings / narrow));
    const double cutoff = narrow * d.rolloff;  // of the input's Nyquist frequency
    try {
      table.assign(size_t(half) * d.phases + 2, 0.0f);
      accumulator.assign(c, 0.0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    const double norm = BesselI0(d.beta);
    for (size_t i = 0; i + 1 < table.size(); ++i) {
      const double x = double(i) / d.phases;
      const double w = x / half;
      const double window = w < 1.0 ? BesselI0(d.beta * std::sqrt(1.0 - w * w)) / norm : 0.0;
      const double arg = kPi * cutoff * x;
      const double sinc = x == 0.0 ? 1.0 : std::sin(arg) / arg;
      table[i] = float(cutoff * sinc * window);
    }
    type = t;
    channels = c;
    ratio = r;
    step = 1.0 / r;
    quality = q;
    halfLength = half;
    phases = d.phases;
    toFloat = QzAudio_GetCopyFunction2(QZSAMPLE_FLOAT32, t);
    fromFloat = QzAudio_GetCopyFunction2(t, QZSAMPLE_FLOAT32);
    Clear();
    return S_OK;
  }

  void Clear() {
    input.assign(size_t(halfLength + 1) * channels, 0.0f);
    bufferStart = -(halfLength + 1);
    fed = 0;
    made = 0;
    origin = 0.0;
  }

  // Input index of the last frame output frame j reads.
  int64_t LastInputOf(int64_t j) const { return int64_t(std::floor(origin + double(j) * step)) + halfLength; }

  float Tap(double x) const {
    const double a = std::fabs(x) * phases;
    const size_t i = size_t(a);
    if (i + 1 >= table.size()) return 0.0f;
    const double f = a - double(i);
    return float(table[i] + (table[i + 1] - table[i]) * f);
  }

  void MakeOne(int64_t j, float* out) {
    const double t = origin + double(j) * step;
    const int64_t n0 = int64_t(std::floor(t));
    for (uint32_t c = 0; c < channels; ++c) accumulator[c] = 0.0;
    for (int64_t k = n0 - halfLength + 1; k <= n0 + halfLength; ++k) {
      const double h = Tap(t - double(k));
      const float* frame = &input[size_t(k - bufferStart) * channels];
      for (uint32_t c = 0; c < channels; ++c) accumulator[c] += h * frame[c];
    }
    for (uint32_t c = 0; c < channels; ++c) out[c] = float(accumulator[c]);
  }

  void Compact() {
    const int64_t keep = int64_t(std::floor(origin + double(made) * step)) - halfLength + 1;
    const int64_t drop = keep - bufferStart;
    if (drop > 4096) {
      input.erase(input.begin(), input.begin() + size_t(drop) * channels);
      bufferStart += drop;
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
      const size_t at = r->input.size();
      r->input.resize(at + size_t(inputFrames) * c);
      r->toFloat(&r->input[at], input, inputFrames * c, 1.0f);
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
  r->Clear();
  return S_OK;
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
  float* at = &r->input[size_t(room - take) * r->channels];
  r->toFloat(at, static_cast<const uint8_t*>(input) + skip, take * r->channels, 1.0f);
  return S_OK;
}

void QzAudio_Resample2Close(QZRESAMPLE2 r) { delete r; }

HRESULT QzAudio_Resample2SetOrigin(QZRESAMPLE2 r, double origin) {
  if (!r || !(origin >= 0.0) || !(origin < 1.0)) return E_INVALIDARG;
  if (r->fed != 0 || r->made != 0) return E_UNEXPECTED;
  r->origin = origin;
  return S_OK;
}
