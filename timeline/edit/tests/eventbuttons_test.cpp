// The buttons on events and the dispatcher's view commands, driven through
// the Tracks pane's window: a click on a button runs its command (whose
// window is not part of this build, so the error box says what it waits
// for, and nothing changes), a press that leaves the button runs nothing;
// the visibility switches flip their mask bits; the event envelope commands
// are one undo step that undo takes back byte for byte.
#include <algorithm>
#include <string>
#include <vector>

#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/take.h"
#include "model/edit/eventsettings.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventbuttons.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/eventviewcommands.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewselection.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"
#include "model/services/fxwindows.h"

namespace {

using namespace edit_test;

// Presses, moves and menu commands go in as window messages, and their effect is read from two
// recorders: an error box that keeps its text and a count in globals, and a set of FX windows that
// a test installs when it wants the call to arrive somewhere. While no FX windows are installed, a
// video event's button that runs raises one box, so the count tells whether it ran. Button
// positions are asked of the layout code, which places only the buttons it shows. The project's
// stored form and its undo step count, taken before and after, tell an edit from a mere display
// action. The globals and the preferences outlive a test, so SetUp sets them again before each
// one.
std::wstring g_eventButtonsBoxText;
int g_eventButtonsBoxes = 0;
struct EventButtonsErrorBoxFake final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    // Building a wide string from a null pointer is undefined, so a null text is kept as an empty
    // one.
    g_eventButtonsBoxText = text ? text : L"";
    ++g_eventButtonsBoxes;
    // Answers at once, so no modal box stops the test run.
    return IDOK;
  }
} g_eventButtonsErrorBox;

// Pixels of the square of side 2 * half around c that differ between a and b.
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, POINT c, int half) {
  int n = 0;
  // Both ranges are half open and clipped to the strip: with half 10 and c.x 100 the columns are
  // 90 to 109, 400 pixels in all for a full square. Clipping keeps the index inside the captured
  // picture when the square crosses an edge.
  for (int y = std::max<int>(c.y - half, 0); y < std::min<int>(c.y + half, kStripHeight); ++y)
    for (int x = std::max<int>(c.x - half, 0); x < std::min<int>(c.x + half, kStripWidth); ++x)
      n += a[static_cast<size_t>(y) * kStripWidth + x] != b[static_cast<size_t>(y) * kStripWidth + x];
  return n;
}

