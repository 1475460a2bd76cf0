// The scope plots. Every plot samples the frame on a grid bounded by its plot
// size, so the cost stays small for any frame; only the histogram reads every
// pixel. Parallel loops never let two threads mark one pixel: the waveform and
// the parade split their output columns among threads, the histogram counts
// into per-thread arrays, the vectorscope (a few tens of thousands of samples)
// runs on one thread.
#include "preview/scopes/scopeanalysis.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Scope_Round adds this to the half, so a value that arithmetic error leaves a hair under a half
// still goes up: 2.49999999 becomes 3.
constexpr double kRoundBias = 1.5e-8;
// Chroma units from the centre of the vectorscope to its edge, here and zoomed in the next
// constant. The graticule uses the same 120 and 45 for its rings; change one side alone and the
// rings no longer measure the plot.
constexpr double kVectorFullScale = 120.0;
constexpr double kVectorZoomedScale = 45.0;
// The waveform's height covers 160 IRE with 30 of them below zero, so its top edge is 130 IRE. The
// graticule repeats both numbers.
constexpr double kWaveformIreSpan = 160.0;
constexpr double kWaveformIreBelowZero = 30.0;
// The parade's height is 288 code values, 16 of them below code 0, which leaves 17 above code 255.
constexpr double kParadeUnits = 288.0;
constexpr double kParadeBelowZero = 16.0;
constexpr int32_t kMaxSampleStep = 8;
// Rows of work below which a parallel loop is not worth its start.
constexpr int64_t kParallelMinimumSamples = 1 << 18;

// Colour-difference and luma weights on raw code values.
constexpr double kUr = -0.147, kUg = -0.289, kUb = 0.436;
// The U weights sum to zero and so do the V weights. Any grey therefore has no chroma, and the
// black offset cancels out, which is why the vectorscope never subtracts blackCode.
constexpr double kVr = 0.615, kVg = -0.515, kVb = -0.100;
constexpr double kYr = 0.299, kYg = 0.587, kYb = 0.114;

// Writes a neutral grey whose colour bytes equal the level, so byte 3 can serve as the accumulator
// for the next mark on this pixel.
inline void SetLevel(uint8_t* p, int32_t level) {
  const uint8_t v = static_cast<uint8_t>(level);
  p[0] = v;
  p[1] = v;
  p[2] = v;
  p[3] = v;
}

// A stride of 0 means tightly packed rows. The offset is widened to intptr_t before multiplying,
// so large frames and negative strides both work.
inline const uint8_t* Row(const ScopeFrame& f, int32_t y) {
  return f.pixels + static_cast<intptr_t>(y) * (f.stride ? f.stride : f.width * 4);
}

// Below 262144 samples one thread does the work; 180 rows by 1280 columns, 230400 samples, stays
// serial.
int32_t ThreadsFor(int64_t samples) {
  return samples >= kParallelMinimumSamples ? std::max(1, omp_get_max_threads()) : 1;
}

// Source columns of `outputs` evenly spaced output columns (nearest column).
std::vector<int32_t> ColumnMap(int32_t outputs, int32_t sourceWidth) {
  // A negative output count gives an empty map. The cap at sourceWidth - 1 matters when the plot
  // is wider than the frame: with 8 outputs over 4 columns, x = 7 gives 3.5, which rounds to 4,
  // one past the end, and is held at 3.
  std::vector<int32_t> map(static_cast<size_t>(std::max(0, outputs)));
  for (int32_t x = 0; x < outputs; ++x)
    map[x] = std::min(Scope_Round(static_cast<double>(x) * sourceWidth / outputs), sourceWidth - 1);
  return map;
}

}  // namespace

// Floor rather than a plain cast, because a cast truncates toward zero: -2.5 has to become -2 and
// -2.7 has to become -3.
int32_t Scope_Round(double v) { return static_cast<int32_t>(std::floor(v + 0.5 + kRoundBias)); }

