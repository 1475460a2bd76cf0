// The playback-rate controls: the slider mapping both ways, the normal-rate
// commands and typed rates, and the two sliders dragged with the mouse.
#include "timeline/headers/playrate.h"

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackcommands.h"

namespace {

using namespace tracklist_test;

TEST(PlayRateMapping, PositionsAndRatesMapBothWays) {
  PlayRateMapping linear;
  PlayRateMapping octaves;
  octaves.linear = false;
  struct Case {
    const char* name;
    const PlayRateMapping* mapping;
    double rate;
    int32_t position;
  };
  const Case cases[] = {
      {"linear 1", &linear, 1.0, 288},       {"linear half", &linear, 0.5, 144},
      {"linear bound", &linear, 4.0, 1152},  {"linear beyond", &linear, 12.0, 1392},
      {"linear most", &linear, 20.0, 1536},  {"linear back", &linear, -2.0, -576},
      {"linear stop", &linear, 0.0, 0},      {"octave 1", &octaves, 1.0, 1280},
      {"octave 2", &octaves, 2.0, 1536},     {"octave half", &octaves, 0.5, 1024},
      {"octave back", &octaves, -1.0, -1280}, {"octave stop", &octaves, 0.0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rate_ToSliderPosition(c.rate, *c.mapping), c.position) << c.name;
    EXPECT_DOUBLE_EQ(Rate_FromSliderPosition(c.position, *c.mapping), c.rate) << c.name;
  }
  struct Back {
    const char* name;
    const PlayRateMapping* mapping;
    int32_t position;
    double rate;
  };
  const Back backs[] = {
      {"the flat stretch means the bound", &linear, 1200, 4.0},
      {"the flat stretch's end", &linear, 1248, 4.0},
      {"near a quarter snaps", &linear, 290, 1.0},
      {"away from a quarter stays", &linear, 300, 4.0 * 300 / 1152},
      {"octaves snap to 1.5", &octaves, 1400, 1.5},
      {"octaves snap to 1", &octaves, 1300, 1.0},
      {"octaves snap to 2", &octaves, 1500, 2.0},
  };
  for (const Back& b : backs) EXPECT_DOUBLE_EQ(Rate_FromSliderPosition(b.position, *b.mapping), b.rate) << b.name;
}

std::vector<double> g_transportRates;
struct RecordRate final : ITimelineRate {
  HRESULT SetRate(double rate) override {
    g_transportRates.push_back(rate);
    return S_OK;
  }
} g_recordRate;

class PlayRateTest : public TrackListTest {
 protected:
  void SetUp() override {
    TrackListTest::SetUp();
    g_transportRates.clear();
    PlayRate_InstallRate(&g_recordRate);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
  void TearDown() override {
    PlayRate_InstallRate(nullptr);
    TrackListTest::TearDown();
  }
  LRESULT Command(UINT command) {
    return TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], command, 0, nullptr);
  }
};

TEST_F(PlayRateTest, NormalRateCommandsAndTypedRates) {
  struct Case {
    UINT command;
    double normal;
  };
  for (const Case& c : {Case{kCmdNormalRateQuarter, 0.25}, Case{kCmdNormalRateHalf, 0.5},
                        Case{kCmdNormalRateTwo, 2.0}, Case{kCmdNormalRateOne, 1.0}}) {
    EXPECT_EQ(Command(c.command), 0) << c.command;
    EXPECT_DOUBLE_EQ(state->normalRate, c.normal) << c.command;
  }
  EXPECT_EQ(TrackList_SetNormalRate(ctx, 2.5), S_FALSE);
  EXPECT_EQ(TrackList_SetNormalRate(ctx, 0), S_FALSE);
  EXPECT_DOUBLE_EQ(state->normalRate, 1.0);
  // Beyond the greatest scrub speed nothing changes; backwards leaves the normal rate.
  EXPECT_EQ(TrackList_ApplyTypedRate(ctx, L"25"), S_FALSE);
  EXPECT_DOUBLE_EQ(state->rate, 0.0);
  EXPECT_EQ(TrackList_ApplyTypedRate(ctx, L"-1"), S_OK);
  EXPECT_DOUBLE_EQ(state->rate, -1.0);
  EXPECT_DOUBLE_EQ(state->normalRate, 1.0);
  EXPECT_EQ(TrackList_ApplyTypedRate(ctx, L"1.5"), S_OK);
  EXPECT_DOUBLE_EQ(state->normalRate, 1.5);
  EXPECT_EQ(TrackList_ApplyTypedRate(ctx, L"fast"), E_INVALIDARG);
  EXPECT_DOUBLE_EQ(state->rate, 1.5);
}

