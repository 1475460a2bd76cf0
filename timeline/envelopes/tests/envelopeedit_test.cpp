// Envelope point editing on a real strip: the event area hands its mouse and
// key messages to a track's envelope list, and every gesture (drag, add,
// reset, delete, paint, rubber band and the keys) is checked against the
// points it must leave, as one undo step whose undo gives back the project's
// stored form byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "model/core/track.h"
#include "model/tests/storedform.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/edit/timelineeditingservice.h"
#include "timeline/envelopes/envelopecommands.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "model/lifecycle/tracklifecycle.h"

namespace strip_test {
namespace {

// Sends real window messages through the strip to a track's EnvelopeList. SetUp replaces the event
// area's handlers with kEnvelopeTable, whose functions pass mouse, key and paint calls on to
// g_list, the list of the track that SetUp adds. Volume adds an envelope and repaints, which must
// come before X or Y is used, as these need the lane of the last paint. Tests of a complete edit
// then go through ExpectOneStep, which runs the gesture, compares the points, undoes it and
// compares again. Outside a test g_list is null and the handlers pass nothing on.
EnvelopeList* g_list = nullptr;

LRESULT EnvelopeAreaMessage(TrackViewContext* ctx, TrackViewPane*, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_CANCELMODE:
      // The coordinates are read as signed values, since a captured mouse can be left of or above
      // the window.
      if (g_list) EnvelopeList_OnMouseMessage(g_list, message, wparam, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    default:
      return DefWindowProcW(ctx->window, message, wparam, lparam);
  }
}
LRESULT EnvelopeAreaNotify(TrackViewContext*, TrackViewPane*, UINT code, WPARAM wparam, LPARAM) {
  if (code == kNotifyKeyDown && g_list) return EnvelopeList_OnKey(g_list, static_cast<UINT>(wparam), TRUE);
  return 0;
}
void EnvelopeAreaPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  if (!g_list) return;
  const RECT& r = pane->rect;
  RECT lane = {r.left, r.top, r.left + pane->width, r.top + pane->height};
  // The list gets its view as a start and a length taken from the strip's own mapping at the
  // lane's two edges, so a pixel means the same time to both.
  const int64_t start = TrackView_XToTime(ctx, lane.left);
  EnvelopeList_Paint(g_list, dc, nullptr, &lane, start, TrackView_XToTime(ctx, lane.right) - start, clip, FALSE);
}
const TrackViewPaneHandlers kEnvelopeTable = {nullptr, AreaLayout, SelectHitTest, EnvelopeAreaMessage,
                                              EnvelopeAreaPaint, nullptr, nullptr, EnvelopeAreaNotify, nullptr};

struct Pt {
  int64_t time;
  float value;
  int32_t curve;
  // Values within a float rounding step: the gestures compute them in double.
  bool operator==(const Pt& o) const {
    return time == o.time && std::fabs(value - o.value) <= 1e-5f && curve == o.curve;
  }
};
std::ostream& operator<<(std::ostream& out, const Pt& p) {
  return out << "{" << p.time << ", " << p.value << ", " << p.curve << "}";
}

// Fixture with one audio track in a fresh project that has its own undo buffer. Its members are
// public, and the using lines make ctx and Mouse so, because the lambdas of the case table reach
// them through an EnvelopeEditTest pointer; from a test class derived from this one, protected
// access through a base pointer does not compile.
class EnvelopeEditTest : public StripTest {
 public:
  using StripTest::ctx;
  using StripTest::Mouse;
  EnvelopeEditTest() : folder_(L"tavro-envelopeedit-") {}
  void SetUp() override {
    StripTest::SetUp();
    ProgramServices_InstallTimelineServices();
    // Dragged points snap through the main timeline's editing, as in the program.
    savedEditing_ = TimelineEditing_GetService();
    TimelineEditing_SetService(MainTimeline_EditingService());
    savedPrefs_ = g_appPrefs;
    savedDraw_ = g_envelopeDrawSettings;
    g_appPrefs.shownEnvelopeMask = 0xffffffffu;
    g_appPrefs.audioQuickFadeOn = 0;
    // The undo files go to the scratch folder, so it must be set before the buffer is created.
    UndoFiles_SetFolder(folder_.Path().c_str());
    // The project made by StripTest is replaced, so both ctx and services must be pointed at the
    // new one before anything is painted or edited.
    Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_NE(UndoBuffer_Store(project), nullptr);
    ctx->project = project;
    ctx->frameQuantum = 0.0;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    list = &track->envelopes;
    services.view.window = window;
    services.strip = ctx;
    services.project = project;
    list->viewServices = &services;
    g_list = list;
    ctx->panes[kPaneEventArea]->data.eventArea.toolTables[0] = &kEnvelopeTable;
    ctx->panes[kPaneEventArea]->handlers = &kEnvelopeTable;
    SetFocus(window);
  }
  void TearDown() override {
    // Cleared first: the base TearDown can still cause messages or paints, and these must not
    // reach a list whose track is gone.
    g_list = nullptr;
    if (GetCapture()) ReleaseCapture();
    g_appPrefs = savedPrefs_;
    g_envelopeDrawSettings = savedDraw_;
    StripTest::TearDown();
    UndoFiles_SetFolder(nullptr);
    TimelineEditing_SetService(savedEditing_);
    ProgramServices_UninstallTimelineServices();
  }

