// The selection, zoom and transient tools driven through mouse messages to
// the strip window: band selections with their modifiers and shapes, zoom
// boxes and clicks, moves by the selection tool as one undo step, and the
// XOR band surviving repaints.
#include "timeline/edit/edittools.h"

#include "model/core/markers.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/normaltool.h"
#include "timeline/edit/rubberband.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"

#include <string>
#include <vector>

namespace {

using namespace edit_test;

class EditToolsTest : public MainTimelineTest {
 protected:
  // Row 0 audio: a [1 s, 2 s], b [3 s, 4 s]; row 1 audio: c [1 s, 2 s]; row 2 video: v [5 s, 6 s].
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_VIDEO}, 20 * kSecond);
    a = AddEvent(0, 1 * kSecond, kSecond);
    b = AddEvent(0, 3 * kSecond, kSecond);
    c = AddEvent(1, 1 * kSecond, kSecond);
    v = AddEvent(2, 5 * kSecond, kSecond);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }

  bool Selected(const QZEVENT* e) const { return (e->flags & kEventSelected) != 0; }
  int Mid(const QZEVENT* e) { return X(e->start + e->length / 2); }
  // The y of a point between two rows (in the gap above row r's middle).
  int Between(int r) { return (RowY(r) + RowY(r - 1)) / 2; }
  void Tool(int tool) {
    TrackView_SetEditTool(ctx, tool);
    Pump();
  }
  // Press at (x0, y0) and move in steps to (x1, y1), the left button held.
  void PressAndMove(int x0, int y0, int x1, int y1, WPARAM keys = 0) {
    Mouse(WM_MOUSEMOVE, x0, y0, keys);
    Mouse(WM_LBUTTONDOWN, x0, y0, keys | MK_LBUTTON);
    const int steps = std::max({std::abs(x1 - x0) / 8, std::abs(y1 - y0) / 8, 2});
    for (int i = 1; i <= steps; ++i)
      Mouse(WM_MOUSEMOVE, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, keys | MK_LBUTTON);
  }
  std::string Selection() {
    std::string s;
    for (const QZEVENT* e : {a, b, c, v}) s += Selected(e) ? '1' : '0';
    return s;
  }

  QZEVENT *a = nullptr, *b = nullptr, *c = nullptr, *v = nullptr;
};

struct BandCase {
  const char* name;
  bool ctrl, shift;
  const char* before;  // a b c v selected before the band ("1" selected)
  const char* after;
};

TEST_F(EditToolsTest, SelectionBandSelectsAddsOrTogglesWhatItCrosses) {
  // The band runs from empty space left of a and c over a, c and b's start (rows 0 and 1).
  const BandCase cases[] = {
      {"plain band selects only what it crosses", false, false, "0001", "1110"},
      {"Shift adds to the selection", false, true, "0001", "1111"},
      {"Ctrl toggles: selected events leave", true, false, "1001", "0111"},
  };
  Tool(kToolSelection);
  for (const BandCase& k : cases) {
    SCOPED_TRACE(k.name);
    TrackView_ClearSelection(ctx);
    QZEVENT* events[] = {a, b, c, v};
    for (int i = 0; i < 4; ++i)
      if (k.before[i] == '1') events[i]->flags |= kEventSelected;
    TrackView_SyncSelectedEvents(ctx);
    ScopedModifiers held(k.shift, k.ctrl);
    const WPARAM keys = (k.shift ? MK_SHIFT : 0) | (k.ctrl ? MK_CONTROL : 0);
    PressAndMove(X(kSecond / 2), RowY(0) - 2, X(32 * kSecond / 10), RowY(1), keys);
    EXPECT_EQ(ctx->dragMode, kModeSelectionBand);
    EXPECT_TRUE(timeline->rubberBand.flags & kBandShown);
    Mouse(WM_LBUTTONUP, X(32 * kSecond / 10), RowY(1), keys);
    EXPECT_EQ(Selection(), k.after);
    EXPECT_EQ(ctx->dragMode, kModeIdle);
    EXPECT_EQ(timeline->rubberBand.pen, nullptr);
    EXPECT_EQ(timeline->rubberBand.flags & (kBandActive | kBandShown), 0u);
    EXPECT_NE(GetCapture(), window);
  }
}