TEST_F(PlayRateTest, SlidersFollowTheMouseAndSpringBack) {
  ASSERT_LT(state->shuttle.left, state->shuttle.right);
  ASSERT_LT(state->normalSlider.left, state->normalSlider.right);
  const int shuttleY = Mid(state->shuttle.top, state->shuttle.bottom);
  EXPECT_EQ(PartAt(POINT{state->shuttle.left + 10, shuttleY}), kPartRateSlider);
  // The shuttle pulled to its right end plays at the greatest scrub speed,
  // and drops to rest when released (nothing played before).
  const int centre = Mid(state->shuttle.left, state->shuttle.right);
  Mouse(WM_MOUSEMOVE, centre, shuttleY);
  Mouse(WM_LBUTTONDOWN, centre, shuttleY, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, state->shuttle.right + 20, shuttleY, MK_LBUTTON);
  EXPECT_DOUBLE_EQ(state->rate, PlayRate_Mapping().maxScrub);
  ASSERT_FALSE(g_transportRates.empty());
  EXPECT_DOUBLE_EQ(g_transportRates.back(), PlayRate_Mapping().maxScrub);
  Mouse(WM_LBUTTONUP, state->shuttle.right + 20, shuttleY);
  EXPECT_DOUBLE_EQ(state->rate, 0.0);
  // The normal-rate slider pulled to its start gives the ordinary rate back.
  const int normalY = Mid(state->normalSlider.top, state->normalSlider.bottom);
  EXPECT_EQ(PartAt(POINT{state->normalSlider.left + 10, normalY}), kPartNormalRateSlider);
  Drag(state->normalSlider.right - 6, normalY, state->normalSlider.right + 30, normalY);
  EXPECT_DOUBLE_EQ(state->normalRate, PlayRate_Mapping().upperBound);
  Drag(state->normalSlider.right - 6, normalY, state->normalSlider.left - 30, normalY);
  EXPECT_DOUBLE_EQ(state->normalRate, 1.0);
}

}  // namespace

