// The marker bars' context menus as real popups (a right click on a flag,
// the item picked by its mnemonic), the menus built for each spot, the
// tooltips and renaming as one undo step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/services/markerstreams.h"
#include "persistence/markerstreamsmodelservice.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/rulers/markerbarmenu.h"
#include "timeline/rulers/markerbarsegments.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trimmerview.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"
#include "kernel/tests/menuletters.h"

namespace {

using edit_test::kSecond;

class MarkerBarMenuTest : public edit_test::MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    MakeTimeline({2}, 10 * kSecond);
    TrackView_SetLoopRegion(ctx, 8 * kSecond, kSecond);
  }
  void TearDown() override {
    Trimmer_SetView(nullptr);
    MainTimelineTest::TearDown();
    ModelServices_SetMarkerStreams(nullptr);
  }
  TrackViewPane* Bar() { return ctx->panes[kPaneMarkerBar]; }
  _qzmarker* Add(double at, double length = -1, const wchar_t* name = nullptr) {
    _qzmarker* m = nullptr;
    EXPECT_GE(MarkerBar_InsertMarker(ctx, &m, Bar(), length >= 0, -1, static_cast<int64_t>(at * kSecond),
                                     length >= 0 ? static_cast<int64_t>(length * kSecond) : 0, name),
              0);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);  // the paint places the flags that hit testing reads
    return m;
  }
  // Below the prerendered strip, in the flags' row.
  POINT Flag(int64_t t) { return {X(t) + 2, Bar()->rect.top + kSegmentHitRows + 2}; }
  // The menu of each spot: its item ids in order (0 a separator, -1 a submenu).
  struct MenuRow {
    const char* what;
    uint32_t part;
    const _qzmarker* hovered;
    std::vector<UINT> ids;
  };
  void ExpectMenus(const std::vector<MenuRow>& rows) {
    for (const MenuRow& row : rows) {
      SCOPED_TRACE(row.what);
      HMENU menu = MarkerBar_BuildMenu(ctx, Bar(), row.part, row.hovered);
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(Ids(menu), row.ids);
      // Every item the user can choose says what it does.
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == UINT(-1)) continue;
        wchar_t text[128] = L"";
        EXPECT_GT(GetMenuStringW(menu, i, text, 128, MF_BYPOSITION), 0) << "item " << id << " has no text";
      }
      DestroyMenu(menu);
    }
  }
  static std::vector<UINT> Ids(HMENU menu) {
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
    return ids;
  }
};

TEST_F(MarkerBarMenuTest, EachSpotGetsItsMenu) {
  _qzmarker* marker = Add(2);
  _qzmarker* region = Add(4, 2);
  const std::vector<MenuRow> rows = {
      {"marker", kBarPartMarker, marker, {kCmdGoToMarker, 0, kCmdRenameMarker, kCmdDeleteMarker}},
      {"region start", kBarPartRegionStart, region,
       {kCmdGoToRegionStart, kCmdGoToRegionEnd, kCmdSelectRegion, 0, kCmdRenameMarker, kCmdDeleteMarker}},
      {"region end", kBarPartRegionEnd, region, {kCmdGoToRegionEnd, kCmdGoToRegionStart, kCmdSelectRegion, 0, kCmdDeleteMarker}},
      {"loop strip", kBarPartLoopBody, nullptr,
       {kCmdInsertRegion, 0, kCmdLoopPlayback, kCmdZoomSelection, kCmdSelectView, kCmdSelectProject,
        kCmdSelectLoopRegion, 0, kCmdRenderToNewTrack, kCmdPrerenderVideo}},
      {"elsewhere", kBarPartNone, nullptr,
       {kCmdLoopPlayback, kCmdSelectView, kCmdSelectProject, kCmdSelectLoopRegion, 0, UINT(-1), 0,
        kCmdQuantizeToFrames, kCmdEnableSnapping, kCmdSnapToGrid, kCmdSnapToMarkers, kCmdSnapToAllEvents, UINT(-1), 0,
        kCmdPrerenderVideo, kCmdCleanPrerenderedVideo}},
  };
  ExpectMenus(rows);
  // A marker with a second text can be neither renamed nor deleted here.
  marker->comment = _wcsdup(L"kept");
  HMENU menu = MarkerBar_BuildMenu(ctx, Bar(), kBarPartMarker, marker);
  EXPECT_EQ(Ids(menu), std::vector<UINT>{kCmdGoToMarker});
  DestroyMenu(menu);
}

