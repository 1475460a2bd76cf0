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
#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "model/edit/ripple.h"
#include "dv/filecodecservice.h"
#include "kernel/base/qzlist.h"
#include "kernel/fileio/dvcodecservice.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "media/medialist.h"
#include "media/mediamarkers.h"
#include "media/mediapeaks.h"
#include "kernel/audio/qzaudiopeak.h"
#include "model/core/markers.h"
#include "persistence/projectsave.h"
#include "media/mediarecord.h"
#include "media/tests/fileiomanager.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/services/trimmer.h"
#include "model/tests/mutation.h"
#include "preview/tests/trimmermenupick.h"
#include "preview/trimmer/trimmeradd.h"
#include "preview/trimmer/trimmercommands.h"
#include "preview/trimmer/trimmerdrop.h"
#include "preview/trimmer/subclipdialog.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmerhistorystore.h"
#include "preview/trimmer/trimmermarkers.h"
#include "preview/trimmer/trimmerrefresh.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmerstrip.h"
#include "preview/trimmer/trimmertoolbar.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/trimmermodelservice.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/openers/eventopeners.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/rulers/timeboxmenu.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/paint/thumbnailcache.h"
#include "timeline/view/paint/thumbnailpaint.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trimmerview.h"
#include "media/tests/wavfile.h"
#include "model/mixer/audioproperties.h"
#include "model/tests/fakequestions.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "timeline/view/trackviewtimeboxes.h"
#include "ui/toolbars/toolbarshortcuts.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keymap.h"
#include "ui/keymap/keytranslate.h"
#include "ui/tests/dialogdriver.h"
#include "ui/tests/hiddencontrols.h"
#include "video/tests/framefixtures.h"
#include "kernel/tests/menuletters.h"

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

// The pane's window as a picture when TAVRO_TRIMMER_SHOT asks for one (below);
// `drawn` runs once it is painted.
void SaveShot(HWND window, const std::function<void()>& drawn = {});

class TrimmerTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    REQUIRE_FRAME_FIXTURES();
    QzFio_InstallDVCodec(DV_FileCodecService());
    files_ = std::make_unique<test_media::FileIOManagerScope>();
    MainTimelineTest::SetUp();
    if (HasFatalFailure()) return;
    savedTrimmer_ = g_trimmerSettings;
    savedTrimmerPrefs_ = g_appPrefs.trimmer;
    g_appPrefs.trimmer.showVideoMonitor = 0;
    g_appPrefs.trimmer.overwrite = 0;  // the pane's switches as the preference block keeps them
    g_appPrefs.editing.enableSnapping = 0;
    g_appPrefs.editing.quantizeToFrames = 1;
    g_appPrefs.trimmer.useMediaFrameRate = 1;
    App_CurrentProject = project;
    ModelServices_SetTrimmer(Trimmer_ModelService());
    ModelServices_SetTrimmerHistoryStore(Trimmer_HistoryStoreService());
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
      ModelServices_SetTrimmerHistoryStore(nullptr);
      MainTimelineTest::TearDown();
      App_CurrentProject = nullptr;
      g_trimmerSettings = savedTrimmer_;
      g_appPrefs.trimmer = savedTrimmerPrefs_;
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
  // The history combo as the user sees it: its text, and its picture against
  // a plain combo of the same size and font holding that text alone, which
  // shows what a combo draws for it.
  std::wstring ComboText() {
    wchar_t text[2 * kTrimmerPathChars] = {};
    GetWindowTextW(pane->combo, text, ARRAYSIZE(text));
    return text;
  }
  static std::vector<uint32_t> Picture(HWND combo) {
    RECT r{};
    GetWindowRect(combo, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(combo, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + w * h);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
  }
  void ExpectComboShows(const std::wstring& expected, const char* where) {
    EXPECT_EQ(ComboText(), expected) << where;
    RECT r{};
    GetWindowRect(pane->combo, &r);
    MapWindowPoints(nullptr, pane->window, reinterpret_cast<POINT*>(&r), 2);
    RECT drop{};
    SendMessageW(pane->combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&drop));
    HWND plain = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, r.left,
                                 r.top, r.right - r.left, drop.bottom - drop.top, pane->window, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(plain, nullptr);
    SendMessageW(plain, WM_SETFONT, SendMessageW(pane->combo, WM_GETFONT, 0, 0), FALSE);
    SendMessageW(plain, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(expected.c_str()));
    SendMessageW(plain, CB_SETCURSEL, 0, 0);
    SetWindowPos(plain, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const bool focused = GetFocus() == pane->combo;
    if (focused) SetFocus(pane->strip);
    EXPECT_TRUE(Picture(plain) == Picture(pane->combo)) << where << ": the combo does not draw \""
                                                      << std::string(expected.begin(), expected.end()) << "\"";
    if (focused) SetFocus(pane->combo);
    DestroyWindow(plain);
  }
  static std::wstring NoneText() {
    const wchar_t* none = QzGetString(nullptr, kIdsTrimmerHistoryNone);
    return none[0] ? none : L"(none)";
  }
  std::wstring EntryText(const wchar_t* path) {
    wchar_t text[2 * kTrimmerPathChars];
    TrimmerHistory_ItemText(TrimmerHistory_Find(project, path), text, ARRAYSIZE(text));
    return text;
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
  AppTrimmerPrefs savedTrimmerPrefs_;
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

// With the legacy paths off an untitled project has no folder of its own to
// keep media in: the trimmer offers no add to it (its menu items greyed, A
// does nothing) until the project has a title.
TEST_F(TrimmerTest, WithTheLegacyPathsOffAnUntitledProjectTakesNoAdd) {
  Open();
  TrackView_SetCursorAndSelection(pane->ctx, 10 * kFrame, 30 * kFrame, 0);
  const int32_t legacy = g_appPrefs.editing.legacyPathBehavior;
  const int32_t untitled = ctx->project->untitled;
  const struct {
    const char* name;
    int32_t legacy, untitled;
    bool adds;
  } cases[] = {{"legacy paths, untitled", 1, 1, true},
               {"project folders, untitled", 0, 1, false},
               {"project folders, titled", 0, 0, true}};
  for (const auto& c : cases) {
    g_appPrefs.editing.legacyPathBehavior = c.legacy;
    Project_SetUntitled(ctx->project, c.untitled);
    TrimmerAddStates states{};
    EXPECT_EQ(Trimmer_GetAddStates(pane, &states), c.adds) << c.name;
    EXPECT_EQ(states.fromCursor, c.adds) << c.name;
    Command(CMD_EDIT_TRIMMER_CUT_FROM_CURSOR);
    EXPECT_EQ(EventCount(0), c.adds ? 1 : 0) << c.name;
    if (c.adds) Undo();
  }
  g_appPrefs.editing.legacyPathBehavior = legacy;
  Project_SetUntitled(ctx->project, untitled);
}

// The trimmer's video thumbnails animate while nothing plays at the normal
// rate: the thumbnail whose span holds the cursor shows the cursor's frame,
// so moving the cursor reads that frame; without animation moving it reads
// nothing new. "Trimmer Single Frame" animates its one thumbnail too.
TEST_F(TrimmerTest, AnimatedThumbnailsShowTheFrameAtTheCursor) {
  const AppVideoPrefs saved = g_appPrefs.video;
  const struct {
    const char* name;
    int animate, single;
    bool follows;
  } cases[] = {{"animated", 1, 0, true}, {"still", 0, 0, false}, {"single frame", 0, 1, true}};
  for (const auto& c : cases) {
    g_appPrefs.video.animateInTrimmer = c.animate;
    g_appPrefs.video.trimmerSingleFrame = c.single;
    Open();
    QZTRACK* row = pane->area.rows[0].track;
    // Opened again after an unload, whose entry kept no view: the whole media shows.
    ASSERT_EQ(pane->ctx->visibleDuration, Trimmer_MediaLength(pane)) << c.name;
    ASSERT_EQ(row->type, 3) << c.name;
    ASSERT_GE(row->events->count, 1) << c.name;
    QZEVENT* event = *QzList_Item<QZEVENT*>(row->events, 0);
    auto settle = [&] {
      for (int i = 0; i < 200; ++i) {
        Pump();
        UpdateWindow(pane->strip);
        if (VideoThumbs_Outstanding() == 0) {
          Sleep(5);
          Pump();
          UpdateWindow(pane->strip);
          if (VideoThumbs_Outstanding() == 0) return;
        }
        Sleep(10);
      }
    };
    auto cached = [&](int64_t frame) {
      VideoThumbState* state = VideoThumbs_Get(event, false, nullptr, 0, 0);
      std::shared_ptr<const ThumbImage> image;
      bool stale = true;
      return state && VideoThumbs_Lookup(frame, state, false, &image, &stale) && image && !stale;
    };
    // The playing state decides: at the normal rate nothing animates, with "Trimmer Single Frame" it still does.
    pane->ctx->state |= kStatePlaying;
    Trimmer_SetViewPlayRate(1.0);
    EXPECT_EQ((Thumb_TrimmerDrawFlags(pane->ctx) & kThumbDrawAnimate) != 0, c.single != 0) << c.name;
    Trimmer_SetViewPlayRate(2.0);
    EXPECT_EQ((Thumb_TrimmerDrawFlags(pane->ctx) & kThumbDrawAnimate) != 0, c.follows) << c.name << " at twice the rate";
    Trimmer_SetViewPlayRate(0.0);
    pane->ctx->state &= ~kStatePlaying;

    TrackView_SetCursorAndSelection(pane->ctx, 37 * kFrame, 0, 0);
    InvalidateRect(pane->strip, nullptr, FALSE);
    settle();
    const int64_t before = VideoThumbs_ReadCount();
    for (int64_t frame : {53, 61}) {
      TrackView_SetCursorAndSelection(pane->ctx, frame * kFrame, 0, 0);
      settle();
      EXPECT_EQ(cached(frame), c.follows) << c.name << ": frame " << frame << " at the cursor";
    }
    EXPECT_EQ(VideoThumbs_ReadCount() - before, c.follows ? 2 : 0) << c.name;
    if (c.animate) {
      // A picture of the animated thumbnails with the frames of two files dragged over the strip.
      SaveShot(GetParent(pane->window), [&] {
        const RECT area = pane->ctx->panes[kPaneEventArea]->rect;
        POINT at{area.left + (area.right - area.left) * 3 / 5, (area.top + area.bottom) / 2};
        ClientToScreen(pane->strip, &at);
        const wchar_t* files[] = {pane->area.media->path, pane->area.media->path};
        TrimmerDrop_ShowFeedback(pane, files, 2, at);
      });
      TrimmerDrop_RemoveFeedback(pane);
    }
    ASSERT_EQ(Trimmer_UnloadMedia(pane, FALSE), S_OK);
    Pump();
  }
  g_appPrefs.video = saved;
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
  struct TrimmerOpener final : ITrackViewTrimmerOpener {
    HRESULT OpenEvent(QZEVENT* event, bool parent) override {
      return Trimmer_OpenEvent(event, nullptr, parent ? TRUE : FALSE);
    }
  } opener;
  TrackView_InstallTrimmerOpener(&opener);
  // A click selects the event; the timeline's command opens it.
  Click(X(e->start + e->length / 2), RowY(0));
  SendMessageW(window, WM_COMMAND, CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER, 0);
  Pump();
  ASSERT_EQ(pane->area.media, e->activeTake->media);
  EXPECT_EQ(pane->area.rowCount, 2);
  EXPECT_EQ(pane->ctx->visibleStart, 20 * kFrame);
  EXPECT_EQ(pane->ctx->visibleDuration, 50 * kFrame);
  // The trimmer stands where the click put the timeline's cursor in the
  // event, with the timeline's selection and loop region in the media.
  const auto inMedia = [&](int64_t time) { return time - e->start + e->activeTake->offset; };
  ASSERT_GT(ctx->cursor, e->start);
  EXPECT_EQ(pane->ctx->cursor, inMedia(ctx->cursor));
  EXPECT_EQ(pane->ctx->selectionLength, ctx->selectionLength);
  // Again with a selection over the event's second half and a loop region
  // that starts before it (its start held at the media's first frame).
  TrackView_SetCursorAndSelection(ctx, e->start + e->length / 2, e->length / 2 - kFrame, 0);
  TrackView_SetLoopRegion(ctx, e->start - kSecond, e->length / 2 + kSecond);
  ASSERT_EQ(ctx->loopStart, e->start - kSecond);
  SendMessageW(window, WM_COMMAND, CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER, 0);
  Pump();
  EXPECT_EQ(pane->ctx->cursor, inMedia(ctx->cursor));
  EXPECT_EQ(pane->ctx->selectionLength, ctx->selectionLength);
  EXPECT_EQ(pane->ctx->loopStart, 0);
  EXPECT_EQ(pane->ctx->loopStart + pane->ctx->loopLength, inMedia(e->start + e->length / 2));
  TrackView_InstallTrimmerOpener(nullptr);
  // Without an opener the command waits again.
  EXPECT_NE(TrackView_CommandWaitsFor(CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER), 0u);
}

// A video event opened in the trimmer from the timeline shows the audio its
// event group's members take: the channels of the grouped audio event, or,
// with "split stereo into mono" on and two grouped mono events on the two
// channels of the pair, that pair.
TEST_F(TrimmerTest, AVideoEventOpenedInTheTrimmerShowsTheChannelsItsGroupTakes) {
  Open();
  TrackView_SetCursorAndSelection(pane->ctx, 20 * kFrame, 50 * kFrame, 0);
  TrackView_MoveCursor(ctx, 1 * kSecond, 0);
  Command(CMD_EDIT_TRIMMER_CUT_FROM_CURSOR);
  QZEVENT* video = OnlyEvent(0);
  QZEVENT* audio = OnlyEvent(1);
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  QZEVENTGROUP* group = Project_FindGroupOfEvent(project, nullptr, video);
  ASSERT_NE(group, nullptr) << "the trimmer's add grouped its events";
  ASSERT_EQ(Project_FindGroupOfEvent(project, nullptr, audio), group);
  // A second mono member on an audio track of its own.
  QZTRACK* second = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&second, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  QZEVENT* other = nullptr;
  ASSERT_EQ(Track_AddEvent(&other, project, second, audio->start, audio->length), S_OK);
  ASSERT_EQ(Event_AddTake(project, other, audio->activeTake->media, audio->activeTake, TRUE, TRUE), S_OK);
  struct TrimmerOpener final : ITrackViewTrimmerOpener {
    HRESULT OpenEvent(QZEVENT* event, bool parent) override {
      return Trimmer_OpenEvent(event, nullptr, parent ? TRUE : FALSE);
    }
  } opener;
  TrackView_InstallTrimmerOpener(&opener);
  const int32_t split = g_appPrefs.editing.splitStereoIntoMono;
  struct Case {
    const char* name;
    bool secondMember, split;
    uint16_t first, count;           // the grouped audio event's channels
    uint16_t wantFirst, wantCount;  // the trimmer's audio row
  };
  for (const Case& c : {Case{"the grouped event's right channel", false, false, 1, 1, 1, 1},
                        Case{"the grouped event's pair", false, false, 0, 2, 0, 2},
                        Case{"two mono members, split stereo on", true, true, 0, 1, 0, 2},
                        Case{"two mono members, split stereo off", true, false, 0, 1, 0, 1}}) {
    SCOPED_TRACE(c.name);
    audio->activeTake->firstChannel = c.first;
    audio->activeTake->channelCount = c.count;
    other->activeTake->firstChannel = 1;
    other->activeTake->channelCount = 1;
    if (c.secondMember && Project_FindGroupOfEvent(project, nullptr, other) != group)
      ASSERT_EQ(EventGroup_AddEvent(project, group, other), S_OK);
    if (!c.secondMember) EventGroup_RemoveEvent(project, group, other, FALSE);
    g_appPrefs.editing.splitStereoIntoMono = c.split ? 1 : 0;
    ASSERT_EQ(Trimmer_UnloadMedia(pane, FALSE), S_OK);
    Click(X(video->start + video->length / 2), RowY(0));
    SendMessageW(window, WM_COMMAND, CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER, 0);
    Pump();
    ASSERT_EQ(pane->area.media, video->activeTake->media);
    const int row = Trimmer_RowOfType(pane, QZTRACK_AUDIO);
    ASSERT_GE(row, 0) << "no audio row";
    EXPECT_EQ(pane->area.rows[row].firstChannel, c.wantFirst);
    EXPECT_EQ(pane->area.rows[row].channelCount, c.wantCount);
  }
  g_appPrefs.editing.splitStereoIntoMono = split;
  TrackView_InstallTrimmerOpener(nullptr);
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
  ExpectComboShows(EntryText(other.c_str()), "the second file opened");
  // Opening the first again neither duplicates it nor moves it; its selection comes back.
  const wchar_t* first[] = {media_.c_str()};
  ASSERT_EQ(Trimmer_OpenMedia(first, 1, FALSE, FALSE), S_OK);
  EXPECT_EQ(TrimmerHistory_Count(project), 2);
  EXPECT_EQ(pane->currentItem, 2);
  ExpectComboShows(EntryText(media_.c_str()), "the first file opened again");
  EXPECT_EQ(pane->ctx->cursor, 20 * kFrame);
  EXPECT_EQ(pane->ctx->selectionLength, 10 * kFrame);
  // Stepping forward from the last item lands on item 0 (nothing loaded), then on the first entry.
  Command(CMD_TRIMMER_HISTORY_NEXT);
  EXPECT_EQ(pane->currentItem, 0);
  EXPECT_EQ(pane->area.media, nullptr);
  ExpectComboShows(NoneText(), "stepped past the last entry");
  Command(CMD_TRIMMER_HISTORY_NEXT);
  EXPECT_EQ(pane->currentItem, 1);
  EXPECT_TRUE(Trimmer_IsMediaPath(other.c_str()));
  ExpectComboShows(EntryText(other.c_str()), "stepped onto the first entry");
  // The list is the project's.
  EXPECT_EQ(Project_GetTrimmerHistory(project)->count, 2);
}

// The trimmer strip's client point over a point of the main timeline's strip.
POINT StripPointOver(HWND strip, HWND timeline, int x, int y) {
  POINT p{x, y};
  ClientToScreen(timeline, &p);
  ScreenToClient(strip, &p);
  return p;
}

// The selection dragged out of the trimmer and released over a track of the
// timeline lands there at the time under the pointer, as one undo step, with
// exactly the selected range; a drag released over the trimmer itself, or a
// press on the selection released without moving, places nothing.
TEST_F(TrimmerTest, DraggingTheSelectionOntoTheTimelinePlacesThatRangeWhereItIsReleased) {
  struct Case {
    const char* name;
    int track;   // the timeline track the pointer is released over
    int64_t at;  // the time under it
  };
  const Case cases[] = {{"video track", 0, 2 * kSecond}, {"audio track", 1, 3 * kSecond}};
  Open();
  const int y = RowMid(0) + (RowMid(1) - RowMid(0)) / 2;  // between the rows: both streams
  StripDrag(TrackView_TimeToX(pane->ctx, 8 * kFrame) + 1, TrackView_TimeToX(pane->ctx, 52 * kFrame) + 1, y);
  int64_t Ms = 0, Ml = 0;
  TrackView_GetSelection(pane->ctx, &Ms, &Ml);
  ASSERT_GT(Ml, 30 * kFrame);
  ASSERT_EQ(pane->area.streamMode, kTrimmerStreamsBoth);
  const int inside = TrackView_TimeToX(pane->ctx, Ms + Ml / 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int steps = UndoSteps();
    const POINT target = StripPointOver(pane->strip, ctx->window, X(c.at), RowY(c.track));
    StripMouse(WM_MOUSEMOVE, inside, y);
    StripMouse(WM_LBUTTONDOWN, inside, y, MK_LBUTTON);
    for (int i = 1; i <= 8; ++i)
      StripMouse(WM_MOUSEMOVE, inside + (target.x - inside) * i / 8, y + (target.y - y) * i / 8, MK_LBUTTON);
    StripMouse(WM_LBUTTONUP, target.x, target.y);
    EXPECT_EQ(UndoSteps(), steps + 1);
    // The clip's video and audio land on the tracks of their kind (track 0 video, 1 audio).
    const int64_t Tc = TrackView_QuantizeToFrame(ctx, TrackView_XToTime(ctx, X(c.at)));
    int placed = 0;
    for (int t = 0; t < 2; ++t) {
      for (int i = 0; i < EventCount(t); ++i) {
        QZEVENT* e = EventOf(t, i);
        if (e->start != Tc) continue;
        ++placed;
        EXPECT_EQ(e->type, Track(t)->type) << "track " << t;
        EXPECT_EQ(e->length, Ml) << "track " << t;
        ASSERT_NE(e->activeTake, nullptr);
        EXPECT_EQ(e->activeTake->offset, Ms) << "track " << t;
        EXPECT_EQ(e->activeTake->media->path, std::wstring(media_)) << "track " << t;
      }
    }
    EXPECT_EQ(placed, 2) << "events placed at " << Tc;
    Undo();
    EXPECT_EQ(EventCount(0) + EventCount(1), 0);
  }
  // Released inside the trimmer: nothing lands, the selection stays.
  const int steps = UndoSteps();
  StripMouse(WM_LBUTTONDOWN, inside, y, MK_LBUTTON);
  for (int i = 1; i <= 4; ++i) StripMouse(WM_MOUSEMOVE, inside + 10 * i, y, MK_LBUTTON);
  StripMouse(WM_LBUTTONUP, inside + 40, y);
  EXPECT_EQ(UndoSteps(), steps);
  int64_t s = 0, l = 0;
  TrackView_GetSelection(pane->ctx, &s, &l);
  EXPECT_EQ(s, Ms);
  EXPECT_EQ(l, Ml);
  // A press on the selection released without moving is a click: the cursor goes there.
  StripMouse(WM_LBUTTONDOWN, inside, y, MK_LBUTTON);
  StripMouse(WM_LBUTTONUP, inside, y);
  EXPECT_EQ(UndoSteps(), steps);
  TrackView_GetSelection(pane->ctx, &s, &l);
  EXPECT_EQ(l, 0);
  EXPECT_NEAR(double(pane->ctx->cursor), double(Ms + Ml / 2), double(2 * kFrame));
}

// Double click, then a third click at once: the whole media is selected.
TEST_F(TrimmerTest, ATripleClickSelectsTheWholeMedia) {
  Open();
  const int x = TrackView_TimeToX(pane->ctx, 30 * kFrame), y = RowMid(1);
  StripMouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  StripMouse(WM_LBUTTONUP, x, y);
  StripMouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
  StripMouse(WM_LBUTTONUP, x, y);
  StripMouse(WM_LBUTTONDOWN, x + 1, y, MK_LBUTTON);
  StripMouse(WM_LBUTTONUP, x + 1, y);
  int64_t s = -1, l = -1;
  TrackView_GetSelection(pane->ctx, &s, &l);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(l, Trimmer_MediaLength(pane));
}

std::vector<uint8_t> FileBytes(const std::wstring& path) {
  std::ifstream in(std::string(path.begin(), path.end()), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The history goes into the project file with each entry's streams, view and
// selection; the project read back has them, and saved again gives the same bytes.
TEST_F(TrimmerTest, TheHistoryWithItsViewsIsSavedWithTheProjectAndComesBackAsItWas) {
  Open();
  const int y = RowMid(0);
  StripDrag(TrackView_TimeToX(pane->ctx, 10 * kFrame) + 1, TrackView_TimeToX(pane->ctx, 40 * kFrame) + 1, y);
  PostMessageW(pane->strip, WM_KEYDOWN, VK_TAB, 0);  // the stream mode: video only
  Pump();
  const std::wstring other = frametest::Fixture(L"dvA.avi");
  const wchar_t* paths[] = {other.c_str()};
  ASSERT_EQ(Trimmer_OpenMedia(paths, 1, FALSE, FALSE), S_OK);  // leaving the first stores its view
  TrackView_SetCursorAndSelection(pane->ctx, 7 * kFrame, 3 * kFrame, 0);
  ASSERT_EQ(TrimmerHistory_Count(project), 2);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring base = std::wstring(temp) + L"tavro-trimmer-history-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring first = base + L".tav";
  ASSERT_EQ(Project_SaveToPath(project, first.c_str(), kProjectSaveAs, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> a = FileBytes(first);
  std::vector<std::vector<uint8_t>> saved;
  for (int i = 0; i < TrimmerHistory_Count(project); ++i)
    saved.push_back(TrimmerHistory_PackEntry(*TrimmerHistory_At(project, i)));
  // The shown entry's view was taken as it is now.
  TrimmerHistoryEntry shown{};
  ASSERT_TRUE(TrimmerHistory_UnpackEntry(saved[0].data(), saved[0].size(), &shown));
  EXPECT_EQ(std::wstring(shown.path), other);
  EXPECT_EQ(shown.view.cursor, 7 * kFrame);
  EXPECT_EQ(shown.view.selectionLength, 3 * kFrame);
  TrimmerHistoryEntry left{};
  ASSERT_TRUE(TrimmerHistory_UnpackEntry(saved[1].data(), saved[1].size(), &left));
  EXPECT_EQ(left.view.streamMode, kTrimmerStreamsVideo);
  EXPECT_GT(std::abs(left.view.selectionLength), 25 * kFrame);

  QZPROJECT* opened = nullptr;
  ASSERT_EQ(Project_OpenFromPath(first.c_str(), &opened, FALSE), S_OK);
  ASSERT_NE(opened, nullptr);
  ASSERT_EQ(TrimmerHistory_Count(opened), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(TrimmerHistory_PackEntry(*TrimmerHistory_At(opened, i)), saved[i]) << "entry " << i;
  // Saved again in its place, the file is what it was.
  ASSERT_EQ(Project_SaveToPath(opened, first.c_str(), kProjectSaveAs, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> b = FileBytes(first);
  const size_t differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
  EXPECT_TRUE(a == b) << "the second save differs from the first at byte " << differ << " of " << a.size() << "/"
                      << b.size();
  // Current, the opened project's history fills the combo; its entry brings its view back.
  QZPROJECT* mine = App_CurrentProject;
  App_CurrentProject = opened;
  TrimmerHistory_RebuildForProject(opened);
  EXPECT_EQ(SendMessageW(pane->combo, CB_GETCOUNT, 0, 0), 3);
  Pump();
  ExpectComboShows(NoneText(), "the opened project's history filled in");
  TrimmerHistory_SelectItem(pane, 2);
  Pump();
  EXPECT_TRUE(Trimmer_IsMediaPath(media_.c_str()));
  ExpectComboShows(EntryText(media_.c_str()), "an entry of the opened project chosen");
  EXPECT_EQ(pane->ctx->cursor, left.view.cursor);
  EXPECT_EQ(pane->ctx->selectionLength, left.view.selectionLength);
  EXPECT_EQ(pane->area.streamMode, kTrimmerStreamsVideo);
  Trimmer_UnloadMedia(pane, FALSE);
  App_CurrentProject = mine;
  TrimmerHistory_FillCombo(mine, pane->combo, 0);
  Project_Destroy(opened, TRUE, TRUE);
  DeleteFileW(first.c_str());
}

TEST(TrimmerHistoryRecord, DamagedRecordsAreRefused) {
  TrimmerHistoryEntry entry{};
  lstrcpynW(entry.path, L"C:\\media\\take 1.avi", kTrimmerPathChars);
  lstrcpynW(entry.displayName, L"take 1.avi", kTrimmerPathChars);
  entry.view.cursor = 12345;
  entry.view.historyCount = 2;
  const std::vector<uint8_t> good = TrimmerHistory_PackEntry(entry);
  TrimmerHistoryEntry back{};
  ASSERT_TRUE(TrimmerHistory_UnpackEntry(good.data(), good.size(), &back));
  EXPECT_EQ(TrimmerHistory_PackEntry(back), good);
  struct Damage {
    const char* what;
    size_t at;      // byte to change, or the length to cut to
    uint32_t value;
    bool cut;
  };
  const size_t pathCount = good.size() - 4 - 2 * lstrlenW(entry.displayName) - 4 - 2 * lstrlenW(entry.path);
  const Damage damages[] = {
      {"cut inside the view", 40, 0, true},
      {"cut inside the path", pathCount + 6, 0, true},
      {"a newer version", 4, 2, false},
      {"a byte count past the record", 0, uint32_t(good.size() + 1), false},
      {"a path longer than a path", pathCount, 400, false},
      {"a selection ring past its five", 8 + 6 * 8 + 4 + 4 + 2 + 2 + 4 + 80 + 4, 9, false},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> bad = good;
    if (d.cut) {
      bad.resize(d.at);
    } else {
      std::memcpy(bad.data() + d.at, &d.value, 4);
    }
    TrimmerHistoryEntry out{};
    out.view.cursor = -7;
    EXPECT_FALSE(TrimmerHistory_UnpackEntry(bad.data(), bad.size(), &out)) << d.what;
    EXPECT_EQ(out.view.cursor, -7) << d.what;
  }
}

// Seeded mutations of a stored entry (a failure names its seed): each is
// refused, or reads to an entry whose record reads back to the same record.
TEST(TrimmerHistoryRecord, MutatedRecordsAreRefusedOrPackTheSame) {
  TrimmerHistoryEntry entry{};
  lstrcpynW(entry.path, L"C:\\media\\take 1.avi", kTrimmerPathChars);
  lstrcpynW(entry.displayName, L"take 1.avi", kTrimmerPathChars);
  entry.view.cursor = 12345;
  entry.view.visibleDuration = 250000000;
  entry.view.historyCount = 2;
  const std::vector<uint8_t> good = TrimmerHistory_PackEntry(entry);
  int read = 0;
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    const std::vector<uint8_t> bad = test_mutation::Mutate(good, seed);
    TrimmerHistoryEntry out{};
    if (!TrimmerHistory_UnpackEntry(bad.data(), bad.size(), &out)) continue;
    ++read;
    EXPECT_NE(out.path[0], 0) << "seed " << seed;
    const std::vector<uint8_t> packed = TrimmerHistory_PackEntry(out);
    TrimmerHistoryEntry again{};
    ASSERT_TRUE(TrimmerHistory_UnpackEntry(packed.data(), packed.size(), &again)) << "seed " << seed;
    ASSERT_EQ(TrimmerHistory_PackEntry(again), packed) << "seed " << seed;
  }
  EXPECT_GT(read, 0) << "no mutation read: the run checks nothing";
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

// Open in Image Editor is on the video row's menu while an image editor is
// set, and picked there hands the editor the media's file; the audio row's
// menu, and the video row's without an editor, do not offer it.
TEST_F(TrimmerTest, TheVideoRowsMenuOpensTheMediaInTheImageEditorWhileOneIsSet) {
  Open();
  struct ImageEditor final : ITrimmerShell {
    BOOL OpenAudioEditor(const wchar_t*, int64_t, int64_t, uint32_t) override { return FALSE; }
    BOOL OpenImageEditor(const wchar_t* path) override {
      opened = path;
      return TRUE;
    }
    BOOL HasImageEditor() override { return set; }
    BOOL set = FALSE;
    std::wstring opened;
  } shell;
  Trimmer_InstallShell(&shell);
  const int video = Trimmer_RowOfType(pane, 3), audio = Trimmer_RowOfType(pane, 2);
  ASSERT_GE(video, 0);
  ASSERT_GE(audio, 0);
  auto stepsTo = [&](int row) { return TrimmerMenu_StepsTo(pane, row, CMD_EDIT_OPEN_IN_IMAGE_EDITOR); };
  struct Case {
    const char* name;
    BOOL set;
    int row;
    bool offered;
  };
  const Case cases[] = {
      {"video row, no editor", FALSE, video, false},
      {"audio row, an editor", TRUE, audio, false},
      {"video row, an editor", TRUE, video, true},
  };
  for (const Case& c : cases) {
    shell.set = c.set;
    EXPECT_EQ(stepsTo(c.row) > 0, c.offered) << c.name;
  }
  // Right-clicked on the video row and picked with the keys.
  shell.set = TRUE;
  const int steps = stepsTo(video);
  RECT area{};
  GetClientRect(pane->strip, &area);
  TrimmerMenu_PostPick(pane->strip, POINT{area.right / 2, RowMid(video)}, steps);
  Pump();
  Trimmer_InstallShell(nullptr);
  EXPECT_EQ(shell.opened, media_);
}

// The toolbar as the user changes it: a double click after its buttons opens
// the customise dialog; a button added there (Show Video Monitor, which the
// toolbar does not show at first) runs its command when clicked, the layout
// is stored and the toolbar made again shows it; Reset in the dialog goes
// back to the buttons the dialog opened with.
// The strip's menu over each row, the image editor set, gives every item of
// a popup (and of its submenus) a letter of its own.
TEST_F(TrimmerTest, EachPopupsItemsHaveLettersOfTheirOwn) {
  Open();
  struct ImageEditor final : ITrimmerShell {
    BOOL OpenAudioEditor(const wchar_t*, int64_t, int64_t, uint32_t) override { return FALSE; }
    BOOL OpenImageEditor(const wchar_t*) override { return FALSE; }
    BOOL HasImageEditor() override { return TRUE; }
  } shell;
  Trimmer_InstallShell(&shell);
  for (const int type : {3, 2}) {
    const int row = Trimmer_RowOfType(pane, type);
    ASSERT_GE(row, 0);
    HMENU menu = TrimmerCommands_BuildMenu(pane, row);
    ASSERT_NE(menu, nullptr);
    for (const std::string& clash : menuletters::Clashes(menu, type == 3 ? "video row" : "audio row"))
      ADD_FAILURE() << clash;
    DestroyMenu(menu);
  }
  Trimmer_InstallShell(nullptr);
}


class TrimmerToolbarTest : public TrimmerTest {
 protected:
  static constexpr int kAvailableList = 201;  // the system dialog's lists and buttons
  static constexpr int kToolbarList = 203;
  static constexpr int kResetButton = 202;
  static constexpr int kAddButton = IDOK;
  static constexpr int kCloseButton = IDCANCEL;
  void SetUp() override {
    TrimmerTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_EQ(QzMetric_Open(L"TavroTrimmerToolbarTest", 1, nullptr, &key_), S_OK);
    QzDeleteMetric(key_, kTrimmerToolbarMetric);
    TrimmerToolbar_SetSettings(key_);
  }
  void TearDown() override {
    if (key_) {
      QzDeleteMetric(key_, kTrimmerToolbarMetric);
      TrimmerToolbar_SetSettings(nullptr);
      QzMetric_Close(key_);
    }
    TrimmerTest::TearDown();
  }
  static void ClickListItem(HWND dialog, int list, int item) {
    HWND box = GetDlgItem(dialog, list);
    RECT r{};
    SendMessageW(box, LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(box, WM_LBUTTONUP, 0, at);
  }
  // The item of the dialog's list of buttons to add that adds the command:
  // each item's data is the dialog's record of the button, whose first
  // member is the button as the toolbar takes it.
  static int AvailableItem(HWND dialog, UINT command) {
    HWND box = GetDlgItem(dialog, kAvailableList);
    for (int i = 0, n = int(SendMessageW(box, LB_GETCOUNT, 0, 0)); i < n; ++i) {
      const auto* button = reinterpret_cast<const TBBUTTON*>(SendMessageW(box, LB_GETITEMDATA, i, 0));
      if (button && UINT(button->idCommand) == command && !(button->fsStyle & BTNS_SEP)) return i;
    }
    return -1;
  }
  // Runs the customise dialog, opened by a double click after the buttons, through the steps.
  void Customise(std::vector<DialogDriver::Step> steps) {
    steps.push_back([](HWND d) { DialogDriver::Click(d, kCloseButton); });
    DialogDriver driver(std::move(steps));
    RECT r{};
    GetClientRect(pane->toolbar, &r);
    PostMessageW(pane->toolbar, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(r.right - 3, r.bottom / 2));
    Pump();
    EXPECT_TRUE(driver.finished()) << "the customise dialog did not open or ran short";
    EXPECT_FALSE(driver.gaveUp());
  }
  std::vector<UINT> Stored() {
    UINT data[kTrimmerToolbarMaxEntries + 1] = {};
    DWORD size = sizeof(data);
    if (FAILED(QzGetMetricBinary(key_, kTrimmerToolbarMetric, data, &size))) return {};
    return std::vector<UINT>(data, data + size / sizeof(UINT));
  }
  bool Shows(UINT command) { return SendMessageW(pane->toolbar, TB_COMMANDTOINDEX, command, 0) >= 0; }
  HQZMETRIC key_ = nullptr;
};

TEST_F(TrimmerToolbarTest, AButtonAddedInTheCustomiseDialogRunsItsCommandAndIsThereWhenThePaneIsMadeAgain) {
  Open();
  ASSERT_EQ(TrimmerToolbar_Layout(pane->toolbar), TrimmerToolbar_DefaultLayout());
  ASSERT_FALSE(Shows(CMD_TRIMMER_SHOW_VIDEO_MONITOR));
  Customise({[&](HWND d) { ClickListItem(d, kAvailableList, AvailableItem(d, CMD_TRIMMER_SHOW_VIDEO_MONITOR)); },
             [](HWND d) { DialogDriver::Click(d, kAddButton); }});
  ASSERT_TRUE(Shows(CMD_TRIMMER_SHOW_VIDEO_MONITOR));
  const std::vector<UINT> layout = TrimmerToolbar_Layout(pane->toolbar);
  EXPECT_EQ(Stored(), layout);

  const int32_t before = g_appPrefs.trimmer.showVideoMonitor;
  RECT button{};
  SendMessageW(pane->toolbar, TB_GETRECT, CMD_TRIMMER_SHOW_VIDEO_MONITOR, reinterpret_cast<LPARAM>(&button));
  const LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  PostMessageW(pane->toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(pane->toolbar, WM_LBUTTONUP, 0, at);
  Pump();
  EXPECT_EQ(g_appPrefs.trimmer.showVideoMonitor, before ? 0 : 1);
  EXPECT_EQ(SendMessageW(pane->toolbar, TB_ISBUTTONCHECKED, CMD_TRIMMER_SHOW_VIDEO_MONITOR, 0) != 0,
            g_appPrefs.trimmer.showVideoMonitor != 0);

  HWND host = pane->host;
  Trimmer_DestroyPane();
  pane = Trimmer_CreatePane(host);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(TrimmerToolbar_Layout(pane->toolbar), layout);
}

TEST_F(TrimmerToolbarTest, ResetInTheDialogBringsBackTheButtonsItOpenedWithAndForgetsTheStoredLayout) {
  bool added = false;
  Customise({[&](HWND d) { ClickListItem(d, kAvailableList, AvailableItem(d, kPreviewCmdSnapshotFile)); },
             [](HWND d) { DialogDriver::Click(d, kAddButton); },
             [&](HWND d) {
               added = Shows(kPreviewCmdSnapshotFile) && !Stored().empty();
               DialogDriver::Click(d, kResetButton);
             }});
  EXPECT_TRUE(added) << "the button was not added and stored before Reset";
  EXPECT_EQ(TrimmerToolbar_Layout(pane->toolbar), TrimmerToolbar_DefaultLayout());
  EXPECT_TRUE(Stored().empty()) << "the default layout is not kept";
}

// A stored layout read back from bytes a seeded generator spoils: whatever
// comes out is empty or a layout of the table's commands, each once, with no
// separator first, last or doubled.
TEST(TrimmerToolbarLayout, AStoredLayoutSpoiledAtRandomReadsAsALayoutOrAsNothing) {
  const std::vector<UINT> good = {CMD_TRIMMER_SAVE_MARKERS, 0, CMD_TRIMMER_HISTORY_SORT, 0, 0,
                                  kPreviewCmdSnapshotFile};
  const std::vector<UINT> read = TrimmerToolbar_ParseLayout(good.data(), DWORD(good.size() * sizeof(UINT)));
  EXPECT_EQ(read, (std::vector<UINT>{CMD_TRIMMER_SAVE_MARKERS, 0, CMD_TRIMMER_HISTORY_SORT, 0,
                                     kPreviewCmdSnapshotFile}));
  const std::vector<UINT> defaults = TrimmerToolbar_DefaultLayout();
  const std::vector<UINT> known = [&] {
    std::vector<UINT> all = defaults;
    for (UINT c : std::initializer_list<UINT>{CMD_TRIMMER_SAVE_MARKERS, CMD_TRIMMER_OPEN_IN_AUDIO_EDITOR, CMD_TRIMMER_CREATE_SUBCLIP,
                   CMD_TRIMMER_SELECT_PARENT_MEDIA, CMD_TRIMMER_SHOW_VIDEO_MONITOR, CMD_TRIMMER_SHOW_VIDEO_FRAMES,
                   UINT(kPreviewCmdSnapshotClipboard), UINT(kPreviewCmdSnapshotFile)})
      all.push_back(c);
    return all;
  }();
  for (uint32_t seed : {1u, 7u, 42u, 1234u, 99991u}) {
    std::mt19937 random(seed);
    for (int round = 0; round < 200; ++round) {
      std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(defaults.data()),
                                 reinterpret_cast<const uint8_t*>(defaults.data() + defaults.size()));
      const int changes = 1 + int(random() % 4);
      for (int k = 0; k < changes; ++k) {
        switch (random() % 3) {
          case 0: bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8)); break;
          case 1: bytes.push_back(uint8_t(random())); break;
          default: if (bytes.size() > 1) bytes.erase(bytes.begin() + long(random() % bytes.size())); break;
        }
      }
      const std::vector<UINT> layout = TrimmerToolbar_ParseLayout(bytes.data(), DWORD(bytes.size()));
      if (layout.empty()) continue;
      EXPECT_NE(layout.front(), 0u) << "seed " << seed << " round " << round;
      EXPECT_NE(layout.back(), 0u) << "seed " << seed << " round " << round;
      for (size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] == 0) {
          EXPECT_NE(layout[i - 1], 0u) << "seed " << seed << " round " << round;
          continue;
        }
        EXPECT_NE(std::find(known.begin(), known.end(), layout[i]), known.end()) << "seed " << seed;
        EXPECT_EQ(std::count(layout.begin(), layout.end(), layout[i]), 1) << "seed " << seed;
      }
    }
  }
}

// Boxes the trimmer shows, answered at once and kept.
struct Boxes final : IQzErrorBox {
  Boxes() { previous = QzErrorHandler_InstallBox(this); }
  ~Boxes() { QzErrorHandler_InstallBox(previous); }
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT style) override {
    texts.push_back(text ? text : L"");
    styles.push_back(style);
    return IDOK;
  }
  std::vector<std::wstring> texts;
  std::vector<UINT> styles;
  IQzErrorBox* previous = nullptr;
};

// The trimmer over a copy of the tone WAV, whose markers the tests write.
class TrimmerMarkerTest : public TrimmerTest {
 protected:
  void SetUp() override {
    TrimmerTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    copy_ = std::wstring(temp) + L"tavro-trimmer-markers-" + std::to_wstring(GetCurrentProcessId()) + L".wav";
    SetFileAttributesW(copy_.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(CopyFileW(frametest::Fixture(L"tone.wav").c_str(), copy_.c_str(), FALSE));
  }
  void TearDown() override {
    TrimmerTest::TearDown();
    if (!copy_.empty()) {
      SetFileAttributesW(copy_.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(copy_.c_str());
    }
  }
  void OpenCopy() {
    const wchar_t* paths[] = {copy_.c_str()};
    ASSERT_EQ(Trimmer_OpenMedia(paths, 1, TRUE, FALSE), S_OK);
    Pump();
    ASSERT_NE(pane->area.media, nullptr);
    EXPECT_EQ(SendMessageW(pane->combo, CB_GETCURSEL, 0, 0), pane->currentItem);
    EXPECT_GE(pane->currentItem, 1);
    ExpectComboShows(EntryText(copy_.c_str()), "the copy opened");
    // Saving waits for peaks being built: here they are built at once.
    pane->area.media->EnsureAudioPeaks();
    ASSERT_TRUE(pane->area.media->ArePeaksReady());
  }
  // Marker and region through the trimmer's commands, at the cursor and over a
  // range dragged with the mouse.
  void InsertMarkerAndRegion() {
    TrackView_SetCursorAndSelection(pane->ctx, kSecond / 2, 0, 0);
    Command(CMD_TRIMMER_INSERT_MARKER);
    markerAt = pane->ctx->cursor;
    const int y = RowMid(0);
    const int x0 = TrackView_TimeToX(pane->ctx, kSecond), x1 = TrackView_TimeToX(pane->ctx, 2 * kSecond);
    StripDrag(x0, x1, y);
    Command(CMD_TRIMMER_INSERT_REGION);
  }
  std::vector<QzStoredMarker> Strip() { return TrimmerMarkers_Copy(pane); }
  std::vector<QZMEDIA*> Subclips() {
    std::vector<QZMEDIA*> found;
    project->mediaList.ForEach([](QZMEDIA* m, void* out) {
      if (m->IsPseudo()) static_cast<std::vector<QZMEDIA*>*>(out)->push_back(m);
    }, &found);
    return found;
  }
  std::wstring copy_;
  int64_t markerAt = 0;  // the cursor the marker went in at (on the ruler's frames)
};

// With TAVRO_TRIMMER_SHOT set, the pane's host window as a bitmap file of that
// path (for looking at under Xvfb); the window stays up for
// TAVRO_TRIMMER_SHOT_HOLD milliseconds so that the screen can be grabbed too.
// The bitmap is read back from the screen, which under Wine's X11 driver can
// lag behind what the windows last drew (blank, or a child as it was first
// painted): the X server's own picture taken during the hold is the one that
// shows what the user sees.
void SaveShot(HWND window, const std::function<void()>& drawn) {
  wchar_t path[MAX_PATH];
  if (!GetEnvironmentVariableW(L"TAVRO_TRIMMER_SHOT", path, MAX_PATH)) return;
  // Into the screen's corner, painted, then read back from the screen.
  SetWindowPos(window, HWND_TOP, 0, 400, 0, 0, SWP_NOSIZE);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (int i = 0; i < 20; ++i) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(20);
  }
  if (drawn) drawn();
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;
  header.bfOffBits = sizeof(header) + sizeof(info.bmiHeader);
  header.bfSize = header.bfOffBits + DWORD(w) * DWORD(h) * 4;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, &header, sizeof(header), &written, nullptr);
  WriteFile(file, &info.bmiHeader, sizeof(info.bmiHeader), &written, nullptr);
  WriteFile(file, bits, DWORD(w) * DWORD(h) * 4, &written, nullptr);
  CloseHandle(file);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  wchar_t hold[16];
  if (GetEnvironmentVariableW(L"TAVRO_TRIMMER_SHOT_HOLD", hold, 16))
    for (DWORD end = GetTickCount() + DWORD(_wtoi(hold)); GetTickCount() < end;) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(20);
    }
}

TEST_F(TrimmerMarkerTest, SavedMarkersAndRegionsAreInTheFileAndComeBackWithIt) {
  OpenCopy();
  InsertMarkerAndRegion();
  const std::vector<QzStoredMarker> made = Strip();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_FALSE(made[0].region);
  EXPECT_EQ(made[0].position, TrackView_QuantizeToFrame(pane->ctx, markerAt));
  EXPECT_TRUE(made[1].region);
  int64_t s = 0, l = 0;
  TrackView_GetSelection(pane->ctx, &s, &l);
  EXPECT_EQ(made[1].position, s);
  EXPECT_EQ(made[1].length, l);
  EXPECT_EQ(pane->area.markersChanged, 1);
  EXPECT_TRUE(Trimmer_CanSaveMarkers(pane));
  SaveShot(GetParent(pane->window));
  {
    Boxes boxes;
    Command(CMD_TRIMMER_SAVE_MARKERS);
    EXPECT_TRUE(boxes.texts.empty()) << (boxes.texts.empty() ? "" : std::string(boxes.texts[0].begin(), boxes.texts[0].end()));
  }
  EXPECT_EQ(pane->area.markersChanged, 0);
  // Our reader finds them in the file, to the sample.
  MediaMarkerList read;
  ASSERT_TRUE(SUCCEEDED(pane->area.media->ReadMediaMarkers(&read, FALSE)));
  ASSERT_EQ(read.size(), 2u);
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].region, made[i].region) << i;
    EXPECT_NEAR(double(read[i].position), double(made[i].position), 1e7 / 48000) << i;
    EXPECT_NEAR(double(read[i].length), double(made[i].length), 2e7 / 48000) << i;
  }
  // The samples are ffmpeg's still.
  const std::vector<uint8_t> pcm = FileBytes(frametest::Fixture(L"tone.wav.pcm"));
  const std::vector<uint8_t> file = FileBytes(copy_);
  ASSERT_FALSE(pcm.empty());
  EXPECT_NE(std::search(file.begin(), file.end(), pcm.begin(), pcm.end()), file.end());
  // Another media and back: the strip reads them from the file again.
  const std::wstring other = frametest::Fixture(L"dvA.avi");
  const wchar_t* paths[] = {other.c_str()};
  ASSERT_EQ(Trimmer_OpenMedia(paths, 1, FALSE, FALSE), S_OK);
  EXPECT_TRUE(Strip().empty());
  EXPECT_TRUE(MarkerBar_SnapPoints(pane->ctx).empty()) << "the bar's snap points went with the markers";
  Command(CMD_TRIMMER_HISTORY_NEXT);
  ASSERT_TRUE(Trimmer_IsMediaPath(copy_.c_str()));
  const std::vector<QzStoredMarker> back = Strip();
  ASSERT_EQ(back.size(), 2u);
  // The bar knows them as read: a selection snaps to the marker and to the region's ends.
  std::vector<int64_t> snaps;
  for (const MarkerSnapPoint& p : MarkerBar_SnapPoints(pane->ctx)) snaps.push_back(p.time);
  std::sort(snaps.begin(), snaps.end());
  EXPECT_EQ(snaps, (std::vector<int64_t>{back[0].position, back[1].position, back[1].position + back[1].length}));
}

// The strip's markers and regions, and the loop region, are drawn over the
// media's rows while looping or while snapping to markers is on, and not
// otherwise: the lines are the marker bar's.
TEST_F(TrimmerMarkerTest, TheMarkersAndTheLoopRegionLieOverTheRowsWhileLoopingOrSnappingToMarkers) {
  constexpr COLORREF kMarkerLine = RGB(255, 140, 0), kRegionLine = RGB(0, 150, 90);  // the marker bar's pens
  constexpr COLORREF kLoopLine = RGB(60, 120, 255);                                 // its loop edges while looping
  OpenCopy();
  InsertMarkerAndRegion();
  TrackView_SetLoopRegion(pane->ctx, 3 * kSecond, kSecond / 2);
  TrackView_SetCursorAndSelection(pane->ctx, 0, 0, 0);
  const int saved = g_appPrefs.editing.snapToMarkers;
  const int marker = TrackView_TimeToX(pane->ctx, markerAt), region = TrackView_TimeToX(pane->ctx, 2 * kSecond);
  const int loop = TrackView_TimeToX(pane->ctx, 3 * kSecond);
  RECT rows{};
  ASSERT_TRUE(TrimmerStrip_RowRect(pane, 0, &rows));
  RECT audio{};
  if (TrimmerStrip_RowRect(pane, 1, &audio)) rows.bottom = audio.bottom;
  // Pixels of a column over the rows that have the colour.
  auto column = [&](HDC dc, int x, COLORREF colour) {
    int n = 0;
    for (int y = rows.top + 2; y < rows.bottom - 2; ++y) n += GetPixel(dc, x, y) == colour;
    return n;
  };
  const struct {
    const char* name;
    int snapToMarkers;
    bool looping, drawn;
  } cases[] = {{"snapping to markers", 1, false, true}, {"looping", 0, true, true}, {"neither", 0, false, false}};
  for (const auto& c : cases) {
    g_appPrefs.editing.snapToMarkers = c.snapToMarkers;
    if (c.looping) pane->ctx->state |= kStateLoopOn;
    else pane->ctx->state &= ~kStateLoopOn;
    HDC screen = GetDC(pane->strip);
    HDC dc = CreateCompatibleDC(screen);
    RECT client{};
    GetClientRect(pane->strip, &client);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    TrackView_Paint(pane->ctx, dc, &client, 0);
    const int half = (rows.bottom - rows.top) / 3;  // a dotted line has every other pixel
    if (c.drawn) {
      EXPECT_GE(column(dc, marker, kMarkerLine), half) << c.name;
      EXPECT_GE(column(dc, region, kRegionLine), half) << c.name << ": the region's end";
    } else {
      EXPECT_EQ(column(dc, marker, kMarkerLine), 0) << c.name;
      EXPECT_EQ(column(dc, region, kRegionLine), 0) << c.name;
    }
    EXPECT_EQ(column(dc, loop, kLoopLine) >= half, c.looping) << c.name << ": the loop region's start";
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(pane->strip, screen);
  }
  g_appPrefs.editing.snapToMarkers = saved;
  pane->ctx->state &= ~kStateLoopOn;
}

// Of a refresh's masks only the trimmer's bits reach it: with auto-save on,
// the markers go into the file at the idle bit and at no other.
TEST_F(TrimmerMarkerTest, AutoSaveWritesTheMarkersAtTheIdleRefreshAndOtherBitsLeaveTheStripAlone) {
  OpenCopy();
  InsertMarkerAndRegion();
  const int32_t savedAutoSave = g_appPrefs.general.trimmerSavesRegions;
  g_appPrefs.general.trimmerSavesRegions = 1;
  EXPECT_EQ(Trimmer_Refresh(pane, 0x1 | 0x8 | 0x100, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 0u);
  EXPECT_EQ(Trimmer_Refresh(pane, kTrimmerRefreshCommandState, 0, 0, 0), kTrimmerCommandStateBands);
  EXPECT_NE(Trimmer_Refresh(pane, kTrimmerRefreshWaveforms, 0, 0, 0), 0u);  // the strip shows audio
  EXPECT_EQ(pane->area.markersChanged, 1);
  MediaMarkerList read;
  pane->area.media->ReadMediaMarkers(&read, FALSE);
  EXPECT_TRUE(read.empty());
  {
    Boxes boxes;
    Trimmer_Refresh(pane, kTrimmerRefreshIdle, 0, 0, 0);
    EXPECT_TRUE(boxes.texts.empty());
  }
  g_appPrefs.general.trimmerSavesRegions = savedAutoSave;
  EXPECT_EQ(pane->area.markersChanged, 0);
  ASSERT_TRUE(SUCCEEDED(pane->area.media->ReadMediaMarkers(&read, FALSE)));
  EXPECT_EQ(read.size(), 2u);
}

// The program's time format (the ruler's bit of the user-interface word)
// reaches the trimmer's ruler, which keeps the media's own time base.
TEST_F(TrimmerMarkerTest, TheProgramsTimeFormatReachesTheStripsRulerAtTheMediasTimeBase) {
  OpenCopy();
  const QZTIMESETTINGS saved = g_appPrefs.defaultTime;
  const double rate = pane->ctx->timeFormat.frameRate;
  const int32_t other = pane->ctx->timeFormat.timeFormat == kTimeFormatSeconds ? kTimeFormatSamples : kTimeFormatSeconds;
  g_appPrefs.defaultTime.timeFormat = other;
  g_appPrefs.defaultTime.frameRate = rate * 2;
  EXPECT_EQ(Trimmer_Refresh(pane, 0, 0, 0, 0), 0u) << "nothing without the bit";
  EXPECT_NE(pane->ctx->timeFormat.timeFormat, other);
  EXPECT_NE(Trimmer_Refresh(pane, kTrimmerRefreshTimeFormat, 0, 0, 0), 0u);
  EXPECT_EQ(pane->ctx->timeFormat.timeFormat, other);
  EXPECT_EQ(pane->ctx->timeFormat.frameRate, rate) << "the ruler keeps the media's time base";
  g_appPrefs.defaultTime = saved;
}

TEST_F(TrimmerMarkerTest, AReadOnlyFileSaysSoAndStaysAsItWas) {
  OpenCopy();
  InsertMarkerAndRegion();
  std::ifstream before(std::string(copy_.begin(), copy_.end()), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
  before.close();
  SetFileAttributesW(copy_.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(Trimmer_CanSaveMarkers(pane));
  {
    Boxes boxes;
    Command(CMD_TRIMMER_SAVE_MARKERS);
    ASSERT_EQ(boxes.styles.size(), 1u);
    EXPECT_TRUE(boxes.styles[0] & MB_ICONWARNING);
    // The silent form of a history switch says nothing.
    EXPECT_EQ(TrimmerMarkers_Save(pane, TRUE), S_FALSE);
    EXPECT_EQ(boxes.styles.size(), 1u);
  }
  EXPECT_EQ(pane->area.markersChanged, 1);
  std::ifstream after(std::string(copy_.begin(), copy_.end()), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), bytes);
}

// A subclip's markers go into its source: the source's own inside the
// subclip's range give way, those outside stay, a reversed subclip mirrors.
TEST_F(TrimmerMarkerTest, ASubclipsMarkersMergeIntoItsSource) {
  struct Case {
    BOOL reversed;
    std::vector<QzStoredMarker> trimmer;
    std::vector<QzStoredMarker> expected;
  };
  const int64_t S = kSecond, L = 2 * kSecond;
  const std::vector<QzStoredMarker> source = {{kSecond / 2, 0, false, L"before"},
                                              {kSecond + kSecond / 2, 0, false, L"inside"},
                                              {S + L, 0, false, L"at the end"},
                                              {S, L, true, L"whole range"},
                                              {S, L / 2, true, L"first half"}};
  const Case cases[] = {
      {FALSE, {{kSecond / 4, 0, false, L"new"}},
       {{kSecond / 2, 0, false, L"before"}, {S, L, true, L"whole range"}, {S + kSecond / 4, 0, false, L"new"},
        {S + L, 0, false, L"at the end"}}},
      {TRUE, {{kSecond / 5, kSecond / 10, true, L"mirrored"}},
       {{kSecond / 2, 0, false, L"before"}, {S, L, true, L"whole range"},
        {S + L - kSecond / 5 - 1 - kSecond / 10, kSecond / 10, true, L"mirrored"}, {S + L, 0, false, L"at the end"}}},
      {FALSE, {}, {{kSecond / 2, 0, false, L"before"}, {S, L, true, L"whole range"}, {S + L, 0, false, L"at the end"}}},
  };
  // The source file's markers, written through the trimmer's own save.
  OpenCopy();
  for (const QzStoredMarker& m : source) {
    _qzmarker* marker = nullptr;
    ASSERT_EQ(Marker_Create(&marker, m.position, m.length, m.region ? QZMARKER_F_REGION : 0, m.name.c_str(), nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(pane->ctx->markerList, pane->ctx->markerList->count, &marker, 1), S_OK);
  }
  Trimmer_OnMarkersChanged(pane, 1);
  ASSERT_EQ(TrimmerMarkers_Save(pane, FALSE), S_OK);
  for (const Case& c : cases) {
    std::vector<QzStoredMarker> merged;
    ASSERT_EQ(Trimmer_MergeMarkersIntoSource(pane->area.media, c.trimmer, S, L, c.reversed, &merged), S_OK);
    ASSERT_EQ(merged.size(), c.expected.size()) << "reversed " << c.reversed;
    for (size_t i = 0; i < merged.size(); ++i) {
      EXPECT_NEAR(double(merged[i].position), double(c.expected[i].position), 1e7 / 48000) << i;
      EXPECT_EQ(merged[i].name, c.expected[i].name) << i;
    }
  }
}

// "Create Subclip" asks for the name in its dialog: typed name, reverse
// checked, OK makes one subclip over the loop region in one undo step;
// Cancel makes nothing and leaves no step.
// "Create Subclip" of the marker bar's region menu makes, without a dialog, a
// subclip over each selected region of the strip, one undo step each; the
// marker and the regions not selected make none.
TEST_F(TrimmerMarkerTest, TheRegionMenusCreateSubclipMakesOneOfEachSelectedRegion) {
  OpenCopy();
  InsertMarkerAndRegion();  // a marker at 0.5 s, a region over 1 to 2 s
  TrackView_SetCursorAndSelection(pane->ctx, 5 * kSecond / 2, kSecond / 2, 0);
  Command(CMD_TRIMMER_INSERT_REGION);
  TrackView_SetCursorAndSelection(pane->ctx, 0, 0, 0);
  ASSERT_EQ(pane->ctx->markerList->count, 3);
  const int steps = UndoSteps();
  auto flag = [&](int index) {
    RECT r{index, 0, 0, 0};
    EXPECT_EQ(SendMessageW(pane->strip, kMsgPaneItemRect, kPaneMarkerBar, reinterpret_cast<LPARAM>(&r)), 1) << index;
    // On the flag's labels row: under it the bar's loop strip takes the
    // clicks within the loop region.
    constexpr int kIntoLabelsRow = 3;
    return POINT{r.left + 2, r.top + kIntoLabelsRow};
  };
  // A right click on the flag, then the item's mnemonic in the popup's own loop.
  auto createFromMenu = [&](POINT at) {
    StripMouse(WM_MOUSEMOVE, at.x, at.y);
    StripMouse(WM_RBUTTONDOWN, at.x, at.y, MK_RBUTTON);
    PostMessageW(pane->strip, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    PostMessageW(pane->strip, WM_CHAR, L'c', 0);
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    Pump();
    KillTimer(nullptr, watchdog);
  };
  auto ranges = [&] {
    std::vector<std::pair<double, double>> out;
    for (QZMEDIA* m : Subclips()) {
      QZMEDIA* source = nullptr;
      int64_t S = 0, L = 0;
      int32_t reversed = 0;
      EXPECT_EQ(m->GetSourceMedia(&source, &S, &L, &reversed), S_OK);
      EXPECT_EQ(source, pane->area.media);
      out.emplace_back(double(S) / kSecond, double(L) / kSecond);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  constexpr double kSampleSeconds = 1.0 / 48000;
  // The regions as the strip holds them (on the ruler's frames).
  auto region = [&](int index) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(pane->ctx->markerList, index);
    EXPECT_NE(m->flags & QZMARKER_F_REGION, 0u) << index;
    return std::pair<double, double>(double(m->position) / kSecond, double(m->length) / kSecond);
  };
  const std::pair<double, double> first = region(1), last = region(2);
  createFromMenu(flag(1));
  std::vector<std::pair<double, double>> made = ranges();
  ASSERT_EQ(made.size(), 1u) << "the clicked region alone";
  EXPECT_NEAR(made[0].first, first.first, kSampleSeconds);
  EXPECT_NEAR(made[0].second, first.second, kSampleSeconds);
  EXPECT_EQ(UndoSteps(), steps + 1);

  // Ctrl+click adds the second region to the selection: both get a subclip.
  const POINT second = flag(2);
  StripMouse(WM_MOUSEMOVE, second.x, second.y);
  StripMouse(WM_LBUTTONDOWN, second.x, second.y, MK_LBUTTON | MK_CONTROL);
  StripMouse(WM_LBUTTONUP, second.x, second.y, MK_CONTROL);
  createFromMenu(flag(2));
  made = ranges();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_NEAR(made[2].first, last.first, kSampleSeconds);
  EXPECT_NEAR(made[2].second, last.second, kSampleSeconds);
  EXPECT_EQ(UndoSteps(), steps + 3);
  Undo();
  EXPECT_EQ(Subclips().size(), 2u) << "each subclip is a step of its own";
}

TEST_F(TrimmerMarkerTest, TheSubclipDialogNamesAndReversesTheSubclipOrMakesNothing) {
  OpenCopy();
  TrackView_SetLoopRegion(pane->ctx, kSecond, kSecond);
  const int steps = UndoSteps();

  {
    std::wstring hidden = L"not shown";
    DialogDriver driver({[&hidden](HWND d) { hidden = HiddenControls(d); },
                         [](HWND d) { DialogDriver::Type(d, kSubclipDialogName, L"Intro"); },
                         [](HWND d) { DialogDriver::Click(d, kSubclipDialogReverse); },
                         [](HWND d) { DialogDriver::Click(d, IDOK); }});
    Command(CMD_TRIMMER_CREATE_SUBCLIP);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(hidden, L"") << "every control of the sub-clip dialog shows";
  }
  ASSERT_EQ(Subclips().size(), 1u);
  EXPECT_EQ(UndoSteps(), steps + 1);
  QZMEDIA* subclip = Subclips()[0];
  ASSERT_NE(subclip->name, nullptr);
  EXPECT_STREQ(subclip->name, L"Intro (reversed)");
  EXPECT_EQ(subclip->sourceReversed, 1);
  QZMEDIA* source = nullptr;
  int64_t S = 0, L = 0;
  int32_t reversed = 0;
  ASSERT_EQ(subclip->GetSourceMedia(&source, &S, &L, &reversed), S_OK);
  EXPECT_EQ(source, pane->area.media);
  EXPECT_NEAR(double(S), double(kSecond), 1e7 / 48000);
  EXPECT_NEAR(double(L), double(kSecond), 1e7 / 48000);
  {
    DialogDriver driver({[](HWND d) { DialogDriver::Click(d, IDCANCEL); }});
    Command(CMD_TRIMMER_CREATE_SUBCLIP);
    EXPECT_TRUE(driver.finished());
  }
  EXPECT_EQ(Subclips().size(), 1u);
  EXPECT_EQ(UndoSteps(), steps + 1);
  // Without a loop region it covers the whole media, named by default.
  TrackView_SetLoopRegion(pane->ctx, 0, 0);
  {
    std::wstring offered;
    DialogDriver driver({[&offered](HWND d) { offered = DialogDriver::TextOf(d, kSubclipDialogName); },
                         [](HWND d) { DialogDriver::Click(d, IDOK); }});
    Command(CMD_TRIMMER_CREATE_SUBCLIP);
    EXPECT_NE(offered.find(L"subclip"), std::wstring::npos);
  }
  EXPECT_EQ(Subclips().size(), 2u);
  // The first subclip opened with "open parent": its source shows, the subclip's range selected.
  const std::wstring subclipPath = subclip->path;
  const wchar_t* paths[] = {subclipPath.c_str()};
  ASSERT_EQ(Trimmer_OpenMedia(paths, 1, FALSE, TRUE), S_OK);
  EXPECT_TRUE(Trimmer_IsMediaPath(copy_.c_str()));
  int64_t s = 0, l = 0;
  TrackView_GetSelection(pane->ctx, &s, &l);
  EXPECT_EQ(s, S);
  EXPECT_EQ(l, L);
}

// The trimmer's switches (row heights, video frames, overwrite, all streams,
// the media's frame rate, the video preview), changed with their commands,
// are in the preference block and are what a new pane starts with.
TEST_F(TrimmerTest, ItsSwitchesAreKeptInThePreferenceBlockWhenThePaneGoesAndComeBackWithTheNextOne) {
  Open();
  const TrimmerSettings before = g_trimmerSettings;
  for (UINT id : {UINT(CMD_EDIT_TRIMMER_OVERWRITE), UINT(CMD_TRIMMER_AUDIO_HEIGHT_LARGER),
                  UINT(CMD_TRIMMER_SHOW_VIDEO_FRAMES), UINT(CMD_TRIMMER_USE_ALL_STREAMS),
                  UINT(CMD_TRIMMER_TOGGLE_VIDEO_PREVIEW)})
    Command(id);
  EXPECT_EQ(g_trimmerSettings.overwrite, !before.overwrite);
  EXPECT_EQ(g_trimmerSettings.relativeHeights, 2);
  EXPECT_EQ(g_trimmerSettings.showVideoFrames, !before.showVideoFrames);
  EXPECT_EQ(g_trimmerSettings.useAllStreams, !before.useAllStreams);
  EXPECT_EQ(g_trimmerSettings.videoPreviewOn, !before.videoPreviewOn);
  HWND host = pane->host;
  Trimmer_DestroyPane();
  pane = nullptr;
  const AppTrimmerPrefs kept = g_appPrefs.trimmer;
  EXPECT_EQ(kept.overwrite, !before.overwrite);
  EXPECT_EQ(kept.relativeHeights, 2);
  EXPECT_EQ(kept.showVideoFrames, !before.showVideoFrames);
  EXPECT_EQ(kept.useAllStreams, !before.useAllStreams);
  EXPECT_EQ(kept.useMediaFrameRate, 1);
  EXPECT_EQ(kept.videoPreviewOn, !before.videoPreviewOn);
  g_trimmerSettings = TrimmerSettings{};  // a new run's session
  pane = Trimmer_CreatePane(host);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(g_trimmerSettings.overwrite, kept.overwrite);
  EXPECT_EQ(g_trimmerSettings.relativeHeights, 2);
  EXPECT_EQ(g_trimmerSettings.showVideoFrames, kept.showVideoFrames);
  EXPECT_EQ(g_trimmerSettings.useAllStreams, kept.useAllStreams);
  EXPECT_EQ(g_trimmerSettings.useMediaFrameRate, 1);
  EXPECT_EQ(g_trimmerSettings.videoPreviewOn, kept.videoPreviewOn);
  // The rows of the next media take the kept heights: the video row is the short one.
  Open();
  RECT v{}, a{};
  ASSERT_TRUE(TrimmerStrip_RowRect(pane, 0, &v));
  ASSERT_TRUE(TrimmerStrip_RowRect(pane, 1, &a));
  EXPECT_LT(v.bottom - v.top, a.bottom - a.top);
}

// "Trimmer Non-Data Area" of the preference block is the room the strip
// keeps right of the media's end, at least a pixel, as the pane lays out.
TEST_F(TrimmerTest, TheNonDataAreaOfThePreferencesIsKeptRightOfTheMediasEnd) {
  HWND host = pane->host;
  for (const int32_t stored : {100, 0}) {
    g_appPrefs.trimmer.nonDataArea = stored;
    Trimmer_DestroyPane();
    pane = Trimmer_CreatePane(host);
    ASSERT_NE(pane, nullptr);
    Open();
    const TrackViewPane* area = pane->ctx->panes[kPaneEventArea];
    ASSERT_GT(area->width, 200);
    EXPECT_EQ(area->width - pane->ctx->width, std::max(stored, 1)) << "stored " << stored;
  }
}

// The key map as the program loads it (its default bindings), the modifier
// keys held as each test says, and keys to the trimmer's strip window.
class HeldModifiers final : public IKeyModifierSource {
 public:
  UINT Modifiers() override { return held; }
  UINT held = 0;
};

class TrimmerKeysTest : public TrimmerTest {
 protected:
  void SetUp() override {
    TrimmerTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    previous_ = KeyMap_InstallModifierSource(&modifiers_);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"tavro-trimmerkeys-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
    KeyMapSettings settings;
    settings.folder = folder_.c_str();
    settings.noWindow = true;
    ASSERT_EQ(KeyMap_LoadAll(settings), S_OK);
    loaded_ = true;
  }
  void TearDown() override {
    if (loaded_) {
      KeyMap_FreeAllLists();
      KeyMap_CancelPendingChord();
      KeyMap_InstallModifierSource(previous_);
      RemoveDirectoryW(folder_.c_str());
    }
    TrimmerTest::TearDown();
  }
  void Press(UINT key, UINT modifiers = 0) {
    modifiers_.held = modifiers;
    PostMessageW(pane->strip, WM_KEYDOWN, key, 1);
    Pump();
    modifiers_.held = 0;
    PostMessageW(pane->strip, WM_KEYUP, key, LPARAM(0xC0000001u));
    Pump();
  }
  // Types into the box's open editor and ends with the key; the editor is gone after.
  void TypeIntoBox(int box, const wchar_t* text, UINT endKey = VK_RETURN) {
    HWND edit = pane->ctx->timeBoxEditor;
    ASSERT_NE(edit, nullptr) << "no editor over box " << box;
    EXPECT_EQ(pane->ctx->editingBox, box);
    RECT r{};
    GetWindowRect(edit, &r);
    MapWindowPoints(nullptr, pane->strip, reinterpret_cast<POINT*>(&r), 2);
    const RECT& under = pane->ctx->paneBoxes[box - 1];
    EXPECT_TRUE(r.left <= under.left && r.right >= under.right && r.top == under.top) << "the editor lies over its box";
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (const wchar_t* c = text; *c; ++c) SendMessageW(edit, WM_CHAR, *c, 1);
    SendMessageW(edit, WM_KEYDOWN, endKey, 1);
    Pump();
    EXPECT_EQ(pane->ctx->timeBoxEditor, nullptr);
    EXPECT_FALSE(IsWindow(edit));
  }
  POINT BoxCentre(int box) {
    const RECT& r = pane->ctx->paneBoxes[box - 1];
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  std::wstring BoxText(int box) {
    wchar_t text[64] = {};
    TrackView_GetTimeBoxText(pane->ctx, box, text, 64, nullptr);
    return text;
  }
  int64_t SelStart() {
    int64_t s = 0, l = 0;
    TrackView_GetSelection(pane->ctx, &s, &l);
    return s;
  }
  int64_t SelLength() {
    int64_t s = 0, l = 0;
    TrackView_GetSelection(pane->ctx, &s, &l);
    return l;
  }

 private:
  HeldModifiers modifiers_;
  IKeyModifierSource* previous_ = nullptr;
  std::wstring folder_;
  bool loaded_ = false;
};

// The trimmer's start, end and length boxes spread along the bottom of its
// strip; a double click on a box or its key (Ctrl+G start, Shift+G length,
// Ctrl+Shift+G end) opens the box's editor, and what is typed there sets the
// selection that A then adds to the timeline at its cursor.
TEST_F(TrimmerKeysTest, TheTimeBoxesSetTheSelectionThatTheAddKeyPlacesOnTheTimeline) {
  const TrackViewPane* boxes = pane->ctx->panes[kPaneTimeBoxes];
  RECT strip{};
  GetClientRect(pane->strip, &strip);
  ASSERT_GT(boxes->height, 0) << "the time-box pane is laid out";
  EXPECT_EQ(boxes->rect.bottom, strip.bottom);
  const RECT* b = pane->ctx->paneBoxes;
  for (int i = 0; i < kTimeBoxCount; ++i) ASSERT_LT(b[i].left, b[i].right) << "box " << i + 1 << " is shown";
  EXPECT_LT(b[0].right, b[1].left);
  EXPECT_LT(b[1].right, b[2].left);
  EXPECT_NEAR(double(pane->ctx->paneBoxIcons[0].left - strip.left), double(strip.right - b[2].right), 2.0)
      << "spread over the band, centred";
  Open();
  pane->ctx->timeFormat.timeFormat = kTimeFormatTime;  // the boxes' times below are hours, minutes and seconds
  // A double click on the start box: the cursor.
  const POINT start = BoxCentre(kTimeBoxStart);
  StripMouse(WM_MOUSEMOVE, start.x, start.y);
  StripMouse(WM_LBUTTONDBLCLK, start.x, start.y, MK_LBUTTON);
  StripMouse(WM_LBUTTONUP, start.x, start.y);
  TypeIntoBox(kTimeBoxStart, L"0:00:00.400");
  EXPECT_EQ(pane->ctx->cursor, 10 * kFrame);
  EXPECT_EQ(SelLength(), 0);
  // Shift+G: the length.
  Press('G', FHK_SHIFT);
  TypeIntoBox(kTimeBoxLength, L"0:00:01.200");
  EXPECT_EQ(SelStart(), 10 * kFrame);
  EXPECT_EQ(SelLength(), 30 * kFrame);
  EXPECT_EQ(BoxText(kTimeBoxEnd), L"0:00:01.600");
  // Ctrl+G: the start, moved by what is typed after a plus sign (the length kept).
  Press('G', FHK_CTRL);
  TypeIntoBox(kTimeBoxStart, L"+0:00:00.200");
  EXPECT_EQ(SelStart(), 15 * kFrame);
  EXPECT_EQ(SelLength(), 30 * kFrame);
  // Ctrl+Shift+G: the end, cancelled with Escape.
  Press('G', FHK_CTRL | FHK_SHIFT);
  TypeIntoBox(kTimeBoxEnd, L"0:00:03.000", VK_ESCAPE);
  EXPECT_EQ(SelStart(), 15 * kFrame);
  EXPECT_EQ(SelLength(), 30 * kFrame);
  EXPECT_EQ(BoxText(kTimeBoxStart), L"0:00:00.600");
  // Ctrl+Shift+Down and Up: the rows' relative heights.
  Press(VK_DOWN, FHK_CTRL | FHK_SHIFT);
  EXPECT_EQ(g_trimmerSettings.relativeHeights, 1);
  Press(VK_UP, FHK_CTRL | FHK_SHIFT);
  EXPECT_EQ(g_trimmerSettings.relativeHeights, 0);
  // A: that range at the timeline's cursor, in one step.
  Click(X(2 * kSecond), RowY(0));
  const int64_t Tc = ctx->cursor;
  const int steps = UndoSteps();
  Press('A');
  EXPECT_EQ(UndoSteps(), steps + 1);
  for (int t : {0, 1}) {
    QZEVENT* e = OnlyEvent(t);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->start, Tc) << "track " << t;
    EXPECT_EQ(e->length, 30 * kFrame) << "track " << t;
    ASSERT_NE(e->activeTake, nullptr);
    EXPECT_EQ(e->activeTake->offset, 15 * kFrame) << "track " << t;
    // Played as a new event of the media is: at its full level.
    QZFADERECORD fresh{};
    Event_InitFadeRecord(&fresh, e->type);
    EXPECT_EQ(e->fade.gain, fresh.gain) << "track " << t;
    EXPECT_GT(e->fade.gain, 0.0f) << "track " << t;
  }
}

// A right click on a box of the time-box pane, then the keys the menu's loop
// takes from the queue behind it: the item `command` reached with the down
// arrow and Return (Escape when the menu has no such item). The first item
// opens that box's editor; a time format shows the boxes in it. Between the
// boxes a right click offers nothing.
TEST_F(TrimmerKeysTest, ARightClickOnATimeBoxOffersItsEditItemAndTheTimeFormats) {
  Open();
  TrackViewContext* strip = pane->ctx;
  strip->timeFormat.timeFormat = kTimeFormatTime;
  TrackView_SetCursorAndSelection(strip, 10 * kFrame, 30 * kFrame, 0);
  auto stepsTo = [&](int box, UINT command) {
    HMENU menu = TrackView_CreateTimeBoxMenu(strip, box, Trimmer_ShortcutKeyLists(), kTrimmerShortcutListCount,
                                             kCommandEditPaneBoxFirst);
    int steps = 0, found = 0;
    for (int i = 0; menu && i < GetMenuItemCount(menu) && found == 0; ++i) {
      MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_ID};
      GetMenuItemInfoW(menu, i, TRUE, &info);
      if (info.fType & MFT_SEPARATOR) continue;
      ++steps;
      if (info.wID == command) found = steps;
    }
    if (menu) DestroyMenu(menu);
    return found;
  };
  auto rightClickChoose = [&](POINT p, int downs) {
    StripMouse(WM_MOUSEMOVE, p.x, p.y);
    StripMouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    PostMessageW(pane->strip, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    for (int i = 0; i < downs; ++i) {
      PostMessageW(pane->strip, WM_KEYDOWN, VK_DOWN, 1);
      PostMessageW(pane->strip, WM_KEYUP, VK_DOWN, LPARAM(0xC0000001u));
    }
    const UINT last = downs > 0 ? VK_RETURN : VK_ESCAPE;
    PostMessageW(pane->strip, WM_KEYDOWN, last, 1);
    PostMessageW(pane->strip, WM_KEYUP, last, LPARAM(0xC0000001u));
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);
  };
  struct Case {
    int box;
    UINT command;
    const wchar_t* key;     // the key the first item names (its text is the string table's)
    const wchar_t* start;   // the start box after, when a format was chosen
    const wchar_t* length;
  };
  const Case cases[] = {
      {kTimeBoxStart, CMD_TRIMMER_SELECTION_START, L"\bCtrl+G", nullptr, nullptr},
      {kTimeBoxEnd, CMD_TRIMMER_SELECTION_END, L"\bCtrl+Shift+G", nullptr, nullptr},
      {kTimeBoxLength, CMD_TRIMMER_SELECTION_LENGTH, L"\bShift+G", nullptr, nullptr},
      {kTimeBoxEnd, CMD_OPTIONS_RULER_FORMAT_SECONDS, nullptr, L"0.400", L"1.200"},
      {kTimeBoxLength, CMD_OPTIONS_RULER_FORMAT_TIME, nullptr, L"0:00:00.400", L"0:00:01.200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    if (c.key) {
      HMENU menu = TrackView_CreateTimeBoxMenu(strip, c.box, Trimmer_ShortcutKeyLists(), kTrimmerShortcutListCount,
                                               kCommandEditPaneBoxFirst);
      ASSERT_NE(menu, nullptr);
      wchar_t text[96] = {};
      GetMenuStringW(menu, 0, text, 96, MF_BYPOSITION);
      const wchar_t* tab = wcschr(text, L'\b');
      ASSERT_NE(tab, nullptr) << "the item names its key";
      EXPECT_STREQ(tab, c.key);
      EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), c.command);
      DestroyMenu(menu);
    }
    const int steps = stepsTo(c.box, c.command);
    ASSERT_GT(steps, 0);
    rightClickChoose(BoxCentre(c.box), steps);
    if (c.start) {
      EXPECT_EQ(strip->timeFormat.timeFormat, static_cast<int>(c.command - CMD_OPTIONS_RULER_FORMAT_SAMPLES));
      EXPECT_EQ(BoxText(kTimeBoxStart), c.start);
      EXPECT_EQ(BoxText(kTimeBoxLength), c.length);
      EXPECT_EQ(strip->timeBoxEditor, nullptr);
    } else {
      TypeIntoBox(c.box, L"", VK_ESCAPE);
    }
  }
  // Between the start and end boxes: no menu, and the Escape behind the
  // click changes nothing.
  const RECT* b = strip->paneBoxes;
  rightClickChoose(POINT{(b[0].right + strip->paneBoxIcons[1].left) / 2, (b[0].top + b[0].bottom) / 2}, 0);
  EXPECT_EQ(strip->timeBoxEditor, nullptr);
  EXPECT_EQ(strip->timeFormat.timeFormat, kTimeFormatTime);
  EXPECT_EQ(SelStart(), 10 * kFrame);
  EXPECT_EQ(SelLength(), 30 * kFrame);
}

// A right click on a row gives the strip's menu: its items name their keys
// from the trimmer's bindings, the sync items lay the main timeline's
// selection length from the cursor or up to it, and Zoom to Selection
// shows just the selection; without a main timeline selection the sync
// items are grey.
TEST_F(TrimmerKeysTest, TheStripsMenuNamesItsKeysAndItsSyncAndZoomItemsAct) {
  Open();
  const int row = 1;
  const int y = RowMid(row);
  RECT area{};
  GetClientRect(pane->strip, &area);
  const int x = area.right / 2;
  auto itemOf = [&](HMENU menu, UINT command, std::wstring* text, UINT* state) {
    int steps = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_ID | MIIM_STATE};
      GetMenuItemInfoW(menu, i, TRUE, &info);
      if (info.fType & MFT_SEPARATOR) continue;
      ++steps;
      if (info.wID != command) continue;
      wchar_t t[128] = {};
      GetMenuStringW(menu, i, t, 128, MF_BYPOSITION);
      if (text) *text = t;
      if (state) *state = info.fState;
      return steps;
    }
    return 0;
  };
  auto choose = [&](UINT command) {
    HMENU menu = TrimmerCommands_BuildMenu(pane, row);
    const int steps = itemOf(menu, command, nullptr, nullptr);
    DestroyMenu(menu);
    ASSERT_GT(steps, 0) << "the menu has no item " << command;
    StripMouse(WM_MOUSEMOVE, x, y);
    StripMouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    PostMessageW(pane->strip, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    for (int i = 0; i < steps; ++i) {
      PostMessageW(pane->strip, WM_KEYDOWN, VK_DOWN, 1);
      PostMessageW(pane->strip, WM_KEYUP, VK_DOWN, LPARAM(0xC0000001u));
    }
    PostMessageW(pane->strip, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(pane->strip, WM_KEYUP, VK_RETURN, LPARAM(0xC0000001u));
    Pump();
  };
  // Items and the keys they name (their first key: Insert Marker's is M).
  struct KeyCase {
    UINT command;
    const wchar_t* key;
  };
  const KeyCase keys[] = {
      {CMD_EDIT_TRIMMER_CUT_FROM_CURSOR, L"A"},
      {CMD_TRIMMER_INSERT_MARKER, L"M"},
      {CMD_TRIMMER_INSERT_REGION, L"R"},
  };
  {
    HMENU menu = TrimmerCommands_BuildMenu(pane, row);
    for (const KeyCase& k : keys) {
      std::wstring text;
      ASSERT_GT(itemOf(menu, k.command, &text, nullptr), 0) << k.command;
      const size_t cut = text.find(L'\b');
      ASSERT_NE(cut, std::wstring::npos) << "item " << k.command << " names no key: " << std::string(text.begin(), text.end());
      EXPECT_EQ(text.substr(cut + 1, wcslen(k.key)), k.key) << k.command;
    }
    UINT state = 0;
    itemOf(menu, CMD_TRIMMER_SYNC_SELECTION_FROM_CURSOR, nullptr, &state);
    EXPECT_TRUE(state & MFS_GRAYED) << "sync without a main timeline selection";
    DestroyMenu(menu);
  }
  // The main timeline selects 2 s; the trimmer's cursor at 40 frames.
  TrackView_SetCursorAndSelection(ctx, 0, 2 * kSecond, 0);
  TrackView_SetCursorAndSelection(pane->ctx, 40 * kFrame, 0, 0);
  choose(CMD_TRIMMER_SYNC_SELECTION_FROM_CURSOR);
  EXPECT_EQ(SelStart(), 40 * kFrame);
  EXPECT_EQ(SelLength(), 2 * kSecond);
  TrackView_SetCursorAndSelection(pane->ctx, 3 * kSecond, 0, 0);
  choose(CMD_TRIMMER_SYNC_SELECTION_UP_TO_CURSOR);
  EXPECT_EQ(SelStart(), 1 * kSecond);
  EXPECT_EQ(SelLength(), 2 * kSecond);
  ASSERT_NE(pane->ctx->visibleDuration, 2 * kSecond) << "the strip shows the whole media before the zoom";
  choose(CMD_TRIMMER_ZOOM_SELECTION);
  EXPECT_EQ(pane->ctx->visibleDuration, 2 * kSecond) << "the view spans the selection";
  EXPECT_LE(pane->ctx->visibleStart, 1 * kSecond);
  EXPECT_GT(pane->ctx->visibleStart, 1 * kSecond - 5 * kFrame);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The menu's three stream modes and three row heights: the one that holds
// is radio-checked, and the item a step away names the keys that step to it
// (Tab and Shift+Tab round the modes; Ctrl+Shift+Down and Ctrl+Shift+Up
// through the heights, which stop at their ends).
TEST_F(TrimmerKeysTest, TheChoiceItemsNameTheKeysThatStepToThemAndCheckTheOneThatHolds) {
  g_appPrefs.trimmer.showVideoMonitor = 1;  // the heights are offered while the video row shows its frames
  g_trimmerSettings.showVideoFrames = 1;
  Open();
  const int row = Trimmer_RowOfType(pane, 3);
  // The keys an item names after its text ("" for none), and its check.
  struct Item {
    std::wstring keys;
    bool radio = false, checked = false;
  };
  auto itemOf = [&](UINT command) {
    HMENU menu = TrimmerCommands_BuildMenu(pane, row);
    Item item;
    wchar_t text[160] = {};
    MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_STATE | MIIM_STRING};
    info.dwTypeData = text;
    info.cch = ARRAYSIZE(text) - 1;
    EXPECT_TRUE(GetMenuItemInfoW(menu, command, FALSE, &info)) << "no item " << command;
    const wchar_t* cut = wcschr(text, L'\b');
    item.keys = cut ? cut + 1 : L"";
    item.radio = (info.fType & MFT_RADIOCHECK) != 0;
    item.checked = (info.fState & MFS_CHECKED) != 0;
    DestroyMenu(menu);
    return item;
  };
  const UINT modes[3] = {CMD_TRIMMER_SELECT_VIDEO_AND_AUDIO, CMD_TRIMMER_SELECT_VIDEO_ONLY,
                         CMD_TRIMMER_SELECT_AUDIO_ONLY};
  const UINT heights[3] = {CMD_TRIMMER_VIDEO_HEIGHT_LARGER, CMD_TRIMMER_EQUAL_HEIGHT, CMD_TRIMMER_AUDIO_HEIGHT_LARGER};
  struct Case {
    const UINT* items;  // the three items of a group
    int pick;           // the one chosen from the menu
    const wchar_t* keys[3];
  };
  const Case cases[] = {
      {modes, 0, {L"", L"Tab", L"Shift+Tab"}},
      {modes, 1, {L"Shift+Tab", L"", L"Tab"}},
      {modes, 2, {L"Tab", L"Shift+Tab", L""}},
      {heights, 0, {L"", L"Ctrl+Shift+Down", L""}},
      {heights, 1, {L"Ctrl+Shift+Up", L"", L"Ctrl+Shift+Down"}},
      {heights, 2, {L"", L"Ctrl+Shift+Up", L""}},
  };
  for (const Case& c : cases) {
    Command(c.items[c.pick]);
    for (int i = 0; i < 3; ++i) {
      const Item item = itemOf(c.items[i]);
      const std::string where = "after " + std::to_string(c.items[c.pick]) + ", item " + std::to_string(c.items[i]);
      EXPECT_EQ(item.keys, c.keys[i]) << where;
      EXPECT_EQ(item.checked, i == c.pick) << where;
      if (item.checked) EXPECT_TRUE(item.radio) << where;
    }
  }
}

// Open in Audio Editor on the audio row's menu is grey for a project file,
// which no audio editor opens, and offered for any other media.
TEST_F(TrimmerTest, OpenInAudioEditorIsGreyForAProjectFile) {
  Open();
  struct Editors final : ITrimmerShell {
    BOOL OpenAudioEditor(const wchar_t*, int64_t, int64_t, uint32_t) override { return FALSE; }
    BOOL OpenImageEditor(const wchar_t*) override { return FALSE; }
    BOOL IsProjectFile(const wchar_t*) override { return project; }
    BOOL project = FALSE;
  } shell;
  Trimmer_InstallShell(&shell);
  const int audio = Trimmer_RowOfType(pane, 2);
  for (const BOOL project : {FALSE, TRUE}) {
    shell.project = project;
    HMENU menu = TrimmerCommands_BuildMenu(pane, audio);
    const UINT state = GetMenuState(menu, CMD_TRIMMER_OPEN_IN_AUDIO_EDITOR, MF_BYCOMMAND);
    ASSERT_NE(state, static_cast<UINT>(-1)) << "the audio row's menu offers the audio editor";
    EXPECT_EQ((state & MF_GRAYED) != 0, project != FALSE) << (project ? "a project file" : "a media file");
    DestroyMenu(menu);
  }
  Trimmer_InstallShell(nullptr);
}

// I and O (the Trimmer's mark in and out) set the loop region's ends at the
// cursor; the out point selects the region from its end backwards.
TEST_F(TrimmerKeysTest, MarkInAndOutSetTheLoopRegionAndTheOutPointSelectsIt) {
  const int savedLink = g_appPrefs.editing.loopRegionLink;
  g_appPrefs.editing.loopRegionLink = 0;
  Open();
  pane->ctx->timeFormat.timeFormat = kTimeFormatTime;
  Press('G', FHK_CTRL);
  TypeIntoBox(kTimeBoxStart, L"0:00:00.400");
  Press('I');
  EXPECT_EQ(pane->ctx->loopStart, 10 * kFrame);
  Press('G', FHK_CTRL);
  TypeIntoBox(kTimeBoxStart, L"0:00:01.600");
  Press('O');
  EXPECT_EQ(pane->ctx->loopStart, 10 * kFrame);
  EXPECT_EQ(pane->ctx->loopLength, 30 * kFrame);
  EXPECT_EQ(pane->ctx->cursor, 40 * kFrame) << "the cursor at the out point";
  EXPECT_EQ(SelStart(), 10 * kFrame);
  EXPECT_EQ(SelLength(), 30 * kFrame);
  g_appPrefs.editing.loopRegionLink = savedLink;
}

// The cursor keys of the Trimmer bindings over the media's own markers and
// frames: W and E go to the media's start and end (Shift extends), Ctrl+Left
// and Ctrl+Right to the previous and next marker or region edge of the
// strip's marker list (Shift extends), Alt+Left and Alt+Right by one frame of
// the media's frame rate; a key the user binds to a cursor command works the
// same way.
TEST_F(TrimmerKeysTest, TheCursorKeysMoveByTheMediasMarkersAndFrames) {
  Open();
  const MediaStream* video = pane->area.media->GetStreamOfType(kMediaStreamVideo, 0);
  ASSERT_NE(video, nullptr);
  ASSERT_GT(video->frameRate, 0.0);
  const int64_t frame = static_cast<int64_t>(10000000.0 / video->frameRate + 0.5);
  const int64_t length = Trimmer_MediaLength(pane);
  ASSERT_GT(length, 60 * frame);
  // A marker at frame 12 (M) and a region over frames 30 to 40 (R).
  TrackView_SetCursorAndSelection(pane->ctx, 12 * frame, 0, 0);
  Press('M');
  TrackView_SetCursorAndSelection(pane->ctx, 30 * frame, 10 * frame, 0);
  Press('R');
  // The targets as the strip's marker list holds them.
  std::vector<int64_t> targets;
  const tQZLIST* list = pane->ctx->markerList;
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < list->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
    targets.push_back(m->position);
    if (m->flags & QZMARKER_F_REGION) targets.push_back(m->position + m->length);
  }
  std::sort(targets.begin(), targets.end());
  ASSERT_EQ(targets, (std::vector<int64_t>{12 * frame, 30 * frame, 40 * frame})) << "a marker and a region";
  TrackView_SetCursorAndSelection(pane->ctx, 20 * frame, 0, 0);
  struct Case {
    UINT key, modifiers;
    int64_t cursor, selStart, selLength;
    const char* what;
  };
  const Case cases[] = {
      {'W', 0, 0, 0, 0, "W: the media's start"},
      {VK_RIGHT, FHK_CTRL, targets[0], targets[0], 0, "Ctrl+Right: the marker"},
      {VK_RIGHT, FHK_CTRL, targets[1], targets[1], 0, "Ctrl+Right: the region's start"},
      {VK_RIGHT, FHK_CTRL, targets[2], targets[2], 0, "Ctrl+Right: the region's end"},
      {VK_RIGHT, FHK_CTRL, targets[2], targets[2], 0, "Ctrl+Right: nothing further"},
      {VK_LEFT, FHK_CTRL | FHK_SHIFT, targets[1], targets[1], targets[2] - targets[1], "Ctrl+Shift+Left extends"},
      {VK_RIGHT, FHK_ALT, targets[1] + frame, targets[1] + frame, 0, "Alt+Right: a frame on"},
      {VK_RIGHT, FHK_ALT, targets[1] + 2 * frame, targets[1] + 2 * frame, 0, "Alt+Right: another frame"},
      {VK_LEFT, FHK_ALT, targets[1] + frame, targets[1] + frame, 0, "Alt+Left: a frame back"},
      {VK_LEFT, FHK_CTRL, targets[1], targets[1], 0, "Ctrl+Left: the region's start"},
      {'E', 0, length, length, 0, "E: the media's end"},
      {'W', FHK_SHIFT, 0, 0, length, "Shift+W extends to the start"},
      {VK_LEFT, FHK_CTRL, 0, 0, length, "Ctrl+Left: nothing before the start"},
  };
  for (const Case& c : cases) {
    Press(c.key, c.modifiers);
    EXPECT_EQ(pane->ctx->cursor, c.cursor) << c.what;
    EXPECT_EQ(SelStart(), c.selStart) << c.what;
    EXPECT_EQ(SelLength(), c.selLength) << c.what;
  }
  // The user's own key for the cursor's end, read into the live list as a key map file's binding is.
  const KeyBinding mine = {'N', 0, 0, CMD_CURSOR_TO_END};
  ASSERT_EQ(KeyMap_ApplyOverrides(KeyMap_BuiltInList(QZKEYCTX_TRIMMER), &mine, 1), S_OK);
  TrackView_SetCursorAndSelection(pane->ctx, 5 * frame, 0, 0);
  Press('N');
  EXPECT_EQ(pane->ctx->cursor, length) << "the user's N goes to the end";
}

// Shift+F5 makes the media's audio peaks again: the peak file is written anew.
TEST_F(TrimmerKeysTest, ShiftF5RebuildsTheMediasPeaks) {
  Open();
  QZMEDIA* media = pane->area.media;
  media->EnsureAudioPeaks();
  ASSERT_TRUE(media->ArePeaksReady());
  MediaStream* audio = media->GetStreamOfType(kMediaStreamAudio, 0);
  ASSERT_NE(audio, nullptr);
  IQzAudioPeak* peak = MediaStream_GetPeak(audio);
  ASSERT_NE(peak, nullptr);
  wchar_t path[MAX_PATH] = {};
  ASSERT_EQ(peak->GetPeakFilePath(path, MAX_PATH), S_OK);
  // Dated back to 2001, so a file written again is newer.
  SYSTEMTIME old = {2001, 1, 1, 1, 0, 0, 0, 0};
  FILETIME stamp{};
  SystemTimeToFileTime(&old, &stamp);
  {
    HANDLE file = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &stamp));
    CloseHandle(file);
  }
  Press(VK_F5, FHK_SHIFT);
  // The peak job runs on the media jobs' thread and reports through the queue.
  for (int i = 0; i < 500 && !media->ArePeaksReady(); ++i) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
  ASSERT_TRUE(media->ArePeaksReady()) << "the peaks were made again";
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(path, GetFileExInfoStandard, &data)) << "the peak file is there again";
  EXPECT_GT(CompareFileTime(&data.ftLastWriteTime, &stamp), 0) << "written anew";
  EXPECT_NE(MediaStream_GetPeak(audio), nullptr);
}

