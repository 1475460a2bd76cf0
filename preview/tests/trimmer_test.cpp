// The trimmer over real media (a DV file with a stereo tone made by
// make_preview_fixtures.sh, read back by ffprobe for the peer's figures):
// the file opens into a video row and an audio row, a range selected with
// the mouse in the trimmer's strip lands on the main timeline at its cursor
// on the focused track with exactly that range, the stream mode and the
// add commands follow the rules of three-point editing, the history keeps
// the media of each project, and the editor command without an editor
// answers with its message alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dv/filecodecservice.h"
#include "kernel/base/qzlist.h"
#include "kernel/fileio/dvcodecservice.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/tests/fileiomanager.h"
#include "model/core/event.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/trimmer.h"
#include "preview/trimmer/trimmeradd.h"
#include "preview/trimmer/trimmercommands.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmerstrip.h"
#include "preview/trimmermodelservice.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/trackviewcursor.h"
#include "timeline/view/trackviewmapping.h"
#include "timeline/view/trackviewselection.h"
#include "video/tests/framefixtures.h"

namespace {

using namespace edit_test;

constexpr int64_t kFrame = 400000;  // 25 fps
constexpr int kTrimmerWidth = 700;
constexpr int kTrimmerHeight = 300;

// What ffprobe read of the fixture.
struct Probe {
  int64_t videoFrames = 0;
  int sampleRate = 0, channels = 0;
};

Probe ReadProbe() {
  Probe p;
  std::ifstream in(frametest::FixtureFolder().empty() ? std::string() : [] {
    std::wstring w = frametest::Fixture(L"dvAV.probe");
    std::string s(w.begin(), w.end());
    return s;
  }());
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    if (f.size() >= 2 && f[0] == "video") p.videoFrames = std::stoll(f[1]);
    if (f.size() >= 3 && f[0] == "audio") {
      p.sampleRate = std::stoi(f[1]);
      p.channels = std::stoi(f[2]);
    }
  }
  return p;
}

class TrimmerTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    REQUIRE_FRAME_FIXTURES();
    QzFio_InstallDVCodec(DV_FileCodecService());
    files_ = std::make_unique<test_media::FileIOManagerScope>();
    MainTimelineTest::SetUp();
    if (HasFatalFailure()) return;
    savedTrimmer_ = g_trimmerSettings;
    g_trimmerSettings.showVideoMonitor = 0;
    g_trimmerSettings.overwrite = 0;
    g_appPrefs.editing.enableSnapping = 0;
    g_appPrefs.editing.quantizeToFrames = 1;
    g_trimmerSettings.useMediaFrameRate = 1;
    App_CurrentProject = project;
    ModelServices_SetTrimmer(Trimmer_ModelService());
    MakeTimeline({3, 2});
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroTrimmerTestHost";
    RegisterClassW(&wc);
    host_ = CreateWindowExW(0, wc.lpszClassName, L"Trimmer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 900, 0,
                            kTrimmerWidth, kTrimmerHeight, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(host_, nullptr);
    pane = Trimmer_CreatePane(host_);
    ASSERT_NE(pane, nullptr);
    RECT r{};
    GetClientRect(host_, &r);
    MoveWindow(pane->window, 0, 0, r.right, r.bottom, TRUE);
    Pump();
    media_ = frametest::Fixture(L"dvAV.dv");
  }
  void TearDown() override {
    if (!IsSkipped()) {
      Trimmer_DestroyPane();
      if (host_) DestroyWindow(host_);
      UnregisterClassW(L"TavroTrimmerTestHost", GetModuleHandleW(nullptr));
      ModelServices_SetTrimmer(nullptr);
      MainTimelineTest::TearDown();
      App_CurrentProject = nullptr;
      g_trimmerSettings = savedTrimmer_;
    }
    files_.reset();
  }

  void Open() {
    const wchar_t* paths[] = {media_.c_str()};
    ASSERT_EQ(Trimmer_OpenMedia(paths, 1, TRUE, FALSE), S_OK);
    Pump();
    ASSERT_EQ(pane->area.rowCount, 2);
  }

  // Mouse messages to the trimmer's strip window, as the queue delivers them.
  void StripMouse(UINT message, int x, int y, WPARAM keys = 0) {
    PostMessageW(pane->strip, message, keys, MAKELPARAM(x, y));
    Pump();
  }
  void StripDrag(int x0, int x1, int y) {
    StripMouse(WM_MOUSEMOVE, x0, y);
    StripMouse(WM_LBUTTONDOWN, x0, y, MK_LBUTTON);
    for (int i = 1; i <= 8; ++i) StripMouse(WM_MOUSEMOVE, x0 + (x1 - x0) * i / 8, y, MK_LBUTTON);
    StripMouse(WM_LBUTTONUP, x1, y);
  }
  int RowMid(int row) {
    RECT r{};
    EXPECT_TRUE(TrimmerStrip_RowRect(pane, row, &r));
    return (r.top + r.bottom) / 2;
  }
  void Command(UINT id) {
    PostMessageW(pane->window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    Pump();
  }
  QZEVENT* OnlyEvent(int track) {
    EXPECT_EQ(EventCount(track), 1) << "track " << track;
    return EventCount(track) >= 1 ? EventOf(track, 0) : nullptr;
  }

  TrimmerPane* pane = nullptr;
  std::wstring media_;

 private:
  std::unique_ptr<test_media::FileIOManagerScope> files_;
  TrimmerSettings savedTrimmer_;
  HWND host_ = nullptr;
};

