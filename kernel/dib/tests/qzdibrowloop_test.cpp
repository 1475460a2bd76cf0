// The row loop of the pixel kernels: a team of threads where the caller's
// kernels have several processors, the caller's own loop (no parallel
// region, whose one-thread team would make and free system semaphores)
// where they have one or where the caller already runs inside a team; and
// the float copy through it, the same bytes every way.
#include "kernel/dib/qzdibrowloop.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "kernel/dib/qzdibops.h"

namespace {

constexpr int kRowLoopTeam = 4;

enum class RowLoopCaller { kTeam, kOneProcessor, kInsideATeam };

// `body` on a thread of its own whose kernels get the caller's processors
// (inside a team of two for kInsideATeam, on its thread 0).
template <class Body>
void OnRowLoopCaller(RowLoopCaller caller, Body&& body) {
  std::thread worker([&] {
    omp_set_num_threads(caller == RowLoopCaller::kOneProcessor ? 1 : kRowLoopTeam);
    if (caller != RowLoopCaller::kInsideATeam) {
      body();
      return;
    }
#pragma omp parallel num_threads(2)
    if (omp_get_thread_num() == 0) body();
  });
  worker.join();
}

TEST(QzDibRowLoop, OpensARegionOnlyWhereItGetsATeam) {
  struct Case {
    const char* name;
    RowLoopCaller caller;
    int rows;
    bool team;  // whether the rows go to a region of their own
  };
  const Case cases[] = {
      {"a team, enough rows", RowLoopCaller::kTeam, 200, true},
      {"a team, too few rows", RowLoopCaller::kTeam, kQzDibParallelRows - 1, false},
      {"one processor", RowLoopCaller::kOneProcessor, 200, false},
      {"inside another team", RowLoopCaller::kInsideATeam, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnRowLoopCaller(c.caller, [&] {
      const int callerLevel = omp_get_level();
      EXPECT_EQ(QzDib_RowThreads(c.rows) > 1, c.team);
      std::vector<std::atomic<int>> visits(static_cast<size_t>(c.rows));
      std::atomic<int> outOfLevel{0};
      QzDib_ForEachRow(c.rows, [&](int y) {
        ++visits[static_cast<size_t>(y)];
        if (omp_get_level() != callerLevel + (c.team ? 1 : 0)) ++outOfLevel;
      });
      for (int y = 0; y < c.rows; ++y) EXPECT_EQ(visits[static_cast<size_t>(y)].load(), 1) << "row " << y;
      EXPECT_EQ(outOfLevel.load(), 0);
      // Each worker's scratch is made once, with a worker number within the
      // threads the rows go to.
      std::atomic<int> scratches{0}, badWorkers{0}, rowsDone{0};
      const int threads = QzDib_RowThreads(c.rows);
      QzDib_ForEachRowWith(
          c.rows,
          [&](int worker) {
            ++scratches;
            if (worker < 0 || worker >= threads) ++badWorkers;
            return worker;
          },
          [&](int&, int) { ++rowsDone; });
      EXPECT_EQ(rowsDone.load(), c.rows);
      EXPECT_EQ(badWorkers.load(), 0);
      EXPECT_LE(scratches.load(), threads);
      if (!c.team) EXPECT_EQ(scratches.load(), 1);
    });
  }
}

// A seeded noisy 8-bit picture copied through floats (to gamma 1, scaled or
// not) by a caller of each kind.
std::vector<BYTE> CopyThroughFloats(RowLoopCaller caller, bool scaled) {
  constexpr int kWidth = 301, kHeight = 157;
  const int dw = scaled ? 211 : kWidth, dh = scaled ? 97 : kHeight;
  auto header = [](int w, int h) {
    BITMAPINFOHEADER b{};
    b.biSize = sizeof(b);
    b.biWidth = w;
    b.biHeight = h;
    b.biPlanes = 1;
    b.biBitCount = 32;
    b.biCompression = BI_RGB;
    return b;
  };
  std::vector<BYTE> source(static_cast<size_t>(kWidth) * kHeight * 4), out(static_cast<size_t>(dw) * dh * 4);
  uint32_t seed = 0x6C8E9CF5u + (scaled ? 1u : 0u);
  for (BYTE& b : source) b = BYTE((seed = seed * 1664525u + 1013904223u) >> 24);
  OnRowLoopCaller(caller, [&] {
    const BITMAPINFOHEADER sh = header(kWidth, kHeight), dh32 = header(dw, dh);
    EXPECT_EQ(S_OK, QzDibCopy(&dh32, out.data(), nullptr, 0, &sh, source.data(), nullptr, 0, 0, 1.0, 0.0));
  });
  return out;
}

TEST(QzDibRowLoop, FloatCopySameBytesOnATeamAloneAndInsideATeam) {
  for (bool scaled : {false, true}) {
    const std::vector<BYTE> team = CopyThroughFloats(RowLoopCaller::kTeam, scaled);
    EXPECT_TRUE(team == CopyThroughFloats(RowLoopCaller::kOneProcessor, scaled)) << "scaled " << scaled;
    EXPECT_TRUE(team == CopyThroughFloats(RowLoopCaller::kInsideATeam, scaled)) << "scaled " << scaled;
  }
}

}  // namespace
