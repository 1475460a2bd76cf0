#include "kernel/fileio/writers/mpegaudioencoder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kSampleRate = 48000;
constexpr int kWindow = 512;
constexpr int kGranules = 12;   // of three samples a band
constexpr int kParts = 3;       // of twelve samples, one scale factor each
constexpr int kUsedBands = 27;  // the allocation table of 48 kHz at 56 kbit/s a channel and more
constexpr int kHeaderBits = 32;
constexpr int kScaleFactorBits = 6;
constexpr int kSelectionBits = 2;
constexpr int kScaleFactors = 63;

// Layer II bit rates in kbit/s by index.
constexpr int kBitRates[] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};

// A quantiser class: its levels, the bits of a sample (of three samples when
// grouped) and the signal-to-noise ratio it gives.
struct QuantClass {
  int levels;
  int bits;
  bool grouped;
  double snrDb;
};
constexpr QuantClass kClasses[] = {
    {3, 5, true, 7.00},       {5, 7, true, 11.00},      {7, 3, false, 16.00},    {9, 10, true, 20.84},
    {15, 4, false, 25.28},    {31, 5, false, 31.59},    {63, 6, false, 37.75},   {127, 7, false, 43.84},
    {255, 8, false, 49.89},   {511, 9, false, 55.93},   {1023, 10, false, 61.96}, {2047, 11, false, 67.98},
    {4095, 12, false, 74.01}, {8191, 13, false, 80.03}, {16383, 14, false, 86.05}, {32767, 15, false, 92.01},
    {65535, 16, false, 98.01},
};
enum ClassIndex { k3, k5, k7, k9, k15, k31, k63, k127, k255, k511, k1023, k2047, k4095, k8191, k16383, k32767, k65535 };

// The allocation table: per band the bits of its allocation field and the
// class of each allocation (1 up; 0 codes nothing).
struct BandRow {
  int allocationBits;
  int classes[16];
};
constexpr BandRow kLowBands = {4, {0, k3, k7, k15, k31, k63, k127, k255, k511, k1023, k2047, k4095, k8191, k16383,
                                   k32767, k65535}};
constexpr BandRow kMiddleBands = {4, {0, k3, k5, k7, k9, k15, k31, k63, k127, k255, k511, k1023, k2047, k4095, k8191,
                                      k65535}};
constexpr BandRow kUpperBands = {3, {0, k3, k5, k7, k9, k15, k31, k65535}};
constexpr BandRow kTopBands = {2, {0, k3, k5, k65535}};
const BandRow& RowOf(int band) {
  if (band < 3) return kLowBands;
  if (band < 11) return kMiddleBands;
  if (band < 23) return kUpperBands;
  return kTopBands;
}
int Allocations(int band) { return (1 << RowOf(band).allocationBits) - 1; }

class MpegAudioEncoderBitWriter {
 public:
  explicit MpegAudioEncoderBitWriter(std::vector<uint8_t>* out) : out_(out) {}
  void Put(uint32_t value, int count) {
    for (int b = count - 1; b >= 0; --b) {
      current_ = uint8_t(current_ << 1 | (value >> b & 1));
      if (++filled_ == 8) {
        out_->push_back(current_);
        current_ = 0;
        filled_ = 0;
      }
    }
  }

 private:
  std::vector<uint8_t>* out_;
  uint8_t current_ = 0;
  int filled_ = 0;
};

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}
double Kaiser(double x, double shape) {
  return std::fabs(x) >= 1 ? 0.0 : BesselI0(shape * std::sqrt(1 - x * x)) / BesselI0(shape);
}
// A windowed sinc low pass of cut-off `cut` (radians a sample), centred on sample 256.
void Prototype(double cut, double shape, double* h) {
  for (int n = 0; n < kWindow; ++n) {
    const double t = n - 256;
    h[n] = (t == 0 ? cut / kPi : std::sin(cut * t) / (kPi * t)) * Kaiser(t / 256.0, shape);
  }
}
// |H|^2 at the edge of the first band over |H|^2 at 0.
double EdgePowerRatio(const double* h) {
  double re = 0, im = 0, dc = 0;
  for (int n = 0; n < kWindow; ++n) {
    re += h[n] * std::cos(kPi / 64 * n);
    im += h[n] * std::sin(kPi / 64 * n);
    dc += h[n];
  }
  return (re * re + im * im) / (dc * dc);
}
// The Kaiser window's shape: chosen by ffmpeg's decode of tones across the
// bands, where the standard synthesis window meets ours best.
constexpr double kKaiserShape = 10.8;
constexpr int kCutOffSteps = 60;

