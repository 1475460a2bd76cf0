// Two places of one H.264 stream read in turn, as two events of one file
// are at a cut or a cross-fade: each place keeps a decoder of its own, so
// the decoder seeks once when a place starts and never while it plays on,
// and every frame is the one a lone decoder seeking between the places
// delivers, byte for byte (and ffmpeg's decode of it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/fileio/systemdecoders/comscope.h"
#include "kernel/fileio/systemdecoders/keptpictures.h"
#include "kernel/fileio/systemdecoders/mfsourcereader.h"
#include "kernel/fileio/systemdecoders/mfvideocursor.h"
#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"
#include "kernel/tests/threadedruns.h"

namespace {

using decodertest::Fixture;

constexpr int kWidth = 320, kHeight = 240;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;
constexpr double kMinPsnr = 40.0;
const wchar_t kFile[] = L"h264_aac.mp4";  // 100 frames, a key frame every 25

// One read: the place (the event) and the media frame it asks.
using Read = std::pair<int, int64_t>;

// Place `place` reading frames [first, end).
void Run(std::vector<Read>* plan, int place, int64_t first, int64_t end) {
  for (int64_t n = first; n < end; ++n) plan->emplace_back(place, n);
}
// Two places reading a frame each in turn.
void InTurn(std::vector<Read>* plan, int64_t a, int64_t b, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    plan->emplace_back(0, a + i);
    plan->emplace_back(1, b + i);
  }
}

struct PlanCase {
  const char* name;
  std::vector<Read> plan;
  int64_t seeks;  // the places starting away from the stream's start
};

std::vector<PlanCase> Cases() {
  std::vector<PlanCase> cases;
  // A cut: the first event plays frames 0-49, the second from 80.
  PlanCase cut{"cut", {}, 1};
  Run(&cut.plan, 0, 0, 50);
  Run(&cut.plan, 1, 80, 100);
  cases.push_back(cut);
  // The same cut with the frames around it asked out of turn, as render
  // threads working ahead ask them.
  PlanCase crossing{"cut read out of turn", {}, 1};
  Run(&crossing.plan, 0, 0, 46);
  InTurn(&crossing.plan, 46, 80, 4);
  Run(&crossing.plan, 1, 84, 100);
  cases.push_back(crossing);
  // A cross-fade: both events every frame, 30 frames apart in the media.
  PlanCase fade{"cross-fade", {}, 1};
  InTurn(&fade.plan, 10, 40, 50);
  cases.push_back(fade);
  return cases;
}

class MfVideoCursors : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DECODER_FIXTURES();
    reference_ = decodertest::ReadAll(Fixture(std::wstring(kFile) + L".bgra"));
    ASSERT_GE(reference_.size(), kFrameBytes * 100);
  }
  // Reads the plan through a reader of `limit` decoders (0: the default):
  // the frames in order, and the seeks each read made.
  void ReadPlan(const std::vector<Read>& plan, int limit, std::vector<uint8_t>* frames, std::vector<int64_t>* seeks,
                int* mostOpen = nullptr) {
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
    if (limit) reader.SetVideoCursorLimit(limit);
    const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
    ASSERT_GE(video, 0);
    frames->assign(plan.size() * kFrameBytes, 0);
    seeks->clear();
    for (size_t i = 0; i < plan.size(); ++i) {
      const int64_t before = QzMfVideoCursor_SeekCount();
      ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, plan[i].second, frames->data() + i * kFrameBytes, kFrameBytes))
          << "read " << i << " frame " << plan[i].second;
      seeks->push_back(QzMfVideoCursor_SeekCount() - before);
      if (mostOpen) *mostOpen = std::max(*mostOpen, reader.VideoCursorCount(video));
    }
  }
  std::vector<uint8_t> reference_;
};

TEST_F(MfVideoCursors, EachPlaceSeeksOnceAtItsStartAndTheFramesAreALoneDecodersByteForByte) {
  for (const PlanCase& c : Cases()) {
    std::vector<uint8_t> ours, lone;
    std::vector<int64_t> seeks, loneSeeks;
    int mostOpen = 0;
    ReadPlan(c.plan, 0, &ours, &seeks, &mostOpen);
    ReadPlan(c.plan, 1, &lone, &loneSeeks);
    if (HasFatalFailure()) return;
    std::vector<bool> started(2, false);
    int64_t total = 0;
    for (size_t i = 0; i < c.plan.size(); ++i) {
      const auto [place, frame] = c.plan[i];
      const bool first = !started[size_t(place)];
      started[size_t(place)] = true;
      total += seeks[i];
      EXPECT_LE(seeks[i], first ? 1 : 0) << c.name << ": read " << i << " (place " << place << ", frame " << frame
                                         << ") seeks while its place plays on";
      const uint8_t* got = ours.data() + i * kFrameBytes;
      ASSERT_EQ(0, std::memcmp(got, lone.data() + i * kFrameBytes, kFrameBytes))
          << c.name << ": read " << i << " (frame " << frame << ") differs from a lone decoder's";
      ASSERT_GE(decodertest::PsnrStudioBgr(got, reference_.data() + size_t(frame) * kFrameBytes, size_t(kWidth) * kHeight),
                kMinPsnr)
          << c.name << ": read " << i << " is not frame " << frame;
    }
    EXPECT_EQ(total, c.seeks) << c.name;
    EXPECT_LE(mostOpen, 2) << c.name << ": a decoder for each place, no more";
    int64_t loneTotal = 0;
    for (int64_t s : loneSeeks) loneTotal += s;
    EXPECT_GE(loneTotal, total) << c.name;
  }
}

