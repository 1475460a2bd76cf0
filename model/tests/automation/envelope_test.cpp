#include "model/core/envelope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/core/envelopeeval.h"
#include "model/tests/envelopepoint.h"

namespace {

std::vector<int64_t> Times(const Envelope* e) {
  std::vector<int64_t> t;
  for (int i = 0; i < Envelope_PointCount(e); ++i) t.push_back(Envelope_Points(e)[i].time);
  return t;
}

struct OwnedList {
  EnvelopeList list{};
  OwnedList() { EnvelopeList_Init(&list, nullptr); }
  ~OwnedList() { EnvelopeList_Clear(&list); }
};

TEST(Envelope, CreatesDefaultPointAndMuteDefaults) {
  Envelope* e = nullptr;
  ASSERT_EQ(S_OK, Envelope_Create(&e, 0.0f, 1.0f, 1.0f, kEnvMute, 0, nullptr));
  ASSERT_EQ(1, Envelope_PointCount(e));
  EXPECT_EQ(0, Envelope_Points(e)[0].time);
  EXPECT_EQ(1.0f, Envelope_Points(e)[0].value);
  EXPECT_EQ(kCurveHold, Envelope_Points(e)[0].curve);
  EXPECT_EQ(3, e->paramType);
  EXPECT_EQ(1, e->paramCaps);
  EXPECT_EQ(-1, e->effectSlot);
  EXPECT_EQ(e->editPoints, e->enginePoints);
  Envelope_Destroy(e);
  EXPECT_EQ(E_POINTER, Envelope_Create(nullptr, 0, 1, 0, 0, 0, nullptr));
  EXPECT_EQ(E_INVALIDARG, Envelope_Create(&e, 0, 1, 0, 0, 2, nullptr));
  Envelope_Destroy(nullptr);
}

TEST(Envelope, ListHoldsOneEnvelopePerKey) {
  OwnedList l;
  tQZENVELOPE_PT first = Pt(0, 0.25f);
  ASSERT_EQ(S_OK, EnvelopeList_Add(&l.list, 0, kEnvelopeEndless, 0, 1, 0.5f, kEnvPan, 1, &first));
  ASSERT_EQ(S_OK, EnvelopeList_Add(&l.list, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 0, nullptr));
  EXPECT_EQ(1, l.list.currentEnvelope);
  EXPECT_EQ(S_FALSE, EnvelopeList_Add(&l.list, 0, kEnvelopeEndless, 0, 1, 0.5f, kEnvPan, 0, nullptr));
  Envelope* pan = EnvelopeList_Find(&l.list, kEnvPan);
  ASSERT_NE(nullptr, pan);
  EXPECT_EQ(0.25f, Envelope_Points(pan)[0].value);  // the first one stays
  EXPECT_EQ(&l.list, pan->owner);
  EXPECT_EQ(nullptr, EnvelopeList_Find(&l.list, 29));
  EXPECT_EQ(nullptr, EnvelopeList_Find(nullptr, 0));
  EXPECT_EQ(1, EnvelopeList_Remove(&l.list, nullptr, kEnvPan));
  EXPECT_EQ(0, EnvelopeList_Remove(&l.list, nullptr, kEnvPan));
  EXPECT_EQ(1, EnvelopeList_Count(&l.list));
}

BOOL g_playing = FALSE;
struct PlayingDeferral final : IEnvelopeDeferral {
  BOOL MustDefer() override { return g_playing; }
} g_playingDeferral;

// A play's plan keeps the envelopes it was built with however long it plays
// (loop passes and jumps included): what is let go meanwhile waits for a flush.
TEST(Envelope, RemovalWhilePlayingDefersTheFreeingUntilAFlush) {
  Envelope_InstallDeferral(&g_playingDeferral);
  OwnedList l;
  for (int32_t key = 0; key < 3; ++key)
    ASSERT_EQ(S_OK, EnvelopeList_Add(&l.list, 0, kEnvelopeEndless, 0, 1, 0, key, 0, nullptr));
  g_playing = TRUE;
  Envelope* kept = EnvelopeList_Find(&l.list, 0);
  const int32_t live = Envelope_LiveCount();
  for (int32_t key = 0; key < 3; ++key) {
    EXPECT_EQ(1, EnvelopeList_Remove(&l.list, nullptr, key));
    EXPECT_EQ(key + 1, Envelope_DeferredCount());
    EXPECT_EQ(live, Envelope_LiveCount()) << "nothing is freed while the play may read it";
    QZEnvelopeReadProxy proxy(kept);  // the plan built before the first removal still reads
    EXPECT_EQ(1, proxy.GetCount());
  }
  Envelope_FlushDeferred();
  EXPECT_EQ(0, Envelope_DeferredCount());
  EXPECT_EQ(live - 3, Envelope_LiveCount());
  g_playing = FALSE;
  Envelope_InstallDeferral(nullptr);
}

Envelope* NewEnvelope() {
  Envelope* e = nullptr;
  EXPECT_EQ(S_OK, Envelope_Create(&e, 0, 1, 0, kEnvVolume, 0, nullptr));
  return e;
}

// A flush takes what was deferred before it, and only when nothing reads
// then; what is deferred while it asks stays for the next one.
TEST(Envelope, AFlushFreesWhatWasDeferredBeforeItOnceNothingReads) {
  Envelope_FlushDeferred();
  const int32_t live = Envelope_LiveCount();
  Envelope_DeferFree(NewEnvelope());
  Envelope_DeferFree(NewEnvelope());
  ASSERT_EQ(2, Envelope_DeferredCount());
  Envelope_FlushDeferredWhen([](void*) -> BOOL { return FALSE; }, nullptr);
  EXPECT_EQ(2, Envelope_DeferredCount()) << "something still reads: nothing is freed";
  EXPECT_EQ(live + 2, Envelope_LiveCount());
  // An envelope let go while the flush asks was perhaps read by what the answer no longer sees.
  Envelope_FlushDeferredWhen(
      [](void*) -> BOOL {
        Envelope_DeferFree(NewEnvelope());
        return TRUE;
      },
      nullptr);
  EXPECT_EQ(1, Envelope_DeferredCount());
  EXPECT_EQ(live + 1, Envelope_LiveCount());
  Envelope_FlushDeferred();
  EXPECT_EQ(0, Envelope_DeferredCount());
  EXPECT_EQ(live, Envelope_LiveCount());
}

// Two threads defer and flush at once: every envelope is
// freed exactly once (the live count comes back, never below it).
TEST(Envelope, TwoThreadsDeferringAndFlushingFreeEveryEnvelopeOnce) {
  Envelope_FlushDeferred();
  const int32_t live = Envelope_LiveCount();
  for (uint32_t seed : {1u, 7u, 42u, 1234u, 99991u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::atomic<int32_t> lowest{live};
    auto work = [&](uint32_t threadSeed) {
      std::mt19937 random(threadSeed);
      for (int step = 0; step < 400; ++step) {
        switch (random() % 4) {
          case 0:
          case 1:
            if (Envelope* e = NewEnvelope()) Envelope_DeferFree(e);
            break;
          case 2:
            Envelope_FlushDeferred();
            break;
          default:
            Envelope_FlushDeferredWhen([](void* r) -> BOOL { return (*static_cast<std::mt19937*>(r))() % 2; },
                                       &random);
            break;
        }
        int32_t now = Envelope_LiveCount(), low = lowest.load();
        while (now < low && !lowest.compare_exchange_weak(low, now)) {
        }
        (void)Envelope_DeferredCount();
      }
    };
    std::thread a(work, seed), b(work, seed * 2654435761u);
    a.join();
    b.join();
    Envelope_FlushDeferred();
    EXPECT_EQ(0, Envelope_DeferredCount());
    EXPECT_EQ(live, Envelope_LiveCount());
    EXPECT_GE(lowest.load(), live) << "an envelope was freed twice";
  }
  Envelope_InstallDeferral(nullptr);
}

TEST(Envelope, InsertKeepsOrderRefusesEqualTimesAndFollowsSelection) {
  Envelope* e = nullptr;
  tQZENVELOPE_PT pts[] = {Pt(0, 0.0f, kCurveFast), Pt(100, 1.0f)};
  ASSERT_EQ(S_OK, Envelope_Create(&e, 0, 1, 0, 0, 2, pts));
  EnvelopeList list{};
  list.selectedFirst = 1;
  list.selectedCount = 1;
  EXPECT_EQ(1, Envelope_InsertPoint(&list, e, 50, 0.5f, FALSE));
  EXPECT_EQ(kCurveFast, Envelope_Points(e)[1].curve);  // the previous point's curve
  EXPECT_EQ(2, list.selectedFirst);
  EXPECT_EQ(-1, Envelope_InsertPoint(&list, e, 50, 0.9f, FALSE));
  EXPECT_EQ(0.5f, Envelope_Points(e)[1].value);
  EXPECT_EQ(-1, Envelope_InsertPoint(&list, e, 50, 0.9f, TRUE));  // overwritten, not inserted
  EXPECT_EQ(0.9f, Envelope_Points(e)[1].value);
  EXPECT_EQ(-1, Envelope_InsertPoint(&list, e, -5, 0.25f, TRUE));  // before the first point: that one takes it
  EXPECT_EQ(0.25f, Envelope_Points(e)[0].value);
  EXPECT_EQ(3, Envelope_PointCount(e));
  EXPECT_EQ(3, Envelope_InsertPoint(&list, e, 200, 0.1f, FALSE));
  EXPECT_EQ((std::vector<int64_t>{0, 50, 100, 200}), Times(e));
  EXPECT_EQ(0, Envelope_DeletePoint(&list, e, 0));
  EXPECT_EQ(0, Envelope_DeletePoint(&list, e, 9));
  EXPECT_EQ(1, Envelope_DeletePoint(&list, e, 1));
  EXPECT_EQ(1, list.selectedFirst);
  EXPECT_EQ((std::vector<int64_t>{0, 100, 200}), Times(e));
  ASSERT_EQ(S_OK, Envelope_Reset(e));
  EXPECT_EQ((std::vector<int64_t>{0}), Times(e));
  Envelope_Destroy(e);
}

TEST(Envelope, EnginesKeepThePreEditStateUntilTheEditEnds) {
  Envelope* e = nullptr;
  ASSERT_EQ(S_OK, Envelope_Create(&e, 0, 1, 0, 0, 0, nullptr));
  Envelope_BeginEdit(e);
  for (int i = 1; i <= 1500; ++i) ASSERT_EQ(i, Envelope_InsertPoint(nullptr, e, i * 10, 0.5f, FALSE));
  {
    QZEnvelopeReadProxy proxy(e);
    EXPECT_EQ(1, proxy.GetCount());
  }
  EXPECT_EQ(1501, Envelope_PointCount(e));
  EXPECT_GE(e->capacity[e->editIndex], 2048);
  Envelope_EndEdit(e);
  {
    QZEnvelopeReadProxy proxy(e);
    EXPECT_EQ(1501, proxy.GetCount());
    EXPECT_EQ(15000, proxy.GetPoint(1500)->time);
  }
  // Outside an edit every change is published at once.
  ASSERT_EQ(S_OK, Envelope_SetPointValue(e, 15000, 0.75f));
  QZEnvelopeReadProxy proxy(e);
  EXPECT_EQ(0.75f, proxy.GetValueAt(20000));
  Envelope_Destroy(e);
}

// Engine threads read while the user interface inserts, changes and deletes
// points: every list a reader sees is whole, sorted and of one generation.
TEST(Envelope, ReadProxyGivesWorkersAConsistentListWhileTheGuiEdits) {
  Envelope* e = nullptr;
  ASSERT_EQ(S_OK, Envelope_Create(&e, 0, 1000, 0, 0, 0, nullptr));
  std::atomic<bool> done{false};
  std::atomic<int> faults{0};
  std::atomic<long> reads{0};
  std::atomic<int> started{0};
  auto reader = [&] {
    ++started;
    do {
      QZEnvelopeReadProxy proxy(e);
      const int n = proxy.GetCount();
      if (n < 1) ++faults;
      // Every point of one generation carries the same value.
      const float v = proxy.GetPoint(0)->value;
      for (int i = 1; i < n; ++i) {
        if (proxy.GetPoint(i)->time <= proxy.GetPoint(i - 1)->time) ++faults;
        if (proxy.GetPoint(i)->value != v) ++faults;
      }
      if (proxy.GetValueAt(n * 5) != v) ++faults;
      ++reads;
    } while (!done.load());
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) readers.emplace_back(reader);
  // Edit only once every reader runs, so the reads overlap the edits even on a loaded machine.
  while (started.load() < 3) std::this_thread::yield();
  for (int round = 1; round <= 400; ++round) {
    const float v = static_cast<float>(round);
    Envelope_BeginEdit(e);
    for (int i = 0; i < Envelope_PointCount(e); ++i)
      Envelope_SetPointValue(e, Envelope_Points(e)[i].time, v);
    Envelope_InsertPoint(nullptr, e, round * 10, v, FALSE);
    if (round % 7 == 0) Envelope_DeletePoint(nullptr, e, 1);
    Envelope_EndEdit(e);
  }
  done = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(0, faults.load());
  EXPECT_GT(reads.load(), 0);
  Envelope_Destroy(e);
}

}  // namespace
