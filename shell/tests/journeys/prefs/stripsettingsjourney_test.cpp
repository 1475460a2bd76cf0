// The track-view strips' settings as a user changes them: "Minimum visible
// grid", "Paint Trackview Direct", the scroll bars' bitmap options and the
// scrolling, zoom, scrub, auto-scroll and time-box settings typed on the Preferences' Internal page are kept in
// the settings store, and the program started again (painting its strips
// straight into their windows) shows them there.
// With a grid of one second stored, the timeline draws its lines across an
// empty stretch of a track while they lie at least the stored minimum apart,
// painted through a bitmap or straight into the window, and none when the
// minimum is wider than the lines' spacing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "timeline/edit/fadedrag.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace stripsettings {
namespace {

constexpr wchar_t kStripPaintDirect[] = L"11408";    // "Paint Trackview Direct"
constexpr wchar_t kStripMinimumGrid[] = L"11409";    // "Minimum visible grid"
constexpr wchar_t kStripOpenLast[] = L"10004";
constexpr long kStripTypedGrid = 40;
constexpr wchar_t kStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kStripGridSpacing[] = L"10063";      // the grid: one second
constexpr wchar_t kStripSnapToGrid[] = L"10062";
constexpr long kStripWideMinimum = 1000;             // wider than a second's pixels
constexpr int kStripPastTheEvent = 8;                // pixels right of the tone's box
constexpr int kStripRowPixels = 400;                 // the stretch of the row looked at
constexpr int kStripRightMargin = 24;                // kept clear of the strip's right bar

struct StripRow {
  const wchar_t* filter;
  const wchar_t* name;
  const wchar_t* metric;
  const wchar_t* factory;
  long typed;
};
constexpr StripRow kStripRows[] = {
    {L"minimum visible grid", L"Minimum visible grid", kStripMinimumGrid, L"9", kStripTypedGrid},
    {L"paint trackview direct", L"Paint Trackview Direct", kStripPaintDirect, L"0", 1},
    {L"use scrollwindowex", L"Use ScrollWindowEx", L"11520", L"1", 0},
    {L"default horz zoom", L"Default horz zoom", L"11521", L"15", 9},
    {L"pause scrub max play", L"Pause scrub max play (mS)", L"11522", L"100", 250},
    {L"dragscroll rate", L"DragScroll Rate", L"11523", L"25", 40},
    {L"support keyboard zoom slider", L"Support keyboard zoom slider", L"11524", L"1", 0},
    {L"move selection on edit", L"Move Selection on Edit", L"11525", L"1", 0},
    {L"bitmaps if tavro colors", L"Draw Trackview Scrollbars from Bitmaps if Tavro Colors", L"11060", L"1", 0},
    {L"bitmaps if standard colors", L"Draw Trackview Scrollbars from Bitmaps if Standard Colors", L"11078", L"0", 1},
};

// The program started with no project and its Internal page shown: the page,
// or null (the failure reported).
HWND StripStartOnInternalPage(RunningProgram& program, HWND* sheet) {
  if (!program.StartIdle(L"")) return nullptr;
  return OpenInternalPage(program, sheet);
}

TEST(StripSettingsJourney, TheStripSettingsTypedOnTheInternalPageAreKeptAndShownAgain) {
  const StoreSnapshot snapshot;
  StoreNumber(kStripOpenLast, 0);
  for (const StripRow& row : kStripRows) StoreNumber(row.metric, _wtol(row.factory));
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StripStartOnInternalPage(program, &sheet);
    ASSERT_NE(page, nullptr) << program.Failure();
    for (const StripRow& row : kStripRows)
      ASSERT_TRUE(InternalTypeRow(program, page, row.filter, row.name, row.factory, std::to_wstring(row.typed)))
          << program.Failure();
    // The bars' bitmap options take effect at the next start, and OK says so.
    ASSERT_TRUE(CloseSheetThroughNotice(program, sheet, L"take effect the next time you start the program"))
        << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  for (const StripRow& row : kStripRows) EXPECT_EQ(StoredNumber(row.metric), row.typed) << "not kept: " << row.metric;

  RunningProgram again;
  HWND sheet = nullptr;
  HWND page = StripStartOnInternalPage(again, &sheet);
  ASSERT_NE(page, nullptr) << again.Failure();
  for (const StripRow& row : kStripRows)
    EXPECT_GE(InternalChooseRow(again, page, row.filter, row.name, std::to_wstring(row.typed)), 0)
        << "the started program does not show the kept value of " << row.metric << ": " << again.Failure();
  ASSERT_TRUE(CloseSheet(again, sheet, IDCANCEL)) << again.Failure();
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

// The columns of a one-pixel row that differ from the row's commonest colour.
int StripOddColumns(const std::vector<uint32_t>& row) {
  std::map<uint32_t, int> counts;
  for (uint32_t pixel : row) ++counts[pixel];
  int most = 0;
  for (const auto& [pixel, count] : counts) most = std::max(most, count);
  return static_cast<int>(row.size()) - most;
}

TEST(StripSettingsJourney, GridLinesCloserThanTheStoredMinimumAreNotDrawn) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const struct {
    const char* name;
    long minimum, direct;
    bool lines;
  } cases[] = {
      {"the factory minimum, through a bitmap", 9, 0, true},
      {"the factory minimum, straight into the window", 9, 1, true},
      {"a minimum wider than a second", kStripWideMinimum, 0, false},
  };
  const std::wstring saved = WorkFolder(L"strip grid") + L"grid.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const StoreSnapshot snapshot;
    StoreNumber(kStripOpenLast, 0);
    StoreTime(kStripGridSpacing, kSecond);
    StoreNumber(kStripSnapToGrid, 0);
    StoreNumber(kStripMinimumGrid, k.minimum);
    StoreNumber(kStripPaintDirect, k.direct);
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    HWND strip = program.FindChild(kStripClass);
    ASSERT_NE(strip, nullptr);
    RECT box{};
    ASSERT_TRUE(program.WaitUntil([&] {
      box = RECT{kEventBoxItemBase, 0, 0, 0};
      return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box) && box.right > box.left;
    })) << "the tone's box is not shown: " << program.Failure();
    RECT client{};
    GetClientRect(strip, &client);
    const int y = (box.top + box.bottom) / 2;
    RECT row{box.right + kStripPastTheEvent, y, 0, y + 1};
    row.right = std::min<LONG>(row.left + kStripRowPixels, client.right - kStripRightMargin);
    ASSERT_GT(row.right, row.left) << "no empty stretch right of the tone";
    MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&row), 2);
    const std::vector<uint32_t> pixels = program.AskFramePart(row);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(row.right - row.left)) << program.Failure();
    if (k.lines) EXPECT_GT(StripOddColumns(pixels), 0) << "no grid line drawn";
    else EXPECT_EQ(StripOddColumns(pixels), 0) << "grid lines closer than the minimum were drawn";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace stripsettings
}  // namespace journey