TEST_F(MfVideoCursors, OneDecoderSeeksAtEveryTurnOfACrossFade) {
  // What a decoder for each place saves: a lone one seeks at nearly every read.
  std::vector<Read> plan;
  InTurn(&plan, 10, 40, 20);
  std::vector<uint8_t> frames;
  std::vector<int64_t> seeks;
  ReadPlan(plan, 1, &frames, &seeks);
  if (HasFatalFailure()) return;
  int64_t total = 0;
  for (int64_t s : seeks) total += s;
  EXPECT_GE(total, int64_t(plan.size()) - 2);
}

TEST_F(MfVideoCursors, APlaceNoLongerReadLetsGoOfItsDecoderAndTheirNumberStaysBounded) {
  QzMfSourceReader reader;
  ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
  const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
  std::vector<uint8_t> frame(kFrameBytes);
  // Six places read in turn (thumbnails of six events, say): never more
  // decoders than the limit, and every frame the one asked.
  const int64_t places[] = {65, 95, 80, 70, 90, 75};
  for (int round = 0; round < 3; ++round)
    for (int64_t at : places) {
      const int64_t n = at + round;
      ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, n, frame.data(), frame.size())) << "frame " << n;
      ASSERT_GE(decodertest::PsnrStudioBgr(frame.data(), reference_.data() + size_t(n) * kFrameBytes,
                                     size_t(kWidth) * kHeight),
                kMinPsnr)
          << "frame " << n;
      ASSERT_LE(reader.VideoCursorCount(video), kQzVideoCursorLimit);
    }
  // Then one place plays on from the start (where none of them stands):
  // the others are closed once it has read more frames than the idle limit.
  for (int64_t n = 0; n <= int64_t(kQzIdleCursorReads); ++n)
    ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, n % 100, frame.data(), frame.size()));
  EXPECT_EQ(1, reader.VideoCursorCount(video));
  reader.Close();
  EXPECT_EQ(0, reader.VideoCursorCount(video));
}

}  // namespace

// A place made ready ahead (an event about to start at a frame no decoder
// stands near): the first reads there make no seek of their own, the place
// being played reads on without seeking, and every frame is the one a
// decoder of its own reading there delivers, byte for byte. Over a seed
// table of places; a failure names its seed.
namespace {

constexpr int64_t kDueInOneSecond = 10'000'000;
constexpr int64_t kReadsThere = 8;
constexpr int64_t kFirstKeyFrameGap = 25;  // frames a fresh decoder decodes forward from the start rather than seek

// The frames [first, first + count) read by a reader of their own.
void ReadAlone(int64_t first, int64_t count, std::vector<uint8_t>* frames) {
  QzMfSourceReader reader;
  ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
  const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
  frames->assign(size_t(count) * kFrameBytes, 0);
  for (int64_t i = 0; i < count; ++i)
    ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, first + i, frames->data() + size_t(i) * kFrameBytes, kFrameBytes));
}

}  // namespace

