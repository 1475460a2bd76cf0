// The keyframe lanes of the main timeline's video tracks, used as a user uses
// them: real mouse messages to the Tracks window select, move and add the
// keyframes of a track effect; each edit is one undo step that gives the
// project back byte for byte, and the lanes draw the effect's keyframes.
#include <algorithm>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/tests/menuletters.h"
#include "model/core/keyframerows.h"
#include "model/core/markers.h"
#include "model/services/fxwindows.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videopluginkeyframes.h"
#include "model/storage/subrecordstream.h"
#include "model/tests/keyframedeffect.h"
#include "timeline/edit/keyframestrip/keyframearea.h"
#include "timeline/edit/keyframestrip/keyframecurvepaint.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/keyframes/hostkeyframerows.h"
#include "timeline/edit/keyframes/keyframerows.h"
#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/skinlook.h"

namespace {

using namespace edit_test;

// Names the first byte where two stored forms differ, not the whole forms.
void ExpectSameBytes(const std::string& now, const std::string& before) {
  if (now == before) return;
  // The search stops at the end of the shorter form. If 10 bytes are the beginning of 12, the
  // reported place is 10, and the two sizes in the message show that one form is only longer.
  size_t at = 0;
  while (at < now.size() && at < before.size() && now[at] == before[at]) ++at;
  ADD_FAILURE() << "stored forms differ at byte " << at << " of " << before.size() << " (now " << now.size() << ")";
}

// Track 0 is video with one event and one effect that has keyframes at 2 s, 4 s and 7 s; track 1
// is audio and has no lanes. The lanes start expanded, with one row for each effect.
class KeyframeLaneTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    savedOps_ = ModelServices_SetVideoEffects(&g_keyframedEffectStream);
    // With snapping off a drag moves a keyframe by exactly the time between two pixels, which lets
    // the tests compute its new time. The snapping test turns it on for itself.
    g_appPrefs.editing.enableSnapping = 0;
    MakeTimeline({QZTRACK_VIDEO, QZTRACK_AUDIO});
    AddEvent(0, 1 * kSecond, 6 * kSecond);
    auto* plugin = new KeyframedEffect;
    for (int64_t t : {2 * kSecond, 4 * kSecond, 7 * kSecond}) plugin->keys.push_back({t, 0, 0, 0});
    // The middle keyframe alone has another interpolation, so it can be recognised after the
    // keyframes change places.
    plugin->keys[1].interpolation = 3;
    Track(0)->video.fxChain->InsertInstance(plugin);
    Track(0)->flags |= kTrackFlagKeyframesExpanded;
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }
  void TearDown() override {
    // The order is the reverse of SetUp: the timeline still holds the effect, so it is taken down
    // while the effect's services are installed.
    MainTimelineTest::TearDown();
    ModelServices_SetVideoEffects(savedOps_);
  }
  // The effect is looked up at each call and never kept, because undo may put a new object into
  // the chain. The result is null if the first effect is of another class.
  KeyframedEffect* Plugin() { return dynamic_cast<KeyframedEffect*>(Track(0)->video.fxChain->GetAt(0)); }
  // This is the middle of the first row. It needs visible lanes: with hidden ones the rectangle
  // stays empty and the expectation fails.
  int LaneY() {
    RECT lane{};
    EXPECT_TRUE(KeyframeRows_LaneRect(ctx, 0, &lane));
    return static_cast<int>(lane.top) + Track_KeyframeRowHeight(Track(0)) / 2;
  }
  std::vector<bool> Selected() {
    std::vector<bool> out;
    for (const KeyframeInfo& k : Plugin()->keys) out.push_back((k.flags & QZKEYFRAME_F_SELECTED) != 0);
    return out;
  }

 private:
  IModelVideoEffects* savedOps_ = nullptr;
};