TEST_F(EditToolsTest, CtrlBandMovedBackRestoresTheSelectionAndEscapeCancels) {
  Tool(kToolSelection);
  a->flags |= kEventSelected;
  TrackView_SyncSelectedEvents(ctx);
  ScopedModifiers ctrl(false, true);
  PressAndMove(X(kSecond / 2), RowY(0), X(15 * kSecond / 10), RowY(0), MK_CONTROL);
  EXPECT_FALSE(Selected(a));
  // Back to the press: the band crosses nothing, a is selected again.
  Mouse(WM_MOUSEMOVE, X(kSecond / 2) + 1, RowY(0), MK_CONTROL | MK_LBUTTON);
  EXPECT_TRUE(Selected(a));
  Mouse(WM_MOUSEMOVE, X(45 * kSecond / 10), RowY(1), MK_CONTROL | MK_LBUTTON);
  EXPECT_EQ(Selection(), "0110");
  Post(WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(Selection(), "1000");
  EXPECT_EQ(ctx->selectedEvents->count, 1);
  EXPECT_EQ(ctx->dragMode, kModeIdle);
  EXPECT_NE(GetCapture(), window);
}

TEST_F(EditToolsTest, RightClicksDuringABandCycleBoxTimeOnlyTracksOnly) {
  Tool(kToolSelection);
  // A small box over a's middle on row 0 only.
  const int x0 = X(12 * kSecond / 10), x1 = X(18 * kSecond / 10);
  PressAndMove(x0, RowY(0) - 3, x1, RowY(0) + 3);
  const RECT& area = ctx->panes[kPaneEventArea]->rect;
  struct ShapeCase {
    int shape;
    const char* selection;
  };
  const ShapeCase shapes[] = {
      {kBandBox, "1000"},
      {kBandTimeOnly, "1010"},    // a and c: the same time on every track
      {kBandTracksOnly, "1100"},  // a and b: all of row 0
      {kBandBox, "1000"},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      Mouse(WM_RBUTTONDOWN, x1, RowY(0) + 3, MK_LBUTTON | MK_RBUTTON);
      Mouse(WM_RBUTTONUP, x1, RowY(0) + 3, MK_LBUTTON);
    }
    EXPECT_EQ(timeline->rubberBand.shape, shapes[i].shape);
    EXPECT_EQ(Selection(), shapes[i].selection);
    const RECT& r = timeline->rubberBand.rect;
    if (shapes[i].shape == kBandTimeOnly) {
      EXPECT_EQ(r.top, area.top);
      EXPECT_GE(r.bottom, area.bottom);
    }
    if (shapes[i].shape == kBandTracksOnly) {
      EXPECT_EQ(r.left, area.left);
      EXPECT_GE(r.right, area.right);
    }
  }
  Mouse(WM_LBUTTONUP, x1, RowY(0) + 3);
  EXPECT_EQ(ctx->dragMode, kModeIdle);
}

TEST_F(EditToolsTest, RightButtonReleasedAloneDropsTheBandAndKeepsItsSelection) {
  Tool(kToolSelection);
  PressAndMove(X(kSecond / 2), RowY(0), X(45 * kSecond / 10), RowY(0));
  EXPECT_EQ(Selection(), "1100");
  // The release opens the context menu where the band ended: Escape closes it.
  PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(X(45 * kSecond / 10), RowY(0)));
  PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
  PostMessageW(window, WM_KEYUP, VK_ESCAPE, 0xC0000001);
  Pump();
  EXPECT_EQ(ctx->dragMode, kModeIdle);
  EXPECT_EQ(timeline->rubberBand.flags & kBandActive, 0u);
  EXPECT_EQ(timeline->rubberBand.pen, nullptr);
  EXPECT_NE(GetCapture(), window);
  EXPECT_EQ(Selection(), "1100");
  // The left release that follows finds no band.
  Mouse(WM_LBUTTONUP, X(45 * kSecond / 10), RowY(0), 0);
  EXPECT_EQ(Selection(), "1100");
}

