#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/ui/qzuifont.h"
#include "skins/skincolours.h"
#include "timeline/rulers/markerbarcolours.h"
#include "timeline/rulers/markerbar.h"
#include "model/core/commandmarker.h"
#include "timeline/rulers/timeruler.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/tests/stripfixture.h"

namespace {

using strip_test::kSecond;

struct MarkerSpec {
  double seconds;
  double lengthSeconds;  // < 0: a marker, else a region
  uint32_t number;
  const wchar_t* name;
};

class MarkerBarTest : public strip_test::StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    savedSettings_ = g_markerBarSettings;
    savedEditing_ = g_appPrefs.editing;
    ctx->panes[kPaneRuler]->handlers = TimeRuler_PaneHandlers();
    MarkerBar_InstallPanes(ctx);
    for (int pane : {kPaneMarkerBar, kPaneCommandBar, kPaneKeyframeMarkers, kPaneCdBar})
      ASSERT_EQ(ctx->panes[pane]->handlers->Init(ctx, ctx->panes[pane], 0), 1);
    ctx->panes[kPaneMarkerBar]->flags |= kBarClickSelectsTime | kBarLoopStrip | kBarNumberedFlags;
    for (tQZLIST*& list : lists_) ASSERT_EQ(QzList_CreateEx(&list, sizeof(_qzmarker*), 0, 16, 0), S_OK);
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
    window = nullptr;
    for (tQZLIST* list : lists_) {
      _qzmarker::MarkerListDeleteAll(list);
      QzList_Destroy(list);
    }
    g_markerBarSettings = savedSettings_;
    g_appPrefs.editing = savedEditing_;
    // The colour slots a case set are the process's: none stays set.
    QzResetUIColors();
    StripTest::TearDown();
  }

  static void Fill(tQZLIST* list, std::initializer_list<MarkerSpec> specs) {
    for (const MarkerSpec& s : specs) {
      _qzmarker* m = nullptr;
      const bool region = s.lengthSeconds >= 0;
      ASSERT_EQ(Marker_Create(&m, static_cast<int64_t>(s.seconds * kSecond),
                              region ? static_cast<int64_t>(s.lengthSeconds * kSecond) : 0,
                              region ? QZMARKER_F_REGION : 0, s.name, nullptr),
                S_OK);
      m->number = s.number;
      ASSERT_EQ(QzList_InsertList(list, list->count, &m, 1), S_OK);
    }
  }
  void Relayout() {
    TrackView_RelayoutPanes(ctx);
    Pump();
  }
  int Height(int pane) const { return ctx->panes[pane]->height; }
  void PaintBar(int pane) {
    HDC screen = GetDC(window);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, strip_test::kClientWidth, strip_test::kClientHeight);
    ReleaseDC(window, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ctx->panes[pane]->handlers->Paint(ctx, ctx->panes[pane], dc, nullptr);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }

  // The pane painted into a 32-bit picture of the client's size (0x00RRGGBB).
  std::vector<uint32_t> PaintedBar(int pane) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), strip_test::kClientWidth, -strip_test::kClientHeight, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint32_t> pixels;
    if (!bitmap || !bits) {
      DeleteDC(dc);
      return pixels;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    ctx->panes[pane]->handlers->Paint(ctx, ctx->panes[pane], dc, nullptr);
    GdiFlush();
    const auto* first = static_cast<const uint32_t*>(bits);
    pixels.assign(first, first + strip_test::kClientWidth * strip_test::kClientHeight);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }
  static size_t CountOf(const std::vector<uint32_t>& pixels, COLORREF colour) {
    const uint32_t rgb = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), rgb));
  }

  tQZLIST* lists_[4] = {};  // combined, commands, keyframes, CD
 private:
  MarkerBarSettings savedSettings_;
  AppEditingPrefs savedEditing_;
};

