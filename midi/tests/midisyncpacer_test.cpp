// The paced delivery of the sync outputs to a device port: each message goes
// out when the wall clock reaches the time its tie gives it, in order, a late
// block ties again, a full ring drops and counts without waiting, and the
// pacing thread delivers on its own. A generator on a paced port runs free: its
// run goes on by the wall clock while the transport's blocks stall.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "midi/midisync.h"
#include "kernel/transport/qztransportclock.h"
#include "midi/midimetronome.h"
#include "midi/midisyncpacer.h"

namespace {

constexpr int64_t kMillisecond = 10000;

// A device port that keeps the messages it is sent, in order.
class DevicePort final : public QzMidiOutBase {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(InterlockedDecrement(&refs_)); }  // on the test's stack
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD) override {
    std::lock_guard<std::mutex> guard(lock_);
    sent_.push_back(message);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendLongNow(const BYTE* data, DWORD size) override {
    std::lock_guard<std::mutex> guard(lock_);
    sent_.push_back(0xF0000000u | size | (DWORD(data[size - 2]) << 8));
    return S_OK;
  }
  std::vector<DWORD> Sent() {
    std::lock_guard<std::mutex> guard(lock_);
    return sent_;
  }
  LONG refs() const { return refs_; }

 private:
  std::mutex lock_;
  std::vector<DWORD> sent_;
  volatile LONG refs_ = 1;
};

class MidiSyncPacerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, MidiSyncPacer::Create(&device_, &pacer_, false)); }
  void TearDown() override {
    if (pacer_) pacer_->Release();
    EXPECT_EQ(1, device_.refs());
  }
  DevicePort device_;
  MidiSyncPacer* pacer_ = nullptr;
};

TEST_F(MidiSyncPacerTest, EachMessageLeavesWhenTheWallClockReachesItsTiedTimeAndInOrder) {
  const int64_t run = 50000000;  // the run starts 5 s into the timeline
  const int64_t before = MidiSyncPacer::Now();
  pacer_->Tie(run, 30 * kMillisecond);
  const int64_t after = MidiSyncPacer::Now();
  const BYTE fullFrame[10] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 5, 0, 0xF7};
  ASSERT_EQ(S_OK, pacer_->SendLongAt(fullFrame, sizeof fullFrame, run));
  for (int k = 0; k < 4; ++k) ASSERT_EQ(S_OK, pacer_->SendShortAt(0xF8, run + k * 208333));
  ASSERT_EQ(S_OK, pacer_->SendShortAt(0xFC, run + 3 * 208333));
  const int64_t due = pacer_->DueOf(run);
  EXPECT_GE(due, before + 30 * kMillisecond);  // tied a lead ahead
  EXPECT_LE(due, after + 30 * kMillisecond);
  pacer_->Pump(due - 1);
  EXPECT_TRUE(device_.Sent().empty());
  pacer_->Pump(due);
  EXPECT_EQ(2u, device_.Sent().size());  // the full frame and the first clock
  pacer_->Pump(due + 2 * 208333 - 1);
  EXPECT_EQ(3u, device_.Sent().size());
  pacer_->Pump(due + 3 * 208333);
  const std::vector<DWORD> sent = device_.Sent();
  ASSERT_EQ(6u, sent.size());
  EXPECT_EQ(0xF000000Au, sent[0] & 0xF00000FFu);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(0xF8u, sent[k]);
  EXPECT_EQ(0xFCu, sent[5]);
  EXPECT_EQ(0u, pacer_->Pending());
}

TEST_F(MidiSyncPacerTest, ALateBlockTiesAgainAndAnEarlyOneKeepsItsTie) {
  pacer_->Tie(0, -1000 * kMillisecond);  // time 0 was due a second ago
  const int64_t before = MidiSyncPacer::Now();
  pacer_->Follow(0, 20 * kMillisecond);
  EXPECT_GE(pacer_->DueOf(0), before + 20 * kMillisecond);
  pacer_->Tie(0, 1000 * kMillisecond);  // a block well ahead of its time
  const int64_t tied = pacer_->DueOf(0);
  pacer_->Follow(10 * kMillisecond, 20 * kMillisecond);
  EXPECT_EQ(tied, pacer_->DueOf(0));
}

TEST_F(MidiSyncPacerTest, AFullRingDropsAndCountsWithoutWaitingAndKeepsWhatItHolds) {
  pacer_->Tie(0, 0);
  constexpr uint32_t kOver = 5;
  for (uint32_t i = 0; i < MidiSyncPacer::kCapacity + kOver; ++i)
    pacer_->SendShortAt(QzMidi_ShortMessage(0xF1, i & 0x7F, 0), int64_t(i));
  EXPECT_EQ(kOver, pacer_->Dropped());
  EXPECT_EQ(MidiSyncPacer::kCapacity, pacer_->Pending());
  const BYTE tooLong[13] = {0xF0};
  EXPECT_EQ(E_INVALIDARG, pacer_->SendLongAt(tooLong, sizeof tooLong, 0));
  pacer_->Pump(INT64_MAX);
  const std::vector<DWORD> sent = device_.Sent();
  ASSERT_EQ(size_t(MidiSyncPacer::kCapacity), sent.size());
  for (uint32_t i = 0; i < sent.size(); ++i) ASSERT_EQ(QzMidi_ShortMessage(0xF1, i & 0x7F, 0), sent[i]) << i;
}