TEST_F(KeyframeLaneTest, OnlyTracksWithKeyframeRowsShowLanes) {
  RECT lane{};
  ASSERT_TRUE(KeyframeRows_LaneRect(ctx, 0, &lane));
  TrackRowLayout row{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &row));
  EXPECT_EQ(lane.bottom, row.row.bottom);  // the lanes lie under the events
  EXPECT_GT(lane.top, row.row.top);
  EXPECT_FALSE(KeyframeRows_LaneRect(ctx, 1, &lane));  // the audio track has none
  // A minimized track shows no lanes although its expanded flag is still set.
  Track(0)->flags |= kTrackFlagMinimized;
  EXPECT_FALSE(KeyframeRows_LaneRect(ctx, 0, &lane));
}

// View > Track Keyframes (the view command) hides the video tracks' lanes,
// so that their events take the whole row, and shows them again.
TEST_F(KeyframeLaneTest, TheTrackKeyframesViewCommandHidesAndShowsTheLanes) {
  RECT lane{};
  ASSERT_TRUE(KeyframeRows_LaneRect(ctx, 0, &lane));
  // The point is worked out while the lanes are still shown, because LaneY cannot answer once they
  // are hidden.
  const POINT onKeyframe = {X(2 * kSecond), LaneY()};
  // The command is a toggle: the first pass hides the lanes and the second brings them back, so
  // the order of the two values matters.
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "shown again" : "hidden");
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(CMD_VIEW_ENVELOPE_TRACK_KEYFRAMES, 0), 0);
    Pump();
    EXPECT_EQ((g_appPrefs.shownKeyframeMask & 0x2u) != 0, shown);
    EXPECT_EQ(KeyframeRows_LaneRect(ctx, 0, &lane), shown);
    EXPECT_EQ(KeyframeRows_EventAreaHit(ctx, 0, onKeyframe.x, onKeyframe.y) != 0, shown);
  }
}

TEST_F(KeyframeLaneTest, AClickSelectsTheKeyframeAndADragMovesItAsOneStep) {
  const std::string before = Stored();
  Click(X(4 * kSecond) + 1, LaneY());
  EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false}));
  // The press was one pixel to the right of the keyframe, but the cursor takes the keyframe's
  // exact time and not that of the pixel.
  EXPECT_EQ(ctx->cursor, 4 * kSecond) << "the click puts the edit cursor on the keyframe";
  EXPECT_EQ(EventOf(0, 0)->flags & QZEVENT_F_SELECTED, 0u);  // the event under the lane is not taken
  const int steps = UndoSteps();
  // The selection is part of the stored form, so the state to return to is the one after the click
  // and not the one before it.
  const std::string selected = Stored();
  const int x0 = X(4 * kSecond), x1 = X(5 * kSecond);
  Drag(x0, LaneY(), x1, LaneY());
  // The drag adds the time between the press and the release, so the keyframe keeps its distance
  // to the pointer. Taking the difference of the two pixels' times avoids the rounding of X.
  const int64_t delta = TrackView_XToTime(ctx, x1) - TrackView_XToTime(ctx, x0);
  EXPECT_EQ(Plugin()->Times(), (std::vector<int64_t>{2 * kSecond, 4 * kSecond + delta, 7 * kSecond}));
  EXPECT_EQ(EventOf(0, 0)->start, 1 * kSecond);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  Pump();
  ASSERT_NE(Plugin(), nullptr);
  EXPECT_EQ(Plugin()->Times(), (std::vector<int64_t>{2 * kSecond, 4 * kSecond, 7 * kSecond}));
  ExpectSameBytes(Stored(), selected);
  (void)before;
}

TEST_F(KeyframeLaneTest, DraggingPastAnotherKeyframeKeepsTheRowInOrder) {
  const int x0 = X(2 * kSecond);
  Drag(x0, LaneY(), X(5 * kSecond), LaneY());
  const std::vector<int64_t> times = Plugin()->Times();
  ASSERT_EQ(times.size(), 3u);
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  // The keyframe from 2 s lands near 5 s, so the one at 4 s becomes the first and the order is 4
  // s, 5 s, 7 s.
  EXPECT_EQ(times[0], 4 * kSecond);
  EXPECT_EQ(Plugin()->keys[0].interpolation, 3);  // the passed keyframe keeps its data
}

