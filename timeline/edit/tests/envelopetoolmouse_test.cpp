// The envelope tool on a real main timeline: presses on a drawn track
// envelope edit its points, presses elsewhere place the cursor, and the
// clipboard commands reach the envelope points through WM_COMMAND; every edit
// is one undo step whose undo gives back the stored project byte for byte.
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/envelope.h"
#include "model/core/videoeffectchain.h"
#include "model/mixer/fxenvelopes.h"
#include "model/services/fxwindows.h"
#include "timeline/edit/clipboard/envelopetool.h"
#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/edit/clipboard/pastedialogs.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventviewcommands.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/envelopes/envelopecommands.h"
#include "timeline/envelopes/envelopemenu.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/envelopes/envelopepointtext.h"
#include "model/automation/envelopevalue.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"
#include "kernel/tests/menuletters.h"

namespace strip_test_menu {
// Runs `open` (which opens a popup menu) while a chooser types the keys into it.
inline void Choose(const wchar_t* keys, const std::function<void()>& open) {
  tracklist_test::MenuChooser chooser(keys);
  open();
  EXPECT_TRUE(chooser.Chose()) << "no menu opened";
}
}  // namespace strip_test_menu

namespace edit_test {
namespace {

// The items of the next popup menu to open, read from a thread of its own,
// which then closes the menu with Escape.
class MenuReader {
 public:
  MenuReader() : thread_([this] { Run(); }) {}
  ~MenuReader() { Wait(); }
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }
  // The text of the item with the id, or "(none)" when the menu lacks it.
  std::wstring Text(UINT id) const {
    for (const auto& item : items_)
      if (item.first == id) return item.second;
    return L"(none)";
  }
  UINT DefaultItem() const { return defaultItem_; }

 private:
  void Run() {
    const DWORD deadline = GetTickCount() + kWaitMs;
    while (GetTickCount() < deadline) {
      if (HWND window = tracklist_test::OwnVisiblePopupMenu()) {
        HMENU menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
        for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
          wchar_t text[128] = {};
          GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
          items_.push_back({GetMenuItemID(menu, i), text});
        }
        defaultItem_ = GetMenuDefaultItem(menu, FALSE, 0);
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        return;
      }
      Sleep(2);
    }
  }
  static constexpr DWORD kWaitMs = 20000;
  std::vector<std::pair<UINT, std::wstring>> items_;
  UINT defaultItem_ = 0;
  std::thread thread_;
};

constexpr UINT kCmdCut = CMD_EDIT_CUT;
constexpr UINT kCmdCopy = CMD_EDIT_COPY;
constexpr UINT kCmdPaste = CMD_EDIT_PASTE;
constexpr UINT kCmdDelete = CMD_EDIT_DELETE;
constexpr UINT kCmdPasteRepeat = CMD_EDIT_PASTE_REPEAT;
constexpr UINT kCmdPasteInsert = CMD_EDIT_PASTE_INSERT;

// FX windows that only count the chain windows asked for and keep the last request.
struct FakeFxWindows : IModelFxWindows {
  HRESULT ShowTrackFx(void*, QZTRACK* track, const RECT*, int32_t, int32_t argument, int32_t, int32_t,
                      int32_t) override {
    ++shown;
    shownTrack = track;
    slot = argument;
    return S_OK;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return E_NOTIMPL; }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return E_NOTIMPL; }
  int shown = 0;
  QZTRACK* shownTrack = nullptr;
  int32_t slot = -1;
};

struct Pt {
  int64_t time;
  float value;
};

// Answers every paste dialog with OK and the values as they are.
struct OkPasteDialogs final : IPasteDialogAnswers {
  int AnswerPasteDialog(PasteDialogKind) override { return 0; }
} g_okPasteDialogs;

class EnvelopeToolTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    g_appPrefs.shownEnvelopeMask = 0xffffffffu;
    savedRepeat_ = g_pasteRepeatSettings;
  }
  void TearDown() override {
    PasteDialogs_InstallAnswers(nullptr);
    g_pasteRepeatSettings = savedRepeat_;
    if (timeline) TrackView_SetEditTool(ctx, 0);
    EnvelopeTool_ReleaseClipboard();
    MainTimelineTest::TearDown();
  }
  // Audio track 0 (and the further tracks) with a volume envelope of the points on track 0.
  Envelope* MakeWithVolume(std::vector<Pt> points, std::initializer_list<int> types = {2}) {
    MakeTimeline(types, 20 * kSecond);
    std::vector<tQZENVELOPE_PT> raw;
    for (const Pt& p : points) raw.push_back({p.time, p.value, 1, {}, 0});
    EnvelopeList* list = &Track(0)->envelopes;
    EXPECT_EQ(EnvelopeList_Add(list, 0, kEnvelopeEndless, 0.0f, 2.0f, 1.0f, kEnvVolume,
                               static_cast<int32_t>(raw.size()), raw.data()),
              S_OK);
    list->currentEnvelope = 0;
    TrackView_SetEditTool(ctx, 1);
    Repaint();
    return EnvelopeList_Find(list, kEnvVolume);
  }
  void Repaint() {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    Pump();
  }
  void Command(UINT id) {
    SendMessageW(window, WM_COMMAND, id, 0);
    Pump();
  }
  static std::vector<Pt> Points(const Envelope* e) {
    std::vector<Pt> out;
    for (int i = 0; e && i < Envelope_PointCount(e); ++i) out.push_back({Envelope_Points(e)[i].time, Envelope_Points(e)[i].value});
    return out;
  }
  static bool HasPoint(const Envelope* e, int64_t time, float value) {
    for (const Pt& p : Points(e))
      if (p.time == time && std::fabs(p.value - value) < 1e-4f) return true;
    return false;
  }
  // Runs an edit that must be one undo step; undo must give back the stored project.
  void ExpectOneStep(const std::function<void()>& edit, const std::function<void()>& check) {
    const std::string before = Stored();
    const int steps = UndoSteps();
    edit();
    check();
    ASSERT_EQ(UndoSteps(), steps + 1);
    Undo();
    Pump();
    EXPECT_TRUE(Stored() == before) << "undo did not restore the stored project";
  }
  EnvelopeList* List(int track = 0) { return &Track(track)->envelopes; }
  int YOf(const Envelope* e, float value) { return EnvelopeList_ValueToY(List(), e, value); }
  // The popup menu a right click at (x, y) opens, read, checked and closed
  // with Escape: closing it is no undo step.
  void ExpectRightClickMenu(int x, int y, const std::function<void(const MenuReader&)>& check) {
    const int steps = UndoSteps();
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    {
      MenuReader reader;
      Mouse(WM_RBUTTONUP, x, y);
      Pump();
      reader.Wait();
      check(reader);
    }
    EXPECT_EQ(UndoSteps(), steps) << "closing the menu changes nothing";
  }

 private:
  PasteRepeatSettings savedRepeat_;
};