// A multichannel file added from the trimmer offers the project the switch
// to 5.1 once, as a drop does: No keeps it stereo and the next add asks
// nothing; in a project never asked Yes switches its master bus in the add's
// own undo step.
TEST_F(TrimmerKeysTest, AMultichannelAddOffersTheSwitchTo51OncePerProject) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring six = std::wstring(temp) + L"tavro-trimmer-six-" + std::to_wstring(GetCurrentProcessId()) + L".wav";
  constexpr uint32_t kRate = 48000;
  ASSERT_TRUE(test_wav::WriteBytes(six, test_wav::ExtensibleBytes(kRate, 6, 0x3F, kRate, 5)));
  struct Remove {
    std::wstring path;
    ~Remove() { DeleteFileW(path.c_str()); }
  } const remove{six};
  FakeQuestions questions;
  Open();
  StripDrag(TrackView_TimeToX(pane->ctx, 5 * kFrame), TrackView_TimeToX(pane->ctx, 20 * kFrame), RowMid(0));
  Press('A');
  EXPECT_TRUE(questions.asked.empty()) << "a stereo file asks nothing";
  const wchar_t* paths[] = {six.c_str()};
  ASSERT_EQ(Trimmer_OpenMedia(paths, 1, TRUE, FALSE), S_OK);
  Pump();
  ASSERT_EQ(pane->area.rowCount, 1);
  StripDrag(TrackView_TimeToX(pane->ctx, 5 * kFrame), TrackView_TimeToX(pane->ctx, 20 * kFrame), RowMid(0));
  ASSERT_GT(SelLength(), 0);
  Press('A');
  ASSERT_EQ(questions.asked.size(), 1u);
  EXPECT_EQ(UINT(MB_YESNO), questions.styles[0] & MB_TYPEMASK);
  EXPECT_NE(questions.asked[0].find(L"5.1"), std::wstring::npos);
  EXPECT_EQ(project->audioProps->masterBusMode, kMasterModeStereo);
  Press('A');
  EXPECT_EQ(questions.asked.size(), 1u) << "asked once per project";

  Project_SetSurroundPromptAnswered(project, FALSE);  // as a project never asked
  questions.answer = IDYES;
  const int steps = UndoSteps();
  Press('A');
  EXPECT_EQ(questions.asked.size(), 2u);
  EXPECT_EQ(project->audioProps->masterBusMode, kMasterModeSurround);
  EXPECT_EQ(uint32_t(project->audioProps->outputChannelCount), 6u);
  EXPECT_EQ(UndoSteps(), steps + 1) << "the switch is part of the add's step";
  Undo();
  EXPECT_EQ(project->audioProps->masterBusMode, kMasterModeStereo);
}