// A dragged keyframe snaps as the strip's snapping says (on: to the marker
// near it; Shift held inverts the switch) and goes no later than the end of
// the visible range.
TEST_F(KeyframeLaneTest, ADraggedKeyframeSnapsUnlessShiftIsHeldAndStopsAtTheEndOfTheVisibleRange) {
  _qzmarker* marker = nullptr;
  ASSERT_EQ(Marker_Create(&marker, 5 * kSecond, 0, 0, L"m", nullptr), S_OK);
  ASSERT_EQ(QzList_InsertList(project->markers, project->markers->count, &marker, 1), S_OK);
  // The marker was put into the list directly, so the view is told to collect its snap points
  // anew. Otherwise the drag could go by a set without the marker.
  TrackView_InvalidateSnapPoints(ctx);
  g_appPrefs.editing.enableSnapping = 1;
  // The drag ends 3 pixels past the marker: near enough to snap to 5 s, and far enough to tell a
  // snapped result from an unsnapped one.
  const int x0 = X(4 * kSecond), atMarker = X(5 * kSecond) + 3;
  Drag(x0, LaneY(), atMarker, LaneY());
  EXPECT_EQ(Plugin()->Times()[1], 5 * kSecond) << "snapped to the marker";
  Undo();
  {
    ScopedModifiers shift(true, false);
    Drag(x0, LaneY(), atMarker, LaneY(), MK_SHIFT);
  }
  // Unsnapped, the keyframe moves from 4 s by the time between the two pixels, which leaves it
  // about 3 pixels after the marker.
  EXPECT_EQ(Plugin()->Times()[1], TrackView_XToTime(ctx, atMarker) - TrackView_XToTime(ctx, x0) + 4 * kSecond)
      << "Shift drags it unsnapped";
  Undo();
  g_appPrefs.editing.enableSnapping = 0;
  const int64_t end = ctx->visibleStart + ctx->visibleDuration;
  Mouse(WM_MOUSEMOVE, X(7 * kSecond), LaneY());
  Mouse(WM_LBUTTONDOWN, X(7 * kSecond), LaneY(), MK_LBUTTON);
  // The pointer travels in steps of 8 pixels to well beyond the right edge, so the limit has to
  // hold at each move and not only at the release.
  for (int x = X(7 * kSecond); x < X(end) + 200; x += 8) Mouse(WM_MOUSEMOVE, x, LaneY(), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(end) + 200, LaneY());
  EXPECT_EQ(Plugin()->Times()[2], end) << "held at the end of the visible range";
}

// With the envelope tool a press on a keyframe inside the time selection
// takes every keyframe of the selection along, each by the same offset, as
// one step; on collapsed lanes the keyframes stacked at the pressed one's
// time, in every row, travel together.
TEST_F(KeyframeLaneTest, TheEnvelopeToolDragsTheSelectionsKeyframesAndCollapsedLanesTheStack) {
  auto* second = new KeyframedEffect;
  // The second effect shares only the keyframe at 2 s with the first. That tells the stack at one
  // time apart from the other keyframes of both rows.
  for (int64_t t : {2 * kSecond, 3 * kSecond, 6 * kSecond}) second->keys.push_back({t, 0, 0, 0});
  Track(0)->video.fxChain->InsertInstance(second);
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  auto Times = [&](int slot) {
    return dynamic_cast<KeyframedEffect*>(Track(0)->video.fxChain->GetAt(slot))->Times();
  };
  // The offset is the time that 40 pixels cover. It is computed once and serves both drags, which
  // start at the same pixel.
  const int64_t offset = TrackView_XToTime(ctx, X(2 * kSecond) + 40) - TrackView_XToTime(ctx, X(2 * kSecond));
  // Envelope tool, expanded: 2 s and 4 s of the first row lie in [1.5 s, 4.5 s].
  TrackView_SetEditTool(ctx, kToolEnvelope);
  // The selection starts at 1.5 s and is 3 s long, so it ends at 4.5 s and leaves out the keyframe
  // at 7 s.
  TrackView_SetCursorAndSelection(ctx, 15 * kSecond / 10, 3 * kSecond, 0);
  const int steps = UndoSteps();
  Drag(X(2 * kSecond), LaneY(), X(2 * kSecond) + 40, LaneY());
  EXPECT_EQ(Times(0), (std::vector<int64_t>{2 * kSecond + offset, 4 * kSecond + offset, 7 * kSecond}));
  EXPECT_EQ(Times(1), (std::vector<int64_t>{2 * kSecond, 3 * kSecond, 6 * kSecond})) << "another row stays";
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  // Normal tool, collapsed: the press on 2 s takes both rows' keyframes at 2 s.
  TrackView_SetEditTool(ctx, 0);
  Track(0)->flags &= ~kTrackFlagKeyframesExpanded;
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  Drag(X(2 * kSecond), LaneY(), X(2 * kSecond) + 40, LaneY());
  EXPECT_EQ(Times(0), (std::vector<int64_t>{2 * kSecond + offset, 4 * kSecond, 7 * kSecond}));
  EXPECT_EQ(Times(1), (std::vector<int64_t>{2 * kSecond + offset, 3 * kSecond, 6 * kSecond}));
  // The undo of the first drag took the count back to steps, so this drag also ends at steps + 1.
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(Times(1), (std::vector<int64_t>{2 * kSecond, 3 * kSecond, 6 * kSecond}));
}