TEST_F(EnvelopeToolTest, TheTimelineDrawsTrackEnvelopesOverTheirRows) {
  Envelope* e = MakeWithVolume({{0, 1.0f}, {3 * kSecond, 0.4f}, {6 * kSecond, 1.6f}, {12 * kSecond, 1.0f}}, {2, 3});
  AddEvent(1, 2 * kSecond, 4 * kSecond);
  MainTimeline_InvalidateEvents(ctx);
  Repaint();
  const std::vector<uint32_t> pixels = Capture(window, L"-envelope");
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * kStripWidth + x]; };
  // Between the last two points the line is flat at 1.0: drawn there, not a few pixels away.
  const int x = X(15 * kSecond), y = YOf(e, 1.0f);
  ASSERT_GT(y, 4);
  bool drawn = false;
  for (int dy = -1; dy <= 1; ++dy) drawn = drawn || at(x, y + dy) != at(x, y - 6);
  EXPECT_TRUE(drawn) << "no envelope line at the flat stretch";
  EXPECT_EQ(at(x, y - 6), at(x, y - 8)) << "the row away from the line is plain";
}

// Hovering a drawn envelope with the normal tool shows the tooltip window: a
// point tells its label, time and value, the line between points the
// envelope's name; the row away from the line shows none.
TEST_F(EnvelopeToolTest, HoveringAShownEnvelopeTellsItsPointsValueAndItsName) {
  Envelope* e = MakeWithVolume({{0, 1.0f}, {5 * kSecond, 0.5f}, {10 * kSecond, 1.0f}});
  ASSERT_NE(e, nullptr);
  TrackView_SetEditTool(ctx, 0);
  ctx->timeFormat.timeFormat = kTimeFormatTime;
  Repaint();
  wchar_t time[64] = {};
  QzNanoTimeToText(&ctx->timeFormat, 5 * kSecond, time, 64);
  const int y = YOf(e, 1.0f);
  const struct {
    const char* name;
    int x, y;
    std::wstring tip;  // empty: no tooltip
  } cases[] = {
      {"point", X(5 * kSecond), YOf(e, 0.5f), std::wstring(L"Volume at ") + time + L" is -6.0 dB"},
      {"line", X(15 * kSecond), y, L"Volume"},
      {"off the line", X(15 * kSecond), y - 15, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tip.empty()) {
      strip_input::MovePointer(window, c.x, c.y);
      EXPECT_EQ(strip_input::VisibleToolTip(), nullptr);
    } else {
      EXPECT_EQ(strip_input::HoverToolTipText(window, c.x, c.y), c.tip);
    }
    EXPECT_EQ((ctx->state & kStateHitWantsTooltip) != 0, !c.tip.empty());
  }
  EXPECT_EQ(Points(e).size(), 3u) << "hovering edits nothing";
}

