// Take keys on a multicamera track, sent as WM_COMMAND to the strip: the
// switch at the cursor, the time selection, audio following video, refusals.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "kernel/text/qzlang.h"
#include "kernel/tests/fakeerrorbox.h"
#include "media/mediarecord.h"
#include "model/core/playbacksegments.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "timeline/edit/multicamswitch.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "model/core/projectaccessors.h"
#include "timeline/edit/mainrefresh.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/view/layout/trackviewselection.h"
#include "kernel/ui/qzerrorbox.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/view/trackviewplayback.h"
#include "model/services/transport.h"
#include "model/edit/takeedit.h"
#include "video/edits/transitionsmodelservice.h"

namespace edit_test {
namespace {

constexpr int kCameras = 3;
constexpr int64_t kLength = 10 * kSecond;

class MulticamSwitchTest : public MainTimelineTest {
 protected:
  // Row 0: one multicamera video event [0, 10 s) with a take per camera and a
  // "No Camera" take; row 1: its audio, a take per camera.
  void SetUp() override {
    MainTimelineTest::SetUp();
    g_appPrefs.editing.enableSnapping = 0;
    MakeTimeline({QZTRACK_VIDEO, QZTRACK_AUDIO});
    for (int c = 0; c < kCameras; ++c) {
      const std::wstring path = L"C:\\shoot\\cam" + std::to_wstring(c + 1) + L".avi";
      QZMEDIA* media = nullptr;
      ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
      MediaStream* video = media->AddStream(kMediaStreamVideo, 60 * kSecond);
      video->SetFrameRate(25.0);
      media->AddStream(kMediaStreamAudio, 60 * kSecond);
      cameras_.push_back(media);
    }
    QZEVENT* video = AddEvent(0, 0, kLength);
    QZEVENT* audio = AddEvent(1, 0, kLength);
    for (QZEVENT* e : {video, audio}) {
      for (QZMEDIA* media : cameras_) {
        QZTAKE pattern{};
        pattern.length = kLength;
        ASSERT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, FALSE), S_OK);
      }
      e->flags |= kMulticamPieceFlag;
    }
    QZTAKE empty{};
    empty.length = kLength;
    ASSERT_EQ(Event_AddTake(project, video, nullptr, &empty, TRUE, FALSE), S_OK);
    Take_SetName(Event_GetTake(video, kCameras), QzGetString(nullptr, 33204));
    for (QZEVENT* e : {video, audio}) ASSERT_EQ(Event_SetActiveTake(project, e, 0), S_OK);
    Project_UpdateLength(project, TRUE, FALSE);
    Rebuild();
  }

  void Rebuild() {
    for (int t = 0; t < 2; ++t) ASSERT_TRUE(SUCCEEDED(Track_RebuildPlaybackSegments(Track(t), FALSE, FALSE)));
  }

  void TakeKey(int take) { Post(WM_COMMAND, kCmdMulticamTakeFirst + take, 0); }

  // Per row: each event's start and the camera its active take shows (-1 none).
  struct Piece {
    int64_t start;
    int camera;
    bool operator==(const Piece&) const = default;
  };
  std::vector<Piece> Pieces(int row) {
    std::vector<Piece> pieces;
    for (int i = 0; i < EventCount(row); ++i) {
      const QZEVENT* e = EventOf(row, i);
      int camera = -1;
      for (int c = 0; c < kCameras; ++c)
        if (e->activeTake && e->activeTake->media == cameras_[c]) camera = c;
      pieces.push_back({e->start, camera});
    }
    return pieces;
  }

  std::vector<QZMEDIA*> cameras_;
};

