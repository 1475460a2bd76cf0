// The transport length, tempo and offset: stored as set, negative lengths as
// 0, a tempo of 0 refused; a forward play stops at the length or its own end,
// whichever comes first, and the sync outputs hear the run up to that place,
// not the rest of the block it falls in.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "kernel/mixer/qzplayformat.h"
#include "kernel/transport/qztransport.h"
#include "kernel/transport/qztransportclock.h"

TEST(QzTransport, LengthIsStoredAndNegativeLengthsAreZero) {
  const int64_t before = Transport_GetLength();
  EXPECT_EQ(Transport_SetLength(123456789), S_OK);
  EXPECT_EQ(Transport_GetLength(), 123456789);
  EXPECT_EQ(Transport_SetLength(-5), S_OK);
  EXPECT_EQ(Transport_GetLength(), 0);
  Transport_SetLength(before);
}

TEST(QzTransport, TempoAndOffsetAreStoredAndAZeroTempoIsRefused) {
  const uint32_t tempoBefore = Transport_GetTempo();
  const int64_t offsetBefore = Transport_GetOffset();
  // The rows run in order and build on each other: the refused 0 must leave the 600000 of the row
  // before in place, so moving that row means changing its stored value. 1 and 0xFFFFFFFF show
  // that both ends of the nonzero range are taken.
  const struct {
    uint32_t tempo;
    HRESULT result;
    uint32_t stored;
  } tempos[] = {{600000, S_OK, 600000}, {0, E_INVALIDARG, 600000}, {1, S_OK, 1}, {0xFFFFFFFFu, S_OK, 0xFFFFFFFFu}};
  for (const auto& t : tempos) {
    EXPECT_EQ(t.result, Transport_SetTempo(t.tempo)) << t.tempo;
    EXPECT_EQ(t.stored, Transport_GetTempo()) << t.tempo;
  }
  for (const int64_t offset : {int64_t(36000000000), int64_t(-12345), int64_t(0), INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(S_OK, Transport_SetOffset(offset));
    EXPECT_EQ(offset, Transport_GetOffset());
  }
  Transport_SetTempo(tempoBefore);
  Transport_SetOffset(offsetBefore);
}

TEST(QzTransport, TheIncomingTimeCodeQueryChecksItsArguments) {
  QzSmpteRecord code = {};
  EXPECT_EQ(E_INVALIDARG, Transport_GetSMPTE_MTC(0, &code));
  EXPECT_EQ(E_INVALIDARG, Transport_GetSMPTE_MTC(2, &code));
  // A null pointer gives E_POINTER even with no transport running, so the arguments are checked
  // before the state; the same call with a good pointer gets as far as E_UNEXPECTED.
  EXPECT_EQ(E_POINTER, Transport_GetSMPTE_MTC(QZT_SMPTE_INCOMING, nullptr));
  EXPECT_EQ(E_UNEXPECTED, Transport_GetSMPTE_MTC(QZT_SMPTE_INCOMING, &code)) << "no transport is running";
}

namespace {
HRESULT QuietTransportEvents(void*, uint32_t, uint32_t*, void*, int64_t*, LONG_PTR) { return S_OK; }
}  // namespace

TEST(QzTransport, ListeningForTheMasterResumesOnlyWhileExternalSyncIsOn) {
  EXPECT_EQ(E_UNEXPECTED, Transport_ResumeListenForSync()) << "no transport is running";
  Transport_SetSilentOutputOnly(TRUE);
  ASSERT_EQ(S_OK, Transport_Init(&QuietTransportEvents, nullptr, 0, 0, nullptr, nullptr));
  // A transport now exists, so the answer moves from the error E_UNEXPECTED to S_FALSE, a success
  // code that SUCCEEDED would not tell from S_OK.
  EXPECT_EQ(S_FALSE, Transport_ResumeListenForSync()) << "external sync is off";
  QzSyncSettings settings = {};
  ASSERT_EQ(S_OK, Transport_GetSyncSettings(&settings));
  const GUID port = {0x1234, 0x5678, 0x9abc, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_EQ(S_OK, Transport_SetSyncSettings(&settings, &port));
  ASSERT_EQ(S_OK, Transport_EnableExternalSync(TRUE, QZT_SYNC_TIMECODE));
  EXPECT_EQ(S_OK, Transport_ResumeListenForSync());
  EXPECT_EQ(S_OK, Transport_ResumeListenForSync()) << "twice is the same";
  ASSERT_EQ(S_OK, Transport_EnableExternalSync(FALSE, QZT_SYNC_TIMECODE));
  EXPECT_EQ(S_FALSE, Transport_ResumeListenForSync());
  EXPECT_EQ(S_OK, Transport_Cleanup());
}

namespace {
struct DiscardedBlocks final : IQzTransportRenderSink {
  void RenderBlock(float*, uint32_t, uint32_t, int64_t, int64_t) override {}
};
// Where the sync outputs' running blocks reached.
struct SyncedRunEnd final : IQzTransportSyncSink {
  void SyncBlock(int64_t timeline, uint32_t frames, BOOL running, double) override {
    // Each running block overwrites the place just past its last frame; idle blocks are skipped,
    // so the value left after a stop is where the run ended.
    if (running) end = timeline + int64_t(frames);
  }
  // Atomic because the clock's thread writes it while the test reads it; -1 means no running block
  // has come yet.
  std::atomic<int64_t> end{-1};
};

// Polls for at least a minute (30000 sleeps of 2 ms) before giving up. The condition is evaluated
// once more after the loop, so it has to stay true once reached.
bool LengthWaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 30000 && !done(); ++i) Sleep(2);  // a guard against a hang, not a measure of pace
  return done();
}
}  // namespace