// The hit test names the shown envelope under the pointer: a point or the
// line of the row's envelope, of an event's own, and of a video event's
// transition progress on either side; the tooltip tells the point's value,
// the cursor is the envelope editor's, and media dropped there land on the
// row or the event. Away from the lines the event's own parts come back.
TEST_F(EnvelopeToolTest, TheHitTestNamesTheShownEnvelopeUnderThePointer) {
  MakeWithVolume({{0, 0.5f}}, {2, 2, 3});
  QZEVENT* clip = AddEvent(1, 2 * kSecond, 6 * kSecond);
  QZEVENT* picture = AddEvent(2, 1 * kSecond, 8 * kSecond);
  ASSERT_TRUE(clip && picture);
  const tQZENVELOPE_PT ramp[] = {{0, 0.25f, 1, {}, 0}, {6 * kSecond, 1.0f, 1, {}, 0}};
  ASSERT_EQ(EnvelopeList_Add(&clip->envelopes, clip->start, clip->length, 0.0f, 2.0f, 1.0f, kEnvVolume, 2, ramp), S_OK);
  const tQZENVELOPE_PT progress[] = {{0, 0.0f, 1, {}, 0}, {1000000, 1.0f, 1, {}, 0}};
  picture->fade.fadeIn = picture->fade.fadeOut = 2 * kSecond;
  picture->video.fadeInChain = new CVideoEffectChain();
  picture->video.fadeOutChain = new CVideoEffectChain();
  for (EnvelopeList& side : picture->video.transitionEnvelopes)
    ASSERT_EQ(EnvelopeList_Add(&side, 0, 1000000, 0.0f, 1.0f, 0.0f, kKeyTransitionProgress, 2, progress), S_OK);
  TrackView_SetEditTool(ctx, 0);
  MainTimeline_InvalidateEvents(ctx);
  Repaint();
  auto pointOf = [](EnvelopeList* list, int32_t index) {
    POINT p{};
    EnvelopeList_PointToPixel(list, EnvelopeList_At(list, 0), index, reinterpret_cast<int*>(&p.x),
                              reinterpret_cast<int*>(&p.y), TRUE);
    return p;
  };
  auto midway = [&](EnvelopeList* list) {
    const POINT a = pointOf(list, 0), b = pointOf(list, 1);
    return POINT{(a.x + b.x) / 2, (a.y + b.y) / 2};
  };
  const POINT rowLine = {X(6 * kSecond), EnvelopeList_ValueToY(List(0), EnvelopeList_At(List(0), 0), 0.5f)};
  const struct {
    const char* name;
    POINT at;
    uint32_t part;  // 0: not an envelope part
    int dropKind;
  } cases[] = {
      {"row's line", rowLine, kPartTrackEnvelope | kEnvelopeHitSegment, 2},
      {"event's point", pointOf(&clip->envelopes, 1), kPartEventEnvelope | kEnvelopeHitPoint, 3},
      {"event's line", midway(&clip->envelopes), kPartEventEnvelope | kEnvelopeHitSegment, 3},
      {"transition in", pointOf(&picture->video.transitionEnvelopes[0], 1),
       kPartTransitionInEnvelope | kEnvelopeHitPoint, 3},
      {"transition out", midway(&picture->video.transitionEnvelopes[1]),
       kPartTransitionOutEnvelope | kEnvelopeHitSegment, 3},
      {"event body", {X(5 * kSecond), RowY(2) - 1}, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mouse(WM_MOUSEMOVE, c.at.x, c.at.y);
    const uint32_t part = ctx->hitCode & 0xffff;
    EXPECT_EQ(TrackView_DropEventAreaKind(part), c.dropKind);
    if (!c.part) {
      EXPECT_EQ(part & kPartClassMask, 0u);
      continue;
    }
    EXPECT_EQ(part, c.part) << std::hex << part;
    EXPECT_TRUE(ctx->state & kStateHitWantsTooltip);
    EXPECT_NE(ctx->tooltipText[0], 0);
  }
  EXPECT_EQ(TrackView_GetHitRecord(ctx)->event, picture);
  // A transition's point tells its time on the timeline: the end of the fade-in.
  const POINT end = pointOf(&picture->video.transitionEnvelopes[0], 1);
  Mouse(WM_MOUSEMOVE, end.x, end.y);
  wchar_t time[64] = {};
  QzNanoTimeToText(&ctx->timeFormat, picture->start + picture->fade.fadeIn, time, 64);
  EXPECT_EQ(std::wstring(ctx->tooltipText), std::wstring(L"Transition progress at ") + time + L" is 100%");
}

// An envelope the view hides is no hit, though its list keeps the place it
// was last drawn at: the tracks' and the events' switches each hide their own.
TEST_F(EnvelopeToolTest, AnEnvelopeTheViewHidesTakesNoHit) {
  MakeWithVolume({{0, 0.5f}}, {2, 2});
  QZEVENT* clip = AddEvent(1, 2 * kSecond, 6 * kSecond);
  ASSERT_NE(clip, nullptr);
  const tQZENVELOPE_PT ramp[] = {{0, 0.25f, 1, {}, 0}, {6 * kSecond, 1.0f, 1, {}, 0}};
  ASSERT_EQ(EnvelopeList_Add(&clip->envelopes, clip->start, clip->length, 0.0f, 2.0f, 1.0f, kEnvVolume, 2, ramp), S_OK);
  TrackView_SetEditTool(ctx, 0);
  MainTimeline_InvalidateEvents(ctx);
  Repaint();  // drawn once with both shown
  POINT point{};
  EnvelopeList_PointToPixel(&clip->envelopes, EnvelopeList_At(&clip->envelopes, 0), 1, reinterpret_cast<int*>(&point.x),
                            reinterpret_cast<int*>(&point.y), TRUE);
  const POINT rowLine = {X(6 * kSecond), EnvelopeList_ValueToY(List(0), EnvelopeList_At(List(0), 0), 0.5f)};
  const struct {
    const char* name;
    int32_t trackShown, eventShown;
  } cases[] = {{"both shown", 1, 1}, {"events' hidden", 1, 0}, {"tracks' hidden", 0, 1}, {"both hidden", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.editing.showEnvelopes = c.trackShown;
    g_appPrefs.editing.showEventEnvelopes = c.eventShown;
    Mouse(WM_MOUSEMOVE, rowLine.x, rowLine.y);
    EXPECT_EQ((ctx->hitCode & kPartClassMask) == kPartTrackEnvelope, c.trackShown != 0);
    Mouse(WM_MOUSEMOVE, point.x, point.y);
    EXPECT_EQ((ctx->hitCode & kPartClassMask) == kPartEventEnvelope, c.eventShown != 0);
  }
  g_appPrefs.editing.showEnvelopes = g_appPrefs.editing.showEventEnvelopes = 1;
}

// A press on a transition's progress line with the normal tool edits it as
// one undo step, leaving the event where it is.
TEST_F(EnvelopeToolTest, TheNormalToolDragsATransitionsProgressLine) {
  MakeTimeline({3}, 20 * kSecond);
  QZEVENT* picture = AddEvent(0, 1 * kSecond, 8 * kSecond);
  ASSERT_NE(picture, nullptr);
  const tQZENVELOPE_PT progress[] = {{0, 0.25f, 1, {}, 0}, {1000000, 0.75f, 1, {}, 0}};
  picture->fade.fadeIn = 4 * kSecond;
  picture->video.fadeInChain = new CVideoEffectChain();
  EnvelopeList* list = &picture->video.transitionEnvelopes[0];
  ASSERT_EQ(EnvelopeList_Add(list, 0, 1000000, 0.0f, 1.0f, 0.0f, kKeyTransitionProgress, 2, progress), S_OK);
  TrackView_SetEditTool(ctx, 0);
  MainTimeline_InvalidateEvents(ctx);
  Repaint();
  // The middle of its line, dragged down.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  EnvelopeList_PointToPixel(list, EnvelopeList_At(list, 0), 0, &x0, &y0, TRUE);
  EnvelopeList_PointToPixel(list, EnvelopeList_At(list, 0), 1, &x1, &y1, TRUE);
  const int x = (x0 + x1) / 2, y = (y0 + y1) / 2;
  Mouse(WM_MOUSEMOVE, x, y);
  ASSERT_EQ(ctx->hitCode & 0xffff, kPartTransitionInEnvelope | kEnvelopeHitSegment);
  ExpectOneStep([&] { Drag(x, y, x, y + 15); },
                [&] {
                  const tQZENVELOPE_PT* p = Envelope_Points(EnvelopeList_At(list, 0));
                  EXPECT_LT(p[0].value, 0.25f);
                  EXPECT_LT(p[1].value, 0.75f);
                  EXPECT_EQ(picture->start, 1 * kSecond);
                  EXPECT_EQ(picture->track, Track(0));
                });
}

// The labels by the envelope's kind: sends take their bus letter or number,
// a plug-in's volume or pan reads as volume or pan, kinds without a label
// give the value alone and unknown kinds no text; an envelope that runs with
// an event tells the point's time on the timeline.
TEST(EnvelopePointText, EachKindOfEnvelopeHasItsLabel) {
  constexpr int64_t kSec = 10000000;
  const struct {
    const char* name;
    int32_t key;
    uint32_t flags;
    bool point;
    const wchar_t* label;  // null: no text at all
  } cases[] = {
      {"volume point", kEnvVolume, 0, true, L"Volume at"},
      {"volume line", kEnvVolume, 0, false, L"Volume"},
      {"pan point", kEnvPan, 0, true, L"Pan at"},
      {"bus A send", 3, 0, true, L"Bus A send at"},
      {"bus C send line", 5, 0, false, L"Bus C send"},
      {"FX send 2", 65, 0, true, L"FX send 2 at"},
      {"plug-in volume", 350, 0x40, true, L"Volume at"},
      {"plug-in pan", 350, 0x80, true, L"Pan at"},
      {"unlabelled kind", 250, 0, true, L""},
      {"unknown kind", 500, 0, true, nullptr},
  };
  EnvelopeList list{};
  list.start = 2 * kSec;
  list.length = 4 * kSec;
  list.displayLength = 8 * kSec;  // runs with an event played at half speed
  const QZTIMESETTINGS format{};
  wchar_t time[64] = {};
  QzNanoTimeToText(&format, 4 * kSec, time, 64);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Envelope* e = nullptr;
    ASSERT_EQ(Envelope_Create(&e, 0.0f, 2.0f, 1.0f, c.key, 0, nullptr), S_OK);
    e->flags |= c.flags;
    const tQZENVELOPE_PT p{kSec, 0.5f, 1, {}, 0};
    wchar_t text[256] = {};
    const int n = TrackView_EnvelopePointText(&list, e, c.point ? &p : nullptr, text, 256);
    wchar_t value[128] = {};
    Envelope_FormatValue(e, 0.5f, value, 128);
    Envelope_Destroy(e);
    if (!c.label) {
      EXPECT_EQ(n, 0);
      continue;
    }
    std::wstring expected = c.label;
    if (c.point) expected = (expected.empty() ? L"" : expected + L" " + time + L" ") + L"is " + value;
    EXPECT_EQ(std::wstring(text), expected);
    EXPECT_EQ(n, static_cast<int>(expected.size()));
  }
}

TEST_F(EnvelopeToolTest, DraggingAPointOfTheDrawnEnvelopeIsOneUndoStep) {
  Envelope* e = MakeWithVolume({{0, 1.0f}, {5 * kSecond, 1.0f}, {10 * kSecond, 1.0f}});
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(List()->viewServices, &EnvelopeTool_Services(ctx)->view) << "the timeline did not draw the envelope";
  const int x = X(5 * kSecond), y = YOf(e, 1.0f);
  ExpectOneStep([&] { Drag(x, y, x, y + 20); },
                [&] {
                  const std::vector<Pt> p = Points(EnvelopeList_Find(List(), kEnvVolume));
                  ASSERT_EQ(p.size(), 3u);
                  EXPECT_EQ(p[1].time, 5 * kSecond);
                  EXPECT_LT(p[1].value, 1.0f);
                  EXPECT_EQ(p[0].value, 1.0f);
                  EXPECT_EQ(p[2].value, 1.0f);
                });
}

// While a point is dragged its value shows in a tooltip under it; the tip
// goes when the button is let go.
TEST_F(EnvelopeToolTest, ADraggedPointShowsItsValueUntilLetGo) {
  Envelope* e = MakeWithVolume({{0, 1.0f}, {5 * kSecond, 1.0f}, {10 * kSecond, 1.0f}});
  ASSERT_NE(e, nullptr);
  const int x = X(5 * kSecond), y = YOf(e, 1.0f);
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  for (int step = 1; step <= 4; ++step) Mouse(WM_MOUSEMOVE, x, y + 5 * step, MK_LBUTTON);
  HWND tip = strip_input::VisibleToolTip();
  ASSERT_NE(tip, nullptr) << "no value tip while dragging";
  wchar_t text[128] = {};
  GetWindowTextW(tip, text, 128);
  wchar_t expected[128] = {};
  tQZENVELOPE_PT point = Envelope_Points(EnvelopeList_Find(List(), kEnvVolume))[1];
  ASSERT_GT(TrackView_EnvelopePointText(List(), EnvelopeList_Find(List(), kEnvVolume), &point, expected, 128), 0);
  EXPECT_STREQ(text, expected);
  Mouse(WM_LBUTTONUP, x, y + 20);
  EXPECT_EQ(strip_input::VisibleToolTip(), nullptr);
}

// The point's and the line's menus give every item of a popup (and of its
// submenus) a letter of its own.
TEST_F(EnvelopeToolTest, EachPopupsItemsOfThePointAndLineMenusHaveLettersOfTheirOwn) {
  Envelope* e = MakeWithVolume({{0, 1.0f}, {5 * kSecond, 1.0f}, {10 * kSecond, 1.0f}});
  const int y = YOf(e, 1.0f);
  const struct {
    const char* name;
    int x;
  } spots[] = {{"point", X(5 * kSecond)}, {"line", X(7 * kSecond)}};
  for (const auto& spot : spots) {
    EnvelopeMenuKind kind = kEnvelopeMenuNone;
    int32_t target = -1;
    HMENU menu = EnvelopeList_BuildContextMenu(List(), spot.x, y, &kind, &target);
    ASSERT_NE(menu, nullptr) << spot.name;
    for (const std::string& clash : menuletters::Clashes(menu, spot.name)) ADD_FAILURE() << clash;
    DestroyMenu(menu);
  }
}


TEST_F(EnvelopeToolTest, TheRightButtonMenuOfAPointRunsItsCommandAsOneUndoStep) {
  Envelope* e = MakeWithVolume({{0, 1.0f}, {5 * kSecond, 1.0f}, {10 * kSecond, 1.0f}});
  const int x = X(5 * kSecond), y = YOf(e, 1.0f);
  // The menus the click finds: the point menu on a point, the line menu between points, none off the line.
  struct Case {
    int x, y;
    EnvelopeMenuKind kind;
  } cases[] = {{x, y, kEnvelopeMenuPoint}, {X(7 * kSecond), y, kEnvelopeMenuLine}, {X(7 * kSecond), y - 15, kEnvelopeMenuNone}};
  for (const Case& c : cases) {
    EnvelopeMenuKind kind = kEnvelopeMenuNone;
    int32_t target = -1;
    HMENU menu = EnvelopeList_BuildContextMenu(List(), c.x, c.y, &kind, &target);
    EXPECT_EQ(kind, c.kind) << c.x << "," << c.y;
    if (menu) DestroyMenu(menu);
  }
  ExpectOneStep(
      [&] {
        Mouse(WM_MOUSEMOVE, x, y);
        Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
        strip_test_menu::Choose(L"6", [&] { Mouse(WM_RBUTTONUP, x, y); });
      },
      [&] {
        const std::vector<Pt> p = Points(EnvelopeList_Find(List(), kEnvVolume));
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[1].value, 2.0f) << "set to the maximum";
        EXPECT_EQ(p[0].value, 1.0f);
      });
}

