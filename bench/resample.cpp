// Resampler quality and speed: our kernel resampler at each quality against
// sox's very high quality rate conversion (`rate -v`) of the same input, and
// against the input's own formula evaluated at the output times (the exact
// band-limited signal), over the whole band and within each quality's
// promised passband; speed in seconds of audio per second of one processor,
// beside sox's (the script times it). Signals are raw mono 32-bit floats.
//   resample make <sweep | tone:HZ> <seconds> <input rate> <output rate> <out.f32>
//   resample compare <sweep | tone:HZ> <seconds> <input rate> <output rate> <input.f32> <sox.f32> [sox seconds]
// A sweep is exponential, 20 Hz to 99% of the lower Nyquist frequency and
// back down (so a drift over time shows as a difference between the halves).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "kernel/audio/qzaudioresample.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAmplitude = 0.5;
constexpr double kBottom = 20.0;
constexpr double kEdgeSeconds = 0.1;  // left out at both ends
constexpr int kRuns = 3;              // timed runs of each quality (best counts)

// The signal by its formula: a tone, or the sweep up and down.
struct Signal {
  bool sweep = true;
  double tone = 0, seconds = 0, top = 0;
  double At(double t, double* frequency) const {
    if (!sweep) {
      if (frequency) *frequency = tone;
      return kAmplitude * std::sin(2 * kPi * tone * t);
    }
    const double half = seconds / 2, rise = std::log(top / kBottom), scale = 2 * kPi * kBottom * half / rise;
    const bool up = t <= half;
    const double e = std::exp(rise * (up ? t : seconds - t) / half);
    const double turn = scale * (std::exp(rise) - 1);
    if (frequency) *frequency = kBottom * e;
    return kAmplitude * std::sin(up ? scale * (e - 1) : 2 * turn - scale * (e - 1));
  }
};

bool ParseSignal(const char* kind, double seconds, double nyquist, Signal* s) {
  s->seconds = seconds;
  s->top = 0.99 * nyquist;
  if (!std::strcmp(kind, "sweep")) return true;
  if (!std::strncmp(kind, "tone:", 5)) {
    s->sweep = false;
    s->tone = std::atof(kind + 5);
    return s->tone > 0;
  }
  return false;
}

std::vector<float> Floats(const char* path) {
  std::vector<uint8_t> bytes = bench::ReadAll(path);
  std::vector<float> f(bytes.size() / sizeof(float));
  if (!f.empty()) std::memcpy(f.data(), bytes.data(), f.size() * sizeof(float));
  return f;
}

double Db(double signal, double error) { return error > 0 ? 10 * std::log10(signal / error) : 999.0; }

// Signal-to-error of `got` against the formula at the output times, for the
// frames whose frequency lies at or below each limit (shares of the Nyquist
// frequency), and of the way up and the way down apart for the last limit.
constexpr double kLimits[] = {0.6, 0.8, 0.9, 1.0};  // the three passbands and the whole sweep
constexpr int kLimitCount = 4;
struct Scores {
  double below[kLimitCount];
  double up, down;  // below the quality's own passband
};
Scores Score(const std::vector<float>& got, size_t frames, const Signal& s, double rate, double nyquist,
             double passband) {
  double signal[kLimitCount] = {}, error[kLimitCount] = {}, half[2][2] = {};
  const size_t edge = size_t(kEdgeSeconds * rate);
  for (size_t j = edge; j + edge < frames; ++j) {
    const double t = double(j) / rate;
    double f;
    const double want = s.At(t, &f);
    const double e = double(got[j]) - want;
    for (int k = 0; k < kLimitCount; ++k)
      if (f <= kLimits[k] * nyquist) {
        signal[k] += want * want;
        error[k] += e * e;
      }
    if (f <= passband * nyquist) {
      const int h = t <= s.seconds / 2 ? 0 : 1;
      half[h][0] += want * want;
      half[h][1] += e * e;
    }
  }
  Scores out;
  for (int k = 0; k < kLimitCount; ++k) out.below[k] = Db(signal[k], error[k]);
  out.up = Db(half[0][0], half[0][1]);
  out.down = Db(half[1][0], half[1][1]);
  return out;
}

double SoxDifference(const std::vector<float>& got, const std::vector<float>& sox, size_t frames, double rate) {
  double signal = 0, error = 0;
  for (size_t j = size_t(kEdgeSeconds * rate); j + size_t(kEdgeSeconds * rate) < frames; ++j) {
    const double d = double(got[j]) - sox[j];
    signal += double(sox[j]) * sox[j];
    error += d * d;
  }
  return Db(signal, error);
}