// The analysis window: the prototype low pass (a Kaiser-windowed sinc whose
// response at a band's edge is at half power, as a pseudo-QMF bank needs)
// with the sign of each 64-sample block folded in.
struct Window {
  float c[kWindow];
  float cosines[QzMpegAudioEncoder::kSubbands][64];
  Window() {
    double h[kWindow];
    // The cut-off that puts the response at the band's edge at half power.
    double low = kPi / 128, high = kPi / 32;
    for (int i = 0; i < kCutOffSteps; ++i) {
      const double cut = (low + high) / 2;
      Prototype(cut, kKaiserShape, h);
      (EdgePowerRatio(h) > 0.5 ? high : low) = cut;
    }
    Prototype((low + high) / 2, kKaiserShape, h);
    double sum = 0;
    for (double v : h) sum += v;
    // A pass band gain of two: a full-scale tone gives sub-band samples up to
    // the largest scale factor.
    for (int n = 0; n < kWindow; ++n) c[n] = float(2.0 * h[n] / sum * ((n / 64) % 2 ? -1.0 : 1.0));
    for (int k = 0; k < QzMpegAudioEncoder::kSubbands; ++k)
      for (int i = 0; i < 64; ++i) cosines[k][i] = float(std::cos((2 * k + 1) * (i - 16) * kPi / 64.0));
  }
};
const Window& AnalysisWindow() {
  static const Window window;
  return window;
}

struct ScaleTable {
  float factor[kScaleFactors];
  ScaleTable() {
    for (int i = 0; i < kScaleFactors; ++i) factor[i] = float(std::pow(2.0, 1.0 - i / 3.0));
  }
};
const ScaleTable& ScaleFactors() {
  static const ScaleTable table;
  return table;
}

// The smallest scale factor (largest index) that holds `peak`.
int ScaleIndex(float peak) {
  const ScaleTable& t = ScaleFactors();
  int i = kScaleFactors - 1;
  while (i > 0 && t.factor[i] < peak) --i;
  return i;
}

// The threshold of hearing in dB at a frequency (Hz), a full-scale tone at
// 96 dB; held down to a ceiling at the top, where it climbs steeply and
// would leave audible tones uncoded.
constexpr double kThresholdCeilingDb = 20.0;
double HearingThresholdDb(double hz) {
  const double f = std::max(hz, 20.0) / 1000.0;
  return std::min(kThresholdCeilingDb, 3.64 * std::pow(f, -0.8) - 6.5 * std::exp(-0.6 * (f - 3.3) * (f - 3.3)) + 1e-3 * std::pow(f, 4.0));
}

int Quantise(float x, int levels) {
  const int q = int(std::floor(double(levels) * (double(x) + 1.0) / 2.0));
  return std::clamp(q, 0, levels - 1);
}

constexpr int kBands = QzMpegAudioEncoder::kSubbands;
// The 36 sub-band samples of each band of one channel.
using SubbandSamples = std::array<std::array<float, 36>, kBands>;

// What a frame codes per channel and band: the scale factor of each part,
// the selection of those sent and its bits, the level over the threshold of
// hearing and the allocation chosen.
struct FramePlan {
  int scale[2][kBands][kParts] = {};
  int selection[2][kBands] = {};
  int scaleBits[2][kBands] = {};
  double levelDb[2][kBands] = {};
  int allocation[2][kBands] = {};
};

