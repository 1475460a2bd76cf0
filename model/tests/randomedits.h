// Random edit and ripple sequences over a fresh project, checking the
// project's invariants after every step. The same seed always gives the same
// sequence, so a failure is replayed by its seed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct RandomRunResult {
  uint32_t seed = 0;
  int step = -1;     // the step after which an invariant broke; -1 when none did
  std::string what;  // the broken invariant
  bool Failed() const { return step >= 0; }
  std::string Describe() const;  // "seed S step N: what"
};

// Adds, splits, moves, deletes, adds and deletes takes, joins neighbours, reverses.
RandomRunResult RandomEdits_Run(uint32_t seed, int steps);
// Records random edits and runs the ripple in every mode over three tracks.
RandomRunResult RandomRipples_Run(uint32_t seed, int rounds);

// Shuffles events into the places of others on three tracks of overlapping
// events, among ripples and new events: no shuffle loses an event.
RandomRunResult RandomShuffles_Run(uint32_t seed, int rounds);

// The steps the tests run; the benchmark runs ten times as many.
constexpr int kRandomEditSteps = 1500;
constexpr int kRandomRippleRounds = 200;
// Shuffles go wrong only once the tracks are crowded: a few hundred rounds in.
constexpr int kRandomShuffleRounds = 1000;

// The long form of the random tests (bench program model_long, built with
// TAVRO_LONG_SEED_TABLES, run by ctest -C Long -R _long) runs each test's own
// seeds and seeds 1 to 200 besides, ten times as long.
#ifdef TAVRO_LONG_SEED_TABLES
constexpr int kRandomLengthFactor = 10;
constexpr uint32_t kRandomLongSeedCount = 200;
#else
constexpr int kRandomLengthFactor = 1;
constexpr uint32_t kRandomLongSeedCount = 0;
#endif

// A test's own seeds, then in the long form the other seeds up to kRandomLongSeedCount.
inline std::vector<uint32_t> RandomSeedTable(std::initializer_list<uint32_t> own) {
  std::vector<uint32_t> table(own);
  for (uint32_t seed = 1; seed <= kRandomLongSeedCount; ++seed)
    if (std::find(table.begin(), table.end(), seed) == table.end()) table.push_back(seed);
  return table;
}