// With Use All Streams and Channels on, a file with more channels than the
// project plays is added as a drop adds it: an event for each channel group,
// together covering every channel, all at the cursor with the trimmer's
// range, in one undo step; with the post-edit ripple on, a later event moves
// right by the added length either way. Off, the row's own channels make one
// event.
TEST_F(TrimmerKeysTest, UseAllStreamsAddsEveryChannelOfAMultichannelFile) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring six = std::wstring(temp) + L"tavro-trimmer-all-" + std::to_wstring(GetCurrentProcessId()) + L".wav";
  constexpr uint32_t kRate = 48000;
  constexpr uint16_t kChannels = 6;
  ASSERT_TRUE(test_wav::WriteBytes(six, test_wav::ExtensibleBytes(kRate, kChannels, 0x3F, kRate, 5)));
  struct Remove {
    std::wstring path;
    ~Remove() { DeleteFileW(path.c_str()); }
  } const remove{six};
  FakeQuestions questions;  // the 5.1 offer answered No: the project stays stereo
  const struct {
    const char* name;
    int32_t useAll;
    bool severalEvents;
    int channels;  // over all the events made
  } cases[] = {{"the row's channels", 0, false, 2}, {"every channel", 1, true, kChannels}};
  struct RippleOn {
    int32_t on = g_appPrefs.autoPostEditRipple, command = g_appPrefs.autoPostEditRippleCommand;
    RippleOn() {
      g_appPrefs.autoPostEditRipple = 1;
      g_appPrefs.autoPostEditRippleCommand = QZCMD_RIPPLE_ALL;
    }
    ~RippleOn() {
      g_appPrefs.autoPostEditRipple = on;
      g_appPrefs.autoPostEditRippleCommand = command;
    }
  } const ripple;
  constexpr int64_t kLaterAt = 10 * kSecond;
  const QZEVENT* added = AddEvent(1, kLaterAt, kSecond);  // on the audio track
  ASSERT_NE(added, nullptr);
  // Undo reads a track's events back as new ones: the later event is found
  // again by its identity after each step, never kept by its address.
  const int64_t laterId = added->identity;
  auto Later = [&]() -> const QZEVENT* {
    for (int t = 0; t < project->tracks->count; ++t)
      for (int i = 0; i < EventCount(t); ++i)
        if (EventOf(t, i)->identity == laterId) return EventOf(t, i);
    return nullptr;
  };
  const wchar_t* paths[] = {six.c_str()};
  ASSERT_EQ(Trimmer_OpenMedia(paths, 1, TRUE, FALSE), S_OK);
  Pump();
  ASSERT_EQ(pane->area.rowCount, 1);
  for (const auto& c : cases) {
    g_trimmerSettings.useAllStreams = c.useAll;  // the fixture puts the settings back
    TrackView_SetCursorAndSelection(pane->ctx, 5 * kFrame, 15 * kFrame, 0);
    int64_t Ms = 0, Ml = 0;
    TrackView_GetSelection(pane->ctx, &Ms, &Ml);
    ASSERT_GT(Ml, 0) << c.name;
    const int64_t at = ctx->cursor;
    const int tracks = project->tracks->count;
    const int steps = UndoSteps();
    Press('A');
    EXPECT_EQ(UndoSteps(), steps + 1) << c.name;
    int events = 0, channels = 0;
    for (int t = 0; t < project->tracks->count; ++t)
      for (int i = 0; i < EventCount(t); ++i) {
        QZEVENT* e = EventOf(t, i);
        if (e->identity == laterId) continue;
        ++events;
        EXPECT_EQ(Track(t)->type, QZTRACK_AUDIO) << c.name;
        EXPECT_EQ(e->start, at) << c.name;
        EXPECT_EQ(e->length, Ml) << c.name;
        ASSERT_NE(e->activeTake, nullptr) << c.name;
        EXPECT_EQ(e->activeTake->offset, Ms) << c.name;
        channels += e->activeTake->channelCount;
      }
    EXPECT_EQ(events > 1, c.severalEvents) << c.name << ": " << events << " events";
    EXPECT_EQ(channels, c.channels) << c.name;
    const QZEVENT* later = Later();
    ASSERT_NE(later, nullptr) << c.name;
    EXPECT_EQ(later->start, kLaterAt + Ml) << c.name << ": the later event rippled by the added length";
    Undo();
    int left = 0;
    for (int t = 0; t < project->tracks->count; ++t) left += EventCount(t);
    EXPECT_EQ(left, 1) << c.name << ": one step undoes the add";
    later = Later();
    ASSERT_NE(later, nullptr) << c.name << ": the later event is there after the undo";
    EXPECT_EQ(later->start, kLaterAt) << c.name << ": and the ripple";
    EXPECT_EQ(project->tracks->count, tracks) << c.name << ": and the tracks it made";
  }
}


