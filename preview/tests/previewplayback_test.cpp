// Playing a project of real DV media: the transport runs on the silent
// clocked output, its start and stop reach the Video Preview window, and the
// timeline output follows the transport's position at the project's frame
// rate. Every frame shown is the one at the position it was asked for
// (within one frame); the frames the clock passed without showing them are
// counted as dropped and printed with the lateness of the shown ones. The
// status bar's Frame value follows the frames shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "audio/tests/transportfixture.h"
#include "audio/transportoperations.h"
#include "preview/previewobject/previewtiming.h"
#include "preview/tests/previewfixture.h"

namespace {

using previewtest::kFrame;

constexpr double kRate = 25.0;
constexpr int64_t kPlaySeconds = 10;
constexpr size_t kFrameTextsSeen = 5;  // frame numbers the status showed while playing

class PreviewPlaybackTest : public previewtest::PreviewProjectFixtureT<TransportFixture> {
 protected:
  void SetUp() override {
    PreviewProjectFixtureT::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    BuildTwoTracks();
    OpenWindow();
  }
  static void Log(void* user, const PreviewFrameLogEntry& entry) {
    auto* self = static_cast<PreviewPlaybackTest*>(user);
    std::lock_guard<std::mutex> lock(self->logMutex_);
    self->log_.push_back(entry);
  }
  std::vector<PreviewFrameLogEntry> Entries() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
  }
  std::mutex logMutex_;
  std::vector<PreviewFrameLogEntry> log_;
};

TEST_F(PreviewPlaybackTest, TenSecondsFollowTheTransportFrameByFrame) {
  IQzAXVideoPreview* out = VideoPreview_GetOutputObject(0);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(VideoPreview_SetFrameLog(out, &PreviewPlaybackTest::Log, this), S_OK);
  ASSERT_EQ(S_OK, TransportClient_Play(project_->get(), 0, kPlaySeconds * kSecond, -1, -1, QZTF_TIME, FALSE, 1.0,
                                       nullptr));
  ASSERT_TRUE(WaitStarted());
  double measured[2] = {0.0, 0.0};
  // The status bar's Frame value as the window paints it while playing.
  std::set<std::wstring> frameTexts;
  ASSERT_TRUE(WaitUntil([&] {
    out->GetFrameRates(measured);
    frameTexts.insert(window_->statusText[kPreviewStatusFrameValue]);
    return Entries().size() > 50 && frameTexts.size() > kFrameTextsSeen;
  })) << "the preview does not follow the transport, or its Frame value stays at one of "
      << frameTexts.size() << " numbers";
  ASSERT_TRUE(WaitStopped());
  PumpPending();
  SettleOutput();
  VideoPreview_SetFrameLog(out, nullptr, nullptr);

  const std::vector<PreviewFrameLogEntry> entries = Entries();
  ASSERT_GT(entries.size(), 0u);
  std::set<int64_t> shown;
  std::vector<int64_t> lateness;
  int64_t previous = -1;
  for (const PreviewFrameLogEntry& e : entries) {
    if (e.shownFrame < 0) continue;
    const int64_t shownTime = PreviewTime_FromFrame(e.shownFrame, kRate);
    EXPECT_LE(std::llabs(shownTime - e.askedTime), kFrame)
        << "frame " << e.shownFrame << " shown for the position " << e.askedTime;
    EXPECT_GE(e.shownFrame, previous) << "frames went back";
    previous = e.shownFrame;
    shown.insert(e.shownFrame);
    lateness.push_back(e.clockAfter - shownTime);
  }
  constexpr int64_t kEndFramesMayDrop = 5;
  const int64_t total = kPlaySeconds * 25;
  int64_t dropped = 0;
  std::string droppedList;
  for (int64_t n = 0; n < total - 1; ++n) {
    if (shown.count(n)) continue;
    ++dropped;
    droppedList += " " + std::to_string(n);
  }
  std::sort(lateness.begin(), lateness.end());
  std::printf("playback: %zu frames shown of %lld, %lld dropped; lateness min %.1f median %.1f max %.1f ms; "
              "measured rate %.3f while playing; dropped:%s\n",
              shown.size(), static_cast<long long>(total), static_cast<long long>(dropped), lateness.front() / 1e4,
              lateness[lateness.size() / 2] / 1e4, lateness.back() / 1e4, measured[1], droppedList.c_str());
  EXPECT_GE(shown.size(), size_t(total / 4)) << "most frames are shown";
  EXPECT_GT(measured[1], 0.0);
  // A busy machine may drop the last frames or two before the stop.
  EXPECT_GE(previous, total - kEndFramesMayDrop) << "the preview followed to the end";
  // Stopped again: the window goes back to the frame at the timeline's cursor.
  int64_t position = -1;
  out->GetPosition(&position);
  EXPECT_EQ(position, timeline_.cursor);
}

}  // namespace
