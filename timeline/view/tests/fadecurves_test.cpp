// Fade curves: their Bezier control points, that the drawn curves follow the
// level polynomials the waveform painter uses, the mapping of gain to y and
// of time to x inside an event, the curve menu's commands and the cursors.
#include <gtest/gtest.h>

#include <cmath>

#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/paint/visibleitems.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

TEST(FadeCurvesTest, ControlPointsOfEachCurve) {
  const struct {
    int x0, y0, x1, y1, curve;
    bool bezier;
    POINT p1, p2;
  } cases[] = {
      {0, 100, 30, 10, kFadeCurveFast, true, {10, 40}, {20, 10}},
      {0, 0, 100, 100, kFadeCurveSharp, true, {31, 94}, {69, 6}},
      {0, 100, 30, 10, kFadeCurveSlow, true, {10, 100}, {20, 70}},
      {0, 100, 30, 10, kFadeCurveSmooth, true, {10, 100}, {20, 10}},
      {30, 10, 0, 100, kFadeCurveSmooth, true, {20, 10}, {10, 100}},
      {0, 0, 10, 10, kFadeCurveLinear, false, {}, {}},
      {0, 0, 10, 10, 3, false, {}, {}},
  };
  for (const auto& c : cases) {
    POINT p[2] = {};
    ASSERT_EQ(FadeCurve_ControlPoints(c.x0, c.y0, c.x1, c.y1, c.curve, p), c.bezier) << "curve " << c.curve;
    if (!c.bezier) continue;
    EXPECT_EQ(p[0].x, c.p1.x) << "curve " << c.curve;
    EXPECT_EQ(p[0].y, c.p1.y) << "curve " << c.curve;
    EXPECT_EQ(p[1].x, c.p2.x) << "curve " << c.curve;
    EXPECT_EQ(p[1].y, c.p2.y) << "curve " << c.curve;
  }
}