// The video FX window as the rows find it: open on a track chain's effect.
class ShownFxWindow final : public IModelFxWindows {
 public:
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return S_FALSE;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return S_OK; }
  // The fake reports an open window only for the kind it shows, so a question about another kind
  // is answered as if no window were open.
  BOOL GetOpenVideoFx(int32_t kind, VideoFxTarget* target) override {
    if (kind != shown.kind) return FALSE;
    *target = shown;
    return TRUE;
  }
  HRESULT RetargetVideoFx(const VideoFxTarget* target) override {
    shown = *target;
    // The count tells a needless retarget from none, which the shown target alone could not.
    ++retargets;
    return S_OK;
  }
  VideoFxTarget shown{};
  int retargets = 0;
};

// A click on a keyframe, or a keyframe added to a row, turns an open effect
// window that shows another effect of the track's chain to the row's effect.
TEST_F(KeyframeLaneTest, AClickedOrAddedKeyframeTurnsTheOpenEffectWindowToItsRow) {
  auto* second = new KeyframedEffect;
  second->keys.push_back({3 * kSecond, 0, 0, 0});
  Track(0)->video.fxChain->InsertInstance(second);
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  // This local hides the fixture's window handle of the same name for the rest of the test.
  ShownFxWindow window;
  window.shown = VideoFxTarget{kVideoFxTrackChain, Track(0), 1};
  // The guard notes the earlier service when it is made, so it must be declared before the new one
  // is set. Its destructor runs on every way out of the test and before that of window, so the
  // global never points at a dead object.
  struct Installed {
    IModelFxWindows* before = ModelServices_GetFxWindows();
    ~Installed() { ModelServices_SetFxWindows(before); }
  } installed;
  ModelServices_SetFxWindows(&window);
  Click(X(4 * kSecond) + 1, LaneY());
  EXPECT_EQ(window.shown.chainIndex, 0) << "the clicked keyframe's effect";
  EXPECT_EQ(window.retargets, 1);
  Click(X(4 * kSecond) + 1, LaneY());
  EXPECT_EQ(window.retargets, 1) << "already showing it";
  // The window is turned back to the second effect by hand; otherwise the added keyframe would
  // have nothing to change.
  window.shown.chainIndex = 1;
  Mouse(WM_MOUSEMOVE, X(5 * kSecond), LaneY());
  Mouse(WM_LBUTTONDBLCLK, X(5 * kSecond), LaneY(), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(5 * kSecond), LaneY());
  EXPECT_EQ(Plugin()->Times().size(), 4u) << "a keyframe was added";
  EXPECT_EQ(window.shown.chainIndex, 0) << "the added keyframe's effect";
}