TEST_F(EditToolsTest, ClicksSelectAndPlaceTheCursorExceptOnADoubleClick) {
  Tool(kToolSelection);
  TrackView_SetCursorAndSelection(ctx, 7 * kSecond, 0, 0);
  Mouse(WM_LBUTTONDBLCLK, Mid(b), RowY(0), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, Mid(b), RowY(0), 0);
  EXPECT_EQ(Selection(), "0100");
  EXPECT_EQ(ctx->cursor, 7 * kSecond);
  // A click on a's left edge selects it and puts the cursor on that edge.
  Click(X(a->start) + 1, RowY(0));
  EXPECT_EQ(Selection(), "1000");
  EXPECT_EQ(ctx->cursor, a->start);
  {
    ScopedModifiers ctrl(false, true);
    Click(Mid(c), RowY(1), MK_CONTROL);  // toggles c in, the cursor stays
    EXPECT_EQ(Selection(), "1010");
    EXPECT_EQ(ctx->cursor, a->start);
  }
}

TEST_F(EditToolsTest, DraggingASelectedEventMovesItAsOneUndoStep) {
  Tool(kToolSelection);
  g_appPrefs.editing.enableSnapping = 0;
  Click(Mid(a), RowY(0));
  ASSERT_EQ(Selection(), "1000");
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int64_t start = a->start;
  Drag(Mid(a), RowY(0), Mid(a) + 60, RowY(0));
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_GT(a->start, start);
  EXPECT_EQ(a->track, Track(0));
  Undo();
  EXPECT_TRUE(Stored() == before);
}

struct ZoomCase {
  const char* name;
  int dx, dy;
  bool fullyOut;
};

TEST_F(EditToolsTest, ZoomToolClickZoomsFullyOutAndABoxZoomsToIt) {
  const ZoomCase cases[] = {
      {"10 pixels both ways is a click", 10, 10, true},
      {"11 pixels across zooms to the box", 11, 0, false},
      {"80 pixels across zooms to the box", 80, 40, false},
  };
  for (const ZoomCase& k : cases) {
    SCOPED_TRACE(k.name);
    TrackView_SetVisibleRange(ctx, 0, 20 * kSecond, kRangeKeepFollowing);
    Tool(kToolZoom);
    const int x0 = X(2 * kSecond), y0 = RowY(0);
    const int64_t t0 = TrackView_XToTime(ctx, x0), t1 = TrackView_XToTime(ctx, x0 + k.dx);
    PressAndMove(x0, y0, x0 + k.dx, y0 + k.dy);
    EXPECT_EQ(ctx->dragMode, kModeZoomBox);
    Mouse(WM_LBUTTONUP, x0 + k.dx, y0 + k.dy);
    EXPECT_EQ(ctx->dragMode, kModeIdle);
    EXPECT_EQ(timeline->rubberBand.pen, nullptr);
    const TrackViewHorizontalData& bar = ctx->panes[kPaneHorizontalBar]->data.horizontal;
    if (k.fullyOut) {
      EXPECT_EQ(bar.zoomLevel, bar.zoomOutLimit);
    } else {
      EXPECT_EQ(ctx->visibleStart, t0);
      EXPECT_NEAR(static_cast<double>(ctx->visibleDuration), static_cast<double>(t1 - t0),
                  static_cast<double>(ctx->width));
    }
    EXPECT_EQ(TrackView_GetEditTool(ctx), kToolZoom);
  }
}

TEST_F(EditToolsTest, TransientToolHandsThePressToTheRememberedToolWhichStaysAfterwards) {
  struct TransientCase {
    int remembered;
    int expected;
  };
  // The transient tool itself is no tool to return to; the normal tool stands in.
  const TransientCase cases[] = {{kToolZoom, kToolZoom}, {-1, kToolNormal}, {kToolTransient, kToolNormal}};
  for (const TransientCase& k : cases) {
    SCOPED_TRACE(k.remembered);
    Tool(kToolTransient);
    EXPECT_TRUE(ctx->panes[kPaneMarkerBar]->flags & kMarkerBarTransientTool);
    ctx->panes[kPaneEventArea]->data.eventArea.rememberedTool = k.remembered;
    Mouse(WM_LBUTTONDOWN, X(8 * kSecond), RowY(1), MK_LBUTTON);
    EXPECT_EQ(TrackView_GetEditTool(ctx), k.expected);
    EXPECT_FALSE(ctx->panes[kPaneMarkerBar]->flags & kMarkerBarTransientTool);
    if (k.expected == kToolZoom) EXPECT_EQ(ctx->dragMode, kModeZoomBox);
    Mouse(WM_LBUTTONUP, X(8 * kSecond), RowY(1));
    EXPECT_EQ(ctx->dragMode, kModeIdle);
  }
}