// The two switches are independent: `studio` picks the code range, `setup75` only the IRE value at
// which black sits.
ScopeSettings ScopeSettings_Studio(bool studio, bool setup75) {
  ScopeSettings s;
  s.setup = setup75 ? 7.5 : 0.0;
  s.blackCode = studio ? 16.0 : 0.0;
  s.codeRange = studio ? 219.0 : 255.0;
  return s;
}

// Marks every sampled pixel at its U (right) and V (up) position, with a strong step on the pixel
// itself and a weaker one on its four neighbours. An empty plot or frame draws nothing.
void Scope_PlotVectorscope(const ScopeImage& image, const ScopeRect& p, const ScopeSettings& s, int32_t mode,
                           const ScopeFrame& frame) {
  const int32_t w = p.Width(), h = p.Height();
  const int32_t side = std::min(w, h);
  if (side <= 0 || !frame.pixels || frame.width <= 0 || frame.height <= 0) return;
  const double cx = (p.left + p.right) * 0.5, cy = (p.top + p.bottom) * 0.5;
  const double rho = side * 0.5;
  const double n = mode == kScopeModeVectorZoomed ? kVectorZoomedScale : kVectorFullScale;
  // Pixels per code value of U or V. With a side of 240, setup 0 and a range of 255, k is 2 * 100
  // / 255 = 0.784, so full blue (U = 111.2) lands 87 pixels right of the centre.
  const double k = 2.0 * (100.0 - s.setup) / s.codeRange * rho / n;
  const int64_t area = static_cast<int64_t>(frame.width) * frame.height;
  // The sampling step grows with frame area over plot area: 640 x 360 on a side of 512 gives 3,
  // while 1920 x 1080 on a side of 256 gives 126, capped to 8 and leaving 240 x 135 samples.
  const int32_t t = static_cast<int32_t>(
      std::clamp<int64_t>(4 * area / (static_cast<int64_t>(side) * side), 1, kMaxSampleStep));
  // Per-channel contributions to the pixel position, the centre and rounding bias folded in.
  double ux[3][256], vy[3][256];
  // The tables replace six multiplications per sample by lookups. The rounding term goes into the
  // blue entry only, since it must enter each sum once; the floor below then gives the same result
  // as Scope_Round.
  for (int32_t c = 0; c < 256; ++c) {
    ux[0][c] = k * kUb * c + cx + 0.5 + kRoundBias;
    ux[1][c] = k * kUg * c;
    ux[2][c] = k * kUr * c;
    vy[0][c] = -k * kVb * c + cy + 0.5 + kRoundBias;
    vy[1][c] = -k * kVg * c;
    vy[2][c] = -k * kVr * c;
  }
  for (int32_t y = 0; y < frame.height; y += t) {
    const uint8_t* row = Row(frame, y);
    for (int32_t x = 0; x < frame.width; x += t) {
      const uint8_t* q = row + x * 4;
      const int32_t px = static_cast<int32_t>(std::floor(ux[0][q[0]] + ux[1][q[1]] + ux[2][q[2]]));
      const int32_t py = static_cast<int32_t>(std::floor(vy[0][q[0]] + vy[1][q[1]] + vy[2][q[2]]));
      // Strict on all four sides: a centre on the border would put one of its neighbours outside
      // the rectangle.
      if (px <= p.left || px >= p.right || py <= p.top || py >= p.bottom) continue;
      uint8_t* c = image.Pixel(px, py);
      // Repeated hits climb 0, 110, 165, 192 towards 220 and cannot pass it; the neighbours climb
      // 0, 55, 96.
      SetLevel(c, ScopeLevel_StepHalf(c[3]));
      // The stride may be negative, which only swaps the upper and lower neighbour.
      uint8_t* nb[4] = {c - 4, c + 4, c - image.stride, c + image.stride};
      for (uint8_t* m : nb) SetLevel(m, ScopeLevel_StepQuarter(m[3]));
    }
  }
}