TEST_F(EnvelopeToolTest, ThePointMenuNamesItsValueItemsAfterTheEnvelopeRange) {
  // The mute envelope's default is its maximum, so it offers no maximum item.
  struct Case {
    const char* name;
    int32_t key;
    float minimum, maximum, byDefault;
    const wchar_t *toMinimum, *toMaximum, *toDefault;
  } cases[] = {
      {"volume", kEnvVolume, 0.0f, 2.0f, 1.0f, L"Set to -&Inf dB", L"Set to &6.0 dB", L"Set to &0.0 dB"},
      {"mute", kEnvMute, 0.0f, 1.0f, 1.0f, L"Set to &Muted", L"(none)", L"Set to &Not Muted"},
  };
  MakeTimeline({2}, 20 * kSecond);
  TrackView_SetEditTool(ctx, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvelopeList* list = List();
    tQZENVELOPE_PT raw[] = {{0, c.byDefault, 1, {}, 0}, {5 * kSecond, c.byDefault, 1, {}, 0}};
    ASSERT_EQ(EnvelopeList_Add(list, 0, kEnvelopeEndless, c.minimum, c.maximum, c.byDefault, c.key, 2, raw), S_OK);
    list->currentEnvelope = 0;
    Repaint();
    Envelope* e = EnvelopeList_Find(list, c.key);
    const int x = X(5 * kSecond), y = YOf(e, c.byDefault);
    ExpectRightClickMenu(x, y, [&](const MenuReader& reader) {
      EXPECT_EQ(reader.Text(kCmdEnvelopeMinimum), c.toMinimum);
      EXPECT_EQ(reader.Text(kCmdEnvelopeMaximum), c.toMaximum);
      EXPECT_EQ(reader.Text(kCmdEnvelopeDefault), c.toDefault);
      EXPECT_EQ(reader.DefaultItem(), kCmdEnvelopeDefault);
    });
    EnvelopeList_Remove(list, nullptr, c.key);
  }
}

