// The Motion JPEG frames' encoder: its vector transforms against the plain
// one and both against a textbook DCT, its fast entropy coder against the
// plain one, and whole pictures read back by the system's own JPEG decoder.
#include "kernel/fileio/writers/jpegencoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kernel/base/qzcpu.h"
#include "kernel/dib/qzvideolevels.h"
#include "kernel/fileio/systemdecoders/wicstill.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned kSeeds[] = {1, 2, 3, 7, 11, 42, 1234, 65535};

// Noise, flat runs and full-scale steps: every path of the quantiser.
void FillBlock(std::mt19937& rng, float* block, ptrdiff_t stride) {
  const int kind = int(rng() % 4);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      float v = 0;
      if (kind == 0) v = float(int(rng() % 256) - 128);
      if (kind == 1) v = (rng() % 2) ? 127.0f : -128.0f;
      if (kind == 2) v = float((r * 16 + c * 3) % 256 - 128);
      if (kind == 3) v = float(int(rng() % 9) - 4) + (r < 4 ? 60.0f : -60.0f);
      block[r * stride + c] = v;
    }
}

// The vector transforms this processor runs.
std::vector<std::pair<const char*, QzJpegDctKernel>> VectorDcts() {
  std::vector<std::pair<const char*, QzJpegDctKernel>> kernels = {{"SSE2", &QzJpegDct_Sse2}};
  if (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) kernels.push_back({"AVX2", &QzJpegDct_Avx2});
  return kernels;
}

TEST(JpegDct, VectorVersionsEqualThePlainOneBitForBit) {
  for (unsigned seed : kSeeds) {
    std::mt19937 rng(seed);
    for (int quality : {1, 50, 95, 100}) {
      uint16_t luma[kQzJpegBlock], chroma[kQzJpegBlock];
      QzJpeg_QuantiserSteps(quality, luma, chroma);
      float divisors[kQzJpegBlock];
      QzJpegDct_Divisors(luma, divisors);
      for (int n = 0; n < 500; ++n) {
        std::vector<float> samples(8 * 11);  // rows of 11 floats: an odd stride
        FillBlock(rng, samples.data(), 11);
        int16_t plain[kQzJpegBlock];
        QzJpegDct_Plain(samples.data(), 11, divisors, plain);
        for (const auto& [name, kernel] : VectorDcts()) {
          int16_t vector[kQzJpegBlock];
          kernel(samples.data(), 11, divisors, vector);
          for (int i = 0; i < kQzJpegBlock; ++i)
            ASSERT_EQ(plain[i], vector[i])
                << name << " seed " << seed << " quality " << quality << " block " << n << " at " << i;
        }
      }
    }
  }
}

// The vector colour rows, each where the processor runs it.
struct RowForm {
  const char* name;
  QzJpegRowKernel row;
  DWORD needs;
};
const RowForm kRowForms[] = {{"SSSE3", QzJpegRow_Ssse3, QZCPU_SSSE3}, {"AVX2", QzJpegRow_Avx2, QZCPU_AVX2}};

// The colour rows at every width up to 70 (each tail length), both levels.
TEST(JpegRows, VectorVersionEqualsThePlainOneBitForBit) {
  for (unsigned seed : kSeeds) {
    std::mt19937 rng(seed);
    for (int width = 1; width <= 70; ++width) {
      const int padded = (width + 7) & ~7;
      std::vector<uint8_t> bgr(size_t(width) * 3);
      for (uint8_t& b : bgr) b = uint8_t(rng() % 4 == 0 ? (rng() % 2) * 255 : rng());
      for (const QzJpegColourWeights* w : {&QzJpegColour_Computer(), &QzJpegColour_Studio()}) {
        std::vector<float> plain(size_t(padded) * 3, -1.0f);
        QzJpegRow_Plain(bgr.data(), width, padded, *w, plain.data(), plain.data() + padded, plain.data() + 2 * padded);
        for (const RowForm& form : kRowForms) {
          if (form.needs && !(QzGetCPUSupport(form.needs) & form.needs)) continue;
          std::vector<float> vector(size_t(padded) * 3, -2.0f);
          form.row(bgr.data(), width, padded, *w, vector.data(), vector.data() + padded, vector.data() + 2 * padded);
          for (size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(std::memcmp(&plain[i], &vector[i], sizeof(float)), 0) << form.name << " seed " << seed << " width "
                                                                            << width << " at " << i << ": " << plain[i]
                                                                            << " " << vector[i];
        }
      }
    }
  }
}

// Against the DCT's definition in double precision: every coefficient within
// one quantiser step's rounding (at quality 100, steps of 1, the float
// butterflies may land on the other side of a half).
TEST(JpegDct, AgreesWithTheTextbookTransform) {
  uint16_t ones[kQzJpegBlock];
  for (uint16_t& s : ones) s = 1;
  float divisors[kQzJpegBlock];
  QzJpegDct_Divisors(ones, divisors);
  for (unsigned seed : kSeeds) {
    std::mt19937 rng(seed);
    int differing = 0;
    for (int n = 0; n < 200; ++n) {
      float samples[kQzJpegBlock];
      FillBlock(rng, samples, 8);
      int16_t got[kQzJpegBlock];
      QzJpegDct_Plain(samples, 8, divisors, got);
      for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
          double sum = 0;
          for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
              sum += samples[y * 8 + x] * std::cos((2 * x + 1) * u * kPi / 16) * std::cos((2 * y + 1) * v * kPi / 16);
          const double cu = u ? 1.0 : std::sqrt(0.5), cv = v ? 1.0 : std::sqrt(0.5);
          const double expected = 0.25 * cu * cv * sum;
          ASSERT_LE(std::fabs(got[v * 8 + u] - expected), 0.5 + 1e-3)
              << "seed " << seed << " block " << n << " u " << u << " v " << v;
          differing += got[v * 8 + u] != int(std::lround(expected));
        }
    }
    EXPECT_LT(differing, 200 * 64 / 100) << "seed " << seed;  // values on a half only
  }
}

