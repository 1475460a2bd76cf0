// The stored "Snap Width (in pixels)" as a user meets it: a click on a sound
// a little way in from its start puts the edit cursor where the click was
// with the factory width (7 pixels); with the width stored as 40 pixels the
// same click lands on the sound's start (its snap point), which the cursor
// box shows. A width typed on the Preferences' Internal page counts from the
// next click, with the view as it was, and is stored.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace snapwidth {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kSnapWidthStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kSnapWidthOpenLastProject[] = L"10004";
constexpr wchar_t kSnapWidthMetric[] = L"10150";
constexpr int kSnapWidthWide = 40;
// The click: this many pixels in from the sound's start (past its edge's
// trim zone, within the wide snap width), at the row's middle (below the
// fade handles).
constexpr int kSnapWidthClickIn = 25;
// The event-area item of the first event's box.
constexpr LONG kSnapWidthFirstEventBox = 0x20000;
constexpr double kSnapWidthFrameRate = 30000.0 / 1001.0;  // the new project's frames a second


// Where a click goes, given the strip and the sound's box.
using SnapWidthClickPoint = std::function<POINT(RunningProgram&, HWND, const RECT&)>;

// The edit cursor after a click into the sound, in seconds (-1 when a step
// failed); `beforeClick`, when given, runs once the sound's box is known
// (false: a step failed); `where`, when given, says where the click goes
// (else a little way in from the sound's start).
double SnapWidthCursorAfterClick(const std::wstring& project,
                                 const std::function<bool(RunningProgram&)>& beforeClick = nullptr,
                                 const SnapWidthClickPoint& where = nullptr) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  if (!program.StartIdle(Quoted(project))) {
    ADD_FAILURE() << program.Failure();
    return -1;
  }
  HWND strip = program.FindChild(kSnapWidthStripClass);
  if (!strip) {
    ADD_FAILURE() << "no timeline";
    return -1;
  }
  program.PressKeys({VK_HOME});
  RECT box{kSnapWidthFirstEventBox, 0, 0, 0};
  if (!program.WaitUntil([&] {
        box = RECT{kSnapWidthFirstEventBox, 0, 0, 0};
        return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box);
      })) {
    ADD_FAILURE() << "the sound shows no box";
    return -1;
  }
  if (box.right - box.left <= 2 * kSnapWidthClickIn) {
    ADD_FAILURE() << "the sound is too narrow: " << box.right - box.left;
    return -1;
  }
  if (beforeClick && !beforeClick(program)) {
    ADD_FAILURE() << program.Failure();
    return -1;
  }
  const POINT at = where ? where(program, strip, box) : POINT{box.left + kSnapWidthClickIn, (box.top + box.bottom) / 2};
  program.Click(strip, at);
  const double seconds = CursorBoxSeconds(program, strip, kSnapWidthFrameRate);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return seconds;
}

TEST(SnapWidthJourney, AWiderStoredSnapWidthPutsAClickNearTheSoundsStartOnIt) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kSnapWidthOpenLastProject, 0);
  const std::wstring project = WorkFolder(L"snapwidth") + L"snapwidth.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), project));

  const double narrow = SnapWidthCursorAfterClick(project);
  EXPECT_GT(narrow, 0.0) << "with the factory width the click went to the sound's start";

  StoreNumber(kSnapWidthMetric, kSnapWidthWide);
  const double wide = SnapWidthCursorAfterClick(project);
  EXPECT_EQ(wide, 0.0) << "with the stored width the click did not go to the sound's start";
}

// Options > Preferences with Shift held, the Internal page's "Snap Width
// (in pixels)" row typed as `typed` (it showed the factory 7), OK.
bool SnapWidthTypeOnInternalPage(RunningProgram& program, const std::wstring& typed) {
  HWND sheet = nullptr;
  HWND page = OpenInternalPage(program, &sheet);
  if (!page) return false;
  if (!InternalTypeRow(program, page, L"snap width", L"Snap Width (in pixels)", L"7", typed)) return false;
  return CloseSheet(program, sheet, IDOK);
}