// Fit to Fill stretches the trimmer's selection into the timeline's: every
// event it makes plays that part of the media at the rate, whether it is one
// event of the row's channels or, with Use All Streams and Channels, one for
// each channel group of a file with more channels than the project plays.
TEST_F(TrimmerTest, FitToFillPlaysTheTrimmersSelectionOnEveryEventItMakes) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring six = std::wstring(temp) + L"tavro-trimmer-fit-" + std::to_wstring(GetCurrentProcessId()) + L".wav";
  constexpr uint32_t kRate = 48000;
  constexpr uint16_t kChannels = 6;
  ASSERT_TRUE(test_wav::WriteBytes(six, test_wav::ExtensibleBytes(kRate, kChannels, 0x3F, kRate, 5)));
  struct Remove {
    std::wstring path;
    ~Remove() { DeleteFileW(path.c_str()); }
  } const remove{six};
  FakeQuestions questions;  // the 5.1 offer answered No: the project stays stereo
  const wchar_t* paths[] = {six.c_str()};
  ASSERT_EQ(Trimmer_OpenMedia(paths, 1, TRUE, FALSE), S_OK);
  Pump();
  ASSERT_EQ(pane->area.rowCount, 1);
  constexpr int64_t kFrom = 5 * kFrame, kTaken = 10 * kFrame;  // in the media
  constexpr int64_t kAt = 2 * kSecond, kInto = 5 * kFrame;     // on the timeline: rate 2
  const struct {
    const char* name;
    int32_t useAll;
    int channels;  // over all the events made
  } cases[] = {{"the row's channels", 0, 2}, {"every channel", 1, kChannels}};
  for (const auto& c : cases) {
    g_trimmerSettings.useAllStreams = c.useAll;  // the fixture puts the settings back
    TrackView_SetCursorAndSelection(pane->ctx, kFrom, kTaken, 0);
    TrackView_SetCursorAndSelection(ctx, kAt, kInto, 0);
    Command(CMD_EDIT_TRIMMER_FIT_TO_FILL);
    int events = 0, channels = 0;
    for (int t = 0; t < project->tracks->count; ++t)
      for (int i = 0; i < EventCount(t); ++i) {
        const QZEVENT* e = EventOf(t, i);
        ++events;
        EXPECT_EQ(e->start, kAt) << c.name;
        EXPECT_EQ(e->length, kInto) << c.name;
        EXPECT_DOUBLE_EQ(e->rate, 2.0) << c.name;
        ASSERT_NE(e->activeTake, nullptr) << c.name;
        // The take's offset counts at the event's rate: times the rate, the place in the media.
        EXPECT_NEAR(double(e->activeTake->offset) * e->rate, double(kFrom), 2.0) << c.name << ": event " << events;
        channels += e->activeTake->channelCount;
      }
    EXPECT_GE(events, 1) << c.name;
    EXPECT_EQ(channels, c.channels) << c.name;
    Undo();
    int left = 0;
    for (int t = 0; t < project->tracks->count; ++t) left += EventCount(t);
    EXPECT_EQ(left, 0) << c.name << ": one step undoes the add";
  }
}
}  // namespace