TEST_F(KeyframeLaneTest, EscapePutsADraggedKeyframeBackAndLeavesNoStep) {
  const int steps = UndoSteps();
  const int x0 = X(4 * kSecond);
  Mouse(WM_MOUSEMOVE, x0, LaneY());
  Mouse(WM_LBUTTONDOWN, x0, LaneY(), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, X(6 * kSecond), LaneY(), MK_LBUTTON);
  Pump();
  // The keyframe must really have moved by now, or the check after Escape would prove nothing.
  ASSERT_NE(Plugin()->Times()[1], 4 * kSecond);
  Key(VK_ESCAPE);
  // The button still comes up after the cancel. This late release must neither move the keyframe
  // again nor make an undo step.
  Mouse(WM_LBUTTONUP, X(6 * kSecond), LaneY());
  Pump();
  EXPECT_EQ(Plugin()->Times(), (std::vector<int64_t>{2 * kSecond, 4 * kSecond, 7 * kSecond}));
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(KeyframeLaneTest, ADoubleClickOnAnEmptySpotAddsAKeyframeAsOneStep) {
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int x = X(5 * kSecond + kSecond / 2);
  Mouse(WM_MOUSEMOVE, x, LaneY());
  Mouse(WM_LBUTTONDBLCLK, x, LaneY(), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, LaneY());
  Pump();
  ASSERT_EQ(Plugin()->keys.size(), 4u);
  // 5.5 s lies between the keyframes at 4 s and 7 s, so the new one takes index 2. Without
  // snapping its time is exactly that of the clicked pixel.
  EXPECT_EQ(Plugin()->Times()[2], TrackView_XToTime(ctx, x));
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  Pump();
  EXPECT_EQ(Plugin()->keys.size(), 3u);
  ExpectSameBytes(Stored(), before);
}

TEST_F(KeyframeLaneTest, TheLanesDrawTheEffectsKeyframes) {
  // The click selects the keyframe at 4 s, so that the two paints below can differ in how they
  // show it.
  Click(X(4 * kSecond), LaneY());
  HDC screen = GetDC(window);
  HDC dc = CreateCompatibleDC(screen);
  RECT client;
  GetClientRect(window, &client);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  TrackView_Paint(ctx, dc, &client, 0);
  EXPECT_EQ(GetPixel(dc, X(2 * kSecond), LaneY() - 2), Keyframe_InterpolationColour(0));
  EXPECT_EQ(GetPixel(dc, X(4 * kSecond), LaneY()), Keyframe_InterpolationColour(3)) << "selected shows with the envelope tool only";
  EXPECT_EQ(GetPixel(dc, X(7 * kSecond), LaneY() - 2), Keyframe_InterpolationColour(0));
  // The effect's row: the lane colour 4 % lighter (row 0), untinted, up to the end of the timeline.
  const COLORREF base = Skin_GetColor(15);
  // The lane is blended 4 % towards white and rounded by the added 0.5: a channel of 100 gives 96
  // + 10.2 + 0.5 and is cut to 106.
  const auto lighter = [](int c) { return static_cast<int>(0.96 * c + 0.04 * 255 + 0.5); };
  EXPECT_EQ(GetPixel(dc, X(3 * kSecond), LaneY() + 3),
            RGB(lighter(GetRValue(base)), lighter(GetGValue(base)), lighter(GetBValue(base))));
  TrackView_SetEditTool(ctx, kToolEnvelope);
  TrackView_Paint(ctx, dc, &client, 0);
  EXPECT_EQ(GetPixel(dc, X(4 * kSecond), LaneY()), RGB(255, 255, 255)) << "selected, with the envelope tool";
  TrackView_SetEditTool(ctx, kToolNormal);
  // The bitmap leaves the DC here and not at the end, because GetDIBits must not be given a bitmap
  // that is selected into a DC.
  SelectObject(dc, old);
  // The picture is written only if the environment variable names a file. It checks nothing and
  // does not affect the result of the test.
  if (const char* path = getenv("TAVRO_KEYFRAME_LANE_SHOT")) {
    BITMAPINFO info{};
    // The negative height asks for the rows from top to bottom. At 32 bits a pixel the rows need
    // no padding, so the buffer can be written out in one piece.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> pixels(static_cast<size_t>(client.right) * client.bottom);
    GetDIBits(dc, bitmap, 0, client.bottom, pixels.data(), &info, DIB_RGB_COLORS);
    // GDI does not fill the fourth byte of a pixel, so it is set here to make the picture opaque.
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    if (FILE* f = fopen(path, "wb")) {
      BITMAPFILEHEADER file{0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
      file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size() * 4);
      fwrite(&file, sizeof(file), 1, f);
      fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, f);
      fwrite(pixels.data(), 4, pixels.size(), f);
      fclose(f);
    }
  }
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(window, screen);
}

