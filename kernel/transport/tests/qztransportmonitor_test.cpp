// Monitoring while the timeline stands: every idle block goes to the monitor
// hook with each monitored input read once at the clock's own count (the
// test signals, frame for frame; a device that cannot be read comes without
// data beside the others), none while the timeline runs, and none once the
// hook is cleared.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "kernel/audio/qzaudioinput.h"
#include "kernel/transport/qztransportclock.h"

namespace {

HRESULT QzTransportMonitorQuietEvents(void*, uint32_t, uint32_t*, void*, int64_t*, LONG_PTR) { return S_OK; }

// What one monitored input of a block carried.
struct InputSeen {
  int32_t device;
  bool read;     // it came with a format and data
  bool matches;  // every frame is its test signal at the block's count
};

struct SeenBlock {
  int64_t sample;
  uint32_t frames;
  bool running;  // the transport said it ran while the block was handed over
  bool silent;   // the output block came silent
  std::vector<InputSeen> inputs;
};

struct Seen {
  std::mutex lock;
  std::vector<SeenBlock> blocks;
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return blocks.size();
  }
};

int32_t Sample24(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8; }

bool MatchesSignal(const QzTransportMonitorInput& input, uint32_t frames, int64_t sample) {
  const int32_t signal = input.device - QzAudioInput_GetTestSignalIndex();
  const auto* bytes = static_cast<const uint8_t*>(input.data);
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < input.format->nChannels; ++c)
      if (Sample24(bytes + f * input.format->nBlockAlign + c * 3) != QzTestSignal_InputSample(signal, c, sample + f))
        return false;
  return true;
}

// Records every monitoring block into `seen`.
struct MonitorRecorder final : IQzTransportMonitorSink {
  explicit MonitorRecorder(Seen* into) : seen(into) {}
  void MonitorBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t sample,
                    const QzTransportMonitorInput* inputs, uint32_t inputCount) override {
    SeenBlock b = {sample, frames, Transport_GetStatus() != 0, true, {}};
    for (uint32_t i = 0; i < frames * channels; ++i) b.silent = b.silent && buffer[i] == 0.0f;
    for (uint32_t i = 0; i < inputCount; ++i) {
      const bool read = inputs[i].format && inputs[i].data;
      b.inputs.push_back({inputs[i].device, read, read && MatchesSignal(inputs[i], frames, sample)});
    }
    std::lock_guard<std::mutex> guard(seen->lock);
    seen->blocks.push_back(std::move(b));
  }
  Seen* seen;
};

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 30000 && !done(); ++i) Sleep(2);  // a guard against a hang, not a measure of pace
  return done();
}

}  // namespace

TEST(TransportMonitorTest, IdleBlocksCarryEachInputAtTheClocksCountAndStopWhileTheTimelineRuns) {
  QzAudioInput_SetTestSignalCount(2);
  Transport_SetSilentOutputOnly(TRUE);
  ASSERT_EQ(S_OK, Transport_Init(&QzTransportMonitorQuietEvents, nullptr, 0, 0, nullptr, nullptr));
  Seen seen;
  const int32_t first = QzAudioInput_GetTestSignalIndex(), second = first + 1;
  const int32_t missing = QzAudioInput_GetCount() + 7;  // no such device
  // Repeats and negative devices are left out; each device is read once.
  const int32_t devices[] = {first, -1, missing, second, first};
  Transport_SetMonitorInputs(devices, 5);
  MonitorRecorder recorder(&seen);
  Transport_InstallMonitorSink(&recorder);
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

  // Blocks done before the change carry the devices, blocks begun after the
  // block in hand at its end carry none.
  const size_t withInput = seen.Count();
  Transport_SetMonitorInputs(nullptr, 0);
  const size_t withoutInput = seen.Count();
  ASSERT_TRUE(WaitFor([&] { return seen.Count() >= withoutInput + 4; }));
  Transport_InstallMonitorSink(nullptr);
  const size_t cleared = seen.Count();
  const int64_t blocks = Transport_GetClockBlocks();
  ASSERT_TRUE(WaitFor([&] { return Transport_GetClockBlocks() >= blocks + 6; }));
  EXPECT_LE(seen.Count(), cleared + 1) << "at most the block in hand when the hook went";
  Transport_Cleanup();
  QzAudioInput_SetTestSignalCount(1);

  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.blocks.size(), withoutInput + 1);
  int64_t next = seen.blocks.front().sample;
  bool gap = false;
  for (size_t i = 0; i < seen.blocks.size(); ++i) {
    const SeenBlock& b = seen.blocks[i];
    SCOPED_TRACE(testing::Message() << "monitor block " << i << " at " << b.sample);
    EXPECT_FALSE(b.running) << "no block of a running timeline is a monitoring block";
    EXPECT_TRUE(b.silent) << "the hook gets the silent output block";
    EXPECT_EQ(QZTRANSPORT_BLOCK, b.frames);
    if (b.sample != next) {
      EXPECT_GT(b.sample, next) << "the count only moves on";
      gap = true;
    }
    next = b.sample + b.frames;
    if (i >= withInput && i <= withoutInput) continue;  // in hand around the change: either list
    if (i > withoutInput) {
      EXPECT_TRUE(b.inputs.empty()) << "without monitored devices no input is read";
      continue;
    }
    ASSERT_EQ(3u, b.inputs.size());
    EXPECT_EQ(first, b.inputs[0].device);
    EXPECT_EQ(missing, b.inputs[1].device);
    EXPECT_EQ(second, b.inputs[2].device);
    EXPECT_TRUE(b.inputs[0].read && b.inputs[0].matches) << "the first test signal at the clock's count";
    EXPECT_FALSE(b.inputs[1].read) << "a device that cannot be opened comes without data";
    EXPECT_TRUE(b.inputs[2].read && b.inputs[2].matches) << "the second test signal at the clock's count";
  }
  EXPECT_TRUE(gap) << "the running blocks in between were no monitoring blocks";
}
