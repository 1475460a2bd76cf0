// The engine's mixdown session against the readers it holds: before a media
// stream's reader is swapped (an audio proxy taking its place), a flush of
// that stream lets the session go, so the next block reads the stream's
// reader of now; a flush of a stream the session does not read leaves it
// alone, and a flush waits for the block being mixed. A play takes the
// project's mix settings handed over while it runs: a fader from the next
// chunk on, a new track by making its mix again where it stands.
#include "audio/engine/enginemixdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/engine/tests/fakeaudiostream.h"
#include "media/mediarecord.h"
#include "audio/engine/signal/mixramp.h"
#include "audio/engine/graph/streamworkers.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/mixer/audioproperties.h"
#include "model/tests/model_fixture.h"

namespace {

constexpr int32_t kBlock = 1024;
constexpr int32_t kChannels = 2;
constexpr int64_t kStreamFrames = 8 * kBlock;

// Samples of the stream that replaces the first: the first one's, negated.
int16_t Replacement(int64_t frame, int channel) { return int16_t(-FakeSample(frame, channel)); }

class EngineFlushTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    EngineMixdown_Reset();
    EngineMixdown_SetWorkerCount(1);
    ASSERT_NE(nullptr, project->audioProps);
    rate_ = project->audioProps->sampleRate > 0 ? uint32_t(project->audioProps->sampleRate) : 48000u;
    first_ = new FakeAudioStream(kStreamFrames, rate_, kChannels);
    second_ = new FakeAudioStream(kStreamFrames, rate_, kChannels);
    second_->sample = &Replacement;
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"a", FALSE)));
    const int64_t length = kStreamFrames * kSecond / rate_;
    QZMEDIA* media = Media(L"C:\\flush\\source.mp3", kMediaStreamAudio, length);
    ASSERT_TRUE(media && media->streamCount == 1);
    stream_ = media->GetStream(0);
    ASSERT_NE(nullptr, stream_);
    Swap(first_);
    ASSERT_NE(nullptr, AddEvent(track, 0, length, media));
  }
  void TearDown() override {
    EngineMixdown_Reset();
    EngineMixdown_SetWorkerCount(0);
    Swap(nullptr);  // the project lets its stream go; the fakes are the test's
    ModelTest::TearDown();
    delete first_;
    delete second_;
  }
  // The media stream reads from `reader` from now on, as after a proxy attach.
  void Swap(FakeAudioStream* reader) {
    if (!stream_) return;
    if (stream_->typedInterface) stream_->typedInterface->Release();
    stream_->typedInterface = reader;
    if (reader) reader->AddRef();
  }
  std::vector<float> Block(int32_t index) {
    std::vector<float> out(size_t(kBlock) * kChannels, 7.0f);
    EXPECT_EQ(S_OK, EngineMixdown_Callbacks()->render(nullptr, project, -1, int64_t(index) * kBlock, out.data(),
                                                      kBlock, kChannels))
        << "block " << index;
    return out;
  }
  // Blocks 0 to `count` - 1 of a render of its own that reads `reader`.
  std::vector<std::vector<float>> Reference(FakeAudioStream* reader, int32_t count) {
    Swap(reader);
    std::vector<std::vector<float>> blocks;
    for (int32_t i = 0; i < count; ++i) blocks.push_back(Block(i));
    EngineMixdown_Callbacks()->finished(project);
    return blocks;
  }
  static bool Silent(const std::vector<float>& block) {
    for (float v : block)
      if (v != 0.0f) return false;
    return true;
  }

  uint32_t rate_ = 48000;
  FakeAudioStream* first_ = nullptr;
  FakeAudioStream* second_ = nullptr;
  MediaStream* stream_ = nullptr;
};

TEST_F(EngineFlushTest, AFlushOfTheStreamLetsTheRenderGoAndTheNextBlockReadsItsNewReader) {
  const auto firstAlone = Reference(first_, 4);
  const auto secondAlone = Reference(second_, 4);
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_FALSE(Silent(firstAlone[i])) << "block " << i;
    ASSERT_NE(firstAlone[i], secondAlone[i]) << "block " << i;
  }
  Swap(first_);
  EXPECT_EQ(firstAlone[0], Block(0));
  // The proxy takes the stream's place: without the flush the render would go on reading the old reader.
  Swap(second_);
  EXPECT_EQ(firstAlone[1], Block(1)) << "the session holds the reader it was built with";
  EngineMixdown_FlushStream(first_);
  // Read-ahead of the old session may have read it until now, never after.
  const int readsBefore = first_->reads;
  EXPECT_EQ(secondAlone[2], Block(2)) << "rebuilt from the stream's current reader";
  EXPECT_EQ(readsBefore, first_->reads.load()) << "the old reader is read no more";
  // A stream the session does not read leaves it alone.
  Swap(first_);
  FakeAudioStream unrelated(kStreamFrames, rate_, kChannels);
  EngineMixdown_FlushStream(&unrelated);
  EXPECT_EQ(secondAlone[3], Block(3)) << "the session goes on with the reader it holds";
  // No stream named: any session goes.
  EngineMixdown_FlushStream(nullptr);
  EXPECT_EQ(firstAlone[3], Block(3));
  EngineMixdown_Callbacks()->finished(project);
  EngineMixdown_FlushStream(first_);  // nothing in hand: nothing to do
  EXPECT_EQ(0, unrelated.reads.load());
}