// Flip and thin work on the selected points, or without them on the points
// in the time selection, and all points only without either: the line menu
// names what they will change.
TEST_F(EnvelopeToolTest, TheLineMenuNamesTheRangeFlipAndThinWorkOn) {
  struct Case {
    const char* what;
    int64_t selectionStart, selectionLength;  // the time selection (length 0: none)
    int32_t runFirst, runCount;               // the selected points (-1: none)
    const wchar_t *selectAll, *flip, *thin;
  } cases[] = {
      {"neither", 0, 0, -1, 0, L"Sele&ct All", L"Flip All Poi&nts", L"Thin All Poin&ts"},
      {"a time selection", 1 * kSecond, 4 * kSecond, -1, 0, L"Sele&ct All", L"Flip Selected Points",
       L"Thin Selected Points"},
      {"selected points", 0, 0, 1, 2, L"Sele&ct None", L"Flip Selected Points", L"Thin Selected Points"},
  };
  Envelope* e = MakeWithVolume({{0, 1.0f}, {2 * kSecond, 0.5f}, {4 * kSecond, 1.5f}, {8 * kSecond, 1.0f}});
  // The line between the last two points, away from them.
  const int64_t at = 7 * kSecond;
  const int x = X(at), y = YOf(e, 1.0f + 0.5f * (8 - 7) / 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrackView_SetEditTool(ctx, 0);
    TrackView_SetSelection(ctx, c.selectionStart, c.selectionLength);
    List()->selectedFirst = c.runFirst;
    List()->selectedCount = c.runCount;
    Repaint();
    ExpectRightClickMenu(x, y, [&](const MenuReader& reader) {
      EXPECT_EQ(reader.Text(kCmdEnvelopeSelectAll), c.selectAll);
      EXPECT_EQ(reader.Text(kCmdEnvelopeFlip), c.flip);
      EXPECT_EQ(reader.Text(kCmdEnvelopeThin), c.thin);
      EXPECT_EQ(reader.DefaultItem(), kCmdEnvelopeAddPoint) << "the menu of the line";
    });
  }
}

