// The output device's thread never waits for the clock's lock: while another
// thread holds it (as the GUI thread's calls do), the blocks keep coming at
// the device's pace, silent and without moving the timeline; once the lock
// is free the timeline plays on from where it stood.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "kernel/transport/qztransportclock.h"

namespace {

HRESULT QuietEvents(void*, uint32_t, uint32_t*, void*, int64_t*, LONG_PTR) { return S_OK; }

// Keeps the timeline sample and length of every block played.
struct PlayedBlocks final : IQzTransportRenderSink {
  void RenderBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t timeline, int64_t) override {
    for (uint32_t i = 0; i < frames * channels; ++i) buffer[i] = 0.25f;
    std::lock_guard<std::mutex> guard(lock);
    blocks.push_back({timeline, frames});
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return blocks.size();
  }
  struct Block {
    int64_t timeline;
    uint32_t frames;
  };
  std::mutex lock;
  std::vector<Block> blocks;
};

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 30000 && !done(); ++i) Sleep(2);  // a guard against a hang, not a measure of pace
  return done();
}

// Holds the clock's lock on a thread of its own until released.
struct LockHolder {
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = nullptr;
  ~LockHolder() {
    Release();
    CloseHandle(held);
    CloseHandle(release);
  }
  void Start() {
    thread = CreateThread(nullptr, 0, &LockHolder::Run, this, 0, nullptr);
  }
  void Release() {
    SetEvent(release);
    if (thread) {
      WaitForSingleObject(thread, 30000);
      CloseHandle(thread);
      thread = nullptr;
    }
  }
  static DWORD WINAPI Run(void* self) {
    auto* holder = static_cast<LockHolder*>(self);
    Transport_RunUnderClockLock(
        [](void* context) {
          auto* h = static_cast<LockHolder*>(context);
          SetEvent(h->held);
          WaitForSingleObject(h->release, 30000);
        },
        holder);
    return 0;
  }
};

}  // namespace

TEST(TransportRealTimeTest, BlocksPlaySilentAtOnceWhileAnotherThreadHoldsTheClocksLock) {
  Transport_SetSilentOutputOnly(TRUE);
  ASSERT_EQ(S_OK, Transport_Init(&QuietEvents, nullptr, 0, 0, nullptr, nullptr));
  PlayedBlocks played;
  Transport_InstallRenderSink(&played);
  IQzInternalTransport* transport = nullptr;
  ASSERT_EQ(S_OK, Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport)));
  ASSERT_EQ(S_OK, transport->Start(QZTS_PLAYBACK | QZTS_AUDIO, 0, QZTF_TIME));
  ASSERT_TRUE(WaitFor([&] { return played.Count() >= 4; }));

  LockHolder holder;
  holder.Start();
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holder.held, 30000));
  // The block in hand when the lock was taken may still play; none after it.
  const size_t before = played.Count();
  const int64_t blocks = Transport_GetClockBlocks();
  EXPECT_TRUE(WaitFor([&] { return Transport_GetClockBlocks() >= blocks + 8; }))
      << "the device's thread waited for the lock";
  EXPECT_LE(played.Count(), before + 1) << "blocks that found the lock held played silent";
  const size_t heldCount = played.Count();
  holder.Release();

  ASSERT_TRUE(WaitFor([&] { return played.Count() >= heldCount + 4; })) << "playback goes on once the lock is free";
  ASSERT_EQ(S_OK, transport->Stop(QZTS_PLAYBACK));
  ASSERT_TRUE(WaitFor([] { return !Transport_IsRunning(); }));
  Transport_InstallRenderSink(nullptr);
  Transport_Cleanup();

  // The silent blocks moved nothing: the timeline goes on block after block.
  std::lock_guard<std::mutex> guard(played.lock);
  for (size_t i = 1; i < played.blocks.size(); ++i)
    EXPECT_EQ(played.blocks[i].timeline, played.blocks[i - 1].timeline + played.blocks[i - 1].frames) << "block " << i;
}