// Pictures that fill each stretch with a colour naming its curve and set.
class LanePictures final : public IKeyframeCurvePictures {
 public:
  // Curve and set go into different channels, so one pixel names both: curve 2 in set 1 gives
  // RGB(90, 200, 9), and in set 0 the green is 100.
  static COLORREF Colour(int curve, int set) { return RGB(40 * curve + 10, set ? 200 : 100, 9); }
  void Draw(HDC dc, const RECT& rect, double, double, int curve, int set) override {
    HBRUSH brush = CreateSolidBrush(Colour(curve, set));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  }
};

TEST_F(KeyframeLaneTest, WhileGradientsAreDrawnAnExpandedLaneShowsItsInterpolation) {
  LanePictures pictures;
  // The pictures are a local object behind a global pointer, so the earlier ones are kept and put
  // back before the test ends.
  IKeyframeCurvePictures* before = KeyframeCurvePictures_Install(&pictures);
  g_appPrefs.eventPaint.drawKeyframeGradients = 1;
  HDC screen = GetDC(window);
  HDC dc = CreateCompatibleDC(screen);
  RECT client;
  GetClientRect(window, &client);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The sample is read from the bitmap anew at each call, so the same helper serves both paints.
  const auto at = [&](int64_t time) { return GetPixel(dc, X(time), LaneY() + 2); };
  TrackView_Paint(ctx, dc, &client, 0);
  // Hold before the first keyframe, linear from 2 s, the fast keyframe's stretch from 4 s in the other set.
  EXPECT_EQ(at(kSecond / 2), LanePictures::Colour(kKeyframeHold, 1));
  EXPECT_EQ(at(3 * kSecond), LanePictures::Colour(kKeyframeLinear, 1));
  EXPECT_EQ(at(5 * kSecond + kSecond / 2), LanePictures::Colour(kKeyframeFast, 0));
  EXPECT_EQ(GetPixel(dc, X(2 * kSecond), LaneY() - 2), Keyframe_InterpolationColour(0)) << "the marks are drawn over";
  // A collapsed lane keeps no background of its own: no pictures.
  Track(0)->flags &= ~kTrackFlagKeyframesExpanded;
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  TrackView_Paint(ctx, dc, &client, 0);
  EXPECT_NE(at(3 * kSecond), LanePictures::Colour(kKeyframeLinear, 1));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(window, screen);
  KeyframeCurvePictures_Install(before);
}

TEST_F(KeyframeLaneTest, HoveringALaneNamesTheKeyframeAndGivesItsCursor) {
  wchar_t rowName[128] = {};
  // The row's name is asked of the track, so the expected tip follows the effect's naming.
  ASSERT_TRUE(SUCCEEDED(Track_GetKeyframeRowName(Track(0), 0, nullptr, rowName, 128, nullptr)));
  wchar_t when[64] = {};
  QzNanoTimeToText(&ctx->timeFormat, 4 * kSecond, when, 64);
  const std::wstring expected = std::wstring(rowName) + L" at " + when;
  for (bool expanded : {true, false}) {
    SCOPED_TRACE(expanded ? "expanded" : "collapsed");
    if (!expanded) {
      Track(0)->flags &= ~kTrackFlagKeyframesExpanded;
      MainTimeline_InvalidateEvents(ctx);
      Pump();
    }
    // The text is cleared so that the second pass cannot succeed with the tip left over from the
    // first.
    ctx->tooltipText[0] = 0;
    Mouse(WM_MOUSEMOVE, X(4 * kSecond) + 1, LaneY());
    // The low 16 bits of the hit code hold the part and what was hit in it: 1 is a keyframe and 2
    // an empty spot of the row.
    EXPECT_EQ(ctx->hitCode & 0xffff, kPartKeyframeRow | 1u);
    EXPECT_EQ(std::wstring(ctx->tooltipText), expected);
    EXPECT_EQ(TrackView_EventAreaCursor(ctx, ctx->panes[kPaneEventArea], ctx->hitCode), IDC_SIZEWE);
    Mouse(WM_MOUSEMOVE, X(5 * kSecond + kSecond / 2), LaneY());
    EXPECT_EQ(ctx->hitCode & 0xffff, kPartKeyframeRow | 2u) << "an empty spot of the row";
    EXPECT_EQ(TrackView_EventAreaCursor(ctx, ctx->panes[kPaneEventArea], ctx->hitCode), IDC_ARROW);
    // Shift goes down after the last mouse move, and the hit code stays the same. The cursor has
    // to follow the key's present state and not that of the move.
    ScopedModifiers shift(true, false);
    EXPECT_EQ(TrackView_EventAreaCursor(ctx, ctx->panes[kPaneEventArea], ctx->hitCode), expanded ? IDC_CROSS : IDC_ARROW)
        << "Shift on an expanded row adds a keyframe";
  }
}