TEST_F(MfVideoCursors, APlaceMadeReadyAheadIsReadWithoutASeekOfItsOwnAndAsADecoderOfItsOwnReadsIt) {
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    uint32_t state = seed * 2654435761u;
    auto next = [&state](uint32_t n) {
      state = state * 1664525u + 1013904223u;
      return (state >> 8) % n;
    };
    // The playing place reads frames [a, a + k); the next event starts at b.
    const int64_t a = 20 + next(40), k = 1 + next(10);
    const int64_t base = a + k - 1;
    // Behind the playing place (a cut back), or beyond where it gets to in a second and its forward reach.
    const bool back = seed % 2 == 1 || base + 51 > 100 - kReadsThere;
    const int64_t b = back ? int64_t(next(uint32_t(base))) : base + 51 + next(uint32_t(100 - kReadsThere - base - 51 + 1));
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
    const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
    std::vector<uint8_t> frame(kFrameBytes);
    for (int64_t n = a; n < a + k; ++n) ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, n, frame.data(), kFrameBytes));
    const int64_t seeksBefore = QzMfVideoCursor_SeekCount();
    ASSERT_EQ(S_OK, reader.PrepareVideoPlace(video, b, kDueInOneSecond)) << "a " << a << " k " << k << " b " << b;
    // A second ask near the same place starts nothing more.
    EXPECT_EQ(S_FALSE, reader.PrepareVideoPlace(video, b + 1, kDueInOneSecond));
    // Half the seeds read at once (the read waits for the decoder being made ready), half once it is ready.
    if (seed % 4 < 2) reader.WaitForPreparedPlaces();
    std::vector<uint8_t> there(size_t(kReadsThere) * kFrameBytes), alone;
    for (int64_t i = 0; i < kReadsThere; ++i) {
      ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, b + i, there.data() + size_t(i) * kFrameBytes, kFrameBytes));
      // The place that was playing reads on in turn, as at a cross-fade.
      if (base + 1 + i < 100) ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, base + 1 + i, frame.data(), kFrameBytes));
    }
    // Only the decoder made ready seeks, and only to a frame it would not decode to from the start.
    EXPECT_EQ(b > kFirstKeyFrameGap ? 1 : 0, QzMfVideoCursor_SeekCount() - seeksBefore) << "b " << b;
    EXPECT_EQ(2, reader.VideoCursorCount(video));
    ReadAlone(b, kReadsThere, &alone);
    if (HasFatalFailure()) return;
    for (int64_t i = 0; i < kReadsThere; ++i)
      ASSERT_EQ(0, std::memcmp(there.data() + size_t(i) * kFrameBytes, alone.data() + size_t(i) * kFrameBytes, kFrameBytes))
          << "frame " << b + i << " differs from a decoder of its own";
  }
}

TEST_F(MfVideoCursors, ADecoderNotBeingPlayedCountsOnlyForWhatItDecodesForwardToFromWhereItStands) {
  // One read at frame 10 (a thumbnail, or the frame the cursor shows): that
  // decoder stays there, however far ahead the place is asked for.
  struct Case {
    int64_t frame;
    int64_t dueIn;
    HRESULT expected;
  } const cases[] = {
      {10, kDueInOneSecond, S_FALSE},      // where it stands
      {30, kDueInOneSecond, S_FALSE},      // within a second's decoding forward of it
      {10 + 26, 0, S_OK},                   // just past that
      {10 + 40, kDueInOneSecond, S_OK},    // where it would stand a second on, were it played
      {10 + 50, 2 * kDueInOneSecond, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.frame) + " due in " + std::to_string(c.dueIn));
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
    const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
    std::vector<uint8_t> frame(kFrameBytes);
    ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, 10, frame.data(), kFrameBytes));
    EXPECT_EQ(c.expected, reader.PrepareVideoPlace(video, c.frame, c.dueIn));
    reader.WaitForPreparedPlaces();
    EXPECT_EQ(c.expected == S_OK ? 2 : 1, reader.VideoCursorCount(video));
  }
}

// What a play asks ahead for an event starting at a place of the file: the
// decoder that will be there when it starts is kept for it, whether it was
// made ready there or already stood before it, and a picture kept from an
// earlier pass stands for no decoder.
TEST_F(MfVideoCursors, APlaceAskedAheadKeepsTheDecoderThatWillReadItAndAKeptPictureStandsForNone) {
  std::vector<uint8_t> frame(kFrameBytes);
  {
    SCOPED_TRACE("an idle decoder before the place outlives the reads of another place until the place is read");
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
    const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
    ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, 10, frame.data(), kFrameBytes));
    EXPECT_EQ(S_FALSE, reader.PrepareVideoPlace(video, 30, kDueInOneSecond));
    // Another place is read for longer than an idle decoder is kept.
    for (uint64_t n = 0; n <= kQzIdleCursorReads; ++n)
      ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, 60, frame.data(), kFrameBytes));
    const int64_t seeks = QzMfVideoCursor_SeekCount();
    ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, 30, frame.data(), kFrameBytes));
    EXPECT_EQ(0, QzMfVideoCursor_SeekCount() - seeks) << "the decoder kept for the place decodes forward to it";
  }
  {
    SCOPED_TRACE("the frames after a place made ready are the ones its decoder plays on to");
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
    const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
    ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, 0, frame.data(), kFrameBytes));
    ASSERT_EQ(S_OK, reader.PrepareVideoPlace(video, 60, kDueInOneSecond));
    reader.WaitForPreparedPlaces();
    // A second on from the place, asked as its event's frames come due one after another.
    EXPECT_EQ(S_FALSE, reader.PrepareVideoPlace(video, 60 + 30, kDueInOneSecond));
    ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, 60, frame.data(), kFrameBytes));
    EXPECT_EQ(S_FALSE, reader.PrepareVideoPlace(video, 60 + 45, kDueInOneSecond)) << "read once, it is being played";
    EXPECT_EQ(2, reader.VideoCursorCount(video));
  }
  {
    SCOPED_TRACE("a place a played decoder passed over is made ready, not left to a picture kept of it");
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
    const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
    for (int64_t n = 20; n <= 40; ++n) ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, n, frame.data(), kFrameBytes));
    EXPECT_EQ(S_OK, reader.PrepareVideoPlace(video, 30, kDueInOneSecond));
    reader.WaitForPreparedPlaces();
    EXPECT_EQ(2, reader.VideoCursorCount(video));
  }
}