TEST_F(EditToolsTest, BandEndReturnsToTheRememberedTool) {
  Tool(kToolZoom);
  ctx->panes[kPaneEventArea]->data.eventArea.rememberedTool = kToolSelection;
  PressAndMove(X(2 * kSecond), RowY(0), X(6 * kSecond), RowY(1));
  Mouse(WM_LBUTTONUP, X(6 * kSecond), RowY(1));
  EXPECT_EQ(TrackView_GetEditTool(ctx), kToolSelection);
}

// The XOR band on a bitmap: drawn by the paint hook only with an area, and
// drawing it twice leaves the pixels as they were.
TEST_F(EditToolsTest, PaintHookDrawsOnlyABandWithAreaAndDrawingTwiceErases) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 64, 64};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  const COLORREF gray = GetPixel(dc, 10, 20);
  RubberBandState& band = timeline->rubberBand;
  band.pen = CreatePen(PS_SOLID, 1, RubberBand_PenColour());
  band.flags = kBandActive;
  struct PaintCase {
    RECT rect;
    bool drawn;
  };
  const PaintCase cases[] = {{{10, 10, 10, 40}, false}, {{10, 10, 40, 10}, false}, {{10, 10, 40, 40}, true}};
  for (const PaintCase& k : cases) {
    band.rect = k.rect;
    band.flags = kBandActive | kBandShown;
    RubberBand_OnPaint(ctx, dc, TRUE);
    EXPECT_EQ(GetPixel(dc, 10, 20) != gray, k.drawn);
    if (k.drawn) {
      RubberBand_Draw(dc, ctx);
      EXPECT_EQ(GetPixel(dc, 10, 20), gray);
    }
  }
  // A band not on the screen is left alone after a repaint.
  band.flags = kBandActive;
  RubberBand_OnPaint(ctx, dc, TRUE);
  EXPECT_EQ(GetPixel(dc, 10, 20), gray);
  // Ending a band that was never shown deletes the pen and draws nothing.
  RubberBand_End(ctx);
  EXPECT_EQ(band.pen, nullptr);
  EXPECT_EQ(band.flags, 0u);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(EditToolsTest, EachToolShowsItsCursor) {
  struct CursorCase {
    int tool;
    LPCWSTR cursor;
  };
  const CursorCase cases[] = {{kToolSelection, RubberBand_ToolCursor(kCursorSelectionTool)},
                              {kToolZoom, RubberBand_ToolCursor(kCursorZoomTool)},
                              {kToolNormal, IDC_ARROW}};
  for (const CursorCase& k : cases) {
    Tool(k.tool);
    TrackViewPane* area = ctx->panes[kPaneEventArea];
    EXPECT_EQ(area->handlers->GetCursor(ctx, area, 2), k.cursor) << k.tool;
  }
  EXPECT_NE(RubberBand_ToolCursor(kCursorSelectionTool), RubberBand_ToolCursor(kCursorZoomTool));
}

