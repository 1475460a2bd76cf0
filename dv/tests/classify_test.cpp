// The classifier's vector pass (the non-zero amplitudes and the largest found
// together) against its plain loops on the same coefficients.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "dv/encodestages.h"

namespace {

using dvenc::CoefficientForm;
using dvenc::RunAmp;

// Coefficients as a transform leaves them: mostly zero or small, some large, a few
// beyond what 16 bits hold once shifted.
void RandomTransformCoefficients(int32_t* c, std::mt19937& rng) {
  const int density = int(rng() % 101);  // percent of the positions that are not zero
  for (int p = 0; p < 64; ++p) {
    if (int(rng() % 100) >= density) {
      c[p] = int32_t(rng() % 3) - 1;  // rounds to zero or to one
      continue;
    }
    const uint32_t pick = rng() % 100;
    const int32_t mag = pick < 70 ? int32_t(rng() % 40) : pick < 95 ? int32_t(rng() % 2000)
                      : pick < 99 ? int32_t(rng() % 70000) : int32_t(rng() % 1000000);
    c[p] = rng() % 2 ? -mag : mag;
  }
}

struct Classified {
  RunAmp list[66];
  int32_t length = 0;
  int32_t mode = 0;
};

Classified Classify(const int32_t* c, int32_t mode, int blockIndex, const CoefficientForm& form) {
  Classified out;
  std::memset(out.list, 0xA5, sizeof(out.list));
  out.mode = mode;
  DV_Classify(c, &out.mode, blockIndex, out.list, &out.length, form);
  return out;
}

const unsigned kClassifySeeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 42, 99, 1234, 5678, 65535, 1u << 20};

TEST(DVClassify, VectorPassEqualsThePlainLoops) {
  const struct { const char* name; const CoefficientForm* form; } kForms[] = {
      {"SSE2 weighted", &dvenc::kSse2Form}, {"MMX weighted", &dvenc::kSimdWeightedForm}};
  int classThree = 0, saturated = 0;
  for (const auto& f : kForms) {
    CoefficientForm plain = *f.form;
    plain.simdMask = false;
    for (unsigned seed : kClassifySeeds) {
      std::mt19937 rng(seed);
      for (int block = 0; block < 60; ++block) {
        alignas(16) int32_t c[64];
        RandomTransformCoefficients(c, rng);
        const int32_t mode = int32_t(rng() % 2);
        const int blockIndex = block % 6;
        const Classified fast = Classify(c, mode, blockIndex, *f.form);
        const Classified want = Classify(c, mode, blockIndex, plain);
        ASSERT_EQ(want.length, fast.length) << f.name << " seed " << seed << " block " << block;
        ASSERT_EQ(want.mode, fast.mode) << f.name << " seed " << seed << " block " << block;
        ASSERT_EQ(0, std::memcmp(want.list, fast.list, sizeof(RunAmp) * size_t(want.length + 2)))
            << f.name << " seed " << seed << " block " << block;
        classThree += fast.mode == 3;
        for (int p = 1; p < 64; ++p) saturated += c[p] > 65536 || c[p] < -65536;
      }
    }
  }
  EXPECT_GT(classThree, 100);  // the cases reach the largest class
  EXPECT_GT(saturated, 100);   // and amplitudes beyond 16 bits
}

}  // namespace