// Plots luma against the column, one mark per sample. The composite mode instead draws a vertical
// band centred on luma whose half height is the chroma amplitude.
void Scope_PlotWaveform(const ScopeImage& image, const ScopeRect& p, const ScopeSettings& s, int32_t mode,
                        const ScopeFrame& frame) {
  const int32_t w = p.Width(), h = p.Height();
  if (w <= 0 || h <= 0 || !frame.pixels || frame.width <= 0 || frame.height <= 0) return;
  // Pixels per IRE. For h = 320 it is 2, zero IRE sits 60 rows above the bottom, and studio white
  // (code 235, setup 0) 200 rows higher.
  const double kp = h / kWaveformIreSpan;
  const double y0 = p.bottom - kWaveformIreBelowZero * kp;
  const double q = (100.0 - s.setup) / s.codeRange;
  // The row step: a 1080-line frame in a plot 720 high reads every 6th line, and a plot 320 high
  // would ask for 13 but gets the cap of 8.
  const int32_t o = std::clamp(4 * frame.height / h, 1, kMaxSampleStep);
  const std::vector<int32_t> columns = ColumnMap(w, frame.width);
  // y = y0 - (setup + (Y - black) * q) * kp, split by channel.
  const double base = y0 - (s.setup - s.blackCode * q) * kp;
  double cy[3][256];
  for (int32_t c = 0; c < 256; ++c) {
    cy[0][c] = -kYb * q * kp * c;
    cy[1][c] = -kYg * q * kp * c;
    cy[2][c] = -kYr * q * kp * c;
  }
  const int32_t rows = frame.height / o;
  // The composite mode fills whole bands and costs more per sample, so it reads half as many rows,
  // at twice the step.
  const bool composite = mode == kScopeModeWaveComposite;
  const int32_t sampledRows = composite ? rows / 2 : rows;
  const int32_t rowStep = composite ? 2 * o : o;
  const int32_t threads = ThreadsFor(static_cast<int64_t>(sampledRows) * w);
#pragma omp parallel for schedule(static) num_threads(threads)
  // The loop runs over blocks, not threads, so all columns are covered even if OpenMP grants fewer
  // threads. Each block owns [x0, x1), and marks stay in their own column, so the
  // read-modify-write of a level needs no lock. Ten columns in 4 blocks split at 0, 2, 5, 7, 10.
  for (int32_t block = 0; block < threads; ++block) {
    const int32_t x0 = static_cast<int32_t>(static_cast<int64_t>(w) * block / threads);
    const int32_t x1 = static_cast<int32_t>(static_cast<int64_t>(w) * (block + 1) / threads);
    for (int32_t r = 0; r < sampledRows; ++r) {
      const uint8_t* row = Row(frame, r * rowStep);
      if (!composite) {
        for (int32_t x = x0; x < x1; ++x) {
          const uint8_t* px = row + columns[x] * 4;
          const int32_t y = Scope_Round(base + cy[0][px[0]] + cy[1][px[1]] + cy[2][px[2]]);
          // Samples beyond the scale, and those on its edge rows, are dropped here, whereas the
          // composite band is clamped.
          if (y <= p.top || y >= p.bottom) continue;
          uint8_t* c = image.Pixel(p.left + x, y);
          SetLevel(c, ScopeLevel_StepQuarter(c[3]));
        }
        continue;
      }
      for (int32_t x = x0; x < x1; ++x) {
        const uint8_t* px = row + columns[x] * 4;
        const double yc = base + cy[0][px[0]] + cy[1][px[1]] + cy[2][px[2]];
        const double u = kUr * px[2] + kUg * px[1] + kUb * px[0];
        const double v = kVr * px[2] + kVg * px[1] + kVb * px[0];
        // The half height of the band in pixels. Full-range blue with setup 0 has luma 11.4 IRE
        // and amplitude 44.7, so its band runs from -33.3 to 56.1 IRE.
        const double a = kp * q * std::sqrt(u * u + v * v);
        // Both ends are clamped into the plot, which keeps the writes inside it; a band that lies
        // wholly outside still marks the edge row.
        const int32_t from = std::clamp(Scope_Round(yc - a), p.top, p.bottom);
        const int32_t to = std::clamp(Scope_Round(yc + a), p.top, p.bottom);
        for (int32_t y = from; y <= to; ++y) {
          uint8_t* c = image.Pixel(p.left + x, y);
          SetLevel(c, ScopeLevel_StepComposite(c[3]));
        }
      }
    }
  }
}