TEST_F(MulticamSwitchTest, TakeKeysSwitchAtTheCursorAsOneStep) {
  struct Case {
    const char* name;
    int64_t cursor, selection;
    int take;
    bool audioFollows;
    std::vector<Piece> video, audio;
    int steps;
  };
  const std::vector<Piece> untouched = {{0, 0}};
  const Case cases[] = {
      {"camera 2 from the cursor on, audio along", 4 * kSecond, 0, 1, true, {{0, 0}, {4 * kSecond, 1}},
       {{0, 0}, {4 * kSecond, 1}}, 1},
      {"audio stays without audio with video", 4 * kSecond, 0, 2, false, {{0, 0}, {4 * kSecond, 2}}, untouched, 1},
      {"a time selection gets the camera", 2 * kSecond, 4 * kSecond, 2, true,
       {{0, 0}, {2 * kSecond, 2}, {6 * kSecond, 0}}, {{0, 0}, {2 * kSecond, 2}, {6 * kSecond, 0}}, 1},
      {"a selection given the camera it shows is joined again", 2 * kSecond, 4 * kSecond, 0, true, untouched,
       untouched, 1},
      {"a take past the last changes nothing", 4 * kSecond, 0, 5, true, untouched, untouched, 0},
      {"the empty camera is never activated", 4 * kSecond, 0, kCameras, true, untouched, untouched, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.multicamAudioWithVideo = k.audioFollows ? 1 : 0;
    TrackView_SetCursorAndSelection(ctx, k.cursor, k.selection, 0);
    const std::string before = Stored();
    const int steps = UndoSteps();
    TakeKey(k.take);
    EXPECT_EQ(Pieces(0), k.video);
    EXPECT_EQ(Pieces(1), k.audio);
    EXPECT_EQ(UndoSteps(), steps + k.steps);
    if (UndoSteps() != steps) Undo();
    EXPECT_TRUE(Stored() == before);
    Rebuild();
  }
}

// In multicamera editing mode the digit keys of the main keyboard and of
// the keypad are the take keys of the event area.
TEST_F(MulticamSwitchTest, DigitKeysAreTakeKeysInMulticameraEditingMode) {
  g_appPrefs.editing.multicamAudioWithVideo = 1;
  SetFocus(window);
  TrackView_SetFocusPane(ctx, kPaneEventArea);
  TrackView_SetCursorAndSelection(ctx, 4 * kSecond, 0, 0);
  const std::string before = Stored();
  Post(WM_KEYDOWN, '2', 1);  // not in the mode: no switch
  EXPECT_TRUE(Stored() == before);
  Project_SetMulticamEditing(project, TRUE);
  const int steps = UndoSteps();
  Post(WM_KEYDOWN, '2', 1);
  EXPECT_EQ(Pieces(0), (std::vector<Piece>{{0, 0}, {4 * kSecond, 1}}));
  EXPECT_EQ(UndoSteps(), steps + 1);
  TrackView_SetCursorAndSelection(ctx, 6 * kSecond, 0, 0);
  Rebuild();
  Post(WM_KEYDOWN, VK_NUMPAD3, 1);
  EXPECT_EQ(Pieces(0), (std::vector<Piece>{{0, 0}, {4 * kSecond, 1}, {6 * kSecond, 2}}));
  EXPECT_EQ(UndoSteps(), steps + 2);
  Project_SetMulticamEditing(project, FALSE);
  Undo();
  Undo();
  EXPECT_TRUE(Stored() == before);
  Rebuild();
}

// Ctrl with a take key switches as without it, then puts the default
// transition (the plain crossfade) at the cut: the two pieces overlap there
// by the default transition size, in an undo step of its own; no box.
TEST_F(MulticamSwitchTest, ControlWithATakeKeyPutsTheDefaultTransitionAtTheCut) {
  ModelServices_SetVideoTransitions(VideoTransitions_ModelService());
  static std::vector<std::wstring> boxes;
  boxes.clear();
  static FakeErrorBox errorBox([](HWND, const wchar_t*, const wchar_t* text, UINT) {
    boxes.push_back(text ? text : L"");
    return IDOK;
  });
  QzErrorHandler_InstallBox(&errorBox);
  g_appPrefs.editing.multicamAudioWithVideo = 0;
  g_appPrefs.transitions.defaultSize = kSecond;
  TrackView_SetCursorAndSelection(ctx, 4 * kSecond, 0, 0);
  const int steps = UndoSteps();
  {
    ScopedModifiers ctrl(false, true);
    TakeKey(1);
  }
  QzErrorHandler_InstallBox(nullptr);
  ModelServices_SetVideoTransitions(nullptr);
  EXPECT_TRUE(boxes.empty());
  ASSERT_EQ(EventCount(0), 2);
  const QZEVENT* before = EventOf(0, 0);
  const QZEVENT* after = EventOf(0, 1);
  EXPECT_LT(after->start, 4 * kSecond) << "the new camera's piece starts before the cut";
  EXPECT_GT(before->start + before->length, 4 * kSecond) << "the old camera's piece runs past it";
  EXPECT_EQ(before->start + before->length - after->start, kSecond);
  EXPECT_EQ(after->fade.fadeIn, kSecond);
  EXPECT_EQ(before->fade.fadeOut, kSecond);
  EXPECT_EQ(UndoSteps(), steps + 2);
}

TEST_F(MulticamSwitchTest, ACursorBetweenFramesSwitchesAtTheFrameBelow) {
  ctx->frameQuantum = kSecond / 25.0;
  const int64_t cursor = 4 * kSecond + 123457;
  const int64_t frame = TrackView_QuantizeToFrameFloor(ctx, cursor);
  ASSERT_LT(frame, cursor);
  ASSERT_GT(frame, cursor - kSecond / 10);
  TrackView_SetCursorAndSelection(ctx, cursor, 0, 0);
  TakeKey(1);
  EXPECT_EQ(Pieces(0), (std::vector<Piece>{{0, 0}, {frame, 1}}));
}

// A transport that plays at the position the test sets.
struct PlayingTransport : IModelTransport {
  int64_t position = 0;
  int64_t GetPosition(int) override { return position; }
  BOOL IsPlaying() override { return TRUE; }
  BOOL IsPlayingAny() override { return TRUE; }
  BOOL IsRecording() override { return FALSE; }
  BOOL IsAnyActive() override { return TRUE; }
  BOOL IsFollowingExternalSync() override { return FALSE; }
  BOOL IsPreviewPlaying() override { return FALSE; }
  void StopPreview() override {}
  HRESULT Suspend() override { return S_OK; }
  HRESULT ResumeHeld() override { return S_OK; }
};

// While the transport plays a take key switches at the play position as long
// as the strip follows it; once a scroll has suspended the following, at the
// edit cursor.
TEST_F(MulticamSwitchTest, ATakeKeyWhilePlayingSwitchesWhereTheStripFollows) {
  g_appPrefs.editing.multicamAudioWithVideo = 0;
  ctx->frameQuantum = kSecond / 25.0;
  constexpr int64_t kCursor = 2 * kSecond, kPlayed = 5 * kSecond;
  const struct Case {
    const char* name;
    bool suspended;
    int64_t at;
  } cases[] = {
      {"following", false, kPlayed},
      {"following suspended", true, kCursor},
  };
  PlayingTransport transport;
  transport.position = kPlayed;
  ModelServices_SetTransport(&transport);
  struct Uninstall {
    ~Uninstall() { ModelServices_SetTransport(nullptr); }
  } uninstall;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackView_SetCursorAndSelection(ctx, kCursor, 0, 0);
    TrackView_OnPlaybackStarted(ctx, kCursor);
    if (c.suspended) TrackView_StopFollowingPlayback(ctx);
    TakeKey(1);
    TrackView_OnPlaybackStopped(ctx);
    EXPECT_EQ(Pieces(0), (std::vector<Piece>{{0, 0}, {c.at, 1}}));
    Undo();
    Rebuild();
    ASSERT_EQ(Pieces(0), (std::vector<Piece>{{0, 0}}));
  }
}

