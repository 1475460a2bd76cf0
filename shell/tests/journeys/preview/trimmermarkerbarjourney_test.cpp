// The Trimmer's strip keeps its height while its marker bar grows: a DV clip
// dropped on the Trimmer (its picture on the video monitor above the strip)
// shows a bar without a labels row; a click in the strip and M put the first
// marker there, the bar gains its labels row (the time ruler under it moves
// down by a row of text) and the splitter stays where the user left it, the
// strip as high as before. Deleting the marker (Delete of its flag's menu)
// takes the row away again, the strip still as high.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr WPARAM kMarkerBarViewTrimmer = 32220;  // View > Trimmer
constexpr wchar_t kMarkerBarPaneClass[] = L"Tavro.Class.Trimmer";
constexpr wchar_t kMarkerBarStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kMarkerBarHistoryCombo = 1210;
constexpr int kLeastLabelsRow = 8;  // pixels: a row of the smallest text
constexpr int kPlacePollsHeld = 5;
constexpr int kIntoLabelsRow = 3;                 // pixels below the flag's top

struct StripRect {
  int top = -1, height = -1;
  bool operator==(const StripRect&) const = default;
};

// The strip's top and height in the pane's client coordinates.
StripRect StripOf(HWND pane) {
  StripRect place;
  HWND strip = FindWindowExW(pane, nullptr, kMarkerBarStripClass, nullptr);
  if (!strip) return place;
  RECT r{}, client{};
  GetWindowRect(strip, &r);
  MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&r), 2);
  GetClientRect(pane, &client);
  place.top = r.top;
  place.height = client.bottom - r.top;
  return place;
}

// The strip's place once it has held for a few polls (the docking layout
// and the monitor's picture may still move it for a while).
StripRect SettledStrip(RunningProgram& program, HWND pane) {
  StripRect last;
  int held = 0;
  program.WaitUntil([&] {
    const StripRect now = StripOf(pane);
    held = now == last ? held + 1 : 0;
    last = now;
    return now.top > 0 && held >= kPlacePollsHeld;
  });
  return last;
}

TEST(TrimmerMarkerBarJourney, TheStripKeepsItsHeightWhileTheMarkerBarGainsAndLosesItsLabelsRow) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrimmerMarkerBar");
  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  RunningProgram program;
  // The unsaved marker is not kept when the program ends.
  program.AnswerBoxes([](const std::wstring& text) {
    return text.find(L"Save") != std::wstring::npos || text.find(L"marker") != std::wstring::npos ? IDNO : 0;
  });
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND pane = program.FindChild(kMarkerBarPaneClass);
  if (!pane || !IsWindowVisible(pane)) {
    PostMessageW(program.Frame(), WM_COMMAND, kMarkerBarViewTrimmer, 0);
    ASSERT_STEP(program.WaitUntil([&] {
      return (pane = program.FindChild(kMarkerBarPaneClass)) != nullptr && IsWindowVisible(pane);
    }),
                program);
  }
  RECT area{};
  GetClientRect(pane, &area);
  ASSERT_EQ(program.DropFiles(pane, {area.right / 2, area.bottom / 2}, {clip}), S_OK) << program.Failure();
  HWND history = GetDlgItem(pane, kMarkerBarHistoryCombo);
  HWND strip = FindWindowExW(pane, nullptr, kMarkerBarStripClass, nullptr);
  ASSERT_NE(strip, nullptr);
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(history, CB_GETCURSEL, 0, 0) > 0; }), program)
      << "the clip is not in the Trimmer";
  const StripRect before = SettledStrip(program, pane);
  ASSERT_GT(before.top, 0) << "no video monitor above the strip";
  // The time ruler lies under the marker bar: its rows move down as the bar grows.
  RECT rulerBefore{};
  ASSERT_STEP(program.AskRect(strip, kMsgPaneItemRect, kPaneRuler, &rulerBefore), program) << "the strip shows no ruler";

  RECT r{};
  GetClientRect(strip, &r);
  program.Click(strip, POINT{r.right / 2, r.bottom - r.bottom / 4});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeysHere({'M'});
  RECT flag{};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneMarkerBar, &flag); }),
              program)
      << "M put no marker in the Trimmer's marker bar";
  RECT rulerWith{};
  EXPECT_TRUE(program.WaitUntil([&] {
    return program.AskRect(strip, kMsgPaneItemRect, kPaneRuler, &rulerWith) &&
           rulerWith.top - rulerBefore.top >= kLeastLabelsRow;
  })) << "the bar has no labels row with a marker in it: the ruler below it moved from " << rulerBefore.top << " to "
      << rulerWith.top;
  const StripRect with = SettledStrip(program, pane);
  EXPECT_EQ(with.height, before.height) << "the strip grew with its marker bar: top " << with.top << ", was "
                                        << before.top;

  // Delete of the marker's menu (a right click on its flag): the bar is empty again.
  // On the flag's labels row: under it the bar's loop strip takes the clicks
  // within the loop region.
  const POINT at{flag.left + 2, flag.top + kIntoLabelsRow};
  ASSERT_STEP(program.WaitUntil([&] {
    if (PopupMenuUp()) return true;
    program.RightClick(strip, at);
    return program.WaitUntil(PopupMenuUp, 3000);
  }),
              program)
      << "no menu on the marker's flag";
  TapKeys({'D'});  // &Delete
  ASSERT_STEP(program.WaitUntil([&] {
    RECT first{};  // the first marker's flag
    return !program.AskRect(strip, kMsgPaneItemRect, kPaneMarkerBar, &first);
  }),
              program)
      << "Delete left the marker in the bar";
  RECT rulerAfter{};
  EXPECT_TRUE(program.WaitUntil([&] {
    return program.AskRect(strip, kMsgPaneItemRect, kPaneRuler, &rulerAfter) && rulerAfter.top == rulerBefore.top;
  })) << "the labels row stayed: the ruler is at " << rulerAfter.top << ", was " << rulerBefore.top;
  const StripRect after = SettledStrip(program, pane);
  EXPECT_EQ(after.height, before.height) << "the strip shrank with its marker bar: top " << after.top << ", was "
                                         << before.top;
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