// Three copies of the frame's width stand side by side, each plotting one channel's code value
// upwards.
void Scope_PlotParade(const ScopeImage& image, const ScopeRect& p, const ScopeFrame& frame) {
  const int32_t w = p.Width(), h = p.Height();
  // Six columns are reserved for margins and gaps. With w = 306 each trace is 100 wide and they
  // take columns 1-100, 103-202 and 205-304 from p.left, two free columns apart.
  const int32_t wc = (w - 6) / 3;
  if (wc <= 0 || h <= 0 || !frame.pixels || frame.width <= 0 || frame.height <= 0) return;
  const int32_t starts[3] = {p.left + 1, p.left + wc + 3, p.left + 2 * wc + 5};  // red, green, blue
  const double kp = h / kParadeUnits;
  int32_t yOf[256];
  // Codes 0 to 255 map to 16 to 271 units above the bottom out of 288, so every entry lies within
  // the plot and the marking loop needs no bounds test.
  for (int32_t v = 0; v < 256; ++v) yOf[v] = Scope_Round(p.bottom - kParadeBelowZero * kp - v * kp);
  // Without an upper cap, unlike the waveform: about a quarter as many rows are read as the plot
  // is high, so 1080 lines at h = 288 use step 15 and 72 rows.
  const int32_t step = std::max(1, 4 * frame.height / h);
  const std::vector<int32_t> columns = ColumnMap(wc, frame.width);
  const int32_t rows = (frame.height + step - 1) / step;
  const int32_t threads = ThreadsFor(static_cast<int64_t>(rows) * wc * 3);
#pragma omp parallel for schedule(static) num_threads(threads)
  for (int32_t block = 0; block < threads; ++block) {
    const int32_t i0 = static_cast<int32_t>(static_cast<int64_t>(wc) * block / threads);
    const int32_t i1 = static_cast<int32_t>(static_cast<int64_t>(wc) * (block + 1) / threads);
    for (int32_t y = 0; y < frame.height; y += step) {
      const uint8_t* row = Row(frame, y);
      for (int32_t i = i0; i < i1; ++i) {
        const uint8_t* px = row + columns[i] * 4;
        for (int32_t ch = 0; ch < 3; ++ch) {
          // Source bytes are B, G, R; trace ch 0 is red.
          uint8_t* c = image.Pixel(starts[ch] + i, yOf[px[2 - ch]]);
          // The level accumulates in byte 3 as usual, but the colour is tinted: the trace's own
          // channel shows the full level and the other two half of it. The own channel is written
          // last because the line before sets all three.
          const int32_t level = ScopeLevel_StepQuarter(c[3]);
          const uint8_t half = static_cast<uint8_t>(level >> 1);
          c[0] = c[1] = c[2] = half;
          c[2 - ch] = static_cast<uint8_t>(level);
          c[3] = static_cast<uint8_t>(level);
        }
      }
    }
  }
}

// The combined mode and any unknown one fall through to luma.
ScopeChannel Scope_HistogramChannel(int32_t mode) {
  switch (mode) {
    case kScopeModeHistRed: return kScopeRed;
    case kScopeModeHistGreen: return kScopeGreen;
    case kScopeModeHistBlue: return kScopeBlue;
    case kScopeModeHistAlpha: return kScopeAlpha;
    default: return kScopeLuma;
  }
}

