#include "media/line21.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A row whose brightest and darkest samples are closer than this carries no signal.
constexpr int kMinimumSwing = 32;
// The run-in's rising edges are one bit apart within this share of a bit.
constexpr double kEdgeTolerance = 0.2;
constexpr int kBitCount = kLine21StartBits + kLine21DataBits;

// Rising crossings of the threshold, between samples.
std::vector<double> RisingEdges(const uint8_t* luma, int width, double threshold) {
  std::vector<double> edges;
  for (int x = 1; x < width; ++x) {
    const double a = luma[x - 1], b = luma[x];
    if (a < threshold && b >= threshold) edges.push_back(x - 1 + (threshold - a) / (b - a));
  }
  return edges;
}

// The mean of three samples around a position, clamped to the row.
double SampleAt(const uint8_t* luma, int width, double x) {
  const int at = static_cast<int>(std::lround(x));
  int sum = 0, count = 0;
  for (int i = at - 1; i <= at + 1; ++i)
    if (i >= 0 && i < width) sum += luma[i], ++count;
  return count ? double(sum) / count : 0;
}

}  // namespace

bool Line21_OddParity(uint8_t byte) {
  int ones = 0;
  for (int i = 0; i < 8; ++i) ones += (byte >> i) & 1;
  return (ones & 1) != 0;
}

HRESULT Line21_DecodeRow(const uint8_t* luma, int width, uint8_t pair[2]) {
  if (!luma || !pair || width < 64) return E_INVALIDARG;
  const auto [low, high] = std::minmax_element(luma, luma + width);
  if (*high - *low < kMinimumSwing) return S_FALSE;
  const double threshold = (double(*low) + *high) / 2;
  const double samplesPerBit = kLine21RowSampleRate / kLine21BitRate * width / 720.0;
  const std::vector<double> edges = RisingEdges(luma, width, threshold);
  // The run-in: seven rising edges one bit apart.
  for (size_t first = 0; first + kLine21RunInCycles <= edges.size(); ++first) {
    bool runIn = true;
    for (int i = 1; i < kLine21RunInCycles && runIn; ++i) {
      const double step = edges[first + i] - edges[first + i - 1];
      runIn = std::fabs(step - samplesPerBit) <= kEdgeTolerance * samplesPerBit;
    }
    if (!runIn) continue;
    // Each cycle crosses upwards a quarter bit after it begins.
    double start = 0;
    for (int i = 0; i < kLine21RunInCycles; ++i) start += edges[first + i] - i * samplesPerBit;
    start = start / kLine21RunInCycles - samplesPerBit / 4;
    int bits[kBitCount];
    for (int j = 0; j < kBitCount; ++j)
      bits[j] = SampleAt(luma, width, start + (kLine21RunInCycles + j + 0.5) * samplesPerBit) > threshold ? 1 : 0;
    if (bits[0] != 0 || bits[1] != 0 || bits[2] != 1) continue;  // not the start bits: look further
    for (int b = 0; b < 2; ++b) {
      uint8_t value = 0;
      for (int k = 0; k < 8; ++k) value |= static_cast<uint8_t>(bits[kLine21StartBits + b * 8 + k] << k);
      pair[b] = value;
    }
    if (!Line21_OddParity(pair[0]) || !Line21_OddParity(pair[1])) return QZ_E_LINE21PARITY;
    return S_OK;
  }
  return S_FALSE;
}

std::string Line21_TimeCode(int64_t frame, double frameRate) {
  if (frame < 0) frame = 0;
  const bool drop = std::fabs(frameRate - 29.97) < 0.01;
  const int nominal = std::max(1, static_cast<int>(std::lround(frameRate)));
  if (drop) {
    // Two frame numbers are skipped each minute but every tenth.
    constexpr int64_t kFramesPer10Minutes = 17982, kFramesPerMinute = 1798;
    const int64_t tens = frame / kFramesPer10Minutes, rest = frame % kFramesPer10Minutes;
    frame += 18 * tens + (rest >= 2 ? 2 * ((rest - 2) / kFramesPerMinute) : 0);
  }
  const int64_t ff = frame % nominal, seconds = frame / nominal;
  char text[32];
  std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld%c%02lld", static_cast<long long>(seconds / 3600 % 100),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60), drop ? ';' : ':',
                static_cast<long long>(ff));
  return text;
}

void SccWriter::Add(int64_t frame, uint8_t first, uint8_t second) {
  const bool null = (first & 0x7F) == 0 && (second & 0x7F) == 0;
  if (null || frame != next_) EndLine();
  if (null) return;
  if (line_.empty()) line_ = Line21_TimeCode(frame, frameRate_) + "\t";
  else line_ += ' ';
  char hex[8];
  std::snprintf(hex, sizeof(hex), "%02x%02x", first, second);
  line_ += hex;
  next_ = frame + 1;
  wrote_ = true;
}

void SccWriter::EndLine() {
  if (!line_.empty()) text_ += "\r\n" + line_ + "\r\n";
  line_.clear();
  next_ = -1;
}

std::string SccWriter::Finish() {
  EndLine();
  return text_;
}