TEST_F(EnvelopeToolTest, ThePropertiesOfAnEffectPointMoveTheCursorAndShowItsEffect) {
  struct Case {
    int32_t key, slot;
    int64_t time;
  } cases[] = {{301, 2, 5 * kSecond}, {315, 0, 8 * kSecond}};
  MakeTimeline({2}, 20 * kSecond);
  TrackView_SetEditTool(ctx, 1);
  IModelFxWindows* saved = ModelServices_GetFxWindows();
  FakeFxWindows fake;
  ModelServices_SetFxWindows(&fake);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EnvelopeList* list = List();
    tQZENVELOPE_PT raw[] = {{0, 0.5f, 1, {}, 0}, {c.time, 0.5f, 1, {}, 0}};
    ASSERT_EQ(EnvelopeList_Add(list, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.5f, c.key, 2, raw), S_OK);
    Envelope* e = EnvelopeList_Find(list, c.key);
    e->effectSlot = c.slot;
    e->paramType = 1;
    EnvelopeList_SetShownLane(list, c.key);
    list->currentEnvelope = 0;
    Repaint();
    TrackView_MoveCursor(ctx, 0, 0);
    fake = FakeFxWindows();
    const int x = X(c.time), y = YOf(e, 0.5f);
    const int steps = UndoSteps();
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    strip_test_menu::Choose(L"p", [&] { Mouse(WM_RBUTTONUP, x, y); });
    EXPECT_EQ(TrackView_GetCursorTime(ctx), c.time);
    EXPECT_EQ(fake.shown, 1);
    EXPECT_EQ(fake.shownTrack, Track(0));
    EXPECT_EQ(fake.slot, c.slot);
    EXPECT_EQ(UndoSteps(), steps) << "showing the effect is no edit";
    EXPECT_TRUE(HasPoint(e, c.time, 0.5f) && Envelope_PointCount(e) == 2) << "the points stay as they were";
    EnvelopeList_Remove(list, nullptr, c.key);
  }
  ModelServices_SetFxWindows(saved);
}

TEST_F(EnvelopeToolTest, APressAwayFromTheEnvelopePlacesTheCursorAndEditsNothing) {
  Envelope* e = MakeWithVolume({{0, 1.0f}});
  const std::string before = Stored();
  const int lineY = YOf(e, 1.0f);
  TrackRowLayout layout{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &layout));
  const int y = lineY - 12 > layout.eventArea.top ? lineY - 12 : lineY + 12;
  Click(X(3 * kSecond), y);
  EXPECT_NEAR(static_cast<double>(ctx->cursor), 3.0 * kSecond, static_cast<double>(PixelTime(1)));
  EXPECT_EQ(UndoSteps(), 0);
  EXPECT_TRUE(Stored() == before);
  EXPECT_EQ(TrackView_GetCurrentEnvelopeList(ctx), List()) << "the row's list becomes the tool's";
}

TEST_F(EnvelopeToolTest, CopyAndThePastesPlaceThePointsAsOneUndoStepEach) {
  MakeWithVolume({{0, 1.0f}, {2 * kSecond, 0.5f}, {4 * kSecond, 1.5f}, {19 * kSecond, 1.0f}});
  ctx->focusTrack = 0;
  TrackView_SetCurrentEnvelopeList(ctx, List());
  TrackView_SetSelection(ctx, 1 * kSecond, 4 * kSecond);
  Command(kCmdCopy);
  EXPECT_EQ(UndoSteps(), 0) << "a copy changes nothing";
  struct Case {
    UINT command;
    int copies;
  } cases[] = {{kCmdPaste, 1}, {kCmdPasteInsert, 1}, {kCmdPasteRepeat, 3}};
  PasteDialogs_InstallAnswers(&g_okPasteDialogs);
  g_pasteRepeatSettings.count = 3;
  g_pasteRepeatSettings.evenSpacing = 1;  // seamless
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TrackView_SetSelection(ctx, 5 * kSecond, 0);
    ExpectOneStep([&] { Command(c.command); },
                  [&] {
                    const Envelope* v = EnvelopeList_Find(List(), kEnvVolume);
                    for (int k = 0; k < c.copies; ++k) {
                      EXPECT_TRUE(HasPoint(v, 6 * kSecond + k * 4 * kSecond, 0.5f)) << k;
                      EXPECT_TRUE(HasPoint(v, 8 * kSecond + k * 4 * kSecond, 1.5f)) << k;
                    }
                    EXPECT_EQ(ctx->cursor, 5 * kSecond + c.copies * 4 * kSecond) << "the cursor moves past the paste";
                  });
  }
}