// Clears just the arrays the mode uses and leaves the others with their earlier counts. Clearing
// comes before the frame check, so an empty frame yields zeros rather than stale counts.
void Scope_CountHistogram(ScopeHistogram* histogram, int32_t mode, const ScopeFrame& frame) {
  if (!histogram) return;
  const bool all = mode == kScopeModeHistAll;
  const ScopeChannel single = Scope_HistogramChannel(mode);
  if (all)
    for (int32_t c = kScopeLuma; c <= kScopeBlue; ++c) std::memset(histogram->counts[c], 0, sizeof(uint32_t) * 256);
  else
    std::memset(histogram->counts[single], 0, sizeof(uint32_t) * 256);
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return;
  const int32_t threads = ThreadsFor(static_cast<int64_t>(frame.width) * frame.height);
#pragma omp parallel num_threads(threads)
  {
    // Private to each thread, so counting takes no lock. A single-channel mode uses row 0 only,
    // whichever channel it counts.
    uint32_t local[4][256] = {};
#pragma omp for schedule(static)
    for (int32_t y = 0; y < frame.height; ++y) {
      const uint8_t* row = Row(frame, y);
      const uint8_t* end = row + static_cast<intptr_t>(frame.width) * 4;
      if (all) {
        for (const uint8_t* q = row; q < end; q += 4) {
          ++local[0][Scope_LumaBin(q[2], q[1], q[0])];
          ++local[1][q[2]];
          ++local[2][q[1]];
          ++local[3][q[0]];
        }
      } else if (single == kScopeLuma) {
        for (const uint8_t* q = row; q < end; q += 4) ++local[0][Scope_LumaBin(q[2], q[1], q[0])];
      } else {
        // Offset of the channel within a B, G, R, A pixel.
        const int32_t byte = single == kScopeRed ? 2 : single == kScopeGreen ? 1 : single == kScopeBlue ? 0 : 3;
        for (const uint8_t* q = row + byte; q < end; q += 4) ++local[0][*q];
      }
    }
#pragma omp critical(scope_histogram_merge)
    {
      // One thread at a time adds its counts; the sums do not depend on the order.
      if (all) {
        for (int32_t c = 0; c < 4; ++c)
          for (int32_t i = 0; i < 256; ++i) histogram->counts[kScopeLuma + c][i] += local[c][i];
      } else {
        for (int32_t i = 0; i < 256; ++i) histogram->counts[single][i] += local[0][i];
      }
    }
  }
}

// Bar heights are logarithmic, so rare values stay visible beside dominant ones.
void Scope_DrawHistogram(const ScopeImage& image, const ScopeRect& p, int32_t mode, const ScopeHistogram& histogram,
                         int64_t pixelCount) {
  const int32_t w = p.Width(), h = p.Height();
  if (w <= 0 || h <= 0) return;
  static const uint8_t kColours[kScopeChannels][4] = {
      {220, 220, 220, 220}, {110, 110, 220, 220}, {110, 220, 110, 220}, {220, 110, 110, 220}, {220, 220, 220, 220}};
  const bool all = mode == kScopeModeHistAll;
  const int32_t n = all ? 4 : 1;
  const int32_t l = h / n;
  if (l <= 0) return;
  const double logN = std::log(static_cast<double>(std::max<int64_t>(1, pixelCount)));
  // Scaled so that a count of 1 gives a bar of 1 row and a count of all pixels gives l rows. With
  // l = 101 and a million pixels, a count of 100 gives floor(33.3) + 1 = 34. At one pixel or fewer
  // the logarithm is 0, and any filled bin gets the full height.
  const double sigma = logN > 0.0 ? (l - 1) / logN : 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const ScopeChannel ch = all ? static_cast<ScopeChannel>(kScopeLuma + j) : Scope_HistogramChannel(mode);
    // Strips stack with luma on top and blue at the bottom: for h = 400 their lowest rows are 300,
    // 200, 100 and 0 above p.bottom.
    const int32_t bottom = p.bottom - (n - j - 1) * l;
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(kColours[ch]);
    for (int32_t x = 0; x < w; ++x) {
      // Stretches 256 bins over the width; at w = 512 each bin is two columns wide.
      const uint32_t c = histogram.counts[ch][256 * x / w];
      if (c == 0) continue;
      const int32_t bar =
          logN > 0.0 ? std::min(l, static_cast<int32_t>(std::floor(std::log(static_cast<double>(c)) * sigma)) + 1)
                     : l;
      for (int32_t y = bottom; y > bottom - bar; --y) std::memcpy(image.Pixel(p.left + x, y), &pixel, 4);
    }
  }
}