  // A volume envelope (0..2) with the points; painted once so that the list
  // knows its lane.
  Envelope* Volume(std::vector<Pt> points, int32_t key = kEnvVolume, float maximum = 2.0f) {
    std::vector<tQZENVELOPE_PT> raw;
    for (const Pt& p : points) {
      tQZENVELOPE_PT q{};
      q.time = p.time;
      q.value = p.value;
      q.curve = p.curve;
      raw.push_back(q);
    }
    EXPECT_EQ(EnvelopeList_Add(list, 0, kEnvelopeEndless, 0.0f, maximum, 1.0f, key,
                               static_cast<int32_t>(raw.size()), raw.data()),
              S_OK);
    Envelope* e = EnvelopeList_Find(list, key);
    // A new envelope goes to the end of the list, so its index is the count less one;
    // ExpectOneStep finds the envelope through currentEnvelope.
    list->currentEnvelope = EnvelopeList_Count(list) - 1;
    list->selectedFirst = -1;
    list->selectedCount = 0;
    Repaint();
    return e;
  }
  void Repaint() {
    InvalidateRect(window, nullptr, FALSE);
    // UpdateWindow delivers the paint at once instead of leaving it to the message queue, so the
    // lane is valid on return.
    UpdateWindow(window);
  }
  // Copies the points out, so a result taken before a gesture stays as it was while the envelope
  // changes.
  std::vector<Pt> Points(const Envelope* e) const {
    std::vector<Pt> out;
    for (int i = 0; i < Envelope_PointCount(e); ++i) {
      const tQZENVELOPE_PT& p = Envelope_Points(e)[i];
      out.push_back({p.time, p.value, p.curve});
    }
    return out;
  }
  int X(int64_t time) const { return EnvelopeList_TimeToX(list, time); }
  int Y(const Envelope* e, float value) const { return EnvelopeList_ValueToY(list, e, value); }
  // Reads back the value a pixel row stands for. Expectations use it because a value such as 1.6
  // falls on a whole row first, and the drag can only give that row's value. The x of 0 does not
  // matter here.
  float ValueAt(const Envelope* e, int y) const {
    tQZENVELOPE_PT p;
    EnvelopeList_PixelToPoint(list, e, 0, y, &p);
    return p.value;
  }
  int64_t TimeAtX(const Envelope* e, int x) const {
    tQZENVELOPE_PT p;
    EnvelopeList_PixelToPoint(list, e, x, 0, &p);
    return p.time;
  }
  void Drag(int x0, int y0, int x1, int y1) {
    Mouse(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
    // The way leads through the midpoint, 9 pixels lower, so the drag is well started and the
    // result must depend on the last position, not on the path.
    Mouse(WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2 + 9, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, x1, y1, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x1, y1);
  }
  void Click(int x, int y) {
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
  }
  // Sends only the second half of a double click. The first click is a complete press and release
  // of its own, which the table runs as a prelude before undo steps are counted.
  void SecondClick(int x, int y) {
    Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
  }
  std::string Stored() { return TrackStoredForm(track); }
  int Steps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  // Runs a gesture that must be one undo step; undo must give back the points.
  void ExpectOneStep(const std::function<void()>& gesture, const std::vector<Pt>& expected) {
    Envelope* e = EnvelopeList_At(list, list->currentEnvelope);
    const std::string before = Stored();
    const std::vector<Pt> points = Points(e);
    const int steps = Steps();
    gesture();
    EXPECT_EQ(Points(EnvelopeList_At(list, list->currentEnvelope)), expected);
    // Asserted, not just expected: without a new step the undo below would take back something
    // else.
    ASSERT_EQ(Steps(), steps + 1);
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    Pump();
    // Looks the envelope up again by index instead of using a pointer from before the undo.
    EXPECT_EQ(Points(EnvelopeList_At(&track->envelopes, list->currentEnvelope)), points);
    EXPECT_TRUE(Stored() == before) << "undo did not restore the stored form";
  }

  QZTRACK* track = nullptr;
  EnvelopeList* list = nullptr;
  EnvelopeEditServices services;

 private:
  ScratchFolder folder_;
  AppPrefs savedPrefs_;
  EnvelopeDrawSettings savedDraw_;
  ITimelineEditing* savedEditing_ = nullptr;
};

constexpr int64_t S1 = kSecond;

TEST_F(EnvelopeEditTest, MouseGesturesAreOneUndoStepEach) {
  struct Case {
    const char* name;
    std::function<void(EnvelopeEditTest*, Envelope*)> gesture;
    // Called before the gesture, since it turns pixels into times and values with the envelope and
    // lane as they are then.
    std::function<std::vector<Pt>(EnvelopeEditTest*, Envelope*)> expected;
    // Runs before the step is measured: the first click of a double click.
    std::function<void(EnvelopeEditTest*, Envelope*)> prelude = nullptr;
  };
  // Points: 0 s at 1.0, 2 s at 1.0, 4 s at 0.5, 6 s at 1.5 (all linear).
  const std::vector<Case> cases = {
      {"drag a point up and right",
       [](EnvelopeEditTest* t, Envelope* e) { t->Drag(t->X(2 * S1), t->Y(e, 1.0f), t->X(2 * S1) + 20, t->Y(e, 1.6f)); },
       [](EnvelopeEditTest* t, Envelope* e) {
         return std::vector<Pt>{{0, 1.0f, 1}, {t->TimeAtX(e, t->X(2 * S1) + 20), t->ValueAt(e, t->Y(e, 1.6f)), 1},
                                {4 * S1, 0.5f, 1}, {6 * S1, 1.5f, 1}};
       }},
      {"the first point keeps its time",
       [](EnvelopeEditTest* t, Envelope* e) { t->Drag(t->X(0), t->Y(e, 1.0f), t->X(0) + 30, t->Y(e, 0.4f)); },
       [](EnvelopeEditTest* t, Envelope* e) {
         return std::vector<Pt>{{0, t->ValueAt(e, t->Y(e, 0.4f)), 1}, {2 * S1, 1.0f, 1}, {4 * S1, 0.5f, 1},
                                {6 * S1, 1.5f, 1}};
       }},
      {"a point stops one unit before its neighbour",
       [](EnvelopeEditTest* t, Envelope* e) { t->Drag(t->X(2 * S1), t->Y(e, 1.0f), t->X(5 * S1), t->Y(e, 1.0f)); },
       [](EnvelopeEditTest*, Envelope*) {
         // The mouse goes on to 5 s, but the point is held one time unit before the neighbour at 4
         // s, so times stay in strictly rising order.
         return std::vector<Pt>{{0, 1.0f, 1}, {4 * S1 - 1, 1.0f, 1}, {4 * S1, 0.5f, 1}, {6 * S1, 1.5f, 1}};
       }},
      {"Alt keeps the value",
       [](EnvelopeEditTest* t, Envelope* e) {
         // The modifiers come in the order Shift, Ctrl, Alt and hold until the end of the lambda.
         ScopedModifiers alt(false, false, true);
         t->Drag(t->X(2 * S1), t->Y(e, 1.0f), t->X(3 * S1), t->Y(e, 1.8f));
       },
       [](EnvelopeEditTest* t, Envelope* e) {
         return std::vector<Pt>{{0, 1.0f, 1}, {t->TimeAtX(e, t->X(3 * S1)), 1.0f, 1}, {4 * S1, 0.5f, 1},
                                {6 * S1, 1.5f, 1}};
       }},
      {"Ctrl+Alt keeps the time",
       [](EnvelopeEditTest* t, Envelope* e) {
         ScopedModifiers both(false, true, true);
         t->Drag(t->X(2 * S1), t->Y(e, 1.0f), t->X(3 * S1), t->Y(e, 1.8f));
       },
       [](EnvelopeEditTest* t, Envelope* e) {
         return std::vector<Pt>{{0, 1.0f, 1}, {2 * S1, t->ValueAt(e, t->Y(e, 1.8f)), 1}, {4 * S1, 0.5f, 1},
                                {6 * S1, 1.5f, 1}};
       }},
      {"a segment drag moves both of its points",
       [](EnvelopeEditTest* t, Envelope* e) {
         // Halfway between 1.0 at 2 s and 0.5 at 4 s the line is at 0.75, so the press lands on
         // the segment, away from both points.
         const int x = t->X(3 * S1), y = t->Y(e, 0.75f);
         t->Drag(x, y, x, y - 20);
       },
       [](EnvelopeEditTest* t, Envelope* e) {
         // A volume segment of differing values scales by the mouse's value ratio.
         const double f = static_cast<double>(t->ValueAt(e, t->Y(e, 0.75f) - 20)) / t->ValueAt(e, t->Y(e, 0.75f));
         // With the mouse going from 0.75 to 0.9, for instance, f is 1.2 and the points go to 1.2
         // and 0.6; their ratio stays 2 to 1.
         return std::vector<Pt>{{0, 1.0f, 1}, {2 * S1, static_cast<float>(f), 1},
                                {4 * S1, static_cast<float>(0.5 * f), 1}, {6 * S1, 1.5f, 1}};
       }},
      {"a double click on a point resets it",
       [](EnvelopeEditTest* t, Envelope* e) { t->SecondClick(t->X(4 * S1), t->Y(e, 0.5f)); },
       [](EnvelopeEditTest*, Envelope*) {
         return std::vector<Pt>{{0, 1.0f, 1}, {2 * S1, 1.0f, 1}, {4 * S1, 1.0f, 1}, {6 * S1, 1.5f, 1}};
       },
       [](EnvelopeEditTest* t, Envelope* e) { t->Click(t->X(4 * S1), t->Y(e, 0.5f)); }},
      {"Shift and a double click delete a point",
       [](EnvelopeEditTest* t, Envelope* e) {
         ScopedModifiers shift(true, false);
         t->SecondClick(t->X(4 * S1), t->Y(e, 0.5f));
       },
       [](EnvelopeEditTest*, Envelope*) {
         return std::vector<Pt>{{0, 1.0f, 1}, {2 * S1, 1.0f, 1}, {6 * S1, 1.5f, 1}};
       },
       [](EnvelopeEditTest* t, Envelope* e) {
         ScopedModifiers shift(true, false);
         t->Click(t->X(4 * S1), t->Y(e, 0.5f));
       }},
      {"a double click on a segment adds a point on the curve",
       [](EnvelopeEditTest* t, Envelope* e) { t->SecondClick(t->X(5 * S1), t->Y(e, 1.0f)); },
       [](EnvelopeEditTest* t, Envelope* e) {
         // The added time is that of the pixel, which may lie a little off 5 s, so the value is
         // interpolated at the same time; at exactly 5 s it would be 0.5 + 0.5 = 1.0.
         const int64_t at = t->TimeAtX(e, t->X(5 * S1));
         return std::vector<Pt>{{0, 1.0f, 1}, {2 * S1, 1.0f, 1}, {4 * S1, 0.5f, 1},
                                {at, 0.5f + 1.0f * static_cast<float>(at - 4 * S1) / (2 * S1), 1}, {6 * S1, 1.5f, 1}};
       },
       [](EnvelopeEditTest* t, Envelope* e) { t->Click(t->X(5 * S1), t->Y(e, 1.0f)); }},
      {"painting replaces the points it crosses",
       [](EnvelopeEditTest* t, Envelope* e) {
         // Keeps thinning from removing painted points before they are compared; TearDown restores
         // the preference.
         g_appPrefs.thinDrawnAutomation = 0;
         ScopedModifiers shift(true, false);
         const int y = t->Y(e, 1.25f);
         t->Mouse(WM_LBUTTONDOWN, t->X(S1), t->Y(e, 1.0f), MK_LBUTTON | MK_SHIFT);  // painting starts on the curve
         // The stroke leaves one point per mouse position, at 1, 3 and 5 s, and removes the old
         // points it passes at 2 and 4 s; the one at 6 s stays.
         t->Mouse(WM_MOUSEMOVE, t->X(3 * S1), y, MK_LBUTTON | MK_SHIFT);
         t->Mouse(WM_MOUSEMOVE, t->X(5 * S1), y, MK_LBUTTON | MK_SHIFT);
         t->Mouse(WM_LBUTTONUP, t->X(5 * S1), y, MK_SHIFT);
       },
       [](EnvelopeEditTest* t, Envelope* e) {
         const float v = t->ValueAt(e, t->Y(e, 1.25f));
         return std::vector<Pt>{{0, 1.0f, 1},
                                {t->TimeAtX(e, t->X(S1)), 1.0f, 1},
                                {t->TimeAtX(e, t->X(3 * S1)), v, 1},
                                {t->TimeAtX(e, t->X(5 * S1)), v, 1},
                                {6 * S1, 1.5f, 1}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvelopeList_Clear(list);
    Envelope* e = Volume({{0, 1.0f, 1}, {2 * S1, 1.0f, 1}, {4 * S1, 0.5f, 1}, {6 * S1, 1.5f, 1}});
    const std::vector<Pt> expected = c.expected(this, e);
    if (c.prelude) c.prelude(this, e);
    ExpectOneStep([&] { c.gesture(this, e); }, expected);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(services.gestureFlags, 0u);
  }
}

// A tenth of a percent of the range 0 to 2 is 0.002, so 10 pixels up add 0.02. The 40 pixels to
// the right are ignored.
TEST_F(EnvelopeEditTest, FineDragMovesATenthOfAPercentPerPixel) {
  Envelope* e = Volume({{0, 1.0f, 1}, {2 * S1, 1.0f, 1}});
  const int x = X(2 * S1), y = Y(e, 1.0f);
  ScopedModifiers ctrl(false, true);
  ExpectOneStep(
      [&] {
        Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON | MK_CONTROL);
        Mouse(WM_MOUSEMOVE, x + 40, y - 10, MK_LBUTTON | MK_CONTROL);  // 10 pixels up, the time stays
        Mouse(WM_LBUTTONUP, x + 40, y - 10, MK_CONTROL);
      },
      {{0, 1.0f, 1}, {2 * S1, 1.0f + 10 * 0.002f, 1}});
}

TEST_F(EnvelopeEditTest, DraggedPointSnapsToTheCursor) {
  TrackView_SetCursorAndSelection(ctx, 3 * S1, 0, 0);
  g_trackViewSettings.snapping = 1;
  Envelope* e = Volume({{0, 1.0f, 1}, {2 * S1, 1.0f, 1}});
  const int y = Y(e, 1.0f);
  // The drop is 2 pixels right of the cursor at 3 s and must end up exactly on it. The undo inside
  // ExpectOneStep puts the point back at 2 s, where the second drag picks it up.
  ExpectOneStep([&] { Drag(X(2 * S1), y, X(3 * S1) + 2, y); }, {{0, 1.0f, 1}, {3 * S1, 1.0f, 1}});
  // With Shift the snapping switch is inverted: the point lands where the mouse is.
  ScopedModifiers alt(true, false, true);  // Alt keeps the value; Shift with Alt does not paint
  ExpectOneStep([&] { Drag(X(2 * S1), y, X(3 * S1) + 2, y); }, {{0, 1.0f, 1}, {TimeAtX(e, X(3 * S1) + 2), 1.0f, 1}});
}

TEST_F(EnvelopeEditTest, ClickWithoutMovingMovesTheCursorAndLeavesNoStep) {
  Envelope* e = Volume({{0, 1.0f, 1}, {4 * S1, 0.5f, 1}});
  const int steps = Steps();
  Mouse(WM_LBUTTONDOWN, X(4 * S1) + 1, Y(e, 0.5f) - 1, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, X(4 * S1) + 2, Y(e, 0.5f) - 1, MK_LBUTTON);  // within the drag distance
  Mouse(WM_LBUTTONUP, X(4 * S1) + 2, Y(e, 0.5f) - 1);
  EXPECT_EQ(Points(e), (std::vector<Pt>{{0, 1.0f, 1}, {4 * S1, 0.5f, 1}}));
  // The cursor goes to the point's own time, not to that of the pixel under the mouse, 2 pixels
  // further right.
  EXPECT_EQ(TrackView_GetCursorTime(ctx), 4 * S1);
  EXPECT_EQ(Steps(), steps);
}

TEST_F(EnvelopeEditTest, EscapeDuringADragRestoresThePoints) {
  Envelope* e = Volume({{0, 1.0f, 1}, {4 * S1, 0.5f, 1}});
  const int steps = Steps();
  Mouse(WM_LBUTTONDOWN, X(4 * S1), Y(e, 0.5f), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, X(5 * S1), Y(e, 1.5f), MK_LBUTTON);
  // Makes sure the drag had already changed the envelope; otherwise Escape would have nothing to
  // restore and the test would prove little.
  ASSERT_NE(Points(e)[1].value, 0.5f);
  Key(VK_ESCAPE);
  Mouse(WM_LBUTTONUP, X(5 * S1), Y(e, 1.5f));
  EXPECT_EQ(Points(e), (std::vector<Pt>{{0, 1.0f, 1}, {4 * S1, 0.5f, 1}}));
  EXPECT_EQ(Steps(), steps);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(EnvelopeEditTest, RubberBandSelectsTheRunBetweenItsPoints) {
  Envelope* e = Volume({{0, 1.0f, 1}, {S1, 1.0f, 1}, {2 * S1, 0.5f, 1}, {3 * S1, 1.9f, 1}, {4 * S1, 0.2f, 1},
                        {5 * S1, 1.0f, 1}, {6 * S1, 1.0f, 1}});
  // A band from above point 2 to below point 5 (in empty space of the lane).
  const int top = AreaTop() + 2;
  Mouse(WM_LBUTTONDOWN, X(2 * S1) - 3, top, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, X(4 * S1), Y(e, 0.0f) - 2, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, X(5 * S1) + 3, Y(e, 0.0f), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(5 * S1) + 3, Y(e, 0.0f));
  // A selection is a first index and a count: the points at 2, 3, 4 and 5 s give 2 and 4, so index
  // 6 is the first one outside.
  EXPECT_EQ(list->selectedFirst, 2);
  EXPECT_EQ(list->selectedCount, 4);
  EXPECT_TRUE(EnvelopeList_PointSelected(list, e, 3));
  EXPECT_FALSE(EnvelopeList_PointSelected(list, e, 6));
}

TEST_F(EnvelopeEditTest, KeysEditTheSelectedRun) {
  struct Case {
    const char* name;
    UINT key;
    bool shift, ctrl;
    std::vector<Pt> expected;
  };
  const std::vector<Case> cases = {
      {"Delete", VK_DELETE, false, false, {{0, 1.0f, 1}, {6 * S1, 1.5f, 1}}},
      {"Ctrl+Up lowers", VK_UP, false, true,
       {{0, 1.0f, 1}, {2 * S1, 0.999f, 1}, {4 * S1, 0.4995f, 1}, {6 * S1, 1.5f, 1}}},
      {"Ctrl+Down raises", VK_DOWN, false, true,
       {{0, 1.0f, 1}, {2 * S1, 1.001f, 1}, {4 * S1, 0.5005f, 1}, {6 * S1, 1.5f, 1}}},
      {"Ctrl+Right moves one unit", VK_RIGHT, false, true,
       {{0, 1.0f, 1}, {2 * S1 + 1, 1.0f, 1}, {4 * S1 + 1, 0.5f, 1}, {6 * S1, 1.5f, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvelopeList_Clear(list);
    Volume({{0, 1.0f, 1}, {2 * S1, 1.0f, 1}, {4 * S1, 0.5f, 1}, {6 * S1, 1.5f, 1}});
    // Selects the points at 2 s and 4 s. Ctrl with Up or Down scales their values by 0.999 or
    // 1.001, so 0.5 goes to 0.4995 and not to 0.499; the outer points must not change.
    list->selectedFirst = 1;
    list->selectedCount = 2;
    ScopedModifiers mods(c.shift, c.ctrl);
    ExpectOneStep([&] { Key(c.key); }, c.expected);
  }
  // Insert adds a point 10 pixels after the run, on the curve, and the run grows.
  EnvelopeList_Clear(list);
  Envelope* e = Volume({{0, 1.0f, 1}, {2 * S1, 1.0f, 1}, {4 * S1, 0.5f, 1}});
  list->selectedFirst = 1;
  list->selectedCount = 1;
  const int64_t at = 2 * S1 + EnvelopeList_PixelsToTime(list, 10);
  // The expected value is worked out when the argument list is built, before the key is sent, and
  // so comes from the curve without the new point.
  ExpectOneStep([&] { Key(VK_INSERT); },
                {{0, 1.0f, 1}, {2 * S1, 1.0f, 1}, {at, Envelope_ValueAtTime(e, at), 1}, {4 * S1, 0.5f, 1}});
}

// The steps build on one another. The right end, point 3, stays put while Shift+Left and
// Shift+Right move the left end; Ctrl+A clears a run that covers all points and selects all when
// nothing is selected.
TEST_F(EnvelopeEditTest, SelectionKeysGrowAndShrinkTheRun) {
  Volume({{0, 1.0f, 1}, {S1, 1.0f, 1}, {2 * S1, 1.0f, 1}, {3 * S1, 1.0f, 1}});
  struct Step {
    UINT key;
    bool shift, ctrl;
    int first, count;
  } steps[] = {
      {VK_LEFT, true, false, 3, 1},   // no run: Shift+Left takes the last point and grows to the left
      {VK_LEFT, true, false, 2, 2},  {VK_LEFT, true, false, 1, 3}, {VK_RIGHT, true, false, 2, 2},
      {VK_RIGHT, true, false, 3, 1}, {VK_RIGHT, true, false, 3, 1},  // never below one point
      {VK_HOME, true, false, 0, 4},  {'A', false, true, -1, 0},    {'A', false, true, 0, 4},
  };
  for (const Step& s : steps) {
    ScopedModifiers mods(s.shift, s.ctrl);
    Key(s.key);
    EXPECT_EQ(list->selectedCount, s.count) << s.key;
    if (s.count) EXPECT_EQ(list->selectedFirst, s.first) << s.key;
  }
}

TEST_F(EnvelopeEditTest, GainSelectionsMoveByAFactor) {
  Envelope* e = Volume({{0, 0.5f, 1}, {2 * S1, 1.0f, 1}});
  list->selectedFirst = 0;
  list->selectedCount = 2;
  // A change of 0.5 at a value of 1.0 is a factor of 1.5: 0.5 goes to 0.75 and 1.0 to 1.5.
  EXPECT_EQ(Envelope_MoveSelectedPoints(list, e, 0, 0.5, 1.0, FALSE), 1);
  EXPECT_EQ(Points(e), (std::vector<Pt>{{0, 0.75f, 1}, {2 * S1, 1.5f, 1}}));
  // Equal values, or a pan envelope, move by the difference.
  Envelope* pan = Volume({{0, 0.5f, 1}, {2 * S1, 0.5f, 1}}, kEnvPan, 1.0f);
  list->selectedFirst = 0;
  list->selectedCount = 2;
  EXPECT_EQ(Envelope_MoveSelectedPoints(list, pan, 0, 0.25, 0.5, FALSE), 1);
  EXPECT_EQ(Points(pan), (std::vector<Pt>{{0, 0.75f, 1}, {2 * S1, 0.75f, 1}}));
  // The change is limited so that every value stays in the range.
  EXPECT_EQ(Envelope_MoveSelectedPoints(list, pan, 0, 0.5, 0.75, FALSE), 1);
  // Adding 0.5 to 0.75 would pass the maximum 1.0, so only 0.25 is added.
  EXPECT_EQ(Points(pan), (std::vector<Pt>{{0, 1.0f, 1}, {2 * S1, 1.0f, 1}}));
  EXPECT_EQ(Envelope_MoveSelectedPoints(list, pan, 0, 0.5, 1.0, FALSE), 0);
}

TEST_F(EnvelopeEditTest, MenuCommandsAreOneUndoStep) {
  Envelope* e = Volume({{0, 1.0f, 1}, {2 * S1, 0.5f, 1}, {4 * S1, 0.25f, 1}});
  list->selectedFirst = 1;
  list->selectedCount = 2;
  // The index given is in the selected run, so both its points flip: 2 - 0.5 = 1.5 and 2 - 0.25 =
  // 1.75.
  ExpectOneStep([&] { EXPECT_EQ(EnvelopeList_RunMenuCommand(list, e, kCmdEnvelopeFlip, 1, 0, 0), 1); },
                {{0, 1.0f, 1}, {2 * S1, 1.5f, 1}, {4 * S1, 1.75f, 1}});
  list->selectedFirst = 1;
  list->selectedCount = 2;
  ExpectOneStep([&] { EXPECT_EQ(EnvelopeList_RunMenuCommand(list, e, kCmdEnvelopeHold, 2, 0, 0), 1); },
                {{0, 1.0f, 1}, {2 * S1, 0.5f, 0}, {4 * S1, 0.25f, 0}});
  // A command that changes nothing leaves no step.
  const int steps = Steps();
  // The undo has made all three points linear again, so this has nothing to change.
  EXPECT_EQ(EnvelopeList_RunMenuCommand(list, e, kCmdEnvelopeLinear, 0, 0, 0), 0);
  EXPECT_EQ(Steps(), steps);
}

TEST_F(EnvelopeEditTest, HitTestsAndCursors) {
  Envelope* e = Volume({{0, 1.0f, 1}, {2 * S1, 1.0f, 1}, {4 * S1, 0.5f, 1}});
  struct Case {
    // The offsets probe the reach of a hit: 4 and 5 pixels from the point still hit it, 8 above
    // does not; a segment is hit 5 pixels below its line but not 7. Past the last point the curve
    // runs on at 0.5 and can still be hit.
    int x, y, hit, cursor;
  } cases[] = {
      {X(2 * S1) + 5, Y(e, 1.0f) + 4, kEnvelopeHitPoint, kEnvelopeCursorPoint},
      {X(2 * S1) - 4, Y(e, 1.0f) - 4, kEnvelopeHitPoint, kEnvelopeCursorPoint},
      {X(2 * S1) + 2, Y(e, 1.0f) - 8, kEnvelopeHitNothing, kEnvelopeCursorArrow},
      {X(2 * S1) + 5, Y(e, 1.0f) - 20, kEnvelopeHitNothing, kEnvelopeCursorArrow},
      {X(S1), Y(e, 1.0f) + 5, kEnvelopeHitSegment, kEnvelopeCursorSegment},
      {X(S1), Y(e, 1.0f) + 7, kEnvelopeHitNothing, kEnvelopeCursorArrow},
      {X(3 * S1), Y(e, 0.75f), kEnvelopeHitSegment, kEnvelopeCursorSegment},
      {X(6 * S1), Y(e, 0.5f) - 3, kEnvelopeHitSegment, kEnvelopeCursorSegment},  // after the last point
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnvelopeList_HitTest(list, c.x, c.y, -1), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(EnvelopeList_CursorFor(&services, c.hit), c.cursor);
  }
  list->selectedFirst = 1;
  list->selectedCount = 1;
  EXPECT_EQ(EnvelopeList_HitTest(list, X(2 * S1), Y(e, 1.0f), -1), kEnvelopeHitSelected);
  // With this flag set the envelope takes no hit, even where a selected point was found just
  // before.
  e->flags |= 0x8;
  EXPECT_EQ(EnvelopeList_HitTest(list, X(2 * S1), Y(e, 1.0f), -1), kEnvelopeHitNothing);
}

}  // namespace
}  // namespace strip_test