// Detailed pictures: gradients, edges and noise, bottom-up as the writers hold them.
std::vector<uint8_t> Picture(unsigned seed, int width, int height) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bgr(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        int v = (x * (c + 2) + y * (3 - c)) % 256;
        if ((x / 13 + y / 7) % 3 == 0) v = 255 - v;
        v += int(rng() % 17) - 8;
        bgr[(size_t(y) * width + x) * 3 + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  return bgr;
}

double DecodedPsnr(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& bgr, int width, int height,
                   const std::string& name) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  const std::wstring path = std::wstring(dir) + L"tavro_jpeg_" + std::wstring(name.begin(), name.end()) + L".jpg";
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return -1;
  fwrite(jpeg.data(), 1, jpeg.size(), f);
  fclose(f);
  QzWicStill still;
  HRESULT hr = still.Open(path.c_str());
  std::vector<uint8_t> bgra(size_t(width) * height * 4);
  if (SUCCEEDED(hr) && (still.Width() != width || still.Height() != height)) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = still.ReadBgra(bgra.data(), size_t(width) * 4, bgra.size());
  still.Close();
  DeleteFileW(path.c_str());
  if (FAILED(hr)) return -1;
  double error = 0;
  for (size_t i = 0; i < size_t(width) * height; ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = double(bgra[i * 4 + c]) - double(bgr[i * 3 + c]);
      error += d * d;
    }
  error /= double(width) * height * 3;
  return error == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / error);
}

// The least PSNR of the decoded picture for its quality, about 1 dB under
// what this encoder measured: a wrong table, order or code would fall far below.
struct PictureCase {
  int width, height, quality;
  double leastPsnr;
};
const PictureCase kPictures[] = {{1, 1, 95, 50.0},    {7, 9, 95, 35.5},    {17, 8, 50, 26.5},  {64, 48, 95, 35.0},
                                 {333, 77, 100, 49.5}, {160, 90, 10, 17.5}, {720, 576, 95, 35.0}};

// The system's decoder reads every picture back at the size written, as
// close to the source as its quality promises, the file growing with the
// quality; the plain and the vector transform write the same bytes. (The
// system's own encoder is no peer here: it keeps one quality whatever it is
// asked for.)
TEST(JpegEncoder, SystemDecoderReadsItBackAtItsQuality) {
  for (unsigned seed : {1u, 5u, 99u}) {
    for (const PictureCase& c : kPictures) {
      const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + "_q" +
                               std::to_string(c.quality) + "_seed" + std::to_string(seed);
      const std::vector<uint8_t> bgr = Picture(seed, c.width, c.height);
      const uint8_t* top = bgr.data() + size_t(c.width) * 3 * (c.height - 1);
      const int stride = -c.width * 3;
      std::vector<uint8_t> ours, plain, lower;
      const QzJpegLevels computer = QzJpegLevels::kComputerRgb;
      ASSERT_EQ(QzJpeg_Encode(top, stride, c.width, c.height, c.quality, computer, &ours), S_OK) << name;
      QzJpegKernels plainKernels;
      plainKernels.rows = &QzJpegRow_Plain;
      plainKernels.dct = &QzJpegDct_Plain;
      plainKernels.plainEntropy = true;
      ASSERT_EQ(QzJpeg_Encode(top, stride, c.width, c.height, c.quality, computer, &plain, plainKernels), S_OK);
      EXPECT_EQ(ours, plain) << name;
      ASSERT_EQ(QzJpeg_Encode(top, stride, c.width, c.height, c.quality / 2, computer, &lower), S_OK) << name;
      if (c.width * c.height >= 64 * 48) EXPECT_LT(lower.size(), ours.size()) << name;
      std::vector<uint8_t> topDown(bgr.size());
      for (int y = 0; y < c.height; ++y)
        std::copy_n(top + ptrdiff_t(stride) * y, size_t(c.width) * 3, topDown.begin() + size_t(c.width) * 3 * y);
      const double psnr = DecodedPsnr(ours, topDown, c.width, c.height, name);
      ASSERT_GT(psnr, 0) << name << ": the system decoder refused it";
      EXPECT_GE(psnr, c.leastPsnr) << name;
    }
  }
}