TEST(FadeCurvesTest, LevelPolynomials) {
  const struct {
    int curve;
    double t, level;
  } cases[] = {{kFadeCurveLinear, 0.25, 0.25}, {kFadeCurveFast, 0.5, 0.75},  {kFadeCurveSlow, 0.5, 0.25},
               {kFadeCurveSmooth, 0.25, 0.15625}, {kFadeCurveSharp, 0.25, 0.4375}, {kFadeCurveSharp, 0.5, 0.5},
               {kFadeCurveFast, 1.0, 1.0},    {kFadeCurveSlow, 0.0, 0.0},    {kFadeCurveSmooth, -1.0, 0.0},
               {kFadeCurveSharp, 2.0, 1.0},   {7, 0.3, 1.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(FadeCurve_Value(c.curve, c.t), c.level) << c.curve << " at " << c.t;
}

// Each drawn curve passes, column by column, through its polynomial (the
// sharp one is a Bezier approximation of its cubic, so it gets more room).
TEST(FadeCurvesTest, DrawnCurvesFollowTheirPolynomials) {
  constexpr int x0 = 10, y0 = 110, x1 = 190, y1 = 10;
  const struct {
    int curve;
    double tolerance;
  } cases[] = {{kFadeCurveLinear, 1.5}, {kFadeCurveFast, 1.5}, {kFadeCurveSlow, 1.5}, {kFadeCurveSmooth, 1.5},
               {kFadeCurveSharp, 8.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curve);
    PaintBitmap bitmap(200, 120);
    HGDIOBJ old = SelectObject(bitmap.dc(), GetStockObject(BLACK_PEN));
    MoveToEx(bitmap.dc(), x0, y0, nullptr);
    FadeCurve_Draw(bitmap.dc(), x0, y0, x1, y1, c.curve);
    SelectObject(bitmap.dc(), old);
    for (int x = x0 + 2; x < x1 - 2; x += 4) {
      const double expected = y0 + (y1 - y0) * FadeCurve_Value(c.curve, double(x - x0) / (x1 - x0));
      double nearest = 1e9;
      for (int y = 0; y < bitmap.height(); ++y)
        if (bitmap.At(x, y) == RGB(0, 0, 0)) nearest = std::min(nearest, std::fabs(y - expected));
      EXPECT_LE(nearest, c.tolerance) << "column " << x;
    }
  }
}

TEST(FadeCurvesTest, GainAndTimeMappingInsideAPiece) {
  EventViewState view{};
  view.visible = {100, 10, 300, 60};
  view.visibleStart = 5000;
  view.visibleLength = 2000;
  QZEVENT event{};
  event.start = 4000;
  const struct {
    double gain;
    int y;
  } gains[] = {{1.0, 10}, {0.0, 58}, {0.5, 34}, {0.25, 46}};
  for (const auto& g : gains) {
    EXPECT_EQ(Event_GainToY(g.gain, &view), g.y) << g.gain;
    EXPECT_DOUBLE_EQ(Event_YToGain(&view, g.y), g.gain) << g.gain;
  }
  EXPECT_EQ(Event_YToGain(&view, 0), 1.0);
  EXPECT_EQ(Event_YToGain(&view, 100), 0.0);
  EventViewState flat = view;
  flat.visible.bottom = flat.visible.top + 1;
  EXPECT_EQ(Event_YToGain(&flat, 10), 0.0);

  // 10 time units per pixel; event time 1000 is the piece's left edge.
  const struct {
    int x;
    int64_t time;
  } times[] = {{100, 1000}, {150, 1500}, {300, 3000}, {90, 900}};
  for (const auto& t : times) {
    EXPECT_EQ(Event_XToTime(t.x, &event, &view), t.time) << t.x;
    EXPECT_EQ(Event_TimeToX(&event, &view, t.time), t.x) << t.time;
  }
  EXPECT_EQ(Event_TimeToX(&event, &view, int64_t(1) << 50), 100 + 32767);
  EXPECT_EQ(Event_TimeToX(&event, &view, -(int64_t(1) << 50)), 100 - 32768);
  EXPECT_EQ(Event_PixelsToTime(&view, 5), 50);
  EventViewState empty = view;
  empty.visible.right = empty.visible.left;
  EXPECT_EQ(Event_PixelsToTime(&empty, 5), 0);
  EXPECT_EQ(Event_XToTime(120, &event, &empty), 0);
}

TEST(FadeCurvesTest, CurveMenuCommandsAndCursors) {
  const struct {
    int first, second;
    UINT command;
  } commands[] = {{1, 1, CMD_FADE_CROSSFADE_PAIR_FIRST},  {1, 2, CMD_FADE_CROSSFADE_PAIR_FIRST + 1},  {2, 1, CMD_FADE_CROSSFADE_PAIR_FIRST + 5},  {-4, -4, CMD_FADE_CROSSFADE_PAIR_LAST}, {4, -2, CMD_FADE_CROSSFADE_PAIR_FIRST + 17},
                  {2, 0, CMD_FADE_IN_FIRST},  {1, 0, CMD_FADE_IN_FIRST + 1},  {-4, 0, CMD_FADE_IN_LAST}, {0, -2, CMD_FADE_OUT_FIRST},  {0, 2, CMD_FADE_OUT_FIRST + 2},
                  {0, -4, CMD_FADE_OUT_LAST}, {0, 0, 0},      {3, 1, 0}};
  for (const auto& c : commands)
    EXPECT_EQ(FadeCurveMenu_FindCommand(c.first, c.second), c.command) << c.first << "," << c.second;
  const struct {
    int part, cursor;
  } cursors[] = {{0, 32512}, {1, 102}, {2, 102}, {4, 102}, {3, 103}, {5, 103}, {9, 103},
                 {6, 6},     {7, 6},   {8, 6},   {10, 32512}, {-1, 32512}};
  for (const auto& c : cursors) EXPECT_EQ(EventDrag_CursorForPart(c.part), c.cursor) << c.part;
}

TEST(FadeCurvesTest, CurveCommandsSetTheirSide) {
  QZPROJECT* project = Project_Create(TRUE, 0);
  ASSERT_NE(project, nullptr);
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"a", FALSE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 10000000), S_OK);
  const struct {
    UINT command;
    int part;
    int curves[4];  // fade-in, fade-out, crossfade-in partner, crossfade-out partner after the command
  } cases[] = {
      {CMD_FADE_IN_FIRST + 1, kFadePartInEdge, {1, 1, 1, 1}},          // fade-in linear
      {CMD_FADE_IN_FIRST, kFadePartInHandle, {2, 1, 1, 1}},        // fade-in fast
      {CMD_FADE_OUT_LAST, kFadePartOutEdge, {2, -4, 1, 1}},        // fade-out sharp
      {CMD_FADE_CROSSFADE_PAIR_FIRST + 1, kFadePartInEdgeCrossfade, {1, -4, 2, 1}},  // pair linear in, fast out on the fade-in side
      {CMD_FADE_CROSSFADE_PAIR_FIRST + 17, kFadePartOutEdgeCrossfade, {1, -2, 2, 4}}, // pair smooth in, slow out on the fade-out side
  };
  for (int i = 0; i < 4; ++i) event->fade.curves[i] = 1;
  for (const auto& c : cases) {
    EXPECT_EQ(Event_ApplyFadeCurveCommand(event, c.command, c.part), S_OK) << c.command;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(event->fade.curves[i], c.curves[i]) << c.command << " curve " << i;
  }
  EXPECT_EQ(Event_ApplyFadeCurveCommand(event, CMD_MARKER_SELECT_PROJECT, kFadePartInEdge), E_INVALIDARG);
  EXPECT_EQ(Event_ApplyFadeCurveCommand(nullptr, CMD_FADE_IN_FIRST + 1, kFadePartInEdge), E_POINTER);
  Project_Destroy(project, TRUE, TRUE);
}

