// Live playback and the disk: the first chunk and the chunk after a jump wait
// for their media, the chunks in between never do. A block the read-ahead
// asked for but the disk has not delivered yet plays as silence instead of
// holding up the output's thread. With worker threads the tracks are
// rendered ahead: a stalled disk holds up a worker, not the output, and the
// chunks rendered before the stall still play; one the workers could not
// finish in time is silent.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "framework/engineprefs.h"

namespace {

constexpr uint32_t kLiveReadRate = 48000;
constexpr int32_t kChunk = STREAMWORKERS_CHUNK;
constexpr int32_t kBlockFrames = 4096;  // of the reader: 16,384 bytes of 16-bit stereo
constexpr DWORD kWatchdogMs = 20000;

float LiveReadExpected(int64_t frame, int channel) { return FakeSample(frame, channel) / 32768.0f; }

// A strobe clock that never moves: the read-ahead runs its first pass only.
DWORD Frozen() { return 0; }

class LiveReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_enginePrefs.useThreadedReadScheduling;
    // A start renders the look-ahead alone (no larger prebuffer), which the chunks below count on.
    savedPrebuffer_ = g_enginePrefs.trackRenderPrebuffer;
    g_enginePrefs.trackRenderPrebuffer = 0;
    DiskReaderSettings s;
    s.bufferBytes = kBlockFrames * 4;
    s.renderBufferBytes = kBlockFrames * 4;
    s.poolMinBytes = kBlockFrames * 4 * 64;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_PLAYBACK, &s, &reader));
    stream.gate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    plan.format = MixPlan_Format(kLiveReadRate);
    MixPlanTrack t = MixPlanTrack_Default();
    t.panLaw = PANLAW_ADD_CHANNELS;
    t.events = {MixPlanEvent_Make(&stream, 0, 40 * kBlockFrames)};
    plan.tracks = {t};
    plan.live = true;
  }
  void TearDown() override {
    SetEvent(stream.gate);
    DiskReader_Purge(reader, &stream);
    DiskReader_Destroy(&reader);
    CloseHandle(stream.gate);
    g_enginePrefs.useThreadedReadScheduling = saved_;
    g_enginePrefs.trackRenderPrebuffer = savedPrebuffer_;
  }
  // One chunk from `at` on another thread; false when it did not come back in
  // time. A stalled disk goes on afterwards unless `keepStall`.
  bool RenderWithin(EngineMixer* mixer, int64_t at, std::vector<float>* out, bool keepStall = false) {
    out->assign(size_t(kChunk) * 2, 7.0f);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HRESULT hr = E_FAIL;
    std::thread render([&] {
      hr = mixer->Render(MIXPLAN_MASTER, at, out->data(), kChunk, 2);
      SetEvent(done);
    });
    const bool back = WaitForSingleObject(done, kWatchdogMs) == WAIT_OBJECT_0;
    if (!back || !keepStall) SetEvent(stream.gate);  // a render still waiting gets its block now
    render.join();
    CloseHandle(done);
    EXPECT_EQ(S_OK, hr);
    return back;
  }

  // Waits (up to the watchdog) until the workers have rendered the whole
  // look-ahead beyond the chunk just mixed.
  static bool AheadFilled(EngineMixer* mixer) {
    const int64_t full = int64_t(mixer->LookAheadChunks()) * kChunk;
    for (DWORD waited = 0; waited < kWatchdogMs; waited += 1) {
      if (mixer->FramesRenderedAhead(0) == full) return true;
      Sleep(1);
    }
    return false;
  }

  FakeAudioStream stream{40 * kBlockFrames, kLiveReadRate, 2};
  DiskReader* reader = nullptr;
  MixPlan plan;

 private:
  int32_t saved_ = 1;
  int32_t savedPrebuffer_ = 0;
};