class EventButtonsTest : public MainTimelineTest {
 protected:
  // Row 0 audio: a [1 s, 4 s); row 1 video: v [2 s, 6 s) and w [7 s, 9 s); every event has a take.
  void SetUp() override {
    MainTimelineTest::SetUp();
    // Set for each test, because tests here switch the buttons off and the preference is global.
    g_appPrefs.editing.showEventButtons = 1;
    g_appPrefs.editing.showActiveTakeInfo = 0;
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO});
    a = AddEvent(0, 1 * kSecond, 3 * kSecond);
    v = AddEvent(1, 2 * kSecond, 4 * kSecond);
    w = AddEvent(1, 7 * kSecond, 2 * kSecond);
    GiveTake(a, L"C:\\buttons\\a.wav", kMediaStreamAudio);
    GiveTake(v, L"C:\\buttons\\v.avi", kMediaStreamVideo);
    GiveTake(w, L"C:\\buttons\\w.avi", kMediaStreamVideo);
    // The events and takes were put into the model directly, so the view is told to redraw them,
    // and the messages this causes are handled before a test measures anything.
    MainTimeline_InvalidateEvents(ctx);
    Pump();
    // Cleared after the timeline is built, so that a test counts only the boxes of its own
    // actions.
    g_eventButtonsBoxes = 0;
    g_eventButtonsBoxText.clear();
    QzErrorHandler_InstallBox(&g_eventButtonsErrorBox);
  }
  void TearDown() override {
    // The box is taken out before the base class tears down, so nothing during that teardown is
    // recorded by it.
    QzErrorHandler_InstallBox(nullptr);
    MainTimelineTest::TearDown();
  }

  // Makes a media record for the path with one 20 s stream and adds a take of it to the event. The
  // stream is longer than the longest event here (4 s), so no event runs past its media. A failed
  // ASSERT leaves this helper only, not the test that called it.
  void GiveTake(QZEVENT* e, const wchar_t* path, int kind) {
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(path, &media), S_OK);
    media->AddStream(kind, 20 * kSecond);
    QZTAKE pattern{};
    pattern.length = e->length;
    ASSERT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
  }

  // Finds the part's index in the layout's order and returns that button's centre in client
  // pixels. A button that is not shown fails the test and gives (-1, -1), so flags and preferences
  // that decide what is shown must be set before the call.
  POINT Centre(const QZEVENT* e, int row, uint32_t part) {
    EventButtonLayout layout{};
    EXPECT_TRUE(EventButtons_Layout(ctx, e, row, &layout));
    // The order must match the layout's: entry i goes with bit i of shown and with centre[i]. With
    // shown 0x3, for example, the FX and pan/crop buttons have a place and the other two do not.
    const uint32_t parts[kEventButtonCount] = {kPartFxButton, kPartPanCropButton, kPartGeneratedMediaButton,
                                               kPartRegenerateButton};
    for (int i = 0; i < kEventButtonCount; ++i)
      if (parts[i] == part && (layout.shown & (1u << i))) return layout.centre[i];
    ADD_FAILURE() << "button " << part << " not shown";
    return POINT{-1, -1};
  }
  uint32_t PartAt(POINT p) { return TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], p.x, p.y); }
  // A zero high word and a zero lParam are the form in which a menu sends its command.
  // SendMessageW returns only after the command was handled, so results can be checked on the next
  // line.
  void Command(UINT id) { SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

 public:  // the case tables' lambdas reach them
  QZEVENT* a = nullptr;
  QZEVENT* v = nullptr;
  QZEVENT* w = nullptr;
};