TEST_F(MfVideoCursors, MakingAPlaceReadyAnswersWhatItCannotAndWhatNeedsNothingAndACloseWaitsForIt) {
  QzMfSourceReader reader;
  ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
  const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0), audio = reader.FindStream(QZ_STREAMTYPE_AUDIO, 0);
  ASSERT_GE(audio, 0);
  EXPECT_EQ(E_INVALIDARG, reader.PrepareVideoPlace(audio, 10, kDueInOneSecond));
  EXPECT_EQ(E_INVALIDARG, reader.PrepareVideoPlace(video, -1, kDueInOneSecond));
  EXPECT_EQ(E_INVALIDARG, reader.PrepareVideoPlace(7, 10, kDueInOneSecond));
  EXPECT_EQ(S_FALSE, reader.PrepareVideoPlace(video, 100, kDueInOneSecond)) << "past the end";
  std::vector<uint8_t> frame(kFrameBytes);
  for (int64_t n = 0; n < 5; ++n) ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, n, frame.data(), kFrameBytes));
  // Where the place being played will be in a second, and a little on: nothing to do.
  EXPECT_EQ(S_FALSE, reader.PrepareVideoPlace(video, 30, kDueInOneSecond));
  EXPECT_EQ(S_FALSE, reader.PrepareVideoPlace(video, 10, 0));
  EXPECT_EQ(1, reader.VideoCursorCount(video));
  // Up to the decoder limit, then nothing more; a close waits for those being made ready.
  int started = 0;
  for (const int64_t at : {35, 62, 90, 50}) started += reader.PrepareVideoPlace(video, at, 0) == S_OK ? 1 : 0;
  EXPECT_EQ(kQzVideoCursorLimit - 1, started);
  reader.Close();
  EXPECT_EQ(0, reader.VideoCursorCount(video));
  EXPECT_EQ(E_INVALIDARG, reader.PrepareVideoPlace(video, 10, 0)) << "a closed reader has no streams";
}

// A stream whose decoders all sit at places not being played (thumbnails, a
// jump, a play that moved on) still gets a place made ready ahead: the one
// read longest ago is closed for it. Decoders being played are kept.
TEST_F(MfVideoCursors, APlaceMadeReadyAtTheDecoderLimitTakesTheDecoderReadLongestAgo) {
  // No pictures kept: the places' decoders alone reach the frames.
  QzKeptPictures_SetLimit(0);
  struct DefaultLimit {
    ~DefaultLimit() { QzKeptPictures_SetLimit(-1); }
  } restore;
  QzMfSourceReader reader;
  ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
  const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
  std::vector<uint8_t> frame(kFrameBytes);
  // Each place behind the one before: a decoder of its own, up to the limit.
  const int64_t places[] = {80, 60, 40, 20};
  static_assert(std::size(places) == kQzVideoCursorLimit);
  for (const int64_t at : places) ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, at, frame.data(), kFrameBytes));
  // The last place is played on: the others are idle.
  const int64_t played = int64_t(kQzMovingCursorReads) + 1;
  for (int64_t n = 1; n <= played; ++n) ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, 20 + n, frame.data(), kFrameBytes));
  ASSERT_EQ(kQzVideoCursorLimit, reader.VideoCursorCount(video));
  const int64_t readyBefore = QzMfSourceReader_PreparedReadyCount();
  ASSERT_EQ(S_OK, reader.PrepareVideoPlace(video, 5, kDueInOneSecond)) << "an idle decoder gives way";
  reader.WaitForPreparedPlaces();
  EXPECT_EQ(readyBefore + 1, QzMfSourceReader_PreparedReadyCount());
  EXPECT_EQ(kQzVideoCursorLimit, reader.VideoCursorCount(video));
  const int64_t seeksBefore = QzMfVideoCursor_SeekCount();
  ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, 5, frame.data(), kFrameBytes));
  ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, 21 + played, frame.data(), kFrameBytes));
  EXPECT_EQ(0, QzMfVideoCursor_SeekCount() - seeksBefore) << "the place made ready and the one played read on";
  // Places each read once just now (the thumbnails of the events) are not being played either.
  QzMfSourceReader thumbnails;
  ASSERT_EQ(S_OK, thumbnails.Open(Fixture(kFile).c_str()));
  for (const int64_t at : places) ASSERT_EQ(S_OK, thumbnails.ReadVideoFrame(video, at, frame.data(), kFrameBytes));
  EXPECT_EQ(S_OK, thumbnails.PrepareVideoPlace(video, 5, kDueInOneSecond));
  thumbnails.WaitForPreparedPlaces();
  EXPECT_EQ(kQzVideoCursorLimit, thumbnails.VideoCursorCount(video));
  // Every decoder being played or made ready: nothing is closed, nothing started.
  QzMfSourceReader busy;
  ASSERT_EQ(S_OK, busy.Open(Fixture(kFile).c_str()));
  busy.SetVideoCursorLimit(1);
  for (int64_t n = 0; n < 3; ++n) ASSERT_EQ(S_OK, busy.ReadVideoFrame(video, 50 + n, frame.data(), kFrameBytes));
  EXPECT_EQ(S_FALSE, busy.PrepareVideoPlace(video, 5, kDueInOneSecond));
  EXPECT_EQ(1, busy.VideoCursorCount(video));
}