namespace {

// A pull of the shuttle (a press on it, or the wheel over it) while nothing
// plays starts playback of a project with a length, and of an empty project
// nothing: the rate still follows the pull.
TEST_F(PlayRateTest, PullingTheShuttleStartsPlaybackOnlyOfAProjectWithALength) {
  static int plays = 0;
  TrackViewTransport transport{};
  transport.Play = [](TrackViewContext*, int) { ++plays; };
  transport.Stop = [](TrackViewContext*, int) { return 0; };
  const TrackViewTransport* saved = ctx->transport;
  ctx->transport = &transport;
  const int y = Mid(state->shuttle.top, state->shuttle.bottom);
  const int centre = Mid(state->shuttle.left, state->shuttle.right);
  struct Case {
    const char* name;
    int64_t length;
    int plays;  // for each pull
  };
  const Case cases[] = {{"an empty project", 0, 0}, {"a project of ten seconds", 10 * 10000000LL, 1}};
  for (const Case& c : cases) {
    project->length = c.length;
    plays = 0;
    Mouse(WM_MOUSEMOVE, centre, y);
    Mouse(WM_LBUTTONDOWN, centre, y, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, centre + 20, y, MK_LBUTTON);
    EXPECT_GT(state->rate, 0.0) << c.name;
    Mouse(WM_LBUTTONUP, centre + 20, y);
    EXPECT_EQ(plays, c.plays) << c.name << ": the press";
    plays = 0;
    POINT screen = {centre, y};
    ClientToScreen(window, &screen);
    Mouse(WM_MOUSEMOVE, centre, y);
    Post(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    EXPECT_GT(state->rate, 0.0) << c.name;
    Mouse(WM_MOUSEMOVE, state->rateText.left + 1, Mid(state->rateText.top, state->rateText.bottom));
    EXPECT_EQ(plays, c.plays) << c.name << ": the wheel";
  }
  ctx->transport = saved;
}

TEST_F(PlayRateTest, TheWheelPullsTheShuttleAndLeavingItLetsGo) {
  const int y = Mid(state->shuttle.top, state->shuttle.bottom);
  const POINT over = {Mid(state->shuttle.left, state->shuttle.right), y};
  auto wheel = [&](POINT p, int notches) {
    POINT screen = p;
    ClientToScreen(window, &screen);
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Post(WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
  };
  struct Step {
    const char* name;
    int notches;
    double rate;
  };
  // Each notch moves the shuttle by a sixteenth of its half.
  const double notch = Rate_FromSliderPosition(kShuttleRange / 16, PlayRate_Mapping());
  const Step steps[] = {
      {"one notch forward", 1, notch},
      {"two more", 2, Rate_FromSliderPosition(3 * kShuttleRange / 16, PlayRate_Mapping())},
      {"back past the rest", -4, -notch},
  };
  for (const Step& s : steps) {
    wheel(over, s.notches);
    EXPECT_DOUBLE_EQ(state->rate, s.rate) << s.name;
    ASSERT_FALSE(g_transportRates.empty()) << s.name;
    EXPECT_DOUBLE_EQ(g_transportRates.back(), s.rate) << s.name;
  }
  // Off the slider the shuttle springs back (nothing played before).
  Mouse(WM_MOUSEMOVE, state->rateText.left + 1, Mid(state->rateText.top, state->rateText.bottom));
  EXPECT_DOUBLE_EQ(state->rate, 0.0);
  // The wheel elsewhere in the list leaves the rate alone.
  const size_t told = g_transportRates.size();
  wheel(POINT{state->normalSlider.left + 10, Mid(state->normalSlider.top, state->normalSlider.bottom)}, 2);
  EXPECT_DOUBLE_EQ(state->rate, 0.0);
  EXPECT_EQ(g_transportRates.size(), told);
}

TEST_F(PlayRateTest, TheLinearScrubPreferenceChoosesTheShuttlesMapping) {
  struct Case {
    const char* name;
    int32_t linear;
    int32_t position;
    double rate;
  };
  const Case cases[] = {
      {"linear: a quarter of the bound", 1, 288, 1.0},
      {"octaves: the same position", 0, 288, Rate_FromSliderPosition(288, PlayRateMapping{false, 4.0, 20.0})},
      {"octaves: normal speed", 0, 1280, 1.0},
  };
  for (const Case& c : cases) {
    g_appPrefs.linearScrub = c.linear;
    EXPECT_EQ(PlayRate_Mapping().linear, c.linear != 0) << c.name;
    PlayRate_ShuttleToPosition(ctx, c.position);
    EXPECT_DOUBLE_EQ(state->rate, c.rate) << c.name;
    PlayRate_EndDrag(ctx, kPartRateSlider);
  }
}

TEST_F(PlayRateTest, TheRateBoxHoldsTheRateAsShownAndEnterKeepsIt) {
  ASSERT_EQ(TrackList_ApplyTypedRate(ctx, L"0.1"), S_OK);
  ASSERT_LT(state->rateText.left, state->rateText.right);
  // A double click on the rate text opens the box over it.
  const POINT p = {state->rateText.right - 4, Mid(state->rateText.top, state->rateText.bottom)};
  Mouse(WM_MOUSEMOVE, p.x, p.y);
  Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, p.x, p.y);
  Mouse(WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, p.x, p.y);
  HWND box = FindWindowExW(window, nullptr, L"EDIT", nullptr);
  ASSERT_NE(box, nullptr);
  wchar_t text[32] = {};
  GetWindowTextW(box, text, 32);
  EXPECT_STREQ(text, L"0.10");
  PostMessageW(box, WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  EXPECT_DOUBLE_EQ(state->rate, 0.1);
  EXPECT_EQ(FindWindowExW(window, nullptr, L"EDIT", nullptr), nullptr);
}

// The strip's rate controls as painted: pixels of a part that differ from
// the face the strip is filled with.
int PlayRateInkIn(const TrackListState* state, const RECT& part) {
  const int width = part.right, height = part.bottom;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all = {0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  PlayRate_Paint(dc, state, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  int ink = 0;
  for (int y = part.top; y < part.bottom; ++y)
    for (int x = part.left; x < part.right; ++x)
      if ((GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF) ++ink;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return ink;
}

// While the normal-rate slider is held its rate shows in a box of its own
// below the rate text, which keeps showing the current rate; released, the
// box is empty again.
TEST_F(PlayRateTest, TheNormalRateShowsBelowTheRateTextOnlyWhileItsSliderIsHeld) {
  ASSERT_LT(state->normalRateText.left, state->normalRateText.right);
  EXPECT_GE(state->normalRateText.top, state->rateText.bottom) << "the normal rate's box lies below the rate text";
  EXPECT_EQ(state->normalRateText.left, state->rateText.left);
  EXPECT_EQ(PlayRateInkIn(state, state->normalRateText), 0);
  const int rateInk = PlayRateInkIn(state, state->rateText);
  EXPECT_GT(rateInk, 0) << "the rate text shows";
  const int y = Mid(state->normalSlider.top, state->normalSlider.bottom);
  const int x = Mid(state->normalSlider.left, state->normalSlider.right);
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x + 12, y, MK_LBUTTON);
  EXPECT_GT(PlayRateInkIn(state, state->normalRateText), 0) << "the held slider's rate shows";
  EXPECT_EQ(PlayRateInkIn(state, state->rateText), rateInk) << "the rate text still shows the current rate";
  Mouse(WM_LBUTTONUP, x + 12, y);
  EXPECT_EQ(PlayRateInkIn(state, state->normalRateText), 0);
  // Pulled to its start and released, the slider gives the ordinary rate, the
  // current rate too, whether or not anything plays.
  state->rate = 0;
  Drag(x, y, state->normalSlider.left - 30, y);
  EXPECT_DOUBLE_EQ(state->normalRate, 1.0);
  EXPECT_DOUBLE_EQ(state->rate, 1.0);
}

// A change of "Maximum Scrub speed" or "Linear Scrub" keeps the normal rate
// within the fastest scrub at the next layout; a rate within it stays.
TEST_F(PlayRateTest, AChangedScrubMappingKeepsTheNormalRateWithinTheFastestScrub) {
  const float savedMax = g_appPrefs.maxScrubSpeed;
  const int32_t savedLinear = g_appPrefs.linearScrub;
  struct Case {
    const char* name;
    const wchar_t* typed;
    float maxScrub;
    int32_t linear;
    double normal;
  };
  const Case cases[] = {
      {"a slower fastest scrub clips it", L"15", 10.0f, 1, 10.0},
      {"the linear mode switched off keeps a rate within", L"3", 20.0f, 0, 3.0},
      {"a faster fastest scrub keeps it", L"8", 30.0f, 1, 8.0},
      {"a stored fastest scrub below 0 keeps it at 0", L"5", -4.0f, 1, 0.0},
  };
  for (const Case& c : cases) {
    g_appPrefs.maxScrubSpeed = savedMax;
    g_appPrefs.linearScrub = savedLinear;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    ASSERT_EQ(TrackList_ApplyTypedRate(ctx, c.typed), S_OK) << c.name;
    g_appPrefs.maxScrubSpeed = c.maxScrub;
    g_appPrefs.linearScrub = c.linear;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    EXPECT_DOUBLE_EQ(state->normalRate, c.normal) << c.name;
  }
  g_appPrefs.maxScrubSpeed = savedMax;
  g_appPrefs.linearScrub = savedLinear;
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

std::string PlayRateNarrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// What the user types into the rate box and Enter: a number is the rate; a
// text that is no number shows the error box naming it and changes nothing;
// a blank box or a rate past the greatest scrub speed closes without a word.
TEST_F(PlayRateTest, ATypedRateThatIsNoNumberShowsTheErrorBoxAndChangesNothing) {
  static std::vector<std::wstring> shown;
  shown.clear();
  struct RecordingBox final : IQzErrorBox {
    RecordingBox() { QzErrorHandler_InstallBox(this); }
    ~RecordingBox() { QzErrorHandler_InstallBox(nullptr); }
    int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override { return shown.emplace_back(text), IDOK; }
  } box;
  ASSERT_EQ(TrackList_ApplyTypedRate(ctx, L"0.5"), S_OK);
  struct Case {
    const wchar_t* typed;
    double rate;  // after Enter
    bool boxed;
  };
  const Case cases[] = {
      {L"fast", 0.5, true}, {L"1.5x", 0.5, true}, {L"", 0.5, false}, {L"  ", 0.5, false},
      {L"25", 0.5, false},  {L"0.75", 0.75, false},
  };
  const POINT p = {state->rateText.right - 4, Mid(state->rateText.top, state->rateText.bottom)};
  for (const Case& c : cases) {
    shown.clear();
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, p.x, p.y);
    Mouse(WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, p.x, p.y);
    HWND edit = FindWindowExW(window, nullptr, L"EDIT", nullptr);
    ASSERT_NE(edit, nullptr) << PlayRateNarrow(c.typed);
    SetWindowTextW(edit, c.typed);
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    Pump();
    EXPECT_DOUBLE_EQ(state->rate, c.rate) << PlayRateNarrow(c.typed);
    EXPECT_DOUBLE_EQ(state->normalRate, c.rate) << PlayRateNarrow(c.typed);
    ASSERT_EQ(shown.size(), c.boxed ? 1u : 0u) << PlayRateNarrow(c.typed);
    if (c.boxed) EXPECT_NE(shown[0].find(std::wstring(L"\"") + c.typed + L"\""), std::wstring::npos) << PlayRateNarrow(shown[0]);
    EXPECT_EQ(FindWindowExW(window, nullptr, L"EDIT", nullptr), nullptr) << PlayRateNarrow(c.typed);
  }
}

}  // namespace