TEST_F(EventButtonsTest, ButtonsShowByKindHeightWidthAndSwitches) {
  struct Case {
    const char* name;
    // A plain function pointer holds only lambdas without captures, so each one is handed the
    // fixture as an argument.
    void (*arrange)(EventButtonsTest*);
    int row;
    int event;  // 0 a, 1 v
    // The expected bits in the layout's order, so 0x7 stands for FX, pan/crop and generated media
    // together.
    uint32_t shown;
  };
  const Case cases[] = {
      {"audio event: FX", [](EventButtonsTest*) {}, 0, 0, 0x1},
      {"video event: FX and pan/crop", [](EventButtonsTest*) {}, 1, 1, 0x3},
      {"generated video media adds its button",
       [](EventButtonsTest* t) { t->v->activeTake->media->flags |= QZMEDIA_F_GENERATED; }, 1, 1, 0x7},
      {"buttons switched off", [](EventButtonsTest*) { g_appPrefs.editing.showEventButtons = 0; }, 1, 1, 0},
      {"locked event", [](EventButtonsTest* t) { t->v->flags |= QZEVENT_F_LOCKED; }, 1, 1, 0},
      {"event without a take", [](EventButtonsTest* t) { t->v->activeTake = nullptr; }, 1, 1, 0},
      {"too narrow at this zoom", [](EventButtonsTest* t) { t->v->length = kSecond / 10; }, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All that a case may change on v is saved first and put back at the end of the loop, so the
    // cases do not build on each other.
    const uint32_t flags = v->flags, mediaFlags = v->activeTake->media->flags;
    const int64_t length = v->length;
    // Kept apart from v because one case sets activeTake to null; the media flags are then
    // restored through this pointer.
    QZTAKE* take = v->activeTake;
    c.arrange(this);
    EventButtonLayout layout{};
    // The return value is not checked, since several cases expect no button at all; the zeroed
    // layout and its shown bits are what counts.
    EventButtons_Layout(ctx, c.event ? v : a, c.row, &layout);
    EXPECT_EQ(layout.shown, c.shown);
    v->flags = flags;
    v->length = length;
    v->activeTake = take;
    take->media->flags = mediaFlags;
    g_appPrefs.editing.showEventButtons = 1;
  }
}

TEST_F(EventButtonsTest, ButtonsArePaintedAtTheirPlacesAndShowPressedWhileHeld) {
  v->activeTake->media->flags |= QZMEDIA_F_GENERATED;
  MainTimeline_InvalidateEvents(ctx);
  UpdateWindow(window);
  const std::vector<uint32_t> shown = Capture(ctx->window, L"buttons");
  // Both centres are taken while the buttons are still on. After the switch below, Centre would
  // find nothing shown and fail.
  const POINT fx = Centre(v, 1, kPartFxButton), crop = Centre(v, 1, kPartPanCropButton);
  g_appPrefs.editing.showEventButtons = 0;
  MainTimeline_InvalidateEvents(ctx);
  UpdateWindow(window);
  const std::vector<uint32_t> hidden = Capture(ctx->window, L"nobuttons");
  // Switched back on before the loop, whose list calls Centre again for two more buttons.
  g_appPrefs.editing.showEventButtons = 1;
  for (const POINT c : {Centre(a, 0, kPartFxButton), fx, crop, Centre(v, 1, kPartGeneratedMediaButton)})
    EXPECT_GT(Differing(shown, hidden, c, kEventButtonSize / 2), kEventButtonSize) << c.x << "," << c.y;
  // Away from the buttons the event looks the same.
  EXPECT_EQ(Differing(shown, hidden, POINT{X(v->start + kSecond), fx.y}, kEventButtonSize / 2), 0);
  // Held: only the held button changes.
  MainTimeline_InvalidateEvents(ctx);
  // Paints the buttons again first, so that the next capture differs from the first one by the
  // press and not by the switch.
  UpdateWindow(window);
  Mouse(WM_MOUSEMOVE, fx.x, fx.y);
  Mouse(WM_LBUTTONDOWN, fx.x, fx.y, MK_LBUTTON);
  UpdateWindow(window);
  const std::vector<uint32_t> held = Capture(ctx->window, L"held");
  // Why the squares do not mix: the held one covers 10 pixels to one side of fx and 9 to the
  // other. The neighbour's centre lies 17 away and is checked with half 10 - 4 = 6, so its nearest
  // column is at least 11 from fx.
  EXPECT_GT(Differing(shown, held, fx, kEventButtonSize / 2), 0);
  // The 20-pixel squares stand 17 pixels apart: the neighbour is looked at
  // inside its own part.
  EXPECT_EQ(Differing(shown, held, crop, kEventButtonSize / 2 - 4), 0);
  // Ends the press without a release. A button-up inside the square would run the command.
  Mouse(WM_CANCELMODE, 0, 0);
  EXPECT_EQ(ctx->dragMode, 0);
}

TEST_F(EventButtonsTest, AClickOnAButtonSaysWhatItWaitsForAndChangesNothing) {
  // The generated media button is shown only for media with this flag, and the second case needs
  // its place.
  v->activeTake->media->flags |= QZMEDIA_F_GENERATED;
  const struct {
    const char* name;
    QZEVENT* QZEVENT_ptr;
    int row;
    uint32_t part;
    UINT reason;
  } cases[] = {
      {"pan/crop", v, 1, kPartPanCropButton, IDS_WAITS_FOR_VIDEO_FX},
      // Without FX windows the generator's window is not there either.
      {"generated media", v, 1, kPartGeneratedMediaButton, IDS_WAITS_FOR_VIDEO_FX},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const POINT c = Centre(k.QZEVENT_ptr, k.row, k.part);
    Mouse(WM_MOUSEMOVE, c.x, c.y);
    EXPECT_EQ(PartAt(c), k.part);
    // Taken after the pointer move and just before the click, so the comparison covers the click
    // alone.
    const std::string before = Stored();
    const int steps = UndoSteps();
    const int64_t cursor = ctx->cursor;
    g_eventButtonsBoxes = 0;
    Click(c.x, c.y);
    EXPECT_EQ(g_eventButtonsBoxes, 1);
    const wchar_t* reason = QzGetString(nullptr, k.reason);
    // A stop is needed here and not just a failure, as searching for a null string would crash.
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(g_eventButtonsBoxText.find(reason), std::wstring::npos);
    EXPECT_EQ(ctx->dragMode, 0);
    // A press on a button must also give the mouse capture back when it ends, or later mouse
    // messages would still go to this window.
    EXPECT_NE(GetCapture(), window);
    EXPECT_EQ(ctx->cursor, cursor) << "a button click does not move the cursor";
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_TRUE(Stored() == before);
  }
}

// Records what the FX buttons ask of the FX windows.
struct RecordingFxWindows final : IModelFxWindows {
  // Calls that these tests do not look at answer S_FALSE and record nothing.
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return S_FALSE;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT ShowEventFx(void*, QZEVENT* event, const RECT*, int32_t, int32_t, int32_t activate, int32_t,
                      int32_t index) override {
    audioEvent = event;
    audioActivate = activate;
    audioIndex = index;
    return S_OK;
  }
  HRESULT OpenVideoFx(const VideoFxTarget* target, int64_t time) override {
    // The target is copied, as the caller's object may be gone by the time the test looks at it.
    video = *target;
    videoTime = time;
    return S_OK;
  }
  // Reports that no video FX window is open.
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  HRESULT ShowEventFxMenu(HWND, POINT screen, QZEVENT* event) override {
    menuEvent = event;
    menuAt = screen;
    return S_OK;
  }
  // Only notes the request and shows no menu, so a right-click sent by a test returns without
  // waiting for a choice.
  HRESULT ShowVideoFxChainMenu(HWND, POINT screen, const VideoFxTarget* target) override {
    chainMenu = *target;
    chainMenuAt = screen;
    return S_FALSE;
  }
  QZEVENT* menuEvent = nullptr;
  POINT menuAt{};
  VideoFxTarget chainMenu{};
  POINT chainMenuAt{};
  QZEVENT* audioEvent = nullptr;
  // The starting values differ from those the tests expect (activate 1, index -1), so a call that
  // never came cannot pass for a correct one.
  int32_t audioActivate = 0;
  int32_t audioIndex = 0;
  VideoFxTarget video{};
  int64_t videoTime = -1;
};

TEST_F(EventButtonsTest, TheFxButtonOpensTheEventsChainWindowAndChangesNothing) {
  RecordingFxWindows windows;
  ModelServices_SetFxWindows(&windows);
  const std::string before = Stored();
  const int steps = UndoSteps();
  g_eventButtonsBoxes = 0;
  const POINT audio = Centre(a, 0, kPartFxButton);
  Mouse(WM_MOUSEMOVE, audio.x, audio.y);
  Click(audio.x, audio.y);
  EXPECT_EQ(windows.audioEvent, a);
  EXPECT_EQ(windows.audioActivate, 1);
  EXPECT_EQ(windows.audioIndex, -1);
  const POINT video = Centre(v, 1, kPartFxButton);
  Mouse(WM_MOUSEMOVE, video.x, video.y);
  Click(video.x, video.y);
  EXPECT_EQ(windows.video.kind, kVideoFxEventChain);
  EXPECT_EQ(windows.video.owner, v);
  EXPECT_EQ(windows.videoTime, ctx->cursor);
  // The recorder is a local object, so it is taken out before the function ends. Doing it here
  // also sets up the last check, where the same click has to end in the error box.
  ModelServices_SetFxWindows(nullptr);
  EXPECT_EQ(g_eventButtonsBoxes, 0);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);
  // Without FX windows the video FX button says what it waits for.
  Click(video.x, video.y);
  EXPECT_EQ(g_eventButtonsBoxes, 1);
  EXPECT_NE(g_eventButtonsBoxText.find(QzGetString(nullptr, IDS_WAITS_FOR_VIDEO_FX)), std::wstring::npos);
}