namespace {

// Threads reading one stream at once, as render threads read the two events
// of a cross-fade: each read gets exactly its frame (a lone decoder's bytes)
// and the places still seek only where they start.
struct ThreadPlan {
  std::vector<int64_t> frames;
  std::vector<uint8_t> got;
  HRESULT failed = S_OK;
  int64_t failedFrame = -1;
};

TEST_F(MfVideoCursors, PlacesReadFromThreadsAtOnceGetALoneDecodersFramesAndSeekOnlyWhereTheyStart) {
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, int64_t>> runs;  // each thread's frames [first, end)
    int64_t mostSeeks;
  };
  const Case cases[] = {
      // Two events cross-faded, 30 frames apart in the media: the second starts away from a key frame.
      {"two places", {{10, 60}, {40, 90}}, 1},
      // Three places, one of them at the stream's start.
      {"three places", {{0, 40}, {30, 70}, {60, 100}}, 2},
  };
  std::vector<uint8_t> lone;
  std::vector<int64_t> loneSeeks;
  std::vector<Read> all;
  ::Run(&all, 0, 0, 100);
  ReadPlan(all, 1, &lone, &loneSeeks);  // every frame in order by one decoder
  if (HasFatalFailure()) return;
  for (const Case& c : cases) {
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
    const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
    ASSERT_GE(video, 0);
    std::vector<ThreadPlan> plans(c.runs.size());
    for (size_t t = 0; t < c.runs.size(); ++t) {
      for (int64_t n = c.runs[t].first; n < c.runs[t].second; ++n) plans[t].frames.push_back(n);
      plans[t].got.assign(plans[t].frames.size() * kFrameBytes, 0);
    }
    const int64_t seeksBefore = QzMfVideoCursor_SeekCount();
    ASSERT_TRUE(kerneltest::RunOnThreads(plans.size(), [&](size_t t) {
      ThreadPlan& p = plans[t];
      for (size_t i = 0; i < p.frames.size(); ++i) {
        const HRESULT hr = reader.ReadVideoFrame(video, p.frames[i], p.got.data() + i * kFrameBytes, kFrameBytes);
        if (hr != S_OK) {
          p.failed = hr;
          p.failedFrame = p.frames[i];
          return;
        }
      }
    }));
    EXPECT_LE(QzMfVideoCursor_SeekCount() - seeksBefore, c.mostSeeks) << c.name;
    for (size_t t = 0; t < plans.size(); ++t) {
      const ThreadPlan& p = plans[t];
      ASSERT_EQ(p.failed, S_OK) << c.name << ": thread " << t << " frame " << p.failedFrame;
      for (size_t i = 0; i < p.frames.size(); ++i)
        ASSERT_EQ(0, std::memcmp(p.got.data() + i * kFrameBytes, lone.data() + size_t(p.frames[i]) * kFrameBytes,
                                 kFrameBytes))
            << c.name << ": thread " << t << " frame " << p.frames[i] << " differs from a lone decoder's";
    }
    EXPECT_LE(reader.VideoCursorCount(video), int(c.runs.size())) << c.name;
  }
}