TEST_F(KeyframeLaneTest, AnExpandedRowHitsTheLastGlyphBeginningLeftOfThePointerACollapsedOneTheNearest) {
  // A second keyframe 3 pixels right of the one at 4 s, inside its glyph.
  Plugin()->keys.insert(Plugin()->keys.begin() + 2, KeyframeInfo{4 * kSecond + PixelTime(3), 0, 0, 0});
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  for (bool expanded : {true, false}) {
    SCOPED_TRACE(expanded ? "expanded" : "collapsed");
    if (!expanded) {
      Track(0)->flags &= ~kTrackFlagKeyframesExpanded;
      MainTimeline_InvalidateEvents(ctx);
      Pump();
    }
    // The click is 1 pixel from the keyframe at 4 s and 2 pixels from the new one. The collapsed
    // lane takes the nearer, index 1. The glyphs overlap, and on the expanded row the later one,
    // index 2, has also begun left of the pointer and wins.
    Click(X(4 * kSecond) + 1, LaneY());
    EXPECT_EQ(Selected(), (std::vector<bool>{false, !expanded, expanded, false}));
  }
}

// The menu hook is a plain function pointer and cannot carry state, so the list of items seen and
// the choice to make are globals.
std::vector<UINT> g_laneMenuItems;
UINT g_laneMenuChoice = 0;
// The lanes' menus (a keyframe's, a row's) give a letter to one item only.
UINT ChooseLaneMenu(HMENU menu) {
  for (const std::string& clash : menuletters::Clashes(menu, "keyframe lane menu")) ADD_FAILURE() << clash;
  g_laneMenuItems.clear();
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT id = GetMenuItemID(menu, i);
    // Separators report the id 0 and submenus -1, and greyed items cannot be chosen. What remains
    // is what the user could pick at the top level of the menu.
    if (id != 0 && id != static_cast<UINT>(-1) && !(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED))
      g_laneMenuItems.push_back(id);
  }
  return g_laneMenuChoice;
}

