// A MIDI clock master's start that the transport's blocks take up late, as
// on a busy machine (the test holds the lock the blocks try for while the
// master talks): the clocks the master sends meanwhile move the start to
// where the master has got to, and the master's stop before the start was
// taken up leaves the transport stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "kernel/midi/qzmidiloopback.h"
#include "kernel/transport/qztransport.h"
#include "kernel/transport/qztransportclock.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr uint32_t kMicrosPerQuarterAt120 = 500000;
constexpr int64_t kClock = kSecond / 48;  // 24 a quarter at 120 bpm
const GUID kMasterPort = {0x6d617374, 0x6572, 0x7379, {0x6e, 0x63, 0x73, 0x74, 0x61, 0x72, 0x74, 0x01}};

// Where the last run the clock began started (-1: none since it was cleared).
std::atomic<int64_t> g_startedAt{-1};
HRESULT SyncStartEvents(void*, uint32_t code, uint32_t*, void*, int64_t* position, LONG_PTR) {
  if (code == QZTE_STARTED && position) g_startedAt.store(*position);
  return S_OK;
}

bool SyncStartWaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 30000 && !done(); ++i) Sleep(2);  // a guard against a hang, not a measure of pace
  return done();
}

struct DiscardedSyncBlocks final : IQzTransportRenderSink {
  void RenderBlock(float*, uint32_t, uint32_t, int64_t, int64_t) override {}
};

// What the master says while the blocks cannot take anything up.
struct Said {
  std::vector<std::vector<BYTE>> messages;
};
void SayAll(void* context) {
  for (const std::vector<BYTE>& m : static_cast<Said*>(context)->messages)
    QzMidiInput_Deliver(kMasterPort, m.data(), DWORD(m.size()));
}

TEST(TransportSyncStart, AClockMastersStartTakenUpLateFollowsWhatTheMasterSaidMeanwhile) {
  const struct {
    const char* name;
    int clocks;      // after the song position of bar 2 (2 s) and continue
    bool stopped;    // the master's stop follows them
    bool runs;       // the transport plays once the blocks take up the start
    int64_t startsAt, startsBefore;  // where the run starts (100 ns)
  } cases[] = {
      {"no clocks yet: where the song position says", 0, false, true, 2 * kSecond, 2 * kSecond + kSecond / 10},
      // Forty-eight clocks: the master is a second on; the start follows it within the slack (0.2 s).
      {"a second of clocks: the master's place", 48, false, true, 3 * kSecond - kSecond / 5 - kClock,
       3 * kSecond + kSecond / 10},
      {"the master stopped: nothing plays", 12, true, false, 0, 0},
  };
  const uint32_t tempoBefore = Transport_GetTempo();
  Transport_SetTempo(kMicrosPerQuarterAt120);
  Transport_SetSilentOutputOnly(TRUE);
  ASSERT_EQ(S_OK, Transport_Init(&SyncStartEvents, nullptr, 0, 0, nullptr, nullptr));
  DiscardedSyncBlocks sink;
  Transport_InstallRenderSink(&sink);
  QzSyncSettings settings = {};
  ASSERT_EQ(S_OK, Transport_GetSyncSettings(&settings));
  settings.useAsMasterClock = 1;
  settings.chase = 1;
  settings.freeWheel = 1;
  settings.freeWheelTime = 2 * kSecond;
  settings.freeWheelSlack = kSecond / 5;
  ASSERT_EQ(S_OK, Transport_SetSyncSettings(&settings, &kMasterPort));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(S_OK, Transport_EnableExternalSync(TRUE, QZT_SYNC_TIMECODE));
    Said said;
    said.messages = {{0xF2, 16, 0}, {0xFB}};
    for (int k = 0; k < c.clocks; ++k) said.messages.push_back({0xF8});
    if (c.stopped) said.messages.push_back({0xFC});
    g_startedAt.store(-1);
    Transport_RunUnderClockLock(&SayAll, &said);
    if (c.runs) {
      ASSERT_TRUE(SyncStartWaitFor([] { return g_startedAt.load() >= 0; }));
      EXPECT_GE(g_startedAt.load(), c.startsAt);
      EXPECT_LT(g_startedAt.load(), c.startsBefore);
      const std::vector<BYTE> stop = {0xFC};
      QzMidiInput_Deliver(kMasterPort, stop.data(), DWORD(stop.size()));
      ASSERT_TRUE(SyncStartWaitFor([] { return !Transport_IsRunning(); })) << "the master's stop";
    } else {
      // Blocks go by with the start they could have taken.
      const int64_t blocks = Transport_GetClockBlocks();
      ASSERT_TRUE(SyncStartWaitFor([&] { return Transport_GetClockBlocks() > blocks + 4; }));
      EXPECT_FALSE(Transport_IsRunning());
      EXPECT_EQ(-1, g_startedAt.load()) << "a run began";
    }
    ASSERT_EQ(S_OK, Transport_EnableExternalSync(FALSE, QZT_SYNC_TIMECODE));
  }
  Transport_InstallRenderSink(nullptr);
  Transport_Cleanup();
  Transport_SetSilentOutputOnly(FALSE);
  Transport_SetTempo(tempoBefore);
}

}  // namespace