void PrintScores(const char* name, const Scores& sc, bool sweep) {
  std::printf("  %-14s", name);
  for (int k = 0; k < kLimitCount; ++k) std::printf(" %7.1f", sc.below[k]);
  if (sweep) std::printf("   %6.1f / %6.1f", sc.up, sc.down);
  else std::printf("                  ");
}

int Make(int argc, char** argv) {
  if (argc < 7) return 2;
  const double seconds = std::atof(argv[3]), rate = std::atof(argv[4]), to = std::atof(argv[5]);
  Signal s;
  if (!ParseSignal(argv[2], seconds, std::min(rate, to) / 2, &s)) return 2;
  std::vector<float> out(size_t(rate * seconds));
  for (size_t i = 0; i < out.size(); ++i) out[i] = float(s.At(double(i) / rate, nullptr));
  FILE* f = std::fopen(argv[6], "wb");
  if (!f) return 1;
  const bool ok = std::fwrite(out.data(), sizeof(float), out.size(), f) == out.size();
  std::fclose(f);
  return ok ? 0 : 1;
}

int Compare(int argc, char** argv) {
  if (argc < 8) return 2;
  const double seconds = std::atof(argv[3]), inRate = std::atof(argv[4]), outRate = std::atof(argv[5]);
  const double nyquist = std::min(inRate, outRate) / 2;
  Signal s;
  if (!ParseSignal(argv[2], seconds, nyquist, &s)) return 2;
  const std::vector<float> input = Floats(argv[6]), sox = Floats(argv[7]);
  const double soxSeconds = argc > 8 ? std::atof(argv[8]) : 0;
  if (input.empty() || sox.empty()) {
    std::fprintf(stderr, "resample: cannot read the signals\n");
    return 1;
  }
  if (s.sweep)
    std::printf("%.0f s sweep 20 Hz - %.0f Hz and back, %.0f -> %.0f Hz:\n", seconds, s.top, inRate, outRate);
  else
    std::printf("%.0f s %.0f Hz tone, %.0f -> %.0f Hz:\n", seconds, s.tone, inRate, outRate);
  const struct {
    int32_t quality;
    const char* name;
    double passband;
  } qualities[] = {{QZRESAMPLE_QUALITY_PREVIEW, "preview", QZRESAMPLE_PASSBAND_PREVIEW},
                   {QZRESAMPLE_QUALITY_GOOD, "good", QZRESAMPLE_PASSBAND_GOOD},
                   {QZRESAMPLE_QUALITY_BEST, "best", QZRESAMPLE_PASSBAND_BEST}};
  std::printf("  signal-to-error (dB) against the exact signal at frequencies up to 60%%, 80%%, 90%% and 99%% of\n"
              "  the lower Nyquist frequency, way up / way down below the quality's passband; then speed:\n");
  {
    PrintScores("sox rate -v", Score(sox, sox.size(), s, outRate, nyquist, 0.9), s.sweep);
    if (soxSeconds > 0) std::printf("   %7.0f x real time per core", seconds / soxSeconds);
    std::printf("\n");
  }
  for (const auto& q : qualities) {
    std::vector<float> out(sox.size() + 64, 0.0f);
    double best = 1e30;
    int made = 0;
    for (int run = 0; run < kRuns; ++run) {
      QZRESAMPLE2 r = nullptr;
      if (FAILED(QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 1, outRate / inRate, q.quality, &r))) return 1;
      const double t0 = bench::WallSeconds();
      made = QzAudio_Resample2Process(r, input.data(), uint32_t(input.size()), out.data(), uint32_t(out.size()));
      best = std::min(best, bench::WallSeconds() - t0);
      QzAudio_Resample2Close(r);
    }
    const size_t frames = std::min(sox.size(), size_t(std::max(made, 0)));
    char name[32];
    std::snprintf(name, sizeof name, "%s (%d)", q.name, q.quality);
    PrintScores(name, Score(out, frames, s, outRate, nyquist, q.passband), s.sweep);
    std::printf("   %7.0f x real time per core (one thread, best of %d); vs sox %.1f dB\n",
                seconds / std::max(best, 1e-9), kRuns, SoxDifference(out, sox, frames, outRate));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && !std::strcmp(argv[1], "make")) return Make(argc, argv);
  if (argc >= 2 && !std::strcmp(argv[1], "compare")) return Compare(argc, argv);
  std::fprintf(stderr,
               "usage: resample make <sweep | tone:HZ> <seconds> <input rate> <output rate> <out.f32>\n"
               "       resample compare <sweep | tone:HZ> <seconds> <input rate> <output rate> <input.f32> <sox.f32> "
               "[sox seconds]\n");
  return 2;
}
