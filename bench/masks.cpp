// Mask rasterisation speed: a 1080p mask of 8 feathered Bezier shapes (blobs
// of 6 curved anchors, radii 120 to 220 pixels, feathers of 0.5 % to 2 % of
// the frame height, mixed In, Out and Both, one negative), turned into one
// coverage buffer per iteration on one thread. Goal: 200 masks per second.
// The digest of one mask's coverage tells whether two builds draw the same.
// The plain version of every pixel loop, the reference the faster ones are
// held to, runs the same masks in the same run: its speed, and the largest
// difference of the coverage (at most one level of 255). Exits 2 when the
// goal or the tolerance is not met.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/benchutil.h"
#include "motion/masks/maskcoverage.h"
#include "motion/masks/maskkernels.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kShapes = 8, kAnchors = 6;
constexpr double kGoal = 200.0;
constexpr int kTolerance = 1;  // levels of 255 from the plain version
constexpr double kPi = 3.14159265358979323846;

void Blob(Mask* m, int index) {
  Path* p = m->AddPath(index + 1);
  double cx = 240 + (index % 4) * 480, cy = 270 + (index / 4) * 540, r = 120 + 14 * index;
  for (int i = 0; i < kAnchors; ++i) {
    double a = 2 * kPi * i / kAnchors, rr = r * (i % 2 ? 0.8 : 1.0);
    MaskPoint pt{cx + rr * std::cos(a), cy + rr * std::sin(a)};
    p->AddAnchorAtPoint(i + 1, pt);
  }
  p->Close();
  for (int i = 0; i < kAnchors; ++i) p->InitTangents(i);
  p->featherType = 1 + index % 3;
  p->feather = 0.005 + 0.002 * index;
  if (index == 5) p->mode = kPathNegative;
}

double MasksPerSecond(const Mask& mask, uint32_t* digest, std::vector<uint8_t>* coverage);
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace

int main() {
  Mask mask;
  for (int i = 0; i < kShapes; ++i) Blob(&mask, i);
  Mask plain;
  plain.CopyFrom(mask);
  for (int i = 0; i < plain.PathCount(); ++i) plain.PathAt(i)->featherType = kFeatherNone;
  uint32_t digest = 0, plainDigest = 0, refDigest = 0, refPlainDigest = 0;
  std::vector<uint8_t> feathered, sharp, refFeathered, refSharp;
  double perSecond = MasksPerSecond(mask, &digest, &feathered);
  double plainPerSecond = MasksPerSecond(plain, &plainDigest, &sharp);
  const int fast = MaskKernels_SetIsa(kMaskIsaPortable);
  double refPerSecond = MasksPerSecond(mask, &refDigest, &refFeathered);
  double refPlainPerSecond = MasksPerSecond(plain, &refPlainDigest, &refSharp);
  MaskKernels_SetIsa(fast);
  if (perSecond < 0 || plainPerSecond < 0 || refPerSecond < 0 || refPlainPerSecond < 0) return 1;
  const int differs = LargestDifference(feathered, refFeathered), sharpDiffers = LargestDifference(sharp, refSharp);
  const bool met = perSecond >= kGoal && differs <= kTolerance && sharpDiffers <= kTolerance;
  std::printf("masks: 1920x1080, %d feathered Bezier shapes, one thread: %.1f masks/s (goal %.0f) %s; "
              "without feather %.1f masks/s (coverage digests %08x %08x)\n",
              kShapes, perSecond, kGoal, perSecond >= kGoal ? "MET" : "NOT MET", plainPerSecond,
              static_cast<unsigned>(digest), static_cast<unsigned>(plainDigest));
  std::printf("masks: the plain version (reference) %.1f masks/s feathered, %.1f without (%.2fx and %.2fx); "
              "largest difference %d and %d levels (at most %d) %s (digests %08x %08x)\n",
              refPerSecond, refPlainPerSecond, perSecond / refPerSecond, plainPerSecond / refPlainPerSecond, differs,
              sharpDiffers, kTolerance, differs <= kTolerance && sharpDiffers <= kTolerance ? "MET" : "NOT MET",
              static_cast<unsigned>(refDigest), static_cast<unsigned>(refPlainDigest));
  return met ? 0 : 2;
}

namespace {

// FNV-1a of the bytes: builds are compared by the digest of one mask's coverage.
uint32_t Digest(const std::vector<uint8_t>& bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return a.size() == b.size() ? worst : 255;
}

// Renders the mask over and over for 3 s of the thread's time; the first
// mask's coverage is kept.
double MasksPerSecond(const Mask& mask, uint32_t* digest, std::vector<uint8_t>* first) {
  const SIZE size{kWidth, kHeight};
  const int stride = (kWidth + 7) & ~7;
  std::vector<uint8_t> coverage(static_cast<size_t>(stride) * kHeight);
  int runs = 0;
  double start = bench::ThreadSeconds(), elapsed = 0;
  while (elapsed < 3.0 || runs < 20) {
    std::fill(coverage.begin(), coverage.end(), 0);
    if (FAILED(Mask_RenderCoverage(&mask, &size, coverage.data(), stride, &size, 1.0, nullptr, nullptr, TRUE))) {
      std::printf("masks: rendering failed\n");
      return -1;
    }
    if (runs == 0) *digest = Digest(coverage), *first = coverage;
    ++runs;
    elapsed = bench::ThreadSeconds() - start;
  }
  return runs / elapsed;
}

}  // namespace
