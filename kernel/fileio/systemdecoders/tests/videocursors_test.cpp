// Two places of one H.264 stream read in turn, as two events of one file
// are at a cut or a cross-fade: each place keeps a decoder of its own, so
// the decoder seeks once when a place starts and never while it plays on,
// and every frame is the one a lone decoder seeking between the places
// delivers, byte for byte (and ffmpeg's decode of it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kernel/fileio/systemdecoders/mfsourcereader.h"
#include "kernel/fileio/systemdecoders/mfvideocursor.h"
#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"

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