// A curve pair chosen on a crossfade sets both events' sides: on the later
// event's fade-in its own curves and the earlier event's fade-out curve, on
// the earlier event's fade-out its own curves and the later event's fade-in.
TEST(FadeCurvesTest, ACurvePairSetsThePartnersSideOfTheCrossfade) {
  QZPROJECT* project = Project_Create(TRUE, 0);
  ASSERT_NE(project, nullptr);
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"a", FALSE)));
  QZEVENT *early = nullptr, *late = nullptr, *alone = nullptr;
  ASSERT_EQ(Track_AddEvent(&early, project, track, 0, 30000000), S_OK);
  ASSERT_EQ(Track_AddEvent(&late, project, track, 20000000, 30000000), S_OK);
  ASSERT_EQ(Track_AddEvent(&alone, project, track, 90000000, 10000000), S_OK);
  EXPECT_EQ(Event_CrossfadeInPartner(late), early);
  EXPECT_EQ(Event_CrossfadeOutPartner(early), late);
  EXPECT_EQ(Event_CrossfadeInPartner(early), nullptr);
  EXPECT_EQ(Event_CrossfadeOutPartner(late), nullptr);
  EXPECT_EQ(Event_CrossfadeInPartner(alone), nullptr);
  const struct {
    QZEVENT* event;
    UINT command;
    int part;
    int eventCurves[4], partnerCurves[4];
  } cases[] = {
      // Pair fast in (index 1), slow out (index 2) on the later event's fade-in.
      {late, kCmdCrossfadePairFirst + 5 * 1 + 2, kFadePartInEdgeCrossfade, {2, 1, -2, 1}, {1, -2, 1, 1}},
      // Pair smooth in (3), sharp out (4) on the earlier event's fade-out.
      {early, kCmdCrossfadePairFirst + 5 * 3 + 4, kFadePartOutEdgeCrossfade, {1, -4, 1, 4}, {4, 1, -2, 1}},
  };
  for (const auto& c : cases) {
    for (QZEVENT* e : {early, late})
      for (int i = 0; i < 4; ++i) e->fade.curves[i] = 1;
    if (c.event == early) late->fade.curves[2] = -2;  // the later event's own partner curve stays
    QZEVENT* partner = c.event == late ? early : late;
    ASSERT_EQ(Event_ApplyFadeCurveCommand(c.event, c.command, c.part), S_OK) << c.command;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(c.event->fade.curves[i], c.eventCurves[i]) << c.command << " curve " << i;
      EXPECT_EQ(partner->fade.curves[i], c.partnerCurves[i]) << c.command << " partner curve " << i;
    }
  }
  Project_Destroy(project, TRUE, TRUE);
}

}  // namespace