TEST_F(TrimmerTest, OpensTheFileIntoAVideoRowAndAnAudioRowAsFfprobeReadsIt) {
  const Probe probe = ReadProbe();
  ASSERT_GT(probe.videoFrames, 0);
  Open();
  MediaStream *audio = nullptr, *video = nullptr;
  ASSERT_TRUE(Trimmer_GetRowStreams(pane, &audio, &video));
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(pane->area.rows[0].track->type, 3);
  EXPECT_EQ(pane->area.rows[1].track->type, 2);
  EXPECT_EQ(video->length, probe.videoFrames * kFrame);
  EXPECT_EQ(audio->sampleRate, probe.sampleRate);
  EXPECT_EQ(audio->channels, probe.channels);
  EXPECT_EQ(pane->area.rows[1].firstChannel, 0);
  EXPECT_EQ(pane->area.rows[1].channelCount, 2);
  EXPECT_EQ(pane->area.contentFlags, kTrimmerHasAudio | kTrimmerHasVideo);
  // The rows are the trimmer's own: not in the project, their takes in the program-wide list.
  EXPECT_TRUE(Trimmer_IsPrivateTrack(pane->area.rows[0].track));
  EXPECT_EQ(Project_FindTrackIndex(project, pane->area.rows[0].track), -1);
  EXPECT_EQ(TrackView_GetTimelineLengthOf(pane->ctx), Trimmer_MediaLength(pane));
  EXPECT_EQ(pane->area.streamMode, kTrimmerStreamsBoth);
  EXPECT_EQ(pane->currentItem, 1);
  EXPECT_TRUE(Trimmer_IsMediaPath(media_.c_str()));
  // Loading the same media again keeps the rows.
  QZTRACK* row0 = pane->area.rows[0].track;
  ASSERT_EQ(Trimmer_LoadMedia(pane, pane->area.media, 0, 0, 2, 0, nullptr, TRUE), S_OK);
  EXPECT_EQ(pane->area.rows[0].track, row0);
}

// The table: which rows the drag covers (its y), where the timeline cursor
// stands, which tracks receive what.
struct AddCase {
  const char* name;
  int row;               // the row the drag runs in: 0 video's upper part, 1 the middle, 2 audio's lower part
  int64_t timelineCursor;
  int focusTrack;
  bool video, audio;     // which streams land
};