TEST_F(LiveReadTest, RenderedAheadChunksOutlastAStalledDiskAndALateChunkIsSilent) {
  constexpr int32_t kWorkers = 3;
  for (int32_t threaded : {1, 0}) {
    SCOPED_TRACE(threaded ? "threaded read scheduling" : "read-ahead on the mixer's thread");
    g_enginePrefs.useThreadedReadScheduling = threaded;
    DiskReader_Purge(reader, &stream);
    EngineMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, kWorkers, &mixer));
    mixer->GetPreroll()->SetClock(&Frozen);
    const int32_t ahead = mixer->LookAheadChunks();
    ASSERT_GE(ahead, 2);
    std::vector<float> out;
    ASSERT_TRUE(RenderWithin(mixer, 0, &out));
    for (int32_t f = 0; f < kChunk; ++f) ASSERT_EQ(LiveReadExpected(f, 0), out[size_t(2 * f)]) << f;
    ASSERT_TRUE(AheadFilled(mixer)) << "the workers did not render the look-ahead";
    mixer->GetPreroll()->Sync();
    DiskReader_Drain(reader);
    // The disk stalls and nothing is cached: every chunk rendered ahead plays.
    ResetEvent(stream.gate);
    DiskReader_Purge(reader, &stream);
    for (int32_t c = 1; c <= ahead; ++c) {
      ASSERT_TRUE(RenderWithin(mixer, int64_t(c) * kChunk, &out, true)) << "chunk " << c << " waited";
      for (int32_t f = 0; f < kChunk; ++f)
        ASSERT_EQ(LiveReadExpected(int64_t(c) * kChunk + f, 0), out[size_t(2 * f)]) << "chunk " << c << " frame " << f;
    }
    // The next one is still stuck in a worker's read: silent, and no wait.
    const int64_t late = int64_t(ahead + 1) * kChunk;
    ASSERT_TRUE(RenderWithin(mixer, late, &out, true)) << "the late chunk waited for its worker";
    for (float v : out) ASSERT_EQ(0.0f, v);
    // The disk goes on: once the workers are ahead again the track plays at its place.
    SetEvent(stream.gate);
    ASSERT_TRUE(AheadFilled(mixer));
    ASSERT_TRUE(RenderWithin(mixer, late + kChunk, &out));
    for (int32_t f = 0; f < kChunk; ++f) ASSERT_EQ(LiveReadExpected(late + kChunk + f, 0), out[size_t(2 * f)]) << f;
    mixer->GetPreroll()->Sync();
    delete mixer;
  }
}

TEST_F(LiveReadTest, BetweenJumpsAChunkWhoseBlockIsStillLoadingIsSilentInsteadOfWaiting) {
  for (int32_t threaded : {1, 0}) {
    SCOPED_TRACE(threaded ? "threaded read scheduling" : "read-ahead on the mixer's thread");
    g_enginePrefs.useThreadedReadScheduling = threaded;
    // Rendered on the output's thread: without worker threads.
    for (int32_t workers : {1}) {
      SCOPED_TRACE(testing::Message() << workers << " workers");
      DiskReader_Purge(reader, &stream);
      EngineMixer* mixer = nullptr;
      ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, workers, &mixer));
      mixer->GetPreroll()->SetClock(&Frozen);
      std::vector<float> out;
      // The first chunk waits for its block.
      ASSERT_TRUE(RenderWithin(mixer, 0, &out));
      for (int32_t f = 0; f < kChunk; ++f) ASSERT_EQ(LiveReadExpected(f, 0), out[size_t(2 * f)]) << f;
      mixer->GetPreroll()->Sync();
      DiskReader_Drain(reader);
      // The disk stalls: the next chunk lies in a block already there, the
      // one after it in a block the stalled disk has not read.
      ResetEvent(stream.gate);
      DiskReader_Purge(reader, &stream);  // nothing of the window is cached any more
      ASSERT_TRUE(RenderWithin(mixer, kChunk, &out));
      for (int32_t f = 0; f < kChunk; ++f) ASSERT_EQ(LiveReadExpected(kChunk + f, 0), out[size_t(2 * f)]) << f;
      ResetEvent(stream.gate);
      ASSERT_TRUE(RenderWithin(mixer, 2 * kChunk, &out)) << "a chunk waited for the disk";
      for (float v : out) ASSERT_EQ(0.0f, v);
      // A jump waits for its media again.
      mixer->GetPreroll()->Sync();
      const int64_t jumpTo = 20 * kBlockFrames + 100;
      ASSERT_TRUE(RenderWithin(mixer, jumpTo, &out));
      for (int32_t f = 0; f < kChunk; ++f) ASSERT_EQ(LiveReadExpected(jumpTo + f, 1), out[size_t(2 * f + 1)]) << f;
      mixer->GetPreroll()->Sync();
      delete mixer;
    }
  }
}

}  // namespace
