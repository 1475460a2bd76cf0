// The output device's thread never waits for the clock's lock: while another
// thread holds it (as the GUI thread's calls do), the blocks keep coming at
// the device's pace, silent, and a recording goes on through them: the
// timeline moves by each block and the recorded input is kept, so what the
// input sink gets is the test signal frame for frame, without a gap; once
// the lock is free the run plays on from where the skipped blocks left it.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "kernel/audio/qzaudioinput.h"
#include "kernel/transport/qztransportclock.h"
#include "kernel/transport/tests/clocklockholder.h"

namespace {

HRESULT QuietEvents(void*, uint32_t, uint32_t*, void*, int64_t*, LONG_PTR) { return S_OK; }

// The timeline sample and length of every block played.
struct PlayedBlocks final : IQzTransportRenderSink {
  void RenderBlock(float*, uint32_t frames, uint32_t, int64_t timeline, int64_t) override {
    std::lock_guard<std::mutex> guard(lock);
    blocks.push_back({timeline, frames});
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return blocks.size();
  }
  std::mutex lock;
  std::vector<std::pair<int64_t, uint32_t>> blocks;
};

int32_t Sample24(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8; }

// Every recorded block: its position, frames and whether each frame is the
// test signal at its position.
struct RecordedInput final : IQzTransportInputSink {
  struct Block {
    int64_t position;
    uint32_t frames;
    bool matches;
  };
  void InputBlock(int32_t device, const WAVEFORMATEX* format, const void* data, uint32_t frames,
                  int64_t position) override {
    const int32_t signal = device - QzAudioInput_GetTestSignalIndex();
    const auto* bytes = static_cast<const uint8_t*>(data);
    bool matches = format->nChannels == QZTESTSIGNAL_CHANNELS && format->wBitsPerSample == QZTESTSIGNAL_BITS;
    for (uint32_t f = 0; matches && f < frames; ++f)
      for (uint32_t c = 0; c < format->nChannels; ++c)
        matches = matches &&
                  Sample24(bytes + f * format->nBlockAlign + c * 3) == QzTestSignal_InputSample(signal, c, position + f);
    std::lock_guard<std::mutex> guard(lock);
    blocks.push_back({position, frames, matches});
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return blocks.size();
  }
  std::mutex lock;
  std::vector<Block> blocks;
};

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 30000 && !done(); ++i) Sleep(2);  // a guard against a hang, not a measure of pace
  return done();
}

}  // namespace

TEST(TransportRealTimeTest, ARecordingGoesOnWithoutAGapThroughBlocksThatFindTheClocksLockHeld) {
  Transport_SetSilentOutputOnly(TRUE);
  ASSERT_EQ(S_OK, Transport_Init(&QuietEvents, nullptr, 0, 0, nullptr, nullptr));
  PlayedBlocks played;
  RecordedInput recorded;
  Transport_InstallRenderSink(&played);
  Transport_InstallInputSink(&recorded);
  Transport_SetRecordInput(QzAudioInput_GetTestSignalIndex());
  Transport_SetRecordInputSwitch(TRUE);
  IQzInternalTransport* transport = nullptr;
  ASSERT_EQ(S_OK, Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport)));
  ASSERT_EQ(S_OK, transport->Start(QZTS_RECORD | QZTS_AUDIO, 0, QZTF_TIME));
  ASSERT_TRUE(WaitFor([&] { return played.Count() >= 4; }));

  constexpr int kHeldBlocks = 8;
  size_t playedBefore = 0, recordedBefore = 0;
  {
    ClockLockHolder holder;
    ASSERT_TRUE(holder.Start());
    // The block in hand when the lock was taken may still play; none after it.
    playedBefore = played.Count();
    recordedBefore = recorded.Count();
    const int64_t blocks = Transport_GetClockBlocks();
    EXPECT_TRUE(WaitFor([&] { return Transport_GetClockBlocks() >= blocks + kHeldBlocks; }))
        << "the device's thread waited for the lock";
    EXPECT_LE(played.Count(), playedBefore + 1) << "blocks that found the lock held play silence";
    EXPECT_GE(recorded.Count(), recordedBefore + kHeldBlocks - 1) << "and keep their input";
    playedBefore = played.Count();
    holder.Release();
  }
  ASSERT_TRUE(WaitFor([&] { return played.Count() >= playedBefore + 4; })) << "the run goes on once the lock is free";
  ASSERT_EQ(S_OK, transport->Stop(QZTS_RECORD));
  ASSERT_TRUE(WaitFor([] { return !Transport_IsRunning(); }));
  const int64_t stoppedAt = Transport_GetTimelineSample();
  Transport_InstallRenderSink(nullptr);
  Transport_InstallInputSink(nullptr);
  Transport_SetRecordInputSwitch(FALSE);
  Transport_SetRecordInput(-1);
  Transport_Cleanup();
  Transport_SetSilentOutputOnly(FALSE);

  // The take is the signal from the start to the stop, block after block.
  std::lock_guard<std::mutex> guard(recorded.lock);
  ASSERT_FALSE(recorded.blocks.empty());
  int64_t expected = 0;
  std::set<std::pair<int64_t, uint32_t>> kept;
  for (size_t i = 0; i < recorded.blocks.size(); ++i) {
    const RecordedInput::Block& b = recorded.blocks[i];
    EXPECT_EQ(expected, b.position) << "recorded block " << i;
    EXPECT_TRUE(b.matches) << "recorded block " << i << " is not the input";
    expected = b.position + b.frames;
    kept.insert({b.position, b.frames});
  }
  EXPECT_EQ(expected, stoppedAt) << "the take ends where the run stopped";
  // The play position went on with the skipped blocks: every played block is
  // a recorded one, and the held blocks are recorded without being played.
  std::lock_guard<std::mutex> playedGuard(played.lock);
  for (size_t i = 0; i < played.blocks.size(); ++i)
    EXPECT_TRUE(kept.count(played.blocks[i])) << "played block " << i << " at " << played.blocks[i].first;
  EXPECT_GE(recorded.blocks.size(), played.blocks.size() + kHeldBlocks - 1);
}