TEST(SnapWidthJourney, AWidthTypedOnTheInternalPageCountsFromTheNextClick) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kSnapWidthOpenLastProject, 0);
  DeleteStored(kSnapWidthMetric);
  const std::wstring project = WorkFolder(L"snapwidth typed") + L"snapwidth.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), project));

  const double typed = SnapWidthCursorAfterClick(
      project, [](RunningProgram& program) { return SnapWidthTypeOnInternalPage(program, std::to_wstring(kSnapWidthWide)); });
  EXPECT_EQ(typed, 0.0) << "the width typed did not put the click on the sound's start";
  EXPECT_EQ(StoredNumber(kSnapWidthMetric), kSnapWidthWide) << "the width typed was not stored";
}

// Snapping switched off as a user switches it, from the next click on: a
// marker is put at one second (Ctrl+G "1.00", M) and, with the wide width
// stored, a click into the sound a little way right of the marker's flag
// lands on the marker. Options > Enable Snapping (Alt+O, S) or F8 in the
// timeline before the click leaves the cursor where the click was, and the
// switch is kept off (metric 10192) once the program has closed.
TEST(SnapWidthJourney, EnableSnappingFromTheMenuOrF8LeavesTheClickWhereItWasAndIsKeptOff) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr wchar_t kSnappingMetric[] = L"10192";
  constexpr int kPastTheFlag = 30;  // pixels right of the marker, within the wide width
  const double frame = 1.0 / kSnapWidthFrameRate;
  const StoreSnapshot snapshot;
  StoreNumber(kSnapWidthOpenLastProject, 0);
  StoreNumber(kSnapWidthMetric, kSnapWidthWide);
  const std::wstring project = WorkFolder(L"snapwidth switched") + L"snapwidth.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), project));
  RECT flag{};
  const auto markerAtOneSecond = [&](RunningProgram& program) {
    HWND strip = program.FindChild(kSnapWidthStripClass);
    program.PressKeys({VK_MENU, '0'});
    if (!program.WaitUntil([&] { return program.FocusWindow() == strip; })) return false;
    if (!TypeCursorTime(program, strip, L"1.00")) return false;
    program.PressKeys({'M'});
    if (!program.WaitUntil([&] {
          flag = RECT{};
          return program.AskRect(strip, kMsgPaneItemRect, kPaneMarkerBar, &flag);
        }))
      return false;
    program.PressKeys({VK_HOME});
    return true;
  };
  const SnapWidthClickPoint pastTheFlag = [&](RunningProgram&, HWND, const RECT& box) {
    return POINT{flag.left + kPastTheFlag, (box.top + box.bottom) / 2};
  };
  struct SwitchCase {
    const char* name;
    std::function<bool(RunningProgram&)> switchOff;  // null: snapping stays on
  };
  const SwitchCase cases[] = {
      {"snapping on", nullptr},
      {"Options > Enable Snapping",
       [](RunningProgram& program) {
         program.PressKeys({VK_MENU, 'O'});
         if (!program.WaitUntil([&] { return InMenu(program); })) return false;
         program.PressKeys({'S'});
         return program.WaitUntil([&] { return !InMenu(program); });
       }},
      {"F8 in the timeline", [](RunningProgram& program) {
         program.PressKeys({VK_F8});
         return true;
       }},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteStored(kSnappingMetric);  // the factory setting: on
    const double seconds = SnapWidthCursorAfterClick(
        project, [&](RunningProgram& program) { return markerAtOneSecond(program) && (!c.switchOff || c.switchOff(program)); },
        pastTheFlag);
    ASSERT_GT(seconds, 0.0) << "the click put the cursor at the sound's start";
    if (!c.switchOff) {
      EXPECT_NEAR(seconds, 1.0, frame / 2) << "the click did not go to the marker";
      continue;
    }
    EXPECT_GT(seconds, 1.0 + frame / 2) << "the click still went to the marker";
    EXPECT_EQ(StoredNumber(kSnappingMetric), 0) << "snapping was not kept off";
  }
}

}  // namespace
}  // namespace snapwidth
}  // namespace journey
