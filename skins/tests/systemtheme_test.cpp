// The look the prefix's own visual style gives the built-in controls. The
// skins tests run these twice: in the test prefix, whose theme is on, and in
// one with the visual style switched off (TAVRO_EXPECT_CLASSIC=1), where the
// manager asked for the theme must find none and draw the classic controls.
#include <gtest/gtest.h>
#include <windows.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <cstdlib>
#include <cstring>

#include "skins/skincolourpair.h"
#include "skins/skincontrols.h"
#include "skins/skinfills.h"
#include "skins/tests/canvas.h"
#include "skins/tests/teststart.h"
#include "skins/wskynmanager.h"

namespace {

constexpr int32_t kPushButtonId = 1056;   // theme class 1, part 1
constexpr int32_t kCheckBoxId = 1058;     // theme class 1, part 3
constexpr int32_t kSpinnerArrowId = 1085; // theme class 13, part 1: the scroll-bar arrows' twenty states
const WSKYN_COLOR_PAIR kBlue = WSkyn_ColourPair(WSkyn_LiteralColour(0xFF0000FF));

bool ClassicExpected() {
  const char* value = std::getenv("TAVRO_EXPECT_CLASSIC");
  return value && std::strcmp(value, "1") == 0;
}

int Differences(::Canvas& a, ::Canvas& b, int width, int height) {
  int differ = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) differ += a.At(x, y) != b.At(x, y);
  return differ;
}

// The classic scroll arrow of a theme state: four arrows of normal, hot,
// pressed and disabled (states 1 to 16), then the four hot ones (17 to 20).
UINT ClassicArrow(int32_t state) {
  static const UINT kArrows[4] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT};
  if (state > 16) return kArrows[state - 17];
  const int look = (state - 1) % 4;
  return kArrows[(state - 1) / 4] | (look == 2 ? DFCS_PUSHED : 0) | (look == 3 ? DFCS_INACTIVE : 0);
}

}  // namespace

class SystemThemePath : public ::testing::Test {
 protected:
  void SetUp() override {
    const WSKYN_START start = TestStartRecord(TRUE);  // the theme asked for, as the program does
    ASSERT_EQ(S_OK, manager.Init(&start));
  }
  void TearDown() override { manager.Cleanup(); }
  CQzWSkynManager manager;
};

TEST_F(SystemThemePath, TheManagerTakesThePrefixsVisualStyle) {
  const bool classic = ClassicExpected();
  EXPECT_EQ(!classic, IsThemeActive() != FALSE) << "the prefix's visual style is not the one this run is for";
  EXPECT_EQ(!classic, manager.IsThemeActive() != FALSE);
}

// The scroll-bar arrow part has states 1 to 20 whichever look draws them,
// and each state draws what the theme, or the classic scroll frame control,
// draws for it.
TEST_F(SystemThemePath, TheArrowPartHasTwentyStatesEachDrawnAsTheLookDrawsIt) {
  for (int32_t state = 0; state <= 21; ++state)
    EXPECT_EQ(state >= 1 && state <= 20 ? 1 : 0, manager.ControlHasState(kSpinnerArrowId, state)) << "state " << state;
  CQzWSkynElementThemeControl outside(13, 11);
  for (int32_t state : {0, 1, 20})
    EXPECT_FALSE(outside.HasState(WSKYN_STATE_FILLS, state)) << "class 13 part 11 has no state " << state;

  const bool classic = ClassicExpected();
  HTHEME theme = classic ? nullptr : OpenThemeData(nullptr, L"SCROLLBAR");
  if (!classic) {
    ASSERT_NE(nullptr, theme);
  }
  for (int32_t state = 1; state <= 20; ++state) {
    ::Canvas painted(17, 17), reference(17, 17);
    RECT r = painted.Rect();
    manager.PaintElementRect(nullptr, painted.Dc(), kSpinnerArrowId, state, &r, FALSE, nullptr);
    if (classic)
      DrawFrameControl(reference.Dc(), &r, DFC_SCROLL, ClassicArrow(state));
    else
      DrawThemeBackground(theme, reference.Dc(), SBP_ARROWBTN, state, &r, nullptr);
    EXPECT_EQ(0, Differences(painted, reference, 17, 17)) << "state " << state;
    EXPECT_FALSE(painted.AllOf(kWhite)) << "state " << state;
  }
  if (theme) CloseThemeData(theme);
}

TEST_F(SystemThemePath, ButtonsAndCheckBoxesDrawAsTheLookDrawsThem) {
  struct Case {
    int32_t id, part, state;
    UINT classic;
  } cases[] = {
      {kPushButtonId, BP_PUSHBUTTON, PBS_NORMAL, DFCS_BUTTONPUSH},
      {kPushButtonId, BP_PUSHBUTTON, PBS_PRESSED, DFCS_BUTTONPUSH | DFCS_PUSHED},
      {kPushButtonId, BP_PUSHBUTTON, PBS_DISABLED, DFCS_BUTTONPUSH | DFCS_INACTIVE},
      {kCheckBoxId, BP_CHECKBOX, CBS_UNCHECKEDNORMAL, DFCS_BUTTONCHECK},
      {kCheckBoxId, BP_CHECKBOX, CBS_CHECKEDNORMAL, DFCS_BUTTONCHECK | DFCS_CHECKED},
  };
  const bool classic = ClassicExpected();
  HTHEME theme = classic ? nullptr : OpenThemeData(nullptr, L"BUTTON");
  for (const Case& c : cases) {
    ::Canvas painted(26, 22), reference(26, 22);
    RECT r = painted.Rect();
    manager.PaintElementRect(nullptr, painted.Dc(), c.id, c.state, &r, FALSE, nullptr);
    if (classic)
      DrawFrameControl(reference.Dc(), &r, DFC_BUTTON, c.classic);
    else
      DrawThemeBackground(theme, reference.Dc(), c.part, c.state, &r, nullptr);
    EXPECT_EQ(0, Differences(painted, reference, 26, 22)) << "id " << c.id << " state " << c.state;
  }
  if (theme) CloseThemeData(theme);
}

// A user control answers only for the states it has, whichever look the
// prefix has: a missing state paints nothing and says so.
TEST_F(SystemThemePath, AUserControlsMissingStatePaintsNothing) {
  CQzWSkynElementUserControl control;
  for (int32_t state = 0; state < 3; ++state)
    ASSERT_EQ(S_OK, control.AddFillState(state, new CQzWSkynElementColorFill(kBlue, WSkyn_FillGeometry())));
  EXPECT_TRUE(control.HasState(WSKYN_STATE_FILLS, 2));
  EXPECT_FALSE(control.HasState(WSKYN_STATE_FILLS, 3));
  for (int32_t state : {3, -1, 40}) {
    ::Canvas canvas(20, 14);
    const CQzWSkynPaintContext context{&manager, nullptr, canvas.Dc(), nullptr};
    EXPECT_EQ(E_INVALIDARG, control.PaintState(context, state, canvas.Rect(), 0, nullptr)) << "state " << state;
    EXPECT_TRUE(canvas.AllOf(kWhite)) << "state " << state << " painted";
  }
  ::Canvas canvas(20, 14);
  const CQzWSkynPaintContext context{&manager, nullptr, canvas.Dc(), nullptr};
  EXPECT_EQ(S_OK, control.PaintState(context, 2, canvas.Rect(), 0, nullptr));
  EXPECT_FALSE(canvas.AllOf(kWhite)) << "a state the control has paints";
}