// With Alt the FX button opens the chain of the media the event plays, and
// marks the media for the media pool; the generated-media button opens the
// window on the event's generator. Neither is an undo step.
TEST_F(EventButtonsTest, AltFxAndTheGeneratedMediaButtonOpenTheMediasChains) {
  RecordingFxWindows windows;
  ModelServices_SetFxWindows(&windows);
  QZMEDIA* media = v->activeTake->media;
  // Cleared so that the check after the click proves that the click set it. The flag is still set
  // when the stored forms are compared at the end, so that comparison also expects it to stay out
  // of the stored form.
  media->flags &= ~QZMEDIA_F_REFRESH;
  const std::string before = Stored();
  const int steps = UndoSteps();
  g_eventButtonsBoxes = 0;
  const POINT fx = Centre(v, 1, kPartFxButton);
  Mouse(WM_MOUSEMOVE, fx.x, fx.y);
  {
    // The third argument holds Alt down for this block only; the clicks after it are plain ones.
    ScopedModifiers alt(false, false, true);
    Click(fx.x, fx.y);
  }
  EXPECT_EQ(windows.video.kind, kVideoFxMediaChain);
  EXPECT_EQ(windows.video.owner, media);
  EXPECT_NE(media->flags & QZMEDIA_F_REFRESH, 0u) << "the media pool shows the media again";

  // A media without pictures has no media chain: nothing opens.
  windows.video = VideoFxTarget{};
  const POINT audio = Centre(a, 0, kPartFxButton);
  Mouse(WM_MOUSEMOVE, audio.x, audio.y);
  {
    ScopedModifiers alt(false, false, true);
    Click(audio.x, audio.y);
  }
  // The target was reset just above, so kind 0 means that OpenVideoFx was not called by this
  // click.
  EXPECT_EQ(windows.video.kind, 0);

  // Set only now, since the button has no place for Centre to find without it. It is cleared again
  // before the stored forms are compared.
  media->flags |= QZMEDIA_F_GENERATED;
  const POINT generated = Centre(v, 1, kPartGeneratedMediaButton);
  Mouse(WM_MOUSEMOVE, generated.x, generated.y);
  Click(generated.x, generated.y);
  EXPECT_EQ(windows.video.kind, kVideoFxGeneratorChain);
  EXPECT_EQ(windows.video.owner, v);
  media->flags &= ~QZMEDIA_F_GENERATED;
  ModelServices_SetFxWindows(nullptr);
  EXPECT_EQ(g_eventButtonsBoxes, 0);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);
}

