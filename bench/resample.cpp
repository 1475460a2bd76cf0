// Resampler quality: our kernel resampler at each quality against sox's very
// high quality rate conversion of the same signal, and for a tone against the
// tone itself. Input and reference are raw mono 32-bit floats (resample.sh
// makes them).
//   resample <input.f32> <input rate> <output rate> <sox.f32> [tone Hz]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/benchutil.h"
#include "kernel/audio/qzaudioresample.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAmplitude = 0.5;  // of the generated signals
constexpr int kEdgeFrames = 4000;   // left out at both ends

std::vector<float> Floats(const char* path) {
  std::vector<uint8_t> bytes = bench::ReadAll(path);
  std::vector<float> f(bytes.size() / sizeof(float));
  if (!f.empty()) std::memcpy(f.data(), bytes.data(), f.size() * sizeof(float));
  return f;
}

double SnrDb(const std::vector<float>& got, const std::vector<double>& want, size_t from, size_t to) {
  double signal = 0, error = 0;
  for (size_t i = from; i < to; ++i) {
    signal += want[i] * want[i];
    const double e = got[i] - want[i];
    error += e * e;
  }
  return error > 0 ? 10 * std::log10(signal / error) : 999.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: resample <input.f32> <input rate> <output rate> <sox.f32> [tone Hz]\n");
    return 2;
  }
  const std::vector<float> input = Floats(argv[1]);
  const double inRate = std::atof(argv[2]), outRate = std::atof(argv[3]);
  const std::vector<float> sox = Floats(argv[4]);
  const double tone = argc > 5 ? std::atof(argv[5]) : 0.0;
  if (input.empty() || sox.empty()) {
    std::fprintf(stderr, "resample: cannot read the signals\n");
    return 1;
  }
  const size_t frames = sox.size();
  std::vector<double> soxRef(sox.begin(), sox.end());
  std::vector<double> ideal(frames);
  for (size_t i = 0; i < frames; ++i) ideal[i] = kAmplitude * std::sin(2 * kPi * tone * double(i) / outRate);
  if (tone > 0) std::printf("  sox vs the tone: %.1f dB\n", SnrDb(sox, ideal, kEdgeFrames, frames - kEdgeFrames));
  for (int32_t quality : {QZRESAMPLE_QUALITY_PREVIEW, QZRESAMPLE_QUALITY_GOOD, QZRESAMPLE_QUALITY_BEST}) {
    QZRESAMPLE2 r = nullptr;
    if (FAILED(QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, 1, outRate / inRate, quality, &r))) return 1;
    std::vector<float> out(frames + 16, 0.0f);
    const double t0 = bench::WallSeconds();
    const int made = QzAudio_Resample2Process(r, input.data(), uint32_t(input.size()), out.data(), uint32_t(frames));
    const double seconds = bench::WallSeconds() - t0;
    QzAudio_Resample2Close(r);
    const size_t to = std::min(frames, size_t(made > 0 ? made : 0)) - kEdgeFrames;
    std::printf("  quality %2d: vs sox %.1f dB", quality, SnrDb(out, soxRef, kEdgeFrames, to));
    if (tone > 0) std::printf(", vs the tone %.1f dB", SnrDb(out, ideal, kEdgeFrames, to));
    std::printf(", %.1f x real time\n", double(input.size()) / inRate / seconds);
  }
  return 0;
}