class TrimmerAddTest : public TrimmerTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(TrimmerAddTest, FromCursorPlacesExactlyTheSelectionAtTheCursorOnTheFocusedTrack) {
  const AddCase c = GetParam();
  Open();
  // The selection: a mouse drag in the trimmer; the stream mode follows the drag's height.
  RECT v{}, a{};
  ASSERT_TRUE(TrimmerStrip_RowRect(pane, 0, &v));
  ASSERT_TRUE(TrimmerStrip_RowRect(pane, 1, &a));
  const int y = c.row == 0 ? v.top + (v.bottom - v.top) / 6 : c.row == 2 ? a.bottom - (a.bottom - a.top) / 6 : v.bottom;
  const int x0 = TrackView_TimeToX(pane->ctx, 5 * kFrame) + 1, x1 = TrackView_TimeToX(pane->ctx, 61 * kFrame) + 2;
  StripDrag(x0, x1, y);
  int64_t Ms = 0, Ml = 0;
  TrackView_GetSelection(pane->ctx, &Ms, &Ml);
  ASSERT_GT(Ml, 50 * kFrame);
  // The trimmer quantizes to the media's frames.
  EXPECT_EQ(Ms % kFrame, 0);
  EXPECT_EQ(Ml % kFrame, 0);
  EXPECT_EQ(pane->area.streamMode, c.row == 0 ? kTrimmerStreamsVideo : c.row == 2 ? kTrimmerStreamsAudio
                                                                                    : kTrimmerStreamsBoth);
  // The timeline: its cursor by a click on empty space of the focused track's row.
  Click(X(c.timelineCursor), RowY(c.focusTrack));
  const int64_t Tc = ctx->cursor;
  ASSERT_NEAR(static_cast<double>(Tc), static_cast<double>(c.timelineCursor), static_cast<double>(PixelTime(2)));
  ASSERT_EQ(TrackView_GetFocusTrack(ctx), c.focusTrack);
  const int steps = UndoSteps();
  Command(CMD_EDIT_TRIMMER_CUT_FROM_CURSOR);
  EXPECT_EQ(UndoSteps(), steps + 1);
  const int videoTrack = 0, audioTrack = 1;
  EXPECT_EQ(EventCount(videoTrack), c.video ? 1 : 0);
  EXPECT_EQ(EventCount(audioTrack), c.audio ? 1 : 0);
  for (int t : {videoTrack, audioTrack}) {
    if (EventCount(t) == 0) continue;
    QZEVENT* e = OnlyEvent(t);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->start, Tc) << "track " << t;
    EXPECT_EQ(e->length, Ml) << "track " << t;
    ASSERT_NE(e->activeTake, nullptr);
    EXPECT_EQ(e->activeTake->offset, Ms) << "track " << t;
    EXPECT_EQ(e->activeTake->media->path, std::wstring(media_)) << "track " << t;
    if (t == audioTrack) EXPECT_EQ(e->activeTake->channelCount, 2);
  }
  // One step undoes it.
  Undo();
  EXPECT_EQ(EventCount(videoTrack) + EventCount(audioTrack), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, TrimmerAddTest,
                         ::testing::Values(AddCase{"both", 1, 2 * kSecond, 0, true, true},
                                           AddCase{"videoOnly", 0, 3 * kSecond, 0, true, false},
                                           AddCase{"audioOnly", 2, 1 * kSecond, 1, false, true}),
                         [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

TEST_F(TrimmerTest, UpToCursorKeepsTheSelectionsEndAndFitToFillStretchesIntoTheTimelineSelection) {
  Open();
  // A 3 s trimmer selection, timeline cursor at 2 s: the last 2 s land at 0.
  TrackView_SetCursorAndSelection(pane->ctx, 10 * kFrame, 75 * kFrame, 0);
  TrackView_MoveCursor(ctx, 2 * kSecond, 0);
  TrimmerAddStates states{};
  ASSERT_TRUE(Trimmer_GetAddStates(pane, &states));
  EXPECT_TRUE(states.fromCursor);
  EXPECT_TRUE(states.upToCursor);
  EXPECT_FALSE(states.fitToFill);
  Command(CMD_EDIT_TRIMMER_CUT_TO_CURSOR);
  QZEVENT* e = OnlyEvent(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->start, 0);
  EXPECT_EQ(e->length, 2 * kSecond);
  EXPECT_EQ(e->activeTake->offset, 85 * kFrame - 2 * kSecond);
  Undo();
  // Both selections: fit to fill alone; 3 s into 1 s (rate 3) is taken, 3 s into 13 s (rate 0.23) refused.
  TrackView_SetCursorAndSelection(ctx, 1 * kSecond, 1 * kSecond, 0);
  ASSERT_TRUE(Trimmer_GetAddStates(pane, &states));
  EXPECT_FALSE(states.fromCursor);
  EXPECT_FALSE(states.upToCursor);
  EXPECT_TRUE(states.fitToFill);
  Command(CMD_EDIT_TRIMMER_FIT_TO_FILL);
  e = OnlyEvent(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->start, 1 * kSecond);
  EXPECT_EQ(e->length, 1 * kSecond);
  EXPECT_DOUBLE_EQ(e->rate, 3.0);
  Undo();
  ScopedBoxCounter boxes;
  TrackView_SetCursorAndSelection(ctx, 0, 13 * kSecond, 0);
  Command(CMD_EDIT_TRIMMER_FIT_TO_FILL);
  EXPECT_EQ(EventCount(0), 0);
  EXPECT_EQ(boxes.boxes, 1);
}

TEST_F(TrimmerTest, OpenInTrimmerFromTheTimelineShowsTheEventsMediaAndRange) {
  Open();
  // An event made by the trimmer itself: frames 20..70 at 1 s on the video track.
  TrackView_SetCursorAndSelection(pane->ctx, 20 * kFrame, 50 * kFrame, 0);
  TrackView_MoveCursor(ctx, 1 * kSecond, 0);
  Command(CMD_EDIT_TRIMMER_CUT_FROM_CURSOR);
  QZEVENT* e = OnlyEvent(0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(Trimmer_UnloadMedia(pane, FALSE), S_OK);
  ASSERT_EQ(pane->area.media, nullptr);
  TrackView_SetTrimmerOpener([](QZEVENT* event, bool parent) {
    return Trimmer_OpenEvent(event, nullptr, parent ? TRUE : FALSE);
  });
  // A click selects the event; the timeline's command opens it.
  Click(X(e->start + e->length / 2), RowY(0));
  SendMessageW(window, WM_COMMAND, CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER, 0);
  Pump();
  TrackView_SetTrimmerOpener(nullptr);
  ASSERT_EQ(pane->area.media, e->activeTake->media);
  EXPECT_EQ(pane->area.rowCount, 2);
  EXPECT_EQ(pane->ctx->visibleStart, 20 * kFrame);
  EXPECT_EQ(pane->ctx->visibleDuration, 50 * kFrame);
  // Without an opener the command waits again.
  EXPECT_NE(TrackView_CommandWaitsFor(CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER), 0u);
}

TEST_F(TrimmerTest, TabCyclesTheStreamModeAndTheRowsFollow) {
  Open();
  SetFocus(pane->strip);
  const struct {
    int32_t mode;
    bool video, audio;
  } expected[] = {{kTrimmerStreamsVideo, true, false}, {kTrimmerStreamsAudio, false, true},
                  {kTrimmerStreamsBoth, true, true}};
  for (const auto& e : expected) {
    PostMessageW(pane->strip, WM_KEYDOWN, VK_TAB, 1);
    PostMessageW(pane->strip, WM_KEYUP, VK_TAB, 0xC0000001);
    Pump();
    EXPECT_EQ(pane->area.streamMode, e.mode);
    EXPECT_EQ((pane->area.rows[0].track->flags & kTrimmerRowSelected) != 0, e.video);
    EXPECT_EQ((pane->area.rows[1].track->flags & kTrimmerRowSelected) != 0, e.audio);
  }
}

TEST_F(TrimmerTest, TheHistoryKeepsEachMediaOnceWithItsViewAndBelongsToTheProject) {
  Open();
  TrackView_SetCursorAndSelection(pane->ctx, 20 * kFrame, 10 * kFrame, 0);
  const std::wstring other = frametest::Fixture(L"dvA.avi");
  const wchar_t* paths[] = {other.c_str()};
  ASSERT_EQ(Trimmer_OpenMedia(paths, 1, FALSE, FALSE), S_OK);
  EXPECT_EQ(TrimmerHistory_Count(project), 2);
  EXPECT_EQ(SendMessageW(pane->combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(pane->currentItem, 1);
  // Opening the first again neither duplicates it nor moves it; its selection comes back.
  const wchar_t* first[] = {media_.c_str()};
  ASSERT_EQ(Trimmer_OpenMedia(first, 1, FALSE, FALSE), S_OK);
  EXPECT_EQ(TrimmerHistory_Count(project), 2);
  EXPECT_EQ(pane->currentItem, 2);
  EXPECT_EQ(pane->ctx->cursor, 20 * kFrame);
  EXPECT_EQ(pane->ctx->selectionLength, 10 * kFrame);
  // Stepping forward from the last item lands on item 0 (nothing loaded), then on the first entry.
  Command(CMD_TRIMMER_HISTORY_NEXT);
  EXPECT_EQ(pane->currentItem, 0);
  EXPECT_EQ(pane->area.media, nullptr);
  Command(CMD_TRIMMER_HISTORY_NEXT);
  EXPECT_EQ(pane->currentItem, 1);
  EXPECT_TRUE(Trimmer_IsMediaPath(other.c_str()));
  // The list is the project's.
  EXPECT_EQ(Project_GetTrimmerHistory(project)->count, 2);
}

TEST_F(TrimmerTest, TheAudioEditorWithoutAnEditorAnswersWithItsMessageAlone) {
  Open();
  struct NoEditor final : ITrimmerShell {
    BOOL OpenAudioEditor(const wchar_t* path, int64_t s, int64_t l, uint32_t) override {
      asked = path;
      start = s;
      length = l;
      return FALSE;
    }
    BOOL OpenImageEditor(const wchar_t*) override { return FALSE; }
    std::wstring asked;
    int64_t start = -2, length = -2;
  } shell;
  Trimmer_InstallShell(&shell);
  TrackView_SetCursorAndSelection(pane->ctx, kSecond, kSecond, 0);
  Command(CMD_TRIMMER_OPEN_IN_AUDIO_EDITOR);
  Trimmer_InstallShell(nullptr);
  EXPECT_EQ(shell.asked, media_);
  EXPECT_EQ(shell.start, 48000);
  EXPECT_EQ(shell.length, 48000);
  EXPECT_EQ(EventCount(0) + EventCount(1), 0);
}

}  // namespace