// A right-click on an event's FX button opens the menu of the event's own
// chain: an audio event's at the pointer, a video event's video FX chain menu
// under the button's square; elsewhere on the event the event's menu stays.
TEST_F(EventButtonsTest, ARightClickOnTheFxButtonOpensTheEventsChainMenu) {
  RecordingFxWindows windows;
  ModelServices_SetFxWindows(&windows);
  const POINT audio = Centre(a, 0, kPartFxButton);
  Mouse(WM_MOUSEMOVE, audio.x, audio.y);
  Mouse(WM_RBUTTONDOWN, audio.x, audio.y, MK_RBUTTON);
  Mouse(WM_RBUTTONUP, audio.x, audio.y);
  EXPECT_EQ(windows.menuEvent, a);
  EXPECT_EQ(windows.chainMenu.owner, nullptr) << "an audio event has no video chain menu";
  POINT screen = audio;
  // Centre gives client pixels, while the menu calls receive screen coordinates.
  ClientToScreen(ctx->window, &screen);
  EXPECT_EQ(windows.menuAt.x, screen.x);
  EXPECT_EQ(windows.menuAt.y, screen.y);

  windows.menuEvent = nullptr;
  const POINT video = Centre(v, 1, kPartFxButton);
  // Off the centre by (3, -2) on purpose: a menu placed at the pointer would then miss the corner
  // expected below.
  Mouse(WM_MOUSEMOVE, video.x + 3, video.y - 2);
  Mouse(WM_RBUTTONDOWN, video.x + 3, video.y - 2, MK_RBUTTON);
  Mouse(WM_RBUTTONUP, video.x + 3, video.y - 2);
  EXPECT_EQ(windows.menuEvent, nullptr);
  EXPECT_EQ(windows.chainMenu.kind, kVideoFxEventChain);
  EXPECT_EQ(windows.chainMenu.owner, v);
  EXPECT_EQ(windows.chainMenu.chainIndex, -1);
  // The lower left corner of the square: for a 20-pixel button centred at (100, 50) it is (90,
  // 60).
  POINT corner{video.x - kEventButtonSize / 2, video.y + kEventButtonSize / 2};
  ClientToScreen(ctx->window, &corner);
  EXPECT_EQ(windows.chainMenuAt.x, corner.x) << "the menu hangs from the button, wherever in it the click was";
  EXPECT_EQ(windows.chainMenuAt.y, corner.y);
  // What drives the strip from outside asks where that button is: the
  // project's second event (the first of the video track).
  RECT asked{1, 0, 0, 0};
  // The rectangle works both ways: its left field carries the event's index in, and the button's
  // rectangle comes back in it. The message answers 1 when it found the button and 0 when it did
  // not.
  ASSERT_EQ(SendMessageW(ctx->window, kMsgPaneItemRect, kPaneEventArea, reinterpret_cast<LPARAM>(&asked)), 1);
  EXPECT_EQ(asked.left, video.x - kEventButtonSize / 2);
  EXPECT_EQ(asked.bottom, video.y + kEventButtonSize / 2);
  // The three events have the indices 0 to 2, so 3 is the first one past the end and -1 lies
  // before the start.
  for (const int beyond : {3, -1}) {
    RECT none{beyond, 0, 0, 0};
    EXPECT_EQ(SendMessageW(ctx->window, kMsgPaneItemRect, kPaneEventArea, reinterpret_cast<LPARAM>(&none)), 0) << beyond;
  }

  // On the event's body the event's own menu opens (Escape closes it).
  windows.chainMenu = VideoFxTarget{};
  // Four pixels in from the event's left edge, at the button's height but outside its square.
  const int bodyX = TrackView_TimeToX(ctx, v->start) + 4;
  Mouse(WM_MOUSEMOVE, bodyX, video.y);
  Mouse(WM_RBUTTONDOWN, bodyX, video.y, MK_RBUTTON);
  // Posted and not sent, because an open menu runs its own message loop and a sent button-up would
  // not return until it closed. The Escape keys wait in the queue behind it, and that loop picks
  // them up and ends the menu.
  PostMessageW(ctx->window, WM_RBUTTONUP, 0, MAKELPARAM(bodyX, video.y));
  PostMessageW(ctx->window, WM_KEYDOWN, VK_ESCAPE, 1);
  // The lParam of a key release: repeat count 1, with the two top bits saying that the key was
  // down and is now going up.
  PostMessageW(ctx->window, WM_KEYUP, VK_ESCAPE, 0xC0000001);
  Pump();
  EXPECT_EQ(windows.chainMenu.owner, nullptr);
  ModelServices_SetFxWindows(nullptr);
}