// While the strip owns the Windows clipboard its paste takes the points it
// holds itself, unless "Always use windows clipboard" is set: then what the
// Windows clipboard holds is read, even when the strip placed it.
TEST_F(EnvelopeToolTest, TheWindowsClipboardSwitchChoosesWhatThePasteReads) {
  MakeWithVolume({{0, 1.0f}, {2 * kSecond, 0.5f}, {4 * kSecond, 1.5f}, {19 * kSecond, 1.0f}});
  ctx->focusTrack = 0;
  TrackView_SetCurrentEnvelopeList(ctx, List());
  TrackView_SetSelection(ctx, 1 * kSecond, 4 * kSecond);
  Command(kCmdCopy);  // the strip holds the points of 1..5 s
  // The Windows clipboard, still owned by the strip's window, gets the
  // points of 3..5 s only.
  tQZLIST* other = nullptr;
  ASSERT_EQ(EventClipboard_CreateList(&other), S_OK);
  ASSERT_EQ(EnvelopePoints_Copy(List(), 3 * kSecond, 2 * kSecond, other, FALSE), S_OK);
  ASSERT_EQ(EventClipboard_Render(window, other, 0), S_OK);
  EventClipboard_DestroyList(other);
  ASSERT_EQ(GetClipboardOwner(), window);
  const int32_t saved = g_appPrefs.editing.alwaysUseWindowsClipboard;
  struct Case {
    const char* name;
    int32_t always;
    float valueAt11;  // the strip's points give 0.5 at 11 s, the Windows clipboard's 1.5
  };
  const Case cases[] = {{"the strip's own points", 0, 0.5f}, {"the windows clipboard's points", 1, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.editing.alwaysUseWindowsClipboard = c.always;
    TrackView_SetSelection(ctx, 10 * kSecond, 0);
    ExpectOneStep([&] { Command(kCmdPaste); },
                  [&] { EXPECT_TRUE(HasPoint(EnvelopeList_Find(List(), kEnvVolume), 11 * kSecond, c.valueAt11)); });
  }
  g_appPrefs.editing.alwaysUseWindowsClipboard = saved;
  // The Windows clipboard is left empty, as later tests expect it.
  ASSERT_TRUE(OpenClipboard(window));
  EmptyClipboard();
  CloseClipboard();
}

TEST_F(EnvelopeToolTest, PastingOntoAVideoTrackAddsACompositeLevelEnvelopeInItsRange) {
  MakeWithVolume({{0, 1.0f}, {2 * kSecond, 0.5f}, {4 * kSecond, 1.5f}}, {2, 3});
  TrackView_SetCurrentEnvelopeList(ctx, List());
  TrackView_SetSelection(ctx, 1 * kSecond, 4 * kSecond);
  Command(kCmdCopy);
  ctx->focusTrack = 1;
  TrackView_SetSelection(ctx, 10 * kSecond, 0);
  const int steps = UndoSteps();
  Command(kCmdPaste);
  const Envelope* level = EnvelopeList_Find(List(1), 29);
  ASSERT_NE(level, nullptr);
  // 0..2 mapped into 0..1.
  EXPECT_TRUE(HasPoint(level, 11 * kSecond, 0.25f));
  EXPECT_TRUE(HasPoint(level, 13 * kSecond, 0.75f));
  EXPECT_EQ(UndoSteps(), steps + 2) << "adding the envelope and pasting are a step each";
}

TEST_F(EnvelopeToolTest, CutAndDeleteRemoveThePointsOfTheSelection) {
  MakeWithVolume({{0, 1.0f}, {2 * kSecond, 0.5f}, {4 * kSecond, 1.5f}, {8 * kSecond, 1.0f}});
  TrackView_SetCurrentEnvelopeList(ctx, List());
  for (UINT command : {kCmdCut, kCmdDelete}) {
    SCOPED_TRACE(command);
    TrackView_SetSelection(ctx, 1 * kSecond, 4 * kSecond);
    ExpectOneStep([&] { Command(command); },
                  [&] {
                    const Envelope* v = EnvelopeList_Find(List(), kEnvVolume);
                    EXPECT_FALSE(HasPoint(v, 2 * kSecond, 0.5f));
                    EXPECT_FALSE(HasPoint(v, 4 * kSecond, 1.5f));
                    EXPECT_TRUE(HasPoint(v, 8 * kSecond, 1.0f));
                  });
  }
}

TEST_F(EnvelopeToolTest, CopyWithoutASelectionLeavesTheClipboardAlone) {
  MakeWithVolume({{0, 1.0f}, {2 * kSecond, 0.5f}});
  TrackView_SetCurrentEnvelopeList(ctx, List());
  TrackView_SetSelection(ctx, 1 * kSecond, 0);
  EXPECT_EQ(TrackView_EnvelopePointsCopy(ctx, FALSE), S_FALSE);
  EXPECT_EQ(SendMessageW(window, 32514, 0, 0), 0) << "copy is not offered";
}

TEST_F(EnvelopeToolTest, LeavingTheToolClearsThePointSelection) {
  MakeWithVolume({{0, 1.0f}, {2 * kSecond, 0.5f}, {4 * kSecond, 1.5f}});
  TrackView_SetCurrentEnvelopeList(ctx, List());
  TrackView_SetSelection(ctx, 1 * kSecond, 4 * kSecond);
  TrackView_SyncPointSelection(ctx);
  EXPECT_EQ(List()->selectedCount, 2);
  TrackView_SetEditTool(ctx, 0);
  EXPECT_EQ(List()->selectedCount, 0);
  EXPECT_EQ(TrackView_GetCurrentEnvelopeList(ctx), nullptr);
}

TEST_F(EnvelopeToolTest, AClickAwayFromTheEnvelopeSelectsTheEventUnderIt) {
  Envelope* e = MakeWithVolume({{0, 1.0f}}, {2, 2});
  QZEVENT* first = AddEvent(0, 2 * kSecond, 4 * kSecond);
  QZEVENT* second = AddEvent(1, 8 * kSecond, 4 * kSecond);
  MainTimeline_InvalidateEvents(ctx);
  Repaint();
  const int lineY = YOf(e, 1.0f);
  TrackRowLayout layout{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &layout));
  const int y = lineY - 12 > layout.eventArea.top ? lineY - 12 : lineY + 12;
  struct Case {
    const char* name;
    int x, y;
    WPARAM keys;
    bool firstSelected, secondSelected;
  };
  const Case cases[] = {
      {"a click on an event selects only it", X(3 * kSecond), y, 0, true, false},
      {"a click on another event moves the selection", X(9 * kSecond), RowY(1), 0, false, true},
      {"ctrl adds the clicked event", X(3 * kSecond), y, MK_CONTROL, true, true},
      {"ctrl again takes it out", X(3 * kSecond), y, MK_CONTROL, false, true},
  };
  for (const Case& c : cases) {
    Click(c.x, c.y, c.keys);
    EXPECT_EQ((first->flags & kEventSelected) != 0, c.firstSelected) << c.name;
    EXPECT_EQ((second->flags & kEventSelected) != 0, c.secondSelected) << c.name;
  }
  EXPECT_EQ(UndoSteps(), 0);
  EXPECT_EQ(Points(e).size(), 1u);
}

