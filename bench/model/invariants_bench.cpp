// The model's random edit and ripple sequences over many seeds and at ten
// times the tests' length, reporting every seed whose run breaks an invariant
// (with the step, to replay it in the tests) and the time the runs took.
//
//   model_invariants [seeds [first seed]]   (2000 seeds from 1 by default)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/benchutil.h"
#include "model/tests/randomedits.h"

namespace {

constexpr int kDefaultSeeds = 2000;
constexpr uint32_t kDefaultFirstSeed = 1;
constexpr int kLengthFactor = 10;  // against the tests' steps
constexpr int kMostReported = 20;  // per kind of run

// Runs one kind over the seeds; the number of failing seeds.
template <typename Run>
int RunSeeds(const char* name, Run run, int steps, uint32_t first, int seeds) {
  const double begin = bench::WallSeconds();
  int failed = 0;
  for (int i = 0; i < seeds; ++i) {
    const RandomRunResult result = run(first + static_cast<uint32_t>(i), steps);
    if (!result.Failed()) continue;
    if (++failed <= kMostReported) std::printf("  %s: %s\n", name, result.Describe().c_str());
  }
  std::printf("%-8s %d seeds x %d steps: %d failing, %.1f s\n", name, seeds, steps, failed,
              bench::WallSeconds() - begin);
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  const int seeds = argc > 1 ? std::atoi(argv[1]) : kDefaultSeeds;
  const uint32_t first = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : kDefaultFirstSeed;
  if (seeds <= 0) {
    std::fprintf(stderr, "usage: model_invariants [seeds [first seed]]\n");
    return 2;
  }
  int failed = RunSeeds("edits", RandomEdits_Run, kRandomEditSteps * kLengthFactor, first, seeds);
  failed += RunSeeds("ripples", RandomRipples_Run, kRandomRippleRounds * kLengthFactor, first, seeds);
  return failed ? 1 : 0;
}
