// Envelope evaluation and tempo conversion speed: nanoseconds per call.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/benchutil.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "model/core/tempomap.h"

namespace {

// Each bench stores its running sum here; the volatile write is a side effect the compiler must
// keep, so calls whose results serve nothing else are not optimised away.
volatile double g_sink;

void Report(const char* what, double seconds, int64_t calls) {
  std::printf("%-52s %8.2f ns\n", what, seconds * 1e9 / static_cast<double>(calls));
}

void BenchEnvelope() {
  constexpr int kPoints = 100000;
  constexpr int64_t kSpacing = 10000;  // 1 ms between points
  const int32_t curves[] = {kCurveLinear, kCurveFast, kCurveSlow, kCurveSmooth, kCurveSharp, kCurveHold};
  std::vector<tQZENVELOPE_PT> pts(kPoints);
  std::mt19937 rng(1);
  for (int i = 0; i < kPoints; ++i) {
    // Zeroed first, so the fields not set below hold zero when the envelope is created from the
    // points.
    pts[i] = tQZENVELOPE_PT{};
    pts[i].time = i * kSpacing;
    pts[i].value = static_cast<float>(rng() % 1000) / 1000.0f;
    // Cycles through the six curves, so no curve kind dominates the evaluation cost.
    pts[i].curve = curves[i % 6];
  }
  Envelope* e = nullptr;
  if (FAILED(Envelope_Create(&e, 0, 1, 0, kEnvVolume, kPoints, pts.data()))) return;
  // 1,000,000,000 units. The last point lies at 999,990,000, so the final 10,000 units fall after
  // it. The value also fits the 32-bit cast used for the random times.
  const int64_t span = kPoints * kSpacing;

  constexpr int64_t kIncreasing = 10000000;
  constexpr int64_t kBlock = 1024;  // evaluations per engine buffer (one proxy each)
  double sum = 0;
  double t0 = bench::WallSeconds();
  // The inner loop advances i. It checks the total again because 10,000,000 is no multiple of
  // 1024: the last block has only 640 evaluations.
  for (int64_t i = 0; i < kIncreasing;) {
    // Made inside the timed loop, so the figure includes one proxy's setup and release for each
    // 1024 evaluations.
    QZEnvelopeReadProxy proxy(e);
    for (int64_t k = 0; k < kBlock && i < kIncreasing; ++k, ++i)
      sum += proxy.GetValueAt(i * span / kIncreasing);
  }
  Report("envelope, 10,000,000 increasing times (proxy)", bench::WallSeconds() - t0, kIncreasing);

  constexpr int64_t kRandom = 1000000;
  std::vector<int64_t> times(kRandom);
  // Drawn before the clock starts, which keeps the generator's cost out of the figure.
  for (auto& t : times) t = static_cast<int64_t>(rng() % static_cast<uint32_t>(span));
  t0 = bench::WallSeconds();
  {
    QZEnvelopeReadProxy proxy(e);
    for (int64_t t : times) sum += proxy.GetValueAt(t);
  }
  Report("envelope, 1,000,000 random times (proxy)", bench::WallSeconds() - t0, kRandom);
  t0 = bench::WallSeconds();
  // Evaluates the same times straight from the engine's point list, so the two random figures can
  // be compared.
  for (int64_t t : times) sum += EnvelopePoints_ValueAtTime(e->enginePoints, t);
  Report("envelope, 1,000,000 random times (list evaluator)", bench::WallSeconds() - t0, kRandom);
  g_sink = sum;
  Envelope_Destroy(e);
}

void BenchTempo() {
  QZTEMPOMAP map{};
  if (FAILED(TempoMap_Init(&map, 500000, 0, kMeter44))) return;
  std::mt19937 rng(2);
  int64_t tick = 0;
  for (int i = 0; i < 1000; ++i) {
    // Steps by 1 to 16 divisions, so ticks strictly increase and no two points coincide.
    tick += kTempoMapDivision * (1 + rng() % 16);
    TempoMap_SetPoint(&map, tick, 200000 + rng() % 1000000, static_cast<int32_t>(rng() % 6), 0,
                      (i % 50 == 0) ? Meter_Make(3, 4) : 0);
  }
  TempoMap_Recompute(&map, TRUE);
  std::printf("tempo map: %d points with generated ramp points\n", TempoMap_GetPointCount(&map));
  // One division past the last point, so random ticks can also fall in the stretch after it.
  const int64_t endTick = tick + kTempoMapDivision;
  const int64_t endTime = TempoMap_TicksToTime(&map, endTick);

  constexpr int64_t kIncreasing = 10000000;
  double sum = 0;
  double t0 = bench::WallSeconds();
  for (int64_t i = 0; i < kIncreasing; ++i)
    sum += static_cast<double>(TempoMap_TicksToTime(&map, i * (endTick / kIncreasing)));
  Report("tempo, ticks to time, 10,000,000 increasing", bench::WallSeconds() - t0, kIncreasing);
  t0 = bench::WallSeconds();
  for (int64_t i = 0; i < kIncreasing; ++i)
    sum += static_cast<double>(TempoMap_TimeToTicks(&map, i * (endTime / kIncreasing)));
  Report("tempo, time to ticks, 10,000,000 increasing", bench::WallSeconds() - t0, kIncreasing);

  constexpr int64_t kRandom = 1000000;
  std::vector<int64_t> values(kRandom);
  for (auto& v : values) v = static_cast<int64_t>(rng() % static_cast<uint32_t>(endTick));
  t0 = bench::WallSeconds();
  for (int64_t v : values) sum += static_cast<double>(TempoMap_TicksToTime(&map, v));
  Report("tempo, ticks to time, 1,000,000 random", bench::WallSeconds() - t0, kRandom);
  // Shifting one 32-bit draw by 20 and xoring in another gives values of up to 52 bits, so end
  // times beyond 4,294,967,295 are still covered.
  for (auto& v : values) v = static_cast<int64_t>((static_cast<uint64_t>(rng()) << 20 ^ rng()) % static_cast<uint64_t>(endTime));
  t0 = bench::WallSeconds();
  for (int64_t v : values) sum += static_cast<double>(TempoMap_TimeToTicks(&map, v));
  Report("tempo, time to ticks, 1,000,000 random", bench::WallSeconds() - t0, kRandom);
  g_sink = sum;
  TempoMap_Destroy(&map);
}

}  // namespace

int main() {
  BenchEnvelope();
  BenchTempo();
  return 0;
}