// The scale factors of one band of one channel; neighbouring parts within
// two steps share the larger factor.
void ChooseScaleFactors(const SubbandSamples& bands, int ch, int b, FramePlan* plan) {
  float frameMax = 0;
  int* sf = plan->scale[ch][b];
  for (int p = 0; p < kParts; ++p) {
    float peak = 0;
    for (int s = 0; s < 12; ++s) peak = std::max(peak, std::fabs(bands[size_t(b)][size_t(p * 12 + s)]));
    sf[p] = ScaleIndex(peak);
    frameMax = std::max(frameMax, peak);
  }
  int& selection = plan->selection[ch][b];
  int& scaleBits = plan->scaleBits[ch][b];
  auto close = [](int a, int c) { return std::abs(a - c) <= 2; };
  if (close(sf[0], sf[1]) && close(sf[1], sf[2]) && close(sf[0], sf[2])) {
    sf[0] = sf[1] = sf[2] = std::min({sf[0], sf[1], sf[2]});
    selection = 2;
    scaleBits = kSelectionBits + kScaleFactorBits;
  } else if (close(sf[0], sf[1])) {
    sf[0] = sf[1] = std::min(sf[0], sf[1]);
    selection = 1;
    scaleBits = kSelectionBits + 2 * kScaleFactorBits;
  } else if (close(sf[1], sf[2])) {
    sf[1] = sf[2] = std::min(sf[1], sf[2]);
    selection = 3;
    scaleBits = kSelectionBits + 2 * kScaleFactorBits;
  } else {
    selection = 0;
    scaleBits = kSelectionBits + 3 * kScaleFactorBits;
  }
  const double centre = (b + 0.5) * kSampleRate / 2.0 / kBands;
  plan->levelDb[ch][b] = frameMax > 1e-7f ? 20.0 * std::log10(frameMax) + 96.0 - HearingThresholdDb(centre) : -1e9;
}

int SampleBits(int cls) {
  const QuantClass& q = kClasses[cls];
  return q.grouped ? kGranules * q.bits : 3 * kGranules * q.bits;
}

// Greedy allocation: the band whose noise stands highest over its level
// gets the next step while the frame's `bitsLeft` has room.
void AllocateBits(int channels, int bitsLeft, FramePlan* plan) {
  for (int b = 0; b < kUsedBands; ++b) bitsLeft -= RowOf(b).allocationBits * channels;
  for (;;) {
    int bestCh = -1, bestBand = -1, bestCost = 0;
    double bestNoise = -1e9;
    for (int ch = 0; ch < channels; ++ch)
      for (int b = 0; b < kUsedBands; ++b) {
        const int a = plan->allocation[ch][b];
        if (a >= Allocations(b) || plan->levelDb[ch][b] <= 0) continue;
        const BandRow& row = RowOf(b);
        const int next = SampleBits(row.classes[a + 1]);
        const int cost = a == 0 ? next + plan->scaleBits[ch][b] : next - SampleBits(row.classes[a]);
        if (cost > bitsLeft) continue;
        const double noise = plan->levelDb[ch][b] - (a == 0 ? 0.0 : kClasses[row.classes[a]].snrDb);
        if (noise > bestNoise) {
          bestNoise = noise;
          bestCh = ch;
          bestBand = b;
          bestCost = cost;
        }
      }
    if (bestCh < 0) break;
    ++plan->allocation[bestCh][bestBand];
    bitsLeft -= bestCost;
  }
}

void PutHeader(MpegAudioEncoderBitWriter& bits, int bitRateIndex, int channels) {
  bits.Put(0xFFF, 12);
  bits.Put(1, 1);  // MPEG-1
  bits.Put(2, 2);  // Layer II
  bits.Put(1, 1);  // no CRC
  bits.Put(uint32_t(bitRateIndex), 4);
  bits.Put(1, 2);  // 48 kHz
  bits.Put(0, 1);  // no padding
  bits.Put(0, 1);
  bits.Put(channels == 2 ? 0 : 3, 2);  // stereo or single channel
  bits.Put(0, 2);
  bits.Put(0, 1);  // not copyrighted
  bits.Put(1, 1);  // an original
  bits.Put(0, 2);  // no emphasis
}

// The allocations, then the selections and scale factors of the bands that have one.
void PutSideInformation(MpegAudioEncoderBitWriter& bits, int channels, const FramePlan& plan) {
  for (int b = 0; b < kUsedBands; ++b)
    for (int ch = 0; ch < channels; ++ch) bits.Put(uint32_t(plan.allocation[ch][b]), RowOf(b).allocationBits);
  for (int b = 0; b < kUsedBands; ++b)
    for (int ch = 0; ch < channels; ++ch)
      if (plan.allocation[ch][b]) bits.Put(uint32_t(plan.selection[ch][b]), kSelectionBits);
  for (int b = 0; b < kUsedBands; ++b)
    for (int ch = 0; ch < channels; ++ch) {
      if (!plan.allocation[ch][b]) continue;
      const int* sf = plan.scale[ch][b];
      switch (plan.selection[ch][b]) {
        case 0:
          for (int p = 0; p < kParts; ++p) bits.Put(uint32_t(sf[p]), kScaleFactorBits);
          break;
        case 1:
        case 3:
          bits.Put(uint32_t(sf[0]), kScaleFactorBits);
          bits.Put(uint32_t(sf[2]), kScaleFactorBits);
          break;
        default:
          bits.Put(uint32_t(sf[0]), kScaleFactorBits);
      }
    }
}

