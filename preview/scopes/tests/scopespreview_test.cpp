// The scopes window over the real Video Preview window and a project of DV
// media: its tap follows the preview window coming and going, it measures the
// frame the preview shows at the cursor, and it follows playback only while
// the playback button is on.
#include <gtest/gtest.h>

#include <commctrl.h>

#include "audio/tests/transportfixture.h"
#include "audio/transportoperations.h"
#include "preview/scopes/scopeswindow.h"
#include "preview/tests/previewfixture.h"

namespace {

using previewtest::kFrame;

constexpr int64_t kPlaySeconds = 3;
// A scope that does not follow playback still measures the frames shown
// as the play starts and stops (later on a busy machine).
constexpr LONG kFrozenScopeFrames = 4;
constexpr int kSettledRounds = 4;

class ScopesOverPreviewTest : public previewtest::PreviewProjectFixtureT<TransportFixture> {
 protected:
  void SetUp() override {
    PreviewProjectFixtureT::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(QzMetric_Open(L"TavroScopesPreviewTest", 1, nullptr, &key_), S_OK);
    QzDeleteMetric(key_, kScopesMetric);
    ASSERT_EQ(ScopesWindow_RegisterClasses(), S_OK);
    BuildTwoTracks();
  }
  void TearDown() override {
    ScopesWindow_Destroy();
    Pump();
    ScopesWindow_UnregisterClasses();
    if (key_) {
      QzDeleteMetric(key_, kScopesMetric);
      QzMetric_Close(key_);
    }
    PreviewProjectFixtureT::TearDown();
  }
  ScopesWindow* OpenScopes() {
    ScopesWindow* w = ScopesWindow_Create(nullptr, RECT{840, 0, 1500, 500}, key_);
    Pump();
    return w;
  }
  bool WaitForPlotted(ScopesWindow* w, LONG atLeast) {
    const DWORD start = GetTickCount();
    while (w->framesPlotted < atLeast && GetTickCount() - start < previewtest::kGuardMs) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
    }
    return w->framesPlotted >= atLeast;
  }
  // Waits until no measurement is on its way: the count holds over a few
  // rounds of the output's idle work (a moved cursor can bring more than one).
  void WaitForPlotsToSettle(ScopesWindow* w) {
    const DWORD start = GetTickCount();
    LONG seen = -1;
    int held = 0;
    while (held < kSettledRounds && GetTickCount() - start < previewtest::kGuardMs) {
      SettleOutput();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      held = w->framesPlotted == seen ? held + 1 : 0;
      seen = w->framesPlotted;
    }
  }
  int32_t VectorscopeLevels(ScopesWindow* w) {
    EnterCriticalSection(&w->lock);
    const ScopeRect p = w->panels[kScopeVectorscope].plot;
    int32_t n = 0;
    for (int32_t y = p.top; y <= p.bottom; ++y)
      for (int32_t x = p.left; x <= p.right; ++x) n += w->image.Pixel(x, y)[3] != 0;
    LeaveCriticalSection(&w->lock);
    return n;
  }
  HQZMETRIC key_ = nullptr;
};

// Opened before the preview window, the tap waits; the next refresh after the
// preview opens registers it, and the frame at the cursor is measured.
TEST_F(ScopesOverPreviewTest, TapFollowsThePreviewWindowAndMeasuresTheShownFrame) {
  ScopesWindow* w = OpenScopes();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->tapRegistered);
  OpenWindow();
  Scopes_SyncFrameTap(w);
  EXPECT_TRUE(w->tapRegistered);
  MoveCursorAndWait(30);
  ASSERT_TRUE(WaitForPlotted(w, 1)) << "the scopes got no frame from the preview";
  EXPECT_GT(VectorscopeLevels(w), 20);
  const LONG before = w->framesPlotted;
  MoveCursorAndWait(80);
  ASSERT_TRUE(WaitForPlotted(w, before + 1));
  CloseWindow();
  Scopes_SyncFrameTap(w);
  EXPECT_FALSE(w->tapRegistered);
}

// Playback (one run per test: the transport of the fixture plays once): frozen
// with the button off, followed with it on.
class ScopesPlaybackTest : public ScopesOverPreviewTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ScopesPlaybackTest, PlaybackIsFollowedOnlyWithThePlaybackButtonOn) {
  const bool follow = GetParam();
  OpenWindow();
  ScopesWindow* w = OpenScopes();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->tapRegistered);
  MoveCursorAndWait(10);
  ASSERT_TRUE(WaitForPlotted(w, 1));
  WaitForPlotsToSettle(w);
  if (follow) SendMessageW(w->window, WM_COMMAND, kScopesPlaybackCommand, 0);
  ASSERT_EQ(follow, (w->persisted.flags & kScopesFlagPlayback) != 0);
  const LONG before = w->framesPlotted;
  ASSERT_EQ(S_OK, TransportClient_Play(project_->get(), 0, kPlaySeconds * kSecond, -1, -1, QZTF_TIME, FALSE, 1.0,
                                       nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitStopped());
  PumpPending();
  SettleOutput();
  const LONG during = w->framesPlotted - before;
  std::printf("playback button %s: %ld frames measured\n", follow ? "on" : "off", static_cast<long>(during));
  // Followed, every frame the preview shows is measured: a third of the 75
  // on an idle machine, fewer on two loaded cores, but always well above the
  // frozen scope's few frames at the play's start and stop.
  if (follow)
    EXPECT_GT(during, 3 * kFrozenScopeFrames) << "playback frames not measured";
  else  // of the 75 frames played, only those shown as the play starts and stops
    EXPECT_LE(during, kFrozenScopeFrames) << "frames measured during playback with the button off";
}
INSTANTIATE_TEST_SUITE_P(Button, ScopesPlaybackTest, ::testing::Values(false, true));

}  // namespace