TEST_F(KeyframeLaneTest, TheRightButtonsMenuSetsTheInterpolationDeletesAddsAndExpandsAsOneStepEach) {
  UINT (*saved)(HMENU) = HostKeyframeRows_ChooseMenu;
  // With the hook in place no real menu opens, so the release can be sent directly and the whole
  // choice is done when rightClick returns.
  HostKeyframeRows_ChooseMenu = ChooseLaneMenu;
  const auto rightClick = [&](int x, int y) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, x, y);
  };
  const auto offered = [](UINT id) {
    return std::find(g_laneMenuItems.begin(), g_laneMenuItems.end(), id) != g_laneMenuItems.end();
  };
  constexpr UINT kFast = CMD_KEYFRAME_INTERPOLATION_FIRST + 3;
  struct Case {
    const char* what;
    int64_t at;
    UINT choice;
    std::vector<int64_t> times;
    std::vector<int32_t> curves;
  };
  // The middle keyframe has interpolation 3 from the start, so setting the first to 3 gives 3, 3,
  // 0, and deleting the middle one leaves 0, 0. The add case has empty lists because its time is
  // only known to a pixel and is checked on its own.
  const Case cases[] = {
      {"fast on the keyframe at 2 s", 2 * kSecond, kFast, {2 * kSecond, 4 * kSecond, 7 * kSecond}, {3, 3, 0}},
      {"delete the keyframe at 4 s", 4 * kSecond, CMD_KEYFRAME_LANE_DELETE, {2 * kSecond, 7 * kSecond}, {0, 0}},
      {"add on the row at 5.5 s", 5 * kSecond + kSecond / 2, CMD_KEYFRAME_LANE_ADD, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Stored();
    const int steps = UndoSteps();
    g_laneMenuChoice = c.choice;
    rightClick(X(c.at), LaneY());
    EXPECT_FALSE(offered(CMD_ENVELOPE_THIN)) << "video rows are not thinned";
    EXPECT_EQ(offered(CMD_KEYFRAME_LANE_DELETE), c.choice != CMD_KEYFRAME_LANE_ADD) << "delete only on a keyframe";
    EXPECT_EQ(offered(kFast), c.choice != CMD_KEYFRAME_LANE_ADD) << "the interpolations only on a keyframe";
    EXPECT_EQ(UndoSteps(), steps + 1);
    if (c.choice == CMD_KEYFRAME_LANE_ADD) {
      ASSERT_EQ(Plugin()->keys.size(), 4u);
      EXPECT_NEAR(static_cast<double>(Plugin()->keys[2].time), 5.5 * kSecond, static_cast<double>(PixelTime(1)));
    } else {
      ASSERT_EQ(Plugin()->keys.size(), c.times.size());
      for (size_t i = 0; i < c.times.size(); ++i) {
        EXPECT_EQ(Plugin()->keys[i].time, c.times[i]) << i;
        EXPECT_EQ(Plugin()->keys[i].interpolation, c.curves[i]) << i;
      }
    }
    // Each case counts on the three keyframes of SetUp, so its step is taken back before the next.
    Undo();
    ExpectSameBytes(Stored(), before);
  }
  // Collapsed lanes offer expanding them.
  Track(0)->flags &= ~kTrackFlagKeyframesExpanded;
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  // On collapsed lanes the add command opens the rows. It is also the one item that can be chosen
  // there.
  g_laneMenuChoice = CMD_KEYFRAME_LANE_ADD;
  rightClick(X(5 * kSecond + kSecond / 2), LaneY());
  EXPECT_EQ(g_laneMenuItems, std::vector<UINT>{CMD_KEYFRAME_LANE_ADD});
  EXPECT_TRUE(Track(0)->flags & kTrackFlagKeyframesExpanded);
  // The hook is global, so the real menu is put back for whatever runs next.
  HostKeyframeRows_ChooseMenu = saved;
}

TEST_F(KeyframeLaneTest, APlainClickOnARowIsTheTimelinesAShiftClickAddsAKeyframe) {
  const int steps = UndoSteps();
  // 5.5 s is an empty spot between two keyframes, so the row has nothing to select and lets the
  // click through.
  Click(X(5 * kSecond + kSecond / 2), LaneY());
  EXPECT_EQ(Plugin()->keys.size(), 3u);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_NEAR(static_cast<double>(ctx->cursor), 5.5 * kSecond, static_cast<double>(PixelTime(1)))
      << "the timeline took the click: its cursor moved there";
  // The timeline's click selects the event's track; the Shift-click's step
  // taken back leaves the project as that click left it.
  const std::string before = Stored();
  {
    ScopedModifiers shift(true, false);
    Click(X(5 * kSecond + kSecond / 2), LaneY(), MK_SHIFT);
  }
  ASSERT_EQ(Plugin()->keys.size(), 4u);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  ExpectSameBytes(Stored(), before);
  // On collapsed lanes a Shift-click expands them.
  Track(0)->flags &= ~kTrackFlagKeyframesExpanded;
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  {
    ScopedModifiers shift(true, false);
    Click(X(5 * kSecond + kSecond / 2), LaneY(), MK_SHIFT);
  }
  EXPECT_TRUE(Track(0)->flags & kTrackFlagKeyframesExpanded);
  // The first Shift-click only opened the lanes. A keyframe is added only when they are already
  // expanded.
  EXPECT_EQ(Plugin()->keys.size(), 3u);
}

}  // namespace