// A studio-RGB picture (out-of-range codes too) reads back as the levels
// module's expansion of it to computer RGB.
TEST(JpegEncoder, StudioPicturesReadBackExpanded) {
  for (unsigned seed : {3u, 17u}) {
    const int width = 96, height = 40;
    std::vector<uint8_t> studio = Picture(seed, width, height);
    std::vector<uint8_t> expanded = studio;
    for (size_t i = 0; i < expanded.size(); i += 3) QzLevels_StudioToFullReference(&studio[i], &expanded[i]);
    std::vector<uint8_t> jpeg;
    ASSERT_EQ(QzJpeg_Encode(studio.data(), width * 3, width, height, 95, QzJpegLevels::kStudioRgb, &jpeg), S_OK);
    const double psnr = DecodedPsnr(jpeg, expanded, width, height, "studio_seed" + std::to_string(seed));
    EXPECT_GE(psnr, 34.0) << "seed " << seed;
  }
}

// The fast entropy coder against the plain one on what strains a coder:
// full-scale checks (coefficients at the clamp of the AC categories), flat
// areas with lone dots (zero runs past 15, end-of-block codes), pure noise
// (0xFF bytes to stuff), steps between flat halves (DC jumps).
TEST(JpegEncoder, FastEntropyCoderWritesThePlainBytes) {
  const struct {
    const char* name;
    uint8_t (*sample)(std::mt19937& rng, int x, int y, int c);
  } kinds[] = {
      {"checks", [](std::mt19937&, int x, int y, int) { return uint8_t(((x ^ y) & 1) ? 255 : 0); }},
      {"dots", [](std::mt19937& rng, int, int, int) { return uint8_t(rng() % 97 == 0 ? 255 : 128); }},
      {"noise", [](std::mt19937& rng, int, int, int) { return uint8_t(rng()); }},
      {"steps", [](std::mt19937&, int x, int y, int c) { return uint8_t((x / 8 + y / 8 + c) % 2 ? 250 : 3); }},
  };
  for (const auto& kind : kinds)
    for (unsigned seed : {1u, 8u})
      for (int quality : {1, 50, 100}) {
        const int width = 83, height = 37;
        std::mt19937 rng(seed);
        std::vector<uint8_t> bgr(size_t(width) * height * 3);
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) bgr[(size_t(y) * width + x) * 3 + c] = kind.sample(rng, x, y, c);
        std::vector<uint8_t> fast, plain;
        QzJpegKernels plainKernels;
        plainKernels.plainEntropy = true;
        const QzJpegLevels levels = QzJpegLevels::kComputerRgb;
        ASSERT_EQ(QzJpeg_Encode(bgr.data(), width * 3, width, height, quality, levels, &fast), S_OK);
        ASSERT_EQ(QzJpeg_Encode(bgr.data(), width * 3, width, height, quality, levels, &plain, plainKernels), S_OK);
        EXPECT_EQ(fast, plain) << kind.name << " seed " << seed << " quality " << quality;
      }
}

TEST(JpegEncoder, RefusesBadArguments) {
  const uint8_t pixel[3] = {1, 2, 3};
  std::vector<uint8_t> out;
  const struct {
    int width, height;
    HRESULT expected;
  } cases[] = {{0, 1, E_INVALIDARG}, {1, 0, E_INVALIDARG}, {-5, 4, E_INVALIDARG}, {65536, 1, E_INVALIDARG}};
  const QzJpegLevels levels = QzJpegLevels::kComputerRgb;
  for (const auto& c : cases) EXPECT_EQ(QzJpeg_Encode(pixel, 3, c.width, c.height, 95, levels, &out), c.expected);
  EXPECT_EQ(QzJpeg_Encode(nullptr, 3, 1, 1, 95, levels, &out), E_POINTER);
  EXPECT_EQ(QzJpeg_Encode(pixel, 3, 1, 1, 95, levels, nullptr), E_POINTER);
}

}  // namespace