// Render threads ask one place's frames in turn, each converting its picture
// after letting go of the decoder while the other's frame decodes: every frame
// is the lone decoder's, byte for byte, whichever thread gets it first.
TEST_F(MfVideoCursors, OnePlaceReadInTurnFromThreadsConvertsEachFrameAsALoneDecoderDoes) {
  constexpr int kThreads = 2;
  constexpr int kRounds = 3;  // the threads' order differs from round to round
  std::vector<uint8_t> lone;
  std::vector<int64_t> loneSeeks;
  std::vector<Read> all;
  ::Run(&all, 0, 0, 100);
  ReadPlan(all, 1, &lone, &loneSeeks);
  if (HasFatalFailure()) return;
  for (int round = 0; round < kRounds; ++round) {
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
    const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
    ASSERT_GE(video, 0);
    std::vector<ThreadPlan> plans(kThreads);
    for (int t = 0; t < kThreads; ++t) {
      for (int64_t n = t; n < 100; n += kThreads) plans[size_t(t)].frames.push_back(n);
      plans[size_t(t)].got.assign(plans[size_t(t)].frames.size() * kFrameBytes, 0);
    }
    ASSERT_TRUE(kerneltest::RunOnThreads(plans.size(), [&](size_t t) {
      ThreadPlan& p = plans[t];
      for (size_t i = 0; i < p.frames.size(); ++i) {
        const HRESULT hr = reader.ReadVideoFrame(video, p.frames[i], p.got.data() + i * kFrameBytes, kFrameBytes);
        if (hr != S_OK) {
          p.failed = hr;
          p.failedFrame = p.frames[i];
          return;
        }
      }
    }));
    for (size_t t = 0; t < plans.size(); ++t) {
      const ThreadPlan& p = plans[t];
      ASSERT_EQ(p.failed, S_OK) << "round " << round << ": thread " << t << " frame " << p.failedFrame;
      for (size_t i = 0; i < p.frames.size(); ++i)
        ASSERT_EQ(0, std::memcmp(p.got.data() + i * kFrameBytes, lone.data() + size_t(p.frames[i]) * kFrameBytes,
                                 kFrameBytes))
            << "round " << round << ": thread " << t << " frame " << p.frames[i] << " differs from a lone decoder's";
    }
  }
}

}  // namespace

// A scrub: frames asked behind the one before, one place of the stream. A
// seek decodes from the key frame before the frame asked, and the pictures
// on that way are kept, so that the steps back that follow within them are
// converted with no seek; so are the pictures a play went through, so a
// step back after a play needs neither a seek nor a decoder of its own;
// every frame is the one a play in order delivers, byte for byte.
TEST_F(MfVideoCursors, StepsBackWithinWhatASeekDecodedOnItsWaySeekNoMore) {
  struct Case {
    const char* name;
    std::vector<int64_t> frames;
    int64_t mostSeeks;
    int decoders;
  };
  std::vector<int64_t> backwards;
  for (int64_t n = 99; n >= 0; --n) backwards.push_back(n);
  std::vector<int64_t> stepsBack;  // a play to 30, then back over its group of pictures
  for (int64_t n = 0; n <= 30; ++n) stepsBack.push_back(n);
  for (int64_t n = 29; n >= 25; --n) stepsBack.push_back(n);
  const std::vector<Case> cases = {
      {"backwards over the file", backwards, 5, 1},  // the first read, then once a second
      {"back, then to and fro within a second", {60, 59, 55, 58, 51, 57, 50}, 2, 1},
      {"a play, then steps back", stepsBack, 1, 1},
      {"back, on forward, back again", {40, 35, 41, 42, 39}, 2, 1},
  };
  std::vector<uint8_t> inOrder;
  {
    std::vector<Read> plan;
    ::Run(&plan, 0, 0, 100);
    std::vector<int64_t> seeks;
    ReadPlan(plan, 1, &inOrder, &seeks);
    if (HasFatalFailure()) return;
  }
  for (const Case& c : cases) {
    std::vector<Read> plan;
    for (int64_t f : c.frames) plan.emplace_back(0, f);
    std::vector<uint8_t> frames;
    std::vector<int64_t> seeks;
    int mostOpen = 0;
    ReadPlan(plan, 0, &frames, &seeks, &mostOpen);
    if (HasFatalFailure()) return;
    int64_t total = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
      total += seeks[i];
      ASSERT_EQ(0, std::memcmp(frames.data() + i * kFrameBytes, inOrder.data() + size_t(c.frames[i]) * kFrameBytes,
                               kFrameBytes))
          << c.name << ": read " << i << " (frame " << c.frames[i] << ") differs from the play in order";
    }
    EXPECT_LE(total, c.mostSeeks) << c.name;
    EXPECT_EQ(c.decoders, mostOpen) << c.name;
  }
}