// The quantised samples, granule by granule, three to a code when grouped.
void PutSamples(MpegAudioEncoderBitWriter& bits, int channels, const SubbandSamples* bands, const FramePlan& plan) {
  const ScaleTable& factors = ScaleFactors();
  for (int g = 0; g < kGranules; ++g)
    for (int b = 0; b < kUsedBands; ++b)
      for (int ch = 0; ch < channels; ++ch) {
        const int a = plan.allocation[ch][b];
        if (!a) continue;
        const QuantClass& q = kClasses[RowOf(b).classes[a]];
        const float inverse = 1.0f / factors.factor[plan.scale[ch][b][g / 4]];
        int codes[3];
        for (int s = 0; s < 3; ++s) codes[s] = Quantise(bands[ch][size_t(b)][size_t(g * 3 + s)] * inverse, q.levels);
        if (q.grouped) {
          bits.Put(uint32_t(codes[0] + q.levels * (codes[1] + q.levels * codes[2])), q.bits);
        } else {
          for (int s = 0; s < 3; ++s) bits.Put(uint32_t(codes[s]), q.bits);
        }
      }
}

}  // namespace

HRESULT QzMpegAudioEncoder::Init(int32_t sampleRate, int channels, int32_t bitRate) {
  if (sampleRate != kSampleRate || channels < 1 || channels > 2) return E_INVALIDARG;
  const int kbits = bitRate / 1000;
  if (kbits * 1000 != bitRate || kbits / channels < 56 || kbits / channels > 192) return E_INVALIDARG;
  bitRateIndex_ = 0;
  for (int i = 1; i < int(std::size(kBitRates)); ++i)
    if (kBitRates[i] == kbits) bitRateIndex_ = i;
  if (bitRateIndex_ == 0) return E_INVALIDARG;
  channels_ = channels;
  frameBytes_ = size_t(144) * size_t(bitRate) / size_t(sampleRate);
  for (auto& h : history_) h.fill(0.0f);
  AnalysisWindow();
  ScaleFactors();
  return S_OK;
}

void QzMpegAudioEncoder::Analyse(int channel, const float* interleaved, BandSamples* bands) {
  const Window& w = AnalysisWindow();
  std::array<float, 512>& x = history_[size_t(channel)];
  for (int step = 0; step < 36; ++step) {
    std::copy_backward(x.begin(), x.end() - 32, x.end());
    for (int i = 0; i < 32; ++i) x[size_t(31 - i)] = interleaved[(step * 32 + i) * channels_ + channel];
    float y[64];
    for (int i = 0; i < 64; ++i) {
      float s = 0;
      for (int j = 0; j < 8; ++j) s += w.c[i + 64 * j] * x[size_t(i + 64 * j)];
      y[i] = s;
    }
    for (int k = 0; k < kSubbands; ++k) {
      float s = 0;
      for (int i = 0; i < 64; ++i) s += w.cosines[k][i] * y[i];
      (*bands)[size_t(k)][size_t(step)] = s;
    }
  }
}

void QzMpegAudioEncoder::EncodeFrame(const float* interleaved, std::vector<uint8_t>* out) {
  BandSamples bands[2];
  for (int ch = 0; ch < channels_; ++ch) Analyse(ch, interleaved, &bands[ch]);
  FramePlan plan;
  for (int ch = 0; ch < channels_; ++ch)
    for (int b = 0; b < kUsedBands; ++b) ChooseScaleFactors(bands[ch], ch, b, &plan);
  AllocateBits(channels_, int(frameBytes_ * 8) - kHeaderBits, &plan);

  const size_t start = out->size();
  MpegAudioEncoderBitWriter bits(out);
  PutHeader(bits, bitRateIndex_, channels_);
  PutSideInformation(bits, channels_, plan);
  PutSamples(bits, channels_, bands, plan);
  // The rest of the frame is ancillary: zeros.
  while (out->size() - start < frameBytes_) bits.Put(0, 8);
  out->resize(start + frameBytes_);
}
