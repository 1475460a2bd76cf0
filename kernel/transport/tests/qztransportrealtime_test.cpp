// The output device's thread never waits for the lock the transport's calls
// take: while another thread holds it (as a GUI thread's call does), the
// blocks keep coming and the run goes on through them as if the lock were
// free: each is played, its recorded input kept and the sync outputs told,
// and a media preview moves on, so that what the sinks get is contiguous.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "kernel/audio/qzaudioinput.h"
#include "kernel/transport/qztransportclock.h"

namespace {

HRESULT RealtimeQuietEvents(void*, uint32_t, uint32_t*, void*, int64_t*, LONG_PTR) { return S_OK; }

using Span = std::pair<int64_t, uint32_t>;  // a block's timeline sample and frames

struct Spans {
  void Add(int64_t at, uint32_t frames) {
    std::lock_guard<std::mutex> guard(lock);
    spans.push_back({at, frames});
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return spans.size();
  }
  std::vector<Span> Take() {
    std::lock_guard<std::mutex> guard(lock);
    return spans;
  }
  std::mutex lock;
  std::vector<Span> spans;
};

struct PlayedBlocks final : IQzTransportRenderSink {
  void RenderBlock(float*, uint32_t frames, uint32_t, int64_t timeline, int64_t) override {
    spans.Add(timeline, frames);
  }
  Spans spans;
};

// The sync outputs' running blocks (the idle ones are left out).
struct SyncedBlocks final : IQzTransportSyncSink {
  void SyncBlock(int64_t timeline, uint32_t frames, BOOL running, double) override {
    if (running) spans.Add(timeline, frames);
  }
  Spans spans;
};

// The media preview's blocks: the previewed media's sample under each and its frames.
struct PreviewedBlocks final : IQzTransportPreviewSink {
  void PreviewBlock(float*, uint32_t frames, uint32_t, int64_t position, double) override {
    spans.Add(position, frames);
  }
  Spans spans;
};

int32_t RealtimeSample24(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
}

// Every recorded block; `mismatched` once a frame is not the test signal at its position.
struct RecordedInput final : IQzTransportInputSink {
  void InputBlock(int32_t device, const WAVEFORMATEX* format, const void* data, uint32_t frames,
                  int64_t position) override {
    const int32_t signal = device - QzAudioInput_GetTestSignalIndex();
    const auto* bytes = static_cast<const uint8_t*>(data);
    bool matches = format->nChannels == QZTESTSIGNAL_CHANNELS && format->wBitsPerSample == QZTESTSIGNAL_BITS;
    for (uint32_t f = 0; matches && f < frames; ++f)
      for (uint32_t c = 0; c < format->nChannels; ++c)
        matches = matches &&
                  RealtimeSample24(bytes + f * format->nBlockAlign + c * 3) == QzTestSignal_InputSample(signal, c, position + f);
    if (!matches) mismatched = true;
    spans.Add(position, frames);
  }
  Spans spans;
  std::atomic<bool> mismatched{false};
};

bool RealtimeWaitFor(const std::function<bool()>& done) {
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
  bool Start() {
    thread = CreateThread(nullptr, 0, &LockHolder::Run, this, 0, nullptr);
    return thread && WaitForSingleObject(held, 30000) == WAIT_OBJECT_0;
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
    Transport_RunUnderClockLock(
        [](void* context) {
          auto* h = static_cast<LockHolder*>(context);
          SetEvent(h->held);
          WaitForSingleObject(h->release, INFINITE);  // until Release (the destructor releases too)
        },
        self);
    return 0;
  }
};

// The spans follow each other from `first` to `last` without a gap or an overlap.
void ExpectContiguous(const char* what, const std::vector<Span>& spans, int64_t first, int64_t last) {
  ASSERT_FALSE(spans.empty()) << what;
  int64_t expected = first;
  for (size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(expected, spans[i].first) << what << " block " << i;
    expected = spans[i].first + spans[i].second;
  }
  EXPECT_EQ(last, expected) << what << " ends where the run stopped";
}

}  // namespace