// The pictures a scrub or a play keeps stay with their place's decoder when
// it seeks elsewhere and decodes forward, within the limit all decoders share:
// a range scrubbed or played over once is found again with no seek while the
// limit holds it, the bytes kept never pass the limit, and every frame is the
// play's.
TEST_F(MfVideoCursors, KeptPicturesOutliveLaterSeeksWithinTheLimitAllDecodersShare) {
  constexpr int64_t kPictureBytes = int64_t(kWidth) * kHeight * 3 / 2;  // NV12
  struct Case {
    const char* name;
    int64_t keptLimit;  // bytes
    std::vector<int64_t> frames;
    size_t scrubbed;    // the reads before the range is asked again
    int64_t mostSeeksAfter;
    bool samplesHeld = true;  // false: copies, as of a decoder that reuses its samples
  };
  std::vector<int64_t> playThenAgain;  // a play over 0-30, a jump on, then 10-20 again
  for (int64_t n = 0; n <= 30; ++n) playThenAgain.push_back(n);
  playThenAgain.push_back(90);
  const size_t played = playThenAgain.size();
  for (int64_t n = 10; n <= 20; ++n) playThenAgain.push_back(n);
  std::vector<int64_t> backThenAgain;  // back over 60-40, a jump on, then 45-55 again
  for (int64_t n = 60; n >= 40; --n) backThenAgain.push_back(n);
  backThenAgain.push_back(90);
  const size_t scrubbed = backThenAgain.size();
  for (int64_t n = 45; n <= 55; ++n) backThenAgain.push_back(n);
  const std::vector<Case> cases = {
      {"the limit holds the range", 40 * kPictureBytes, backThenAgain, scrubbed, 0},
      {"the limit holds the range played", 40 * kPictureBytes, playThenAgain, played, 0},
      // Six pictures: those nearest each frame kept stay, the farthest give way,
      // and a range they no longer hold seeks again.
      {"the limit holds six pictures", 6 * kPictureBytes, backThenAgain, scrubbed, 2},
      {"no room", 0, backThenAgain, scrubbed, 11},
      // Copies are made on a scrub's ways only: a play keeps nothing.
      {"copies: the limit holds the range", 40 * kPictureBytes, backThenAgain, scrubbed, 0, false},
      {"copies: the range played seeks again", 40 * kPictureBytes, playThenAgain, played, 1, false},
  };
  std::vector<uint8_t> inOrder;
  {
    std::vector<Read> plan;
    ::Run(&plan, 0, 0, 100);
    std::vector<int64_t> seeks;
    ReadPlan(plan, 1, &inOrder, &seeks);
    if (HasFatalFailure()) return;
  }
  for (const Case& c : cases) {
    QzKeptPictures_SetLimit(c.keptLimit);
    ASSERT_EQ(0, QzKeptPictures_Bytes()) << c.name;
    {
      // One decoder: the jump moves the decoder that kept the range.
      QzMfSourceReader reader;
      ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
      reader.SetVideoCursorLimit(1);
      reader.SetDecoderSamplesHeld(c.samplesHeld);
      const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
      ASSERT_GE(video, 0);
      std::vector<uint8_t> frame(kFrameBytes);
      int64_t seeksAfter = 0;
      for (size_t i = 0; i < c.frames.size(); ++i) {
        const int64_t before = QzMfVideoCursor_SeekCount();
        ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, c.frames[i], frame.data(), kFrameBytes))
            << c.name << ": read " << i;
        if (i >= c.scrubbed) seeksAfter += QzMfVideoCursor_SeekCount() - before;
        EXPECT_LE(QzKeptPictures_Bytes(), c.keptLimit) << c.name << ": read " << i;
        ASSERT_EQ(0, std::memcmp(frame.data(), inOrder.data() + size_t(c.frames[i]) * kFrameBytes, kFrameBytes))
            << c.name << ": read " << i << " (frame " << c.frames[i] << ") differs from the play in order";
      }
      EXPECT_LE(seeksAfter, c.mostSeeksAfter) << c.name;
      if (!c.samplesHeld) EXPECT_GE(seeksAfter, c.mostSeeksAfter) << c.name << ": a play kept its pictures";
    }
    EXPECT_EQ(0, QzKeptPictures_Bytes()) << c.name << ": a closed reader still counts its pictures";
  }
  QzKeptPictures_SetLimit(-1);
}

namespace {

// A decoder's cursor made as the reader makes one for the file's video
// stream (the stream the source reader lists first).
std::unique_ptr<QzMfVideoCursor> CursorOfFixture(QzDecodedStreamInfo* info) {
  QzMfSourceReader reader;
  if (reader.Open(Fixture(kFile).c_str()) != S_OK) return nullptr;
  const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
  if (video != 0 || reader.GetStreamInfo(video, info) != S_OK) return nullptr;
  return std::make_unique<QzMfVideoCursor>(Fixture(kFile).c_str(), DWORD(video), *info,
                                           QzMf_StreamCoding(MFVideoTransferMatrix_Unknown, MFNominalRange_Unknown, false));
}

}  // namespace