TEST_F(EventButtonsTest, APressThatLeavesTheButtonRunsNothingAndTheEventStaysPut) {
  // No FX windows are installed in this test, so each run of the button would show as one error
  // box.
  const POINT c = Centre(v, 1, kPartFxButton);
  const int64_t start = v->start;
  Mouse(WM_MOUSEMOVE, c.x, c.y);
  Mouse(WM_LBUTTONDOWN, c.x, c.y, MK_LBUTTON);
  EXPECT_EQ(ctx->dragMode, kModeEventButton);
  // While the button is held, this tells whether the pointer is over it; the release reads as a
  // click only if it is 1.
  EXPECT_EQ(timeline->buttonInside, 1);
  // Far outside the button, as a move drag would go.
  Mouse(WM_MOUSEMOVE, c.x - 120, c.y, MK_LBUTTON);
  EXPECT_EQ(timeline->buttonInside, 0);
  EXPECT_EQ(v->start, start);
  Mouse(WM_LBUTTONUP, c.x - 120, c.y);
  EXPECT_EQ(g_eventButtonsBoxes, 0);
  EXPECT_EQ(ctx->dragMode, 0);
  EXPECT_EQ(v->start, start);
  // Back inside before the release: it runs.
  Mouse(WM_MOUSEMOVE, c.x, c.y);
  Mouse(WM_LBUTTONDOWN, c.x, c.y, MK_LBUTTON);
  // 30 pixels is well past the button's half width of 10, so the pointer leaves the button and
  // comes back within one press.
  Mouse(WM_MOUSEMOVE, c.x + 30, c.y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, c.x + 1, c.y + 1, MK_LBUTTON);
  EXPECT_EQ(timeline->buttonInside, 1);
  Mouse(WM_LBUTTONUP, c.x + 1, c.y + 1);
  EXPECT_EQ(g_eventButtonsBoxes, 1);
}