TEST_F(MarkerBarTest, BarsAppearWithContentAndTheRulerLeavesCdTime) {
  const int font = QzGetUIFontTextHeight(kRulerFontId, L"0");
  TrackView_SetMarkerListPtr(ctx, lists_[0], true);
  MarkerBar_SetMarkerList(ctx, lists_[1], kBarCommands);
  MarkerBar_SetMarkerList(ctx, lists_[3], kBarCd);
  Relayout();
  EXPECT_EQ(Height(kPaneMarkerBar), font + 11);
  EXPECT_EQ(Height(kPaneCommandBar), 0);
  EXPECT_EQ(Height(kPaneCdBar), 0);
  EXPECT_EQ(g_appPrefs.editing.commandBarShown, 0);

  Fill(lists_[1], {{1, -1, 0, L"cmd"}});
  Fill(lists_[3], {{0, 30, 1, L"track"}});
  Relayout();
  EXPECT_EQ(Height(kPaneCommandBar), font + 5);
  EXPECT_EQ(Height(kPaneCdBar), font + 4);
  EXPECT_EQ(g_appPrefs.editing.commandBarShown, 1);
  // From the top: command bar, CD bar, marker bar, ruler, tracks.
  EXPECT_LT(ctx->panes[kPaneCommandBar]->rect.top, ctx->panes[kPaneCdBar]->rect.top);
  EXPECT_LT(ctx->panes[kPaneCdBar]->rect.top, ctx->panes[kPaneMarkerBar]->rect.top);
  EXPECT_LT(ctx->panes[kPaneMarkerBar]->rect.top, ctx->panes[kPaneRuler]->rect.top);

  ctx->timeFormat.timeFormat = kTimeFormatCdTime;
  _qzmarker::MarkerListDeleteAll(lists_[1]);
  _qzmarker::MarkerListDeleteAll(lists_[3]);
  Relayout();
  EXPECT_EQ(Height(kPaneCommandBar), 0);
  EXPECT_EQ(Height(kPaneCdBar), 0);
  EXPECT_EQ(g_appPrefs.editing.commandBarShown, 1);  // remembered as shown
  EXPECT_EQ(ctx->timeFormat.timeFormat, kTimeFormatTimeAndFrames);

  ctx->panes[kPaneMarkerBar]->flags |= kBarNoLabels | kBarPrerenderedStrip;
  Relayout();
  EXPECT_EQ(Height(kPaneMarkerBar), 10 + kPrerenderedStripHeight);
}

struct SnapCase {
  const char* name;
  std::vector<MarkerSpec> markers, commands, cd;
  bool commandBarShown;
  std::vector<std::pair<double, int32_t>> points;
};

TEST_F(MarkerBarTest, SnapPointsAreSortedAndTheFirstListWins) {
  const SnapCase cases[] = {
      {"two markers at one time", {{2, -1, 1, L"a"}, {2, -1, 2, L"b"}}, {}, {}, false, {{2, kSnapKindMarker}}},
      {"regions of length 0 and 3", {{5, 0, 0, L"r0"}, {1, 3, 0, L"r3"}}, {}, {},
       false, {{1, kSnapKindRegion}, {4, kSnapKindRegion}, {5, kSnapKindRegion}}},
      {"markers before CD items", {{3, -1, 0, L"m"}}, {}, {{3, -1, 0, L"i"}, {0, 2, 0, L"t"}},
       false, {{0, kSnapKindCdTrack}, {2, kSnapKindCdTrack}, {3, kSnapKindMarker}}},
      {"command markers only once their bar was shown", {}, {{4, -1, 0, L"c"}}, {}, false, {}},
      {"command markers of a shown bar", {}, {{4, -1, 0, L"c"}}, {}, true, {{4, kSnapKindCommand}}},
  };
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (tQZLIST* list : lists_) _qzmarker::MarkerListDeleteAll(list);
    for (const MarkerSpec& m : c.markers) Fill(lists_[0], {m});
    for (const MarkerSpec& m : c.commands) Fill(lists_[1], {m});
    for (const MarkerSpec& m : c.cd) Fill(lists_[3], {m});
    g_appPrefs.editing.commandBarShown = c.commandBarShown;
    MarkerBar_SetMarkerList(ctx, lists_[1], kBarCommands);
    MarkerBar_SetMarkerList(ctx, lists_[3], kBarCd);
    TrackView_SetMarkerListPtr(ctx, lists_[0], true);
    const std::vector<MarkerSnapPoint>& points = MarkerBar_SnapPoints(ctx);
    ASSERT_EQ(points.size(), c.points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].time, static_cast<int64_t>(c.points[i].first * kSecond)) << i;
      EXPECT_EQ(points[i].kind, c.points[i].second) << i;
    }
  }
}

TEST_F(MarkerBarTest, LabelsStopAtTheNextFlagAndAtTheRegionEnd) {
  Fill(lists_[0], {{1, -1, 1, L"a long marker name that runs on and on"},
                   {1.5, -1, 100, L"next"},
                   {4, 2, 0, L"a region whose name is far too long for it"},
                   {8, -1, 7, L"short"}});
  TrackView_SetMarkerListPtr(ctx, lists_[0], true);
  Relayout();
  PaintBar(kPaneMarkerBar);
  const MarkerBarState* state = MarkerBar_State(ctx->panes[kPaneMarkerBar]);
  ASSERT_EQ(state->cache.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(lists_[0], i);
    EXPECT_EQ(state->cache[i].x, TrackView_TimeToX(ctx, m->position)) << i;
  }
  // Each label ends before the next flag; the region's before its own end flag.
  EXPECT_GT(state->cache[0].drawn, 0);
  EXPECT_LE(state->cache[0].x + state->cache[0].available, state->cache[1].x);
  const int regionEnd = TrackView_TimeToX(ctx, 6 * kSecond);
  EXPECT_GT(state->cache[2].drawn, 0);
  EXPECT_LE(state->cache[2].x + state->cache[2].available, regionEnd);
  EXPECT_LT(state->cache[2].available, regionEnd - state->cache[2].x);

  wchar_t number[8];
  struct Row { uint32_t n; bool shown; };
  for (Row row : {Row{0, false}, Row{1, true}, Row{99, true}, Row{100, false}})
    EXPECT_EQ(MarkerBar_FlagNumber(row.n, number, 8), row.shown) << row.n;
}