TEST_F(EngineFlushTest, AFlushWaitsForTheBlockBeingMixed) {
  const auto secondAlone = Reference(second_, 3);
  Swap(second_);
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(gate && started);
  second_->gate = gate;
  second_->started = started;
  // A render's first block reads its media before it mixes: the read waits at the gate inside the block.
  std::vector<float> mixed;
  std::thread render([&] { mixed = Block(1); });
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started, 10000)) << "the block reads the stream";
  std::atomic<bool> flushed{false};
  std::thread flush([&] {
    EngineMixdown_FlushStream(second_);
    flushed = true;
  });
  Sleep(50);
  EXPECT_FALSE(flushed) << "the flush returned while the block was still reading";
  SetEvent(gate);
  render.join();
  flush.join();
  EXPECT_TRUE(flushed);
  EXPECT_EQ(secondAlone[1], mixed) << "the block in hand was mixed whole";
  second_->gate = second_->started = nullptr;
  CloseHandle(gate);
  CloseHandle(started);
  EXPECT_EQ(secondAlone[2], Block(2)) << "a new session from the flushed frame on";
}

// An edit holds the project while it closes a stream (an audio proxy
// attached as a render runs), and the stream's flush takes the session's
// lock; a render starting its session meanwhile waits for the project without
// holding the session's lock: the flush returns at once, the render goes on
// once the edit is over, and neither waits for the other's give-up.
TEST_F(EngineFlushTest, AFlushInsideAnEditReturnsWhileARenderWaitsForTheProject) {
  constexpr DWORD kRenderWaitsMs = 300;  // the block is waiting for the project by then
  constexpr DWORD kFlushMostMs = 5000;
  const auto firstAlone = Reference(first_, 1);
  Swap(first_);
  std::vector<float> mixed;
  std::atomic<bool> flushed{false};
  std::thread render, flush;
  {
    ProjectLockGuard edit(project, QZLOCK_MODIFY);
    ASSERT_EQ(S_OK, edit.Result());
    render = std::thread([&] { mixed = Block(0); });
    Sleep(kRenderWaitsMs);
    flush = std::thread([&] {
      EngineMixdown_FlushStream(first_);
      flushed = true;
    });
    const DWORD start = GetTickCount();
    while (!flushed && GetTickCount() - start < kFlushMostMs) Sleep(10);
    EXPECT_TRUE(flushed) << "the flush waited for the render, which waited for the edit";
  }
  render.join();
  flush.join();
  EXPECT_EQ(firstAlone[0], mixed) << "the render's block after the edit";
}

// A played block: the same as a reference block times `gain`, or (played
// live, a chunk the read-ahead had not loaded yet) silent.
::testing::AssertionResult PlayedAs(const std::vector<float>& block, const std::vector<float>& reference, float gain) {
  bool silent = true;
  for (float v : block) silent = silent && v == 0.0f;
  if (silent) return ::testing::AssertionSuccess();
  for (size_t i = 0; i < block.size(); ++i)
    if (std::fabs(block[i] - gain * reference[i]) > 1e-5f)
      return ::testing::AssertionFailure() << "sample " << i << ": " << block[i] << " for " << gain * reference[i];
  return ::testing::AssertionSuccess();
}

TEST_F(EngineFlushTest, APlayTakesTheFaderAndANewTrackHandedOverWhileItRuns) {
  static_assert(2 * kBlock == STREAMWORKERS_CHUNK && kBlock >= int32_t(MIXRAMP_FRAMES), "a chunk is two blocks");
  const auto alone = Reference(first_, 8);
  QZTRACK* track = *QzList_Item<QZTRACK*>(Project_GetTrackList(project), 0);
  std::vector<float> block(size_t(kBlock) * kChannels);
  const auto play = [&](int32_t index) {
    EXPECT_EQ(S_OK, EngineMixdown_RenderLive(project, int64_t(index) * kBlock, block.data(), kBlock, kChannels));
    return block;
  };
  EXPECT_EQ(S_FALSE, EngineMixdown_PublishLiveSettings(project)) << "nothing plays";
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(PlayedAs(play(i), alone[i], 1.0f)) << "block " << i;
  EXPECT_EQ(S_OK, EngineMixdown_PublishLiveSettings(project)) << "the play's first hand-over";
  EXPECT_EQ(S_FALSE, EngineMixdown_PublishLiveSettings(project)) << "nothing changed since";
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    track->audio.volume = 0.25f;
  }
  EXPECT_EQ(S_OK, EngineMixdown_PublishLiveSettings(project));
  // Block 3 ends the chunk in hand; block 4 starts the next, ramped in.
  EXPECT_TRUE(PlayedAs(play(3), alone[3], 1.0f)) << "the chunk in hand is mixed as it was";
  play(4);
  EXPECT_TRUE(PlayedAs(play(5), alone[5], 0.25f)) << "the next chunk on is the new fader's";
  // A second track of the same media: the mix is made again where the play stands.
  QZTRACK* second = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&second, project, QZTRACK_AUDIO, -1, L"b", FALSE)));
  const int64_t length = kStreamFrames * kSecond / rate_;
  ASSERT_NE(nullptr, AddEvent(second, 0, length, Media(L"C:\\flush\\source.mp3", kMediaStreamAudio, length)));
  EXPECT_EQ(S_OK, EngineMixdown_PublishLiveSettings(project));
  // The next chunk finds the settings of another shape and is mixed as it
  // was; the block after it starts the mix again with both tracks.
  EXPECT_TRUE(PlayedAs(play(6), alone[6], 0.25f)) << "mixed with the settings in force";
  EXPECT_TRUE(PlayedAs(play(7), alone[7], 1.25f)) << "both tracks, the first at its fader";
  bool heard = false;
  for (float v : block) heard = heard || v != 0.0f;
  EXPECT_TRUE(heard) << "a new mix's first block waits for its media";
}

}  // namespace