// The pacing thread delivers by itself; untimed messages go out at its next turn.
TEST(MidiSyncPacerTimer, TheTimerSendsWhatIsDueWithoutAPump) {
  DevicePort device;
  MidiSyncPacer* pacer = nullptr;
  ASSERT_EQ(S_OK, MidiSyncPacer::Create(&device, &pacer));
  pacer->Tie(0, 2 * kMillisecond);
  for (int k = 0; k < 10; ++k) pacer->SendShortAt(0xF8, k * kMillisecond);
  pacer->SendShortNow(0xFC, 0);
  const DWORD start = GetTickCount();
  while (device.Sent().size() < 11 && GetTickCount() - start < 10000) Sleep(5);
  const std::vector<DWORD> sent = device.Sent();
  ASSERT_EQ(11u, sent.size());
  EXPECT_EQ(0xFCu, sent.back());
  pacer->Release();
  EXPECT_EQ(1, device.refs());
}

// The transport hands over a run's first block and then stalls for a second
// (a busy machine); the pacing thread turns on meanwhile. The clock,
// the time code and the MIDI metronome keep their grid from the run's tie,
// with no message held back for the late block, none twice once it comes,
// and what closes the run after them.
struct FreeRunCase {
  const char* name;
  HRESULT (*use)(MidiSyncPacer* pacer);
  void (*block)(int64_t timeline, BOOL running);
  BYTE status;       // the message counted on the grid
  int64_t interval;  // its grid (100 ns): a clock at 120 bpm, a quarter frame at 25 fps, a beat
  size_t opening;    // messages before the first counted one
  DWORD closing;     // the last message after the stop block (0: none)
};

HRESULT UseClock(MidiSyncPacer* pacer) {
  const HRESULT hr = MidiSync_UsePacer(kMidiSyncClock, pacer);
  return SUCCEEDED(hr) ? MidiSync_Start(kMidiSyncClock) : hr;
}
HRESULT UseTimeCode(MidiSyncPacer* pacer) {
  const HRESULT hr = MidiSync_UsePacer(kMidiSyncTimeCode, pacer);
  return SUCCEEDED(hr) ? MidiSync_Start(kMidiSyncTimeCode) : hr;
}
HRESULT UseMetronome(MidiSyncPacer* pacer) {
  MidiMetronomeSettings settings;
  settings.flags = kMetronomeMidiOn;
  MidiMetronome_LoadSettings(settings);
  return MidiMetronome_UsePacer(pacer);
}
void SyncBlock(int64_t timeline, BOOL running) {
  MidiSync_OnTransportBlock(nullptr, timeline, QZTRANSPORT_BLOCK, running, 1.0);
}
void MetronomeBlock(int64_t timeline, BOOL running) {
  MidiMetronome_OnTransportBlock(timeline, QZTRANSPORT_BLOCK, running, 1.0);
}

const FreeRunCase kFreeRunCases[] = {
    {"clock", UseClock, SyncBlock, kMidiClockTick, 208333, 2, kMidiStop},  // song position, start
    {"time code", UseTimeCode, SyncBlock, kMidiQuarterFrame, 100000, 1, 0xF000000Au},  // full frames
    {"metronome", UseMetronome, MetronomeBlock, 0x99, 5000000, 1, 0},  // the volume first
};

// Both outputs back at their defaults when a case ends, also by a failed assertion.
struct OutputsReset {
  ~OutputsReset() {
    MidiSync_Reset();
    MidiMetronome_Reset();
  }
};

size_t CountOf(DevicePort& device, DWORD message, DWORD mask) {
  const std::vector<DWORD> sent = device.Sent();
  return size_t(std::count_if(sent.begin(), sent.end(), [&](DWORD m) { return (m & mask) == message; }));
}
DWORD MaskOf(DWORD message) { return message > 0xFF ? 0xF00000FFu : 0xFFu; }

// The case's output on an untimed pacer over the device: start instead of
// continue, 25 fps time code, 120 bpm.
void UseCase(const FreeRunCase& c, DevicePort* device, MidiSyncPacer** pacer) {
  MidiSync_Reset();
  MidiMetronome_Reset();
  ASSERT_EQ(S_OK, MidiSyncPacer::Create(device, pacer, false));
  MidiSyncOutputSettings settings;
  settings.clockStartMessage = kMidiStart;
  settings.timeCodeFormat = 3;
  MidiSync_LoadSettings(settings);
  ASSERT_EQ(S_OK, MidiSync_SetTempo(120.0));
  ASSERT_EQ(S_OK, c.use(*pacer));
}