TEST(TransportRealTimeTest, ARecordingPlaysRecordsAndSyncsEveryBlockWhileTheLockIsHeld) {
  Transport_SetSilentOutputOnly(TRUE);
  ASSERT_EQ(S_OK, Transport_Init(&RealtimeQuietEvents, nullptr, 0, 0, nullptr, nullptr));
  PlayedBlocks played;
  SyncedBlocks synced;
  RecordedInput recorded;
  Transport_InstallRenderSink(&played);
  Transport_InstallSyncSink(&synced);
  Transport_InstallInputSink(&recorded);
  Transport_SetRecordInput(QzAudioInput_GetTestSignalIndex());
  Transport_SetRecordInputSwitch(TRUE);
  IQzInternalTransport* transport = nullptr;
  ASSERT_EQ(S_OK, Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport)));
  ASSERT_EQ(S_OK, transport->Start(QZTS_RECORD | QZTS_AUDIO, 0, QZTF_TIME));
  ASSERT_TRUE(RealtimeWaitFor([&] { return played.spans.Count() >= 4; }));

  constexpr int kHeldBlocks = 8;
  {
    LockHolder holder;
    ASSERT_TRUE(holder.Start());
    const int64_t blocks = Transport_GetClockBlocks();
    const size_t recordedBefore = recorded.spans.Count(), syncedBefore = synced.spans.Count();
    EXPECT_TRUE(RealtimeWaitFor([&] { return Transport_GetClockBlocks() >= blocks + kHeldBlocks; }))
        << "the device's thread waited for the lock";
    // Still held: every block came back with its input kept and its sync sent.
    EXPECT_GE(recorded.spans.Count(), recordedBefore + kHeldBlocks - 1);
    EXPECT_GE(synced.spans.Count(), syncedBefore + kHeldBlocks - 1);
    EXPECT_TRUE(Transport_IsRunning());
    holder.Release();
  }
  // What was asked once the lock is free is taken up.
  ASSERT_EQ(S_OK, transport->Stop(QZTS_RECORD));
  ASSERT_TRUE(RealtimeWaitFor([] { return !Transport_IsRunning(); }));
  const int64_t stoppedAt = Transport_GetTimelineSample();
  Transport_InstallRenderSink(nullptr);
  Transport_InstallSyncSink(nullptr);
  Transport_InstallInputSink(nullptr);
  Transport_SetRecordInputSwitch(FALSE);
  Transport_SetRecordInput(-1);
  Transport_Cleanup();
  Transport_SetSilentOutputOnly(FALSE);

  EXPECT_FALSE(recorded.mismatched) << "a recorded block is not the input at its place";
  ExpectContiguous("recorded", recorded.spans.Take(), 0, stoppedAt);
  ExpectContiguous("played", played.spans.Take(), 0, stoppedAt);
  ExpectContiguous("synced", synced.spans.Take(), 0, stoppedAt);
}

TEST(TransportRealTimeTest, AMediaPreviewMovesOnThroughBlocksThatFindTheLockHeld) {
  Transport_SetSilentOutputOnly(TRUE);
  ASSERT_EQ(S_OK, Transport_Init(&RealtimeQuietEvents, nullptr, 0, 0, nullptr, nullptr));
  PreviewedBlocks previewed;
  Transport_InstallPreviewSink(&previewed);
  IQzInternalTransport* transport = nullptr;
  ASSERT_EQ(S_OK, Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport)));
  ASSERT_EQ(S_OK, transport->PreviewStart(0, 0));
  ASSERT_TRUE(RealtimeWaitFor([&] { return previewed.spans.Count() >= 2; }));
  {
    LockHolder holder;
    ASSERT_TRUE(holder.Start());
    const size_t before = previewed.spans.Count();
    EXPECT_TRUE(RealtimeWaitFor([&] { return previewed.spans.Count() >= before + 8; }))
        << "the preview stood while the lock was held";
    holder.Release();
  }
  ASSERT_EQ(S_OK, transport->PreviewStop(0));
  ASSERT_TRUE(RealtimeWaitFor([] { return Transport_GetPreviewPos() < 0; }));
  Transport_InstallPreviewSink(nullptr);
  Transport_Cleanup();
  Transport_SetSilentOutputOnly(FALSE);

  const std::vector<Span> spans = previewed.spans.Take();
  ExpectContiguous("previewed", spans, 0, spans.back().first + spans.back().second);
}