// The pieces that follow the switch without a gap show the new camera too,
// up to a piece without that camera.
TEST_F(MulticamSwitchTest, FollowingPiecesTakeTheCameraUpToAnEmptyOne) {
  g_appPrefs.editing.multicamAudioWithVideo = 0;
  TrackView_SetCursorAndSelection(ctx, 6 * kSecond, 0, 0);
  TakeKey(2);
  TrackView_SetCursorAndSelection(ctx, 8 * kSecond, 0, 0);
  Rebuild();
  TakeKey(1);
  ASSERT_EQ(Pieces(0), (std::vector<Piece>{{0, 0}, {6 * kSecond, 2}, {8 * kSecond, 1}}));
  // The third piece loses camera 1: a switch before it stops there.
  QZEVENT* third = EventOf(0, 2);
  QZTAKE* take = Event_GetTake(third, 1);
  take->media = nullptr;
  Take_SetName(take, QzGetString(nullptr, 33204));
  Rebuild();
  TrackView_SetCursorAndSelection(ctx, 3 * kSecond, 0, 0);
  TakeKey(1);
  EXPECT_EQ(Pieces(0),
            (std::vector<Piece>{{0, 0}, {3 * kSecond, 1}, {6 * kSecond, 1}, {8 * kSecond, -1}}));
}

// The refresh limits the cursor and the selection's end to the timeline and
// rebuilds the selected-event list from the events' flags.
TEST_F(MulticamSwitchTest, RefreshLimitsTheCursorAndRebuildsTheSelection) {
  struct Case {
    const char* name;
    int64_t cursor, selection;
    UINT command;
  };
  const Case cases[] = {
      {"a cursor past the end", 500 * kSecond, 0, kCmdTimelineRefresh},
      {"a selection reaching before zero", 2 * kSecond, -5 * kSecond, kCmdTimelineRecheckMedia},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ctx->cursor = k.cursor;
    ctx->selectionLength = k.selection;
    EventOf(0, 0)->flags |= QZEVENT_F_SELECTED;
    Post(WM_COMMAND, k.command, 0);
    const int64_t end = std::max(TrackView_TimelineLength(ctx), Project_GetLength(project));
    EXPECT_GE(ctx->cursor, 0);
    EXPECT_LE(ctx->cursor, end);
    EXPECT_GE(ctx->cursor + ctx->selectionLength, 0);
    EXPECT_LE(ctx->cursor + ctx->selectionLength, end);
    EXPECT_EQ(TrackView_GetSelectedEventCount(ctx), 1);
    EventOf(0, 0)->flags &= ~QZEVENT_F_SELECTED;
    TrackView_SyncSelectedEvents(ctx);
  }
}

}  // namespace
}  // namespace edit_test
