// The pixel kernels a render thread reaches write the same bytes whether
// their rows go to a team of threads, run on a thread whose kernels get one
// processor (a render thread's share), or run on a thread of another team
// (the writer's encoding team), where they take no team of their own.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "video/kernels/blendmodes.h"
#include "video/kernels/channelblur.h"
#include "video/kernels/kernels.h"
#include "video/kernels/polyfill.h"
#include "video/output/stereooutput.h"
#include "video/sources/frameaccumulator.h"

namespace {

// Tall enough that the rows go to a team where there is one.
constexpr int kThreadsWidth = 173, kThreadsHeight = 131;
// More than one, so the first run of each case may split its rows. It is also the setting that the
// two threads of the outer region inherit.
constexpr int kThreadsTeam = 4;
constexpr unsigned kThreadsSeeds[] = {1, 2, 3};

// A positive height means a bottom-up picture. The size counts rows without padding, which holds
// for the 32 bits used here: 173 * 32 / 8 = 692 bytes a row, 90652 in all.
BITMAPINFOHEADER ThreadsHeader(int bits) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = kThreadsWidth;
  h.biHeight = kThreadsHeight;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(kThreadsWidth * bits / 8 * kThreadsHeight);
  return h;
}

// Premultiplied BGRA noise of a seed (each colour at most its alpha).
std::vector<uint8_t> ThreadsNoise8(unsigned seed) {
  // The generator's sequence is fixed by its seed, so each run of a case can rebuild identical
  // input instead of sharing it.
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(static_cast<size_t>(kThreadsWidth) * kThreadsHeight * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    // Alpha is drawn first because it bounds the colours. The remainder by alpha + 1 gives 0 for
    // alpha 0 and the full 0 to 255 for alpha 255, with no division by zero.
    p[i + 3] = static_cast<uint8_t>(rng() % 256);
    for (int c = 0; c < 3; ++c) p[i + c] = static_cast<uint8_t>(rng() % (p[i + 3] + 1u));
  }
  return p;
}

// Dividing all four channels by the same 255 keeps each colour at most its alpha. A pixel takes
// four floats, hence the row strides of width * 16 bytes.
std::vector<float> ThreadsNoiseFloat(unsigned seed) {
  const std::vector<uint8_t> bytes = ThreadsNoise8(seed);
  std::vector<float> p(bytes.size());
  for (size_t i = 0; i < p.size(); ++i) p[i] = bytes[i] / 255.0f;
  return p;
}