void Scope_HistogramStats(const uint32_t counts[256], int64_t pixelCount, double* mean, double* deviation) {
  // At least 1, so an empty frame gives 0 for both results instead of dividing by zero. One pixel
  // at 10 and one at 20 give mean 15 and deviation 5. Either output pointer may be null.
  const double n = static_cast<double>(std::max<int64_t>(1, pixelCount));
  double sum = 0.0;
  for (int32_t i = 0; i < 256; ++i) sum += static_cast<double>(i) * counts[i];
  const double mu = sum / n;
  double var = 0.0;
  for (int32_t i = 0; i < 256; ++i) var += static_cast<double>(counts[i]) * (mu - i) * (mu - i);
  if (mean) *mean = mu;
  if (deviation) *deviation = std::sqrt(var / n);
}

// Two passes: the first only counts runs, so the vector is sized once, and an allocation failure
// returns before any level byte has been cleared.
HRESULT GraticuleOverlay_Capture(GraticuleOverlay* overlay, const ScopeImage& image, const ScopeRect& rect) {
  if (!overlay) return E_POINTER;
  size_t count = 0;
  for (int32_t y = rect.top; y <= rect.bottom; ++y) {
    uint32_t last = 0;
    for (int32_t x = rect.left; x <= rect.right; ++x) {
      uint32_t v;
      std::memcpy(&v, image.Pixel(x, y), 4);
      v &= 0x00FFFFFFu;
      // Every row starts a new run, because GraticuleOverlay_Apply walks a run along a single row.
      // Byte 3 is masked off first, so pixels of equal colour share a run whatever their level.
      if (x == rect.left || v != last) ++count;
      last = v;
    }
  }
  try {
    overlay->runs.resize(count);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  size_t at = 0;
  for (int32_t y = rect.top; y <= rect.bottom; ++y) {
    for (int32_t x = rect.left; x <= rect.right; ++x) {
      uint8_t* px = image.Pixel(x, y);
      uint32_t v;
      std::memcpy(&v, px, 4);
      v &= 0x00FFFFFFu;
      px[3] = 0;
      // The test for the first column has to come first: at the very first pixel `at` is 0 and
      // there is no previous run to look at.
      if (x == rect.left || v != overlay->runs[at - 1].value)
        overlay->runs[at++] = GraticuleOverlay::Run{1, v};
      else
        ++overlay->runs[at - 1].count;
    }
  }
  overlay->rect = rect;
  return S_OK;
}

// Adds the graticule in proportion to what the plot left free, so it fades under bright data. Byte
// 3 is not changed, so a second call on the same pixels would add the graticule again.
void GraticuleOverlay_Apply(const GraticuleOverlay& overlay, const ScopeImage& image) {
  const ScopeRect& r = overlay.rect;
  size_t at = 0;
  for (int32_t y = r.top; y <= r.bottom && at < overlay.runs.size(); ++y) {
    int32_t x = r.left;
    while (x <= r.right && at < overlay.runs.size()) {
      const GraticuleOverlay::Run& run = overlay.runs[at++];
      // Black runs would add nothing and are stepped over, which skips most of the work on an
      // empty background.
      if (run.value != 0) {
        const uint8_t ob = static_cast<uint8_t>(run.value), og = static_cast<uint8_t>(run.value >> 8),
                      orr = static_cast<uint8_t>(run.value >> 16);
        uint8_t* px = image.Pixel(x, y);
        for (uint32_t i = 0; i < run.count; ++i, px += 4) {
          // A channel of 220 adds 219 at level 0 but only 30 at level 220, giving 250. While the
          // plotted colour bytes do not exceed the level, the sum stays within a byte.
          const uint32_t f = 255u - px[3];
          px[0] = static_cast<uint8_t>(px[0] + ((ob * f) >> 8));
          px[1] = static_cast<uint8_t>(px[1] + ((og * f) >> 8));
          px[2] = static_cast<uint8_t>(px[2] + ((orr * f) >> 8));
        }
      }
      x += static_cast<int32_t>(run.count);
    }
  }
}