// Each spot's menu, with and without a time selection, gives every item of
// a popup (and of its submenus) a letter of its own.
TEST_F(MarkerBarMenuTest, EachPopupsItemsHaveLettersOfTheirOwn) {
  _qzmarker* marker = Add(2);
  _qzmarker* region = Add(4, 2);
  const struct {
    const char* name;
    uint32_t part;
    const _qzmarker* hovered;
  } spots[] = {
      {"marker", kBarPartMarker, marker},         {"region start", kBarPartRegionStart, region},
      {"region end", kBarPartRegionEnd, region},  {"loop strip", kBarPartLoopBody, nullptr},
      {"elsewhere", kBarPartNone, nullptr},       {"segment", kBarPartSegmentBody, nullptr},
  };
  for (const bool selection : {false, true}) {
    TrackView_SetCursorAndSelection(ctx, kSecond, selection ? 2 * kSecond : 0, 0);
    for (const auto& spot : spots) {
      HMENU menu = MarkerBar_BuildMenu(ctx, Bar(), spot.part, spot.hovered);
      if (!menu) continue;
      for (const std::string& clash : menuletters::Clashes(menu, spot.name)) ADD_FAILURE() << clash;
      DestroyMenu(menu);
    }
  }
}

// The trimmer's strip shows one media: its menus select the whole media and
// make sub-clips instead of selecting the project, snapping and rendering.
TEST_F(MarkerBarMenuTest, TheTrimmersMenusOfferWholeMediaAndSubclips) {
  _qzmarker* region = Add(4, 2);
  Trimmer_SetView(ctx);
  const std::vector<MenuRow> rows = {
      {"region start", kBarPartRegionStart, region,
       {kCmdGoToRegionStart, kCmdGoToRegionEnd, kCmdSelectRegion, 0, kCmdRenameMarker, kCmdCreateSubclip,
        kCmdDeleteMarker}},
      {"region end", kBarPartRegionEnd, region,
       {kCmdGoToRegionEnd, kCmdGoToRegionStart, kCmdSelectRegion, 0, kCmdCreateSubclip, kCmdDeleteMarker}},
      {"loop strip", kBarPartLoopBody, nullptr,
       {kCmdInsertRegion, 0, kCmdLoopPlayback, kCmdZoomSelection, kCmdSelectView, kCmdSelectLoopRegion, 0,
        kCmdPrerenderVideo}},
      {"elsewhere", kBarPartNone, nullptr,
       {kCmdLoopPlayback, kCmdSelectView, kCmdSelectAllMedia, kCmdSelectLoopRegion, 0, UINT(-1), 0, UINT(-1), 0,
        kCmdPrerenderVideo, kCmdCleanPrerenderedVideo}},
  };
  ExpectMenus(rows);

  TrackView_SetCursorAndSelection(ctx, 3 * kSecond, 0, 0);
  EXPECT_EQ(MarkerBar_OnCommand(ctx, Bar(), kCmdSelectAllMedia, nullptr, nullptr), 0);
  EXPECT_EQ(ctx->cursor, 0);
  EXPECT_EQ(ctx->selectionLength, TrackView_GetTimelineLengthOf(ctx));

  // The sub-clip is made by the trimmer's window, which the command reaches.
  static std::vector<WPARAM> commands;
  commands.clear();
  TrackViewHost host = *ctx->host;
  host.OnCommand = [](TrackViewContext* c, WPARAM wparam, LPARAM) -> LRESULT {
    commands.push_back(wparam);
    return MarkerBar_OnCommand(c, c->panes[kPaneMarkerBar], LOWORD(wparam), nullptr, nullptr);  // handed back
  };
  const TrackViewHost* saved = ctx->host;
  ctx->host = &host;
  EXPECT_EQ(MarkerBar_OnCommand(ctx, Bar(), kCmdCreateSubclip, nullptr, region), 0);
  Trimmer_SetView(nullptr);
  EXPECT_EQ(MarkerBar_OnCommand(ctx, Bar(), kCmdCreateSubclip, nullptr, region), 0);  // no trimmer: nothing
  ctx->host = saved;
  EXPECT_EQ(commands, std::vector<WPARAM>{kCmdCreateSubclip});
}

