// The model's random edit and ripple sequences over many seeds and at ten
// times the tests' length, reporting every seed whose run breaks an invariant
// (with the step, to replay it in the tests) and the time the runs took.
//
//   model_invariants [seeds [first seed [length factor [edits|ripples|shuffles]]]]
//
// 2000 seeds from 1 at ten times the tests' steps by default. An edit run of
// that length takes tens of seconds (its tracks grow to thousands of events),
// so long edit sweeps are best split over several processes by first seed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/benchutil.h"
#include "model/tests/randomedits.h"

namespace {

constexpr int kDefaultSeeds = 2000;
constexpr uint32_t kDefaultFirstSeed = 1;
constexpr int kDefaultLengthFactor = 10;  // against the tests' steps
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
  const int factor = argc > 3 ? std::atoi(argv[3]) : kDefaultLengthFactor;
  const char* only = argc > 4 ? argv[4] : "";
  if (seeds <= 0 || factor <= 0) {
    std::fprintf(stderr, "usage: model_invariants [seeds [first seed [length factor [edits|ripples|shuffles]]]]\n");
    return 2;
  }
  int failed = 0;
  const bool all = !*only;
  if (all || std::strcmp(only, "edits") == 0)
    failed += RunSeeds("edits", RandomEdits_Run, kRandomEditSteps * factor, first, seeds);
  if (all || std::strcmp(only, "ripples") == 0)
    failed += RunSeeds("ripples", RandomRipples_Run, kRandomRippleRounds * factor, first, seeds);
  if (all || std::strcmp(only, "shuffles") == 0)
    failed += RunSeeds("shuffles", RandomShuffles_Run, kRandomShuffleRounds * factor, first, seeds);
  return failed ? 1 : 0;
}