// A read may hand the decoder's sample out to be converted after it lets go
// of the decoder only while the decoder's samples may be held: with holding
// off (a decoder that fills its samples again) each read converts its own
// picture before it returns, and hands out nothing. A picture handed out
// stays the frame's while the decoder goes on meanwhile (the next read of
// the plan, a step on, a seek on or back, runs before it is converted).
// Every frame is a lone decoder's, byte for byte, and ffmpeg's.
TEST_F(MfVideoCursors, APictureIsHandedOutOnlyWhileTheDecodersSamplesMayBeHeldAndStaysItsFrames) {
  QzComScope com;
  // In order, the same frame again, a seek on, a step back among the
  // pictures the seek passed, on again, a seek back past them.
  const std::vector<int64_t> plan = {0, 1, 2, 2, 30, 27, 28, 29, 60, 10};
  std::vector<std::vector<uint8_t>> lone;
  {
    QzDecodedStreamInfo info;
    std::unique_ptr<QzMfVideoCursor> cursor = CursorOfFixture(&info);
    ASSERT_TRUE(cursor);
    ASSERT_EQ(kWidth, info.width);
    for (int64_t frame : plan) {
      lone.emplace_back(kFrameBytes);
      ASSERT_EQ(S_OK, cursor->ReadFrame(frame, lone.back().data(), kFrameBytes)) << "frame " << frame;
      ASSERT_GE(decodertest::PsnrStudioBgr(lone.back().data(), reference_.data() + size_t(frame) * kFrameBytes,
                                           size_t(kWidth) * kHeight),
                kMinPsnr)
          << "the lone decoder's frame " << frame;
    }
  }
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "samples held" : "samples not held");
    QzDecodedStreamInfo info;
    std::unique_ptr<QzMfVideoCursor> cursor = CursorOfFixture(&info);
    ASSERT_TRUE(cursor);
    cursor->SetSamplesHeld(held);
    std::vector<std::vector<uint8_t>> got(plan.size(), std::vector<uint8_t>(kFrameBytes, 0));
    QzMfVideoCursor::DecodedPicture waiting;  // handed out by the read before, converted after this one
    size_t waitingRead = 0;
    int handedOut = 0;
    for (size_t i = 0; i <= plan.size(); ++i) {
      QzMfVideoCursor::DecodedPicture later;
      if (i < plan.size()) {
        ASSERT_EQ(S_OK, cursor->ReadFrameOrHandOut(plan[i], got[i].data(), kFrameBytes, 0, 0, &later))
            << "read " << i << " (frame " << plan[i] << ")";
        if (!held) EXPECT_FALSE(later.sample) << "read " << i << " handed out a sample it may not hold";
      }
      if (waiting.sample) {
        ASSERT_EQ(S_OK, QzMfVideoCursor::ConvertDecoded(waiting, got[waitingRead].data()));
        ++handedOut;
      }
      waiting = later;
      waitingRead = i;
    }
    if (held) EXPECT_GT(handedOut, 0) << "no read handed its picture out";
    for (size_t i = 0; i < plan.size(); ++i)
      EXPECT_EQ(0, std::memcmp(got[i].data(), lone[i].data(), kFrameBytes))
          << "read " << i << " (frame " << plan[i] << ") is not the lone decoder's";
  }
}

// A close while a read waits for the decoder being made ready for its place
// (a project closed while a render thread reads the file): the close waits
// for the read, which gets its frame or finds the reader closed, and never
// wakes to the streams the close cleared. Over a table of places.
TEST_F(MfVideoCursors, ACloseWhileAReadWaitsForAPlaceBeingMadeReadyWaitsForTheRead) {
  for (const int64_t place : {30, 45, 60, 75, 90, 55}) {
    SCOPED_TRACE("place " + std::to_string(place));
    QzMfSourceReader reader;
    ASSERT_EQ(S_OK, reader.Open(Fixture(kFile).c_str()));
    const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
    std::vector<uint8_t> frame(kFrameBytes);
    ASSERT_EQ(S_OK, reader.ReadVideoFrame(video, 0, frame.data(), kFrameBytes));
    ASSERT_EQ(S_OK, reader.PrepareVideoPlace(video, place, kDueInOneSecond));
    HRESULT read = E_FAIL;
    ASSERT_TRUE(kerneltest::RunOnThreads(2, [&](size_t job) {
      if (job == 0) read = reader.ReadVideoFrame(video, place, frame.data(), kFrameBytes);
      else reader.Close();
    }));
    EXPECT_TRUE(read == S_OK || read == E_INVALIDARG) << std::hex << read;
    if (read == S_OK)
      EXPECT_GE(decodertest::PsnrStudioBgr(frame.data(), reference_.data() + size_t(place) * kFrameBytes,
                                           size_t(kWidth) * kHeight),
                kMinPsnr);
    EXPECT_EQ(0, reader.VideoCursorCount(video));
  }
}