TEST(MidiSyncFreeRun, AnOutputOnADevicePortKeepsItsGridWhileTheTransportsBlocksStall) {
  for (const FreeRunCase& c : kFreeRunCases) {
    SCOPED_TRACE(c.name);
    DevicePort device;
    OutputsReset reset;
    MidiSyncPacer* pacer = nullptr;
    ASSERT_NO_FATAL_FAILURE(UseCase(c, &device, &pacer));
    c.block(0, TRUE);
    const int64_t zero = pacer->DueOf(0);
    auto counted = [&] {
      const std::vector<DWORD> sent = device.Sent();
      return size_t(std::count_if(sent.begin(), sent.end(), [&](DWORD m) { return (m & 0xFF) == c.status; }));
    };
    constexpr int64_t kStall = 1000;
    for (int64_t ms = 0; ms <= kStall; ++ms) {
      pacer->Turn(zero + ms * kMillisecond);
      ASSERT_EQ(size_t(ms * kMillisecond / c.interval + 1), counted()) << "after " << ms << " ms";
    }
    EXPECT_EQ(c.opening, device.Sent().size() - counted());
    // The late block continues the run where the transport left it: no jump.
    c.block(QZTRANSPORT_BLOCK, TRUE);
    pacer->Turn(zero + (kStall + 1) * kMillisecond);
    EXPECT_EQ(size_t((kStall + 1) * kMillisecond / c.interval + 1), counted());
    const size_t beforeStop = counted();
    c.block(2 * QZTRANSPORT_BLOCK, FALSE);
    for (int64_t ms = kStall + 2; ms < kStall + 20; ++ms) pacer->Turn(zero + ms * kMillisecond);
    const std::vector<DWORD> sent = device.Sent();
    EXPECT_LE(counted(), beforeStop + 1) << "at most the message due before the stop block";
    if (c.closing) {
      const auto last = std::find_if(sent.rbegin(), sent.rend(), [](DWORD m) { return (m & 0xFF) != kMidiSongPosition; });
      ASSERT_NE(last, sent.rend());
      EXPECT_EQ(c.closing, *last & MaskOf(c.closing));
    }
    MidiSync_Reset();
    MidiMetronome_Reset();
    pacer->Release();
    EXPECT_EQ(1, device.refs());
  }
}

// The transport ran ahead of the run (a busy machine's transport catches up
// on the blocks it was late with) and stopped: the run goes on by the wall
// clock to where the transport ended, every message up to there on its grid,
// and only then closes.
TEST(MidiSyncFreeRun, ARunTheTransportStoppedAheadOfGoesOnToTheTransportsEndAndThenCloses) {
  for (const FreeRunCase& c : kFreeRunCases) {
    SCOPED_TRACE(c.name);
    DevicePort device;
    OutputsReset reset;
    MidiSyncPacer* pacer = nullptr;
    ASSERT_NO_FATAL_FAILURE(UseCase(c, &device, &pacer));
    constexpr int64_t kBlocks = 60;
    for (int64_t b = 0; b < kBlocks; ++b) c.block(b * QZTRANSPORT_BLOCK, TRUE);  // all at once
    c.block(kBlocks * QZTRANSPORT_BLOCK, FALSE);
    const int64_t zero = pacer->DueOf(0), end = Transport_SamplesToTime(kBlocks * QZTRANSPORT_BLOCK);
    const size_t opened = c.closing > 0xFF ? 1 : 0;  // the time code's opening full frame
    for (int64_t ms = 0; ms * kMillisecond < end + 20 * kMillisecond; ++ms) {
      pacer->Turn(zero + ms * kMillisecond);
      ASSERT_EQ(size_t(std::min(ms * kMillisecond, end - 1) / c.interval + 1),
                CountOf(device, c.status, 0xFF))
          << "after " << ms << " ms";
      if (c.closing && ms * kMillisecond < end)
        ASSERT_EQ(opened, CountOf(device, c.closing, MaskOf(c.closing))) << "closed early, after " << ms << " ms";
    }
    if (c.closing) {
      const std::vector<DWORD> sent = device.Sent();
      const auto last = std::find_if(sent.rbegin(), sent.rend(), [](DWORD m) { return (m & 0xFF) != kMidiSongPosition; });
      ASSERT_NE(last, sent.rend());
      EXPECT_EQ(c.closing, *last & MaskOf(c.closing)) << "the run closes after its last message";
    }
    MidiSync_Reset();
    MidiMetronome_Reset();
    pacer->Release();
    EXPECT_EQ(1, device.refs());
  }
}

}  // namespace
