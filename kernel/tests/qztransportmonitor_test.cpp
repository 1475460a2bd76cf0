// Monitoring while the timeline stands: every idle block goes to the monitor
// hook with the monitored input read at the clock's own count (the test
// signal, frame for frame), none while the timeline runs, and none once the
// hook is cleared.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "kernel/qzaudioinput.h"
#include "kernel/qztransportclock.h"

namespace {

HRESULT QuietEvents(void*, uint32_t, uint32_t*, void*, int64_t*, LONG_PTR) { return S_OK; }

struct MonitorBlock {
  int64_t sample;
  uint32_t frames;
  int32_t device;
  bool running;       // the transport said it ran while the block was handed over
  bool inputMatches;  // every frame of the input is the test signal at its count
  bool silent;        // the output block came silent
};

struct Seen {
  std::mutex lock;
  std::vector<MonitorBlock> blocks;
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return blocks.size();
  }
};

int32_t Sample24(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8; }

void OnMonitor(void* context, float* buffer, uint32_t frames, uint32_t channels, int64_t sample, int32_t device,
               const WAVEFORMATEX* format, const void* input) {
  MonitorBlock b = {sample, frames, device, Transport_GetStatus() != 0, input != nullptr, true};
  for (uint32_t i = 0; i < frames * channels; ++i) b.silent = b.silent && buffer[i] == 0.0f;
  if (input && format) {
    const auto* bytes = static_cast<const uint8_t*>(input);
    for (uint32_t f = 0; f < frames && b.inputMatches; ++f)
      for (uint32_t c = 0; c < format->nChannels; ++c)
        if (Sample24(bytes + f * format->nBlockAlign + c * 3) != QzTestSignal_Sample(c, sample + f))
          b.inputMatches = false;
  }
  auto* seen = static_cast<Seen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->blocks.push_back(b);
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 30000 && !done(); ++i) Sleep(2);  // a guard against a hang, not a measure of pace
  return done();
}

}  // namespace

TEST(TransportMonitorTest, IdleBlocksCarryTheInputAtTheClocksCountAndStopWhileTheTimelineRuns) {
  Transport_SetSilentOutputOnly(TRUE);
  ASSERT_EQ(S_OK, Transport_Init(&QuietEvents, nullptr, 0, 0, nullptr, nullptr));
  Seen seen;
  const int32_t device = QzAudioInput_GetTestSignalIndex();
  Transport_SetMonitorHook(&OnMonitor, &seen, device);
  ASSERT_TRUE(WaitFor([&] { return seen.Count() >= 8; }));

  IQzInternalTransport* transport = nullptr;
  ASSERT_EQ(S_OK, Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport)));
  ASSERT_EQ(S_OK, transport->Start(QZTS_PLAYBACK | QZTS_AUDIO, 0, QZTF_TIME));
  ASSERT_TRUE(WaitFor([] { return Transport_GetStatus() != 0; }));
  const int64_t running = Transport_GetClockBlocks();
  ASSERT_TRUE(WaitFor([&] { return Transport_GetClockBlocks() >= running + 6; }));
  ASSERT_EQ(S_OK, transport->Stop(QZTS_PLAYBACK));
  ASSERT_TRUE(WaitFor([] { return !Transport_IsRunning(); }));
  const size_t afterStop = seen.Count();
  ASSERT_TRUE(WaitFor([&] { return seen.Count() >= afterStop + 8; })) << "monitoring is heard again once it stands";

  Transport_SetMonitorHook(&OnMonitor, &seen, -1);
  const size_t withoutInput = seen.Count();
  ASSERT_TRUE(WaitFor([&] { return seen.Count() >= withoutInput + 4; }));
  Transport_SetMonitorHook(nullptr, nullptr, -1);
  const size_t cleared = seen.Count();
  const int64_t blocks = Transport_GetClockBlocks();
  ASSERT_TRUE(WaitFor([&] { return Transport_GetClockBlocks() >= blocks + 6; }));
  EXPECT_LE(seen.Count(), cleared + 1) << "at most the block in hand when the hook went";
  Transport_Cleanup();

  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.blocks.size(), withoutInput);
  int64_t next = seen.blocks.front().sample;
  bool gap = false;
  for (size_t i = 0; i < seen.blocks.size(); ++i) {
    const MonitorBlock& b = seen.blocks[i];
    SCOPED_TRACE(testing::Message() << "monitor block " << i << " at " << b.sample);
    EXPECT_FALSE(b.running) << "no block of a running timeline is a monitoring block";
    EXPECT_TRUE(b.silent) << "the hook gets the silent output block";
    EXPECT_EQ(QZTRANSPORT_BLOCK, b.frames);
    if (b.sample != next) {
      EXPECT_GT(b.sample, next) << "the count only moves on";
      gap = true;
    }
    next = b.sample + b.frames;
    // The block in hand as the hook changed may still read the device.
    const bool readsTheDevice = i < withoutInput || (i == withoutInput && b.device == device);
    if (readsTheDevice) {
      EXPECT_EQ(device, b.device);
      EXPECT_TRUE(b.inputMatches) << "the input is the test signal at the clock's count";
    } else {
      EXPECT_EQ(-1, b.device);
      EXPECT_FALSE(b.inputMatches) << "without a device there is no input";
    }
  }
  EXPECT_TRUE(gap) << "the running blocks in between were no monitoring blocks";
}