TEST_F(MarkerBarTest, CommandLabelsShowCommandAndParameter) {
  _qzmarker* m = nullptr;
  wchar_t stored[64];
  ASSERT_EQ(CommandMarker_JoinText(stored, 64, L"URL", L"http://x:8/"), S_OK);
  ASSERT_EQ(Marker_Create(&m, 0, 0, 0, L"name", stored), S_OK);
  EXPECT_EQ(MarkerBar_LabelText(kBarCommands, m), L"URL: http://x:8/");
  EXPECT_EQ(MarkerBar_LabelText(kBarMarkers, m), stored);
  m->FreeData();
  EXPECT_EQ(MarkerBar_LabelText(kBarCommands, m), L"name");
  Marker_Free(m);
}

TEST_F(MarkerBarTest, ReplacingListsFreesOnlyWhatTheStripOwns) {
  // The strip's own combined list goes when a borrowed one replaces it;
  // borrowed and bar lists keep their markers through replacement and destruction.
  Fill(lists_[0], {{1, -1, 0, L"kept"}});
  Fill(lists_[1], {{2, -1, 0, L"kept too"}});
  TrackView_SetMarkerListPtr(ctx, nullptr, false);
  ASSERT_NE(ctx->markerList, nullptr);
  TrackView_SetMarkerListPtr(ctx, lists_[0], true);
  EXPECT_EQ(ctx->markerList, lists_[0]);
  MarkerBar_SetMarkerList(ctx, lists_[1], kBarCommands);
  MarkerBar_SetMarkerList(ctx, nullptr, kBarCommands);
  DestroyWindow(window);
  window = nullptr;
  Pump();
  EXPECT_EQ(lists_[0]->count, 1);
  EXPECT_EQ(lists_[1]->count, 1);
  EXPECT_EQ(ctx->markerList, nullptr);
}

// The flags take their colours from the colour scheme's UI colour slots (what
// a skins file's colours section sets); a slot left unset keeps the built-in
// colour, so one set slot changes only its own kind of flag.
TEST_F(MarkerBarTest, FlagsTakeTheColourSchemesMarkerAndRegionSlots) {
  constexpr COLORREF kSchemeMarker = RGB(12, 200, 34), kSchemeRegion = RGB(201, 17, 190);
  struct Case {
    const char* name;
    bool setMarker, setRegion;
  };
  const Case cases[] = {
      {"no slot set: the built-in colours", false, false},
      {"both slots set", true, true},
      {"only the marker slot set", true, false},
      {"only the region slot set", false, true},
  };
  TrackView_SetMarkerListPtr(ctx, lists_[0], true);
  Fill(lists_[0], {{1, -1, 7, L"marker"}, {3, 2, 8, L"region"}});
  Relayout();
  ASSERT_GT(Height(kPaneMarkerBar), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QzResetUIColors();
    if (c.setMarker) QzSetUIColor(kUiMarker, kSchemeMarker);
    if (c.setRegion) QzSetUIColor(kUiRegion, kSchemeRegion);
    const std::vector<uint32_t> pixels = PaintedBar(kPaneMarkerBar);
    ASSERT_FALSE(pixels.empty());
    const COLORREF marker = c.setMarker ? kSchemeMarker : MarkerBar_BuiltInColour(kUiMarker);
    const COLORREF region = c.setRegion ? kSchemeRegion : MarkerBar_BuiltInColour(kUiRegion);
    EXPECT_EQ(MarkerBar_Colour(kUiMarker), marker);
    EXPECT_EQ(MarkerBar_Colour(kUiRegion), region);
    EXPECT_GT(CountOf(pixels, marker), 10u) << "the marker's flag";
    EXPECT_GT(CountOf(pixels, region), 20u) << "the region's two flags";
    EXPECT_EQ(CountOf(pixels, c.setMarker ? MarkerBar_BuiltInColour(kUiMarker) : kSchemeMarker), 0u);
    EXPECT_EQ(CountOf(pixels, c.setRegion ? MarkerBar_BuiltInColour(kUiRegion) : kSchemeRegion), 0u);
  }
}

}  // namespace