TEST_F(EditToolsTest, TheBandStaysOnScreenThroughARepaintAndLeavesNoTraceWhenItEnds) {
  Tool(kToolSelection);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  // Over empty rows only, so the selection tint does not change the picture.
  const int x0 = X(65 * kSecond / 10), y0 = RowY(0) - 3, x1 = X(9 * kSecond), y1 = RowY(1) + 3;
  const std::vector<uint32_t> before = Capture(window, L"-before");
  PressAndMove(x0, y0, x1, y1);
  const RECT r = timeline->rubberBand.rect;
  ASSERT_TRUE(timeline->rubberBand.flags & kBandShown);
  const std::vector<uint32_t> shown = Capture(window, L"-band");
  auto at = [](const std::vector<uint32_t>& p, int x, int y) { return p[static_cast<size_t>(y) * kStripWidth + x]; };
  const POINT edges[] = {{r.left, (r.top + r.bottom) / 2}, {r.right, (r.top + r.bottom) / 2},
                         {(r.left + r.right) / 2, r.top}, {(r.left + r.right) / 2, r.bottom}};
  for (const POINT& p : edges) EXPECT_NE(at(shown, p.x, p.y), at(before, p.x, p.y)) << p.x << "," << p.y;
  const POINT inside = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  EXPECT_EQ(at(shown, inside.x, inside.y), at(before, inside.x, inside.y));
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  const std::vector<uint32_t> repainted = Capture(window, L"-repainted");
  for (const POINT& p : edges) EXPECT_EQ(at(repainted, p.x, p.y), at(shown, p.x, p.y)) << p.x << "," << p.y;
  Mouse(WM_LBUTTONUP, x1, y1);
  UpdateWindow(window);
  const std::vector<uint32_t> after = Capture(window, L"-after");
  for (const POINT& p : edges) EXPECT_EQ(at(after, p.x, p.y), at(before, p.x, p.y)) << p.x << "," << p.y;
}

TEST_F(EditToolsTest, CdMarkerSearchFindsTracksAndOptionallyIndexes) {
  // CD tracks at 2 s and 6 s, an index inside the first at 4 s.
  struct Mark {
    int64_t position, length;
    uint32_t flags;
  };
  for (const Mark& m : {Mark{2 * kSecond, 4 * kSecond, QZMARKER_F_REGION}, Mark{4 * kSecond, 0, 0},
                        Mark{6 * kSecond, 2 * kSecond, QZMARKER_F_REGION}}) {
    _qzmarker* marker = nullptr;
    ASSERT_EQ(Marker_Create(&marker, m.position, m.length, m.flags, nullptr, nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(project->cdTracks, -1, &marker, 1), S_OK);
  }
  Project_UpdateLength(project, TRUE, FALSE);
  const int64_t end = Project_GetLength(project);
  const struct {
    int64_t time;
    int direction;
    BOOL indexes;
    int64_t expected;
  } cases[] = {
      {0, 1, FALSE, 2 * kSecond},          {2 * kSecond, 1, FALSE, 6 * kSecond}, {2 * kSecond, 1, TRUE, 4 * kSecond},
      {6 * kSecond, 1, FALSE, end},        {6 * kSecond, -1, FALSE, 2 * kSecond}, {6 * kSecond, -1, TRUE, 4 * kSecond},
      {2 * kSecond, -1, TRUE, 0},
  };
  for (const auto& k : cases)
    EXPECT_EQ(TrackView_FindCDMarker(ctx, k.time, k.direction, k.indexes), k.expected)
        << k.time << " " << k.direction << " " << k.indexes;
  Project_DeleteAllMarkers(project->cdTracks);
}

}  // namespace

namespace {

using namespace edit_test;

// The main timeline's bars choose tools: the horizontal bar's corner is the
// zoom-tool button, the vertical bar's top box the marker tool.
class BarToolButtonsTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO}, 20 * kSecond);
    Pump();
  }
  POINT PartMiddle(int pane, uint32_t part) {
    RECT r{};
    r.left = static_cast<LONG>(part);
    EXPECT_EQ(SendMessageW(ctx->window, kMsgPaneItemRect, pane, reinterpret_cast<LPARAM>(&r)), 1) << part;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Click(POINT at) {
    Mouse(WM_MOUSEMOVE, at.x, at.y);
    Mouse(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, at.x, at.y);
  }
};

TEST_F(BarToolButtonsTest, TheBarsButtonsSetTheZoomAndMarkerToolsOfTheMainTimeline) {
  const struct {
    const char* button;
    int pane;
    uint32_t part;
    int tool;
  } cases[] = {{"zoom tool", kPaneHorizontalBar, kBarCorner, kToolZoom},
               {"marker tool", kPaneVerticalBar, kBarMarkerBox, kToolTransient}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    TrackView_SetEditTool(ctx, kToolSelection);
    Click(PartMiddle(c.pane, c.part));
    EXPECT_EQ(TrackView_GetEditTool(ctx), c.tool);
    EXPECT_EQ(ctx->panes[kPaneEventArea]->data.eventArea.rememberedTool, kToolSelection);
  }
}

}  // namespace