TEST_F(EventButtonsTest, VisibilitySwitchesFlipTheirMaskBitsAndBack) {
  const struct {
    UINT id;
    // Points at the preference word the command should change; some cases share a word, and the
    // two mute commands even share a bit.
    uint32_t* word;
    uint32_t bit;
  } cases[] = {
      {CMD_VIEW_ENVELOPE_TRACK_VOLUME, &g_appPrefs.shownEnvelopeMask, 1u << 0},
      {CMD_VIEW_ENVELOPE_TRACK_PAN, &g_appPrefs.shownEnvelopeMask, 1u << 1},
      {CMD_VIEW_ENVELOPE_TRACK_MUTE, &g_appPrefs.shownEnvelopeMask, 1u << 31},
      {CMD_VIEW_ENVELOPE_VIDEO_MUTE, &g_appPrefs.shownEnvelopeMask, 1u << 31},
      {CMD_VIEW_ENVELOPE_FX_SEND_FIRST + 2, &g_appPrefs.editing.shownFxSendEnvelopes, 1u << 2},
      {CMD_VIEW_ENVELOPE_BUS_FIRST, &g_appPrefs.shownEnvelopeMask, 1u << 2},
      {CMD_VIEW_ENVELOPE_TRACK_COMPOSITE_LEVEL, &g_appPrefs.shownEnvelopeMask, 1u << 29},
      {CMD_VIEW_ENVELOPE_VIDEO_SUPERSAMPLING, &g_appPrefs.shownEnvelopeMaskB, 1u << 1},
      {CMD_VIEW_ENVELOPE_EVENT_VELOCITY, &g_appPrefs.shownEnvelopeMaskC, 1u << 3},
      {CMD_VIEW_ENVELOPE_EVENT_VOLUME, &g_appPrefs.shownEnvelopeMaskC, 1u << 0},
      {CMD_VIEW_ENVELOPE_TRACK_KEYFRAMES, &g_appPrefs.shownKeyframeMask, 1u << 1},
      {CMD_VIEW_ENVELOPE_PROJECT_KEYFRAMES, &g_appPrefs.shownKeyframeMask, 1u << 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    // A full copy, because the command changes the global preferences in place.
    const AppPrefs saved = g_appPrefs;
    const int steps = UndoSteps();
    Command(k.id);
    // XOR with the saved word leaves just the bits that changed: from 0x1 to 0x5 it gives 0x4,
    // which is bit 2. A second changed bit would make the value differ from k.bit. The chain of
    // conditions picks the saved copy of the same word, and a new word in the table needs its own
    // branch here, as the last one takes whatever is left.
    EXPECT_EQ(*k.word ^ (k.word == &g_appPrefs.shownEnvelopeMask              ? saved.shownEnvelopeMask
                         : k.word == &g_appPrefs.shownEnvelopeMaskB           ? saved.shownEnvelopeMaskB
                         : k.word == &g_appPrefs.shownEnvelopeMaskC           ? saved.shownEnvelopeMaskC
                         : k.word == &g_appPrefs.shownKeyframeMask            ? saved.shownKeyframeMask
                                                                              : saved.editing.shownFxSendEnvelopes),
              k.bit)
        << "exactly its bit flips";
    Command(k.id);
    // Compares three words in a row from shownEnvelopeMask on, which covers masks B and C only as
    // long as they follow it directly in AppPrefs.
    EXPECT_EQ(memcmp(&saved.shownEnvelopeMask, &g_appPrefs.shownEnvelopeMask, sizeof(uint32_t) * 3), 0);
    EXPECT_EQ(saved.shownKeyframeMask, g_appPrefs.shownKeyframeMask);
    EXPECT_EQ(saved.editing.shownFxSendEnvelopes, g_appPrefs.editing.shownFxSendEnvelopes);
    EXPECT_EQ(UndoSteps(), steps) << "showing is no edit";
  }
}

TEST_F(EventButtonsTest, EventEnvelopeCommandsAddToThoseLackingThenRemoveFromAllInOneStepEach) {
  // The velocity envelope (key 202) and the colour fade (201) on the two video events and the audio event.
  for (const auto& [id, key] : {std::pair<UINT, int32_t>{kCmdEventVelocityEnvelope, 202},
                                std::pair<UINT, int32_t>{kCmdEventColourFadeEnvelope, 201}}) {
    SCOPED_TRACE(id);
    // A plain click starts the selection anew with v, and the Ctrl-clicks add the others, so the
    // second pass does not depend on what the first left selected.
    Click(X(v->start + kSecond / 2), RowY(1));
    {
      ScopedModifiers held(false, true);
      Click(X(w->start + kSecond / 2), RowY(1), MK_CONTROL);
      Click(X(a->start + kSecond / 2), RowY(0), MK_CONTROL);
    }
    ASSERT_EQ(TrackView_GetSelectedEventCount(ctx), 3);
    // v has it already: only w gains it.
    ASSERT_EQ(Event_AddEnvelope(project, v, key), S_OK);
    // Taken after v got its envelope, so undoing both commands has to leave that one in place.
    const std::string before = Stored();
    const int steps = UndoSteps();
    Command(id);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_NE(EnvelopeList_Find(&v->envelopes, key), nullptr);
    EXPECT_NE(EnvelopeList_Find(&w->envelopes, key), nullptr);
    EXPECT_EQ(EnvelopeList_Find(&a->envelopes, key), nullptr) << "audio events are left alone";
    // The state between the two steps, which the first undo must bring back exactly.
    const std::string added = Stored();
    // All have it now: the next one removes it from both.
    Command(id);
    EXPECT_EQ(UndoSteps(), steps + 2);
    // Looked up by track and position instead of through the saved pointers.
    EXPECT_EQ(EnvelopeList_Find(&EventOf(1, 0)->envelopes, key), nullptr);
    EXPECT_EQ(EnvelopeList_Find(&EventOf(1, 1)->envelopes, key), nullptr);
    Undo();
    EXPECT_TRUE(Stored() == added);
    Undo();
    EXPECT_TRUE(Stored() == before);
    // Undo may put other event objects in place of the old ones, so the view's selection and the
    // fixture's pointers are fetched again before they are used.
    TrackView_SyncSelectedEvents(ctx);
    a = EventOf(0, 0);
    v = EventOf(1, 0);
    w = EventOf(1, 1);
    // The two undos end at the state that already held v's envelope, so it is removed here by
    // hand.
    Event_RemoveEnvelope(project, v, key);
  }
}

TEST_F(EventButtonsTest, ZoomToSelectionShowsTheSelectionAndScrollBringsTheFocusTrackIn) {
  // Selects 2 s from the 2 s mark, that is [2 s, 4 s). Its middle is 3 s and its length 2 s, the
  // two values the view is checked against, with some room for rounding to the zoom.
  TrackView_SetCursorAndSelection(ctx, 2 * kSecond, 2 * kSecond, 0);
  Command(kCmdZoomToSelection);
  EXPECT_NEAR(static_cast<double>(ctx->visibleStart + ctx->visibleDuration / 2), 3.0 * kSecond, 0.1 * kSecond);
  EXPECT_NEAR(static_cast<double>(ctx->visibleDuration), 2.0 * kSecond, 0.2 * kSecond) << "zoomed in from 10 s";
  // Eight more tracks: the last is far below the four rows shown.
  for (int i = 0; i < 8; ++i) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  }
  // Starting from the top makes any later position above 0 the work of the command. With two
  // tracks from SetUp and eight added, index 9 is the last one.
  ctx->verticalPosition = 0;
  ctx->focusTrack = 9;
  Command(kCmdScrollToFocusTrack);
  EXPECT_GT(ctx->verticalPosition, 0);
  // Asks only that the bottom edge of the view reaches the top of the row; it does not require the
  // whole row to be visible.
  EXPECT_GE(ctx->verticalPosition + ctx->verticalExtent, TrackView_RowTopUnits(ctx, 9));
}

}  // namespace