TEST(QzTransport, AForwardPlayStopsAtTheLengthOrItsOwnEndWhicheverComesFirst) {
  // Times are in units of 100 ns, so 200 * kMs is 2000000, or 200 ms.
  constexpr int64_t kMs = 10000;
  // stopsAt is the smaller of length and end, except when the start already lies past the length:
  // starting at 200 ms with a length of 100 ms, the run goes on to its end at 300 ms.
  const struct {
    const char* name;
    int64_t length, start, end;
    int64_t stopsAt;  // -1: still running after the longest of the others
  } cases[] = {
      {"no end: the length stops it", 200 * kMs, 0, QZT_NO_END, 200 * kMs},
      {"an end before the length", 300 * kMs, 0, 150 * kMs, 150 * kMs},
      {"an end past the length", 150 * kMs, 0, 400 * kMs, 150 * kMs},
      {"from inside, to the length", 250 * kMs, 100 * kMs, QZT_NO_END, 250 * kMs},
      {"an unbounded length leaves the end", QZT_UNBOUNDED_LENGTH, 0, 120 * kMs, 120 * kMs},
      {"started past the length: its own end", 100 * kMs, 200 * kMs, 300 * kMs, 300 * kMs},
      {"an end inside a block", 300 * kMs, 0, 155 * kMs, 155 * kMs},
      {"unbounded and no end: it runs", QZT_UNBOUNDED_LENGTH, 0, QZT_NO_END, -1},
  };
  const int64_t before = Transport_GetLength();
  Transport_SetSilentOutputOnly(TRUE);
  ASSERT_EQ(S_OK, Transport_Init(&QuietTransportEvents, nullptr, 0, 0, nullptr, nullptr));
  DiscardedBlocks sink;
  Transport_InstallRenderSink(&sink);
  SyncedRunEnd synced;
  Transport_InstallSyncSink(&synced);
  IQzInternalTransport* transport = nullptr;
  ASSERT_EQ(S_OK, Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(S_OK, Transport_SetLength(c.length));
    ASSERT_EQ(S_OK, transport->SetEnd(c.end));
    ASSERT_EQ(S_OK, transport->Start(QZTS_PLAYBACK | QZTS_AUDIO, c.start, QZTF_TIME));
    // The start is seen first; otherwise the wait for the stop below could pass before the run had
    // begun.
    ASSERT_TRUE(LengthWaitFor([] { return Transport_IsRunning() != FALSE; }));
    if (c.stopsAt < 0) {
      // 450 ms lies past every finite length and end in the table, so a limit left over from an
      // earlier case would have stopped the run by then.
      const int64_t beyond = Transport_TimeToSamples(450 * kMs);
      ASSERT_TRUE(LengthWaitFor([&] { return Transport_GetTimelineSample() > beyond; }));
      EXPECT_TRUE(Transport_IsRunning());
      ASSERT_EQ(S_OK, transport->Stop(QZTS_PLAYBACK));
      ASSERT_TRUE(LengthWaitFor([] { return !Transport_IsRunning(); }));
      continue;
    }
    ASSERT_TRUE(LengthWaitFor([] { return !Transport_IsRunning(); }));
    // The run shows stopped as soon as its last block is planned; that block
    // still plays and tells the sync outputs after. Once the clock has begun
    // a block after it, the last one is done.
    const int64_t block = Transport_GetClockBlocks();
    ASSERT_TRUE(LengthWaitFor([block] { return Transport_GetClockBlocks() > block; }));
    // Exact equality, with no rounding to a block: the 155 ms case fails if the whole last block
    // is counted.
    EXPECT_EQ(Transport_TimeToSamples(c.stopsAt), Transport_GetTimelineSample());
    EXPECT_EQ(Transport_TimeToSamples(c.stopsAt), synced.end.load()) << "where the sync outputs' run ended";
  }
  // Both sinks are locals of this test, so the hooks are cleared before they go out of scope.
  Transport_InstallSyncSink(nullptr);
  Transport_InstallRenderSink(nullptr);
  Transport_Cleanup();
  Transport_SetSilentOutputOnly(FALSE);
  Transport_SetLength(before);
}