// Copies the raw memory with an explicit length, so zero bytes don't end the string. Comparing two
// results is then exact to the bit, with no tolerance for floats.
template <class T>
std::string ThreadsBytes(const std::vector<T>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// A run must build its input from the seed alone and keep nothing between calls, because the test
// calls it from two threads at once.
struct ThreadsCase {
  const char* name;
  std::function<std::string(unsigned seed)> run;  // the kernel's output bytes
};

const ThreadsCase kThreadsCases[] = {
    {"gaussian blur of the alpha",
     [](unsigned seed) {
       std::vector<uint8_t> p = ThreadsNoise8(seed);
       const BITMAPINFOHEADER h = ThreadsHeader(32);
       EXPECT_EQ(S_OK, QzDibGaussianChannelBlur(p.data(), &h, 0, nullptr, 3, 7.0, 4.0));
       return ThreadsBytes(p);
     }},
    {"add mode, 8-bit",
     [](unsigned seed) {
       // The offset of 100 keeps the two pictures different: the seeds are 1 to 3, the second
       // pictures use 101 to 103. The blend writes into the lower picture, which is the result.
       std::vector<uint8_t> below = ThreadsNoise8(seed), source = ThreadsNoise8(seed + 100);
       EXPECT_EQ(S_OK, Blend_Composite(below.data(), kThreadsWidth * 4, source.data(), kThreadsWidth * 4,
                                       kThreadsWidth, kThreadsHeight, 1, 0.7f));
       return ThreadsBytes(below);
     }},
    {"multiply mode, float",
     [](unsigned seed) {
       std::vector<float> below = ThreadsNoiseFloat(seed), source = ThreadsNoiseFloat(seed + 100);
       EXPECT_EQ(S_OK, Blend_CompositeFloat(below.data(), kThreadsWidth * 16, source.data(), kThreadsWidth * 16,
                                            kThreadsWidth, kThreadsHeight, 3, 0.6f, true));
       return ThreadsBytes(below);
     }},
    {"motion blur's accumulated frames",
     [](unsigned seed) {
       FrameAccumulator acc{};
       // The filter is set before the preparation, and the loop below reads the taps only after
       // both.
       FrameAccumulator_SetFilter(&acc, kFilterGaussian, 0.2, 25.0);
       const SIZE size{kThreadsWidth, kThreadsHeight};
       EXPECT_EQ(S_OK, FrameAccumulator_Prepare(&acc, &size, 4000000));
       const BITMAPINFOHEADER h = ThreadsHeader(32);
       for (const FrameTap& tap : acc.taps) {
         // An index of -1 ends the list before the end of the array.
         if (tap.frameIndex == -1) break;
         // The noise depends on the tap's own frame index, so different frames carry different
         // pixels and the same index gives the same frame in every run.
         const std::vector<uint8_t> frame = ThreadsNoise8(seed + static_cast<unsigned>(tap.frameIndex));
         EXPECT_EQ(S_OK, FrameAccumulator_Add(&acc, &h, frame.data(), 0, QZPIXEL_BGRA32, tap.frameIndex));
       }
       std::vector<uint8_t> out(static_cast<size_t>(kThreadsWidth) * kThreadsHeight * 4);
       EXPECT_EQ(S_OK, FrameAccumulator_Finish(&acc, &h, out.data(), 0, QZPIXEL_BGRA32));
       FrameAccumulator_Free(&acc);
       return ThreadsBytes(out);
     }},
    {"stereo crosstalk, anaglyph, lines and checkerboard",
     [](unsigned seed) {
       std::vector<uint8_t> left = ThreadsNoise8(seed), right = ThreadsNoise8(seed + 100);
       const BITMAPINFOHEADER h = ThreadsHeader(32);
       const StereoImage l{&h, left.data(), 0}, r{&h, right.data(), 0};
       // There is no separate destination here, so the two inputs are part of the result, and the
       // steps below read them after this call.
       Stereo3D_CancelCrosstalk(l, r, 0.2f);
       std::vector<uint8_t> anaglyph(left.size()), lines(left.size()), checks(left.size());
       StereoMatrix matrix{};
       Stereo3D_BuildMatrix(kStereoAnaglyphRedCyan, &matrix, StereoParams{});
       EXPECT_EQ(S_OK, Stereo3D_ApplyMatrix(l, r, StereoImage{&h, anaglyph.data(), 0}, matrix));
       EXPECT_EQ(S_OK, Stereo3D_LineAlternate(l, r, StereoImage{&h, lines.data(), 0}, 1));
       EXPECT_EQ(S_OK, Stereo3D_Checkerboard(l, r, StereoImage{&h, checks.data(), 0}, 0));
       // Five pictures of 90652 bytes each, joined in a fixed order, so a difference in one of
       // them makes the whole string differ.
       return ThreadsBytes(left) + ThreadsBytes(right) + ThreadsBytes(anaglyph) + ThreadsBytes(lines) +
              ThreadsBytes(checks);
     }},
    {"textured quadrilateral",
     [](unsigned seed) {
       const std::vector<uint8_t> texture = ThreadsNoise8(seed);
       // The target starts as noise, so the pixels around the quadrilateral are compared as well.
       std::vector<uint8_t> out = ThreadsNoise8(seed + 100);
       const BITMAPINFOHEADER h = ThreadsHeader(32);
       const PolyFillVertex quad[] = {{3.5, 2.25, 0, 0},
                                      {160.0, 10.0, kThreadsWidth, 0},
                                      {150.5, 128.0, kThreadsWidth, kThreadsHeight},
                                      {12.0, 120.75, 0, kThreadsHeight}};
       EXPECT_EQ(S_OK, TexturedPolygon_Fill(&h, out.data(), 0, &h, texture.data(), 0, quad, 4));
       return ThreadsBytes(out);
     }},
    {"summed-area table, 8-bit",
     [](unsigned seed) {
       const std::vector<uint8_t> pixels = ThreadsNoise8(seed);
       std::vector<tQZRGBADOUBLE> table(static_cast<size_t>(kThreadsWidth) * kThreadsHeight);
       SummedAreaTable_Prepare(table.data(), 0, 0, kThreadsWidth * int32_t(sizeof(tQZRGBADOUBLE)), pixels.data(),
                               QZPIXEL_BGRA32, kThreadsWidth, kThreadsHeight, kThreadsWidth * 4);
       return ThreadsBytes(table);
     }},
};

TEST(KernelThreads, SameBytesOnATeamAloneAndInsideAnotherTeam) {
  // The thread setting outlasts the test on this thread, so it is saved here and put back at the
  // end for the tests that follow.
  const int threadsBefore = omp_get_max_threads();
  for (const ThreadsCase& c : kThreadsCases)
    for (unsigned seed : kThreadsSeeds) {
      SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
      omp_set_num_threads(kThreadsTeam);
      const std::string team = c.run(seed);
      omp_set_num_threads(1);
      const std::string alone = c.run(seed);
      // Back to four before the region, whose threads inherit the setting. Left at one, the runs
      // inside would repeat the condition of the run before.
      omp_set_num_threads(kThreadsTeam);
      std::string inside[2];
#pragma omp parallel num_threads(2)
      // Each thread writes only the slot of its own number, so no lock is needed.
      inside[omp_get_thread_num()] = c.run(seed);
      EXPECT_TRUE(team == alone) << "one thread differs from the team";
      // Thread 0 exists in every team, so its slot must be filled. The runtime may grant one
      // thread instead of two; slot 1 then stays empty and the loop skips it.
      EXPECT_FALSE(inside[0].empty());
      for (const std::string& bytes : inside)
        if (!bytes.empty()) EXPECT_TRUE(team == bytes) << "inside a team differs";
    }
  omp_set_num_threads(threadsBefore);
}

}  // namespace