TEST_F(MarkerBarMenuTest, ARightClickOnAFlagOpensItsMenuAndTheChosenItemRuns) {
  _qzmarker* a = Add(2);
  Add(5);
  const int steps = UndoSteps();
  const POINT p = Flag(a->position);
  Mouse(WM_MOUSEMOVE, p.x, p.y);
  Mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
  // The release opens the popup, whose own loop reads the mnemonic of
  // "&Delete" from the queue; a watchdog closes a popup that never sees it.
  PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  PostMessageW(window, WM_CHAR, L'd', 0);
  const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
  Pump();
  KillTimer(nullptr, watchdog);
  ASSERT_EQ(project->markers->count, 1);
  EXPECT_EQ((*QzList_Item<_qzmarker*>(project->markers, 0))->position, 5 * kSecond);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(project->markers->count, 2);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MarkerBarMenuTest, TooltipsNameTheMarkerOrItsTimeAndTheLoopSpan) {
  _qzmarker* named = Add(2, -1, L"Chorus");
  _qzmarker* plain = Add(5);
  wchar_t text[256];
  ASSERT_TRUE(MarkerBar_TooltipText(ctx, Bar(), kBarPartMarker, named, text, 256));
  EXPECT_STREQ(text, L"Chorus");
  ASSERT_TRUE(MarkerBar_TooltipText(ctx, Bar(), kBarPartMarker, plain, text, 256));
  wchar_t time[64];
  QzNanoTimeToText(&ctx->timeFormat, 5 * kSecond, time, 64);
  EXPECT_STREQ(text, time);
  ASSERT_TRUE(MarkerBar_TooltipText(ctx, Bar(), kBarPartLoopBody, nullptr, text, 256));
  EXPECT_EQ(std::wstring(text).rfind(L"Loop region: ", 0), 0u) << text;
  EXPECT_FALSE(MarkerBar_TooltipText(ctx, Bar(), kBarPartNone, nullptr, text, 256));
  // Hovering a flag hands the name to the strip's tooltip.
  const POINT p = Flag(named->position);
  Mouse(WM_MOUSEMOVE, p.x, p.y);
  EXPECT_STREQ(ctx->tooltipText, L"Chorus");
}

TEST_F(MarkerBarMenuTest, RenamingIsOneUndoStepThatRestoresTheName) {
  _qzmarker* m = Add(2, -1, L"Verse");
  const int steps = UndoSteps();
  EXPECT_EQ(MarkerBar_RenameMarker(ctx, Bar(), m, L"Verse"), S_FALSE);
  EXPECT_EQ(UndoSteps(), steps);
  ASSERT_EQ(MarkerBar_RenameMarker(ctx, Bar(), m, L"A much longer name than before"), S_OK);
  EXPECT_STREQ(m->name, L"A much longer name than before");
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  const _qzmarker* restored = *QzList_Item<_qzmarker*>(project->markers, 0);
  EXPECT_STREQ(restored->name, L"Verse");
  _qzmarker stranger{};
  EXPECT_EQ(MarkerBar_RenameMarker(ctx, Bar(), &stranger, L"x"), E_INVALIDARG);
}

}  // namespace