// Choosing a track (or an event) for the envelope tool makes its envelope
// list the tool's, with the points inside the time selection selected; with
// another tool nothing happens.
TEST_F(EnvelopeToolTest, ChoosingATrackOrAnEventSelectsItsPointsInTheTimeSelection) {
  MakeWithVolume({{0, 1.0f}}, {2, 2});
  const std::vector<tQZENVELOPE_PT> raw = {
      {0, 1.0f, 1, {}, 0}, {2 * kSecond, 0.5f, 1, {}, 0}, {4 * kSecond, 1.5f, 1, {}, 0}, {6 * kSecond, 1.0f, 1, {}, 0}};
  ASSERT_EQ(EnvelopeList_Add(List(1), 0, kEnvelopeEndless, 0.0f, 2.0f, 1.0f, kEnvVolume, 4, raw.data()), S_OK);
  List(1)->currentEnvelope = 0;
  Repaint();
  TrackView_SetSelection(ctx, 1 * kSecond, 4 * kSecond);
  TrackView_SetEditTool(ctx, 0);
  TrackView_SelectTrackEnvelopePoints(ctx, Track(1));
  EXPECT_EQ(List(1)->selectedCount, 0) << "not with the normal tool";
  TrackView_SetEditTool(ctx, 1);
  Repaint();
  TrackView_SelectTrackEnvelopePoints(ctx, Track(1));
  EXPECT_EQ(TrackView_GetCurrentEnvelopeList(ctx), List(1));
  EXPECT_EQ(ctx->focusTrack, 1);
  EXPECT_EQ(List(1)->selectedFirst, 1);
  EXPECT_EQ(List(1)->selectedCount, 2);
  // An event without envelopes leaves no list of its own; the other list loses its points.
  QZEVENT* event = AddEvent(0, 2 * kSecond, 2 * kSecond);
  TrackView_SelectEventEnvelopePoints(ctx, event);
  EXPECT_EQ(ctx->focusTrack, 0);
  EXPECT_EQ(List(1)->selectedCount, 0);
  EXPECT_EQ(UndoSteps(), 0);
}

// With the normal tool the shown line is edited as with the envelope tool:
// a line dragged past the top of the row goes to the envelope's highest value
// as one undo step, a double click on it adds a point, and presses away from
// it still move events and draw time selections.
TEST_F(EnvelopeToolTest, TheNormalToolDragsTheLineAndLeavesOtherPressesToTheEvents) {
  Envelope* e = MakeWithVolume({{0, 1.0f}, {10 * kSecond, 1.0f}});
  QZEVENT* event = AddEvent(0, 2 * kSecond, 2 * kSecond);
  TrackView_SetEditTool(ctx, 0);
  MainTimeline_InvalidateEvents(ctx);
  Repaint();
  ASSERT_EQ(List()->viewServices, &EnvelopeTool_Services(ctx)->view) << "the timeline did not draw the envelope";
  const int x = X(7 * kSecond), y = YOf(e, 1.0f);
  const int steps = UndoSteps();
  Drag(x, y, x, y - 400);
  std::vector<Pt> p = Points(EnvelopeList_Find(List(), kEnvVolume));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_GT(p[0].value, 1.98f) << "the line is not at the top of the row";
  EXPECT_FLOAT_EQ(p[1].value, p[0].value) << "the segment's points move together";
  EXPECT_EQ(p[1].time, 10 * kSecond) << "a segment drag keeps the times";
  EXPECT_EQ(event->start, 2 * kSecond) << "the press on the line moved the event";
  ASSERT_EQ(UndoSteps(), steps + 1);
  Undo();
  Pump();
  p = Points(EnvelopeList_Find(List(), kEnvVolume));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_FLOAT_EQ(p[0].value, 1.0f);
  EXPECT_FLOAT_EQ(p[1].value, 1.0f);
  // A double click on the line adds a point there, as one step.
  const int xd = X(5 * kSecond);
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xd, y));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(xd, y));
  SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(xd, y));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(xd, y));
  Pump();
  EXPECT_EQ(Points(EnvelopeList_Find(List(), kEnvVolume)).size(), 3u) << "no point added";
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(GetCapture(), nullptr) << "the drag the double click started did not end with its release";
  Undo();
  Pump();
  // Away from the line the event under the press moves.
  const int away = y + 20 < RowY(0) * 2 ? y + 20 : y - 20;
  Drag(X(3 * kSecond), away, X(5 * kSecond), away);
  EXPECT_GT(event->start, 2 * kSecond) << "the press beside the line did not move the event";
  EXPECT_EQ(Points(EnvelopeList_Find(List(), kEnvVolume)).size(), 2u);
}

}  // namespace
}  // namespace edit_test
