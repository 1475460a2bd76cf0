// The timeline's refresh keys as the user presses them: three eight-second
// tones one after the other leave the timeline room to 34 seconds, where the
// cursor is typed; with every event deleted the project is empty, and F5 (or
// Shift+F5, which also reads the media files again) brings the timeline back
// to its least length, twenty seconds, holding the cursor at its end, however
// far the view was zoomed before. A second press changes nothing, and a
// cursor typed past the end stops there.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace refreshkeys {
namespace {

constexpr wchar_t kRefreshStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kRefreshOpenLastProject[] = L"10004";
constexpr double kRefreshFrameRate = 30000.0 / 1001.0;  // the new project's frames a second
constexpr double kRefreshFrame = 1.0 / kRefreshFrameRate;
constexpr wchar_t kRefreshPastTheMinimum[] = L"30.00";  // inside the three tones' room, past twenty seconds
constexpr double kRefreshTypedSeconds = 30.0;
constexpr double kRefreshLeastLength = 20.0;  // an empty project's timeline, one default view

struct RefreshCase {
  const char* name;
  std::vector<WORD> zoom;     // pressed in the timeline before the refresh
  std::vector<WORD> refresh;  // the refresh key
};

// The cursor box's reading in seconds (-1 when it did not open).
double RefreshCursor(RunningProgram& program, HWND strip) { return CursorBoxSeconds(program, strip, kRefreshFrameRate); }

TEST(RefreshKeysJourney, F5AndShiftF5BringTheTimelineBackToItsLeastLengthWhateverTheZoom) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kRefreshOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"refreshkeys");
  const std::wstring saved = work + L"tones.tav";
  const std::wstring tone = Quoted(MediaFolder() + L"tone8.wav");
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(tone + L" " + tone + L" " + tone, saved));
  const RefreshCase cases[] = {
      {"F5", {}, {VK_F5}},
      {"F5 zoomed in", {VK_UP, VK_UP, VK_UP}, {VK_F5}},
      {"Shift+F5 zoomed out", {VK_DOWN, VK_DOWN}, {VK_SHIFT, VK_F5}},
      {"Shift+F5", {}, {VK_SHIFT, VK_F5}},
  };
  for (const RefreshCase& k : cases) {
    SCOPED_TRACE(k.name);
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    HWND strip = program.FindChild(kRefreshStripClass);
    ASSERT_NE(strip, nullptr);
    program.PressKeys({VK_MENU, '0'});
    ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == strip; })) << program.Failure();
    // Every event deleted: the project is empty, the timeline keeps its room.
    program.PressKeys({VK_CONTROL, 'A'});
    program.PressKeys({VK_DELETE});
    program.PressKeys({VK_CONTROL, VK_SHIFT, 'A'});
    ASSERT_TRUE(TypeCursorTime(program, strip, kRefreshPastTheMinimum)) << program.Failure();
    ASSERT_NEAR(RefreshCursor(program, strip), kRefreshTypedSeconds, kRefreshFrame) << "the cursor was not typed there";
    if (!k.zoom.empty()) program.PressKeys(k.zoom);

    program.PressKeys(k.refresh);
    EXPECT_NEAR(RefreshCursor(program, strip), kRefreshLeastLength, kRefreshFrame) << "after the first refresh";
    program.PressKeys(k.refresh);
    EXPECT_NEAR(RefreshCursor(program, strip), kRefreshLeastLength, kRefreshFrame) << "after the second refresh";
    ASSERT_TRUE(TypeCursorTime(program, strip, kRefreshPastTheMinimum)) << program.Failure();
    EXPECT_NEAR(RefreshCursor(program, strip), kRefreshLeastLength, kRefreshFrame) << "a cursor past the end";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace refreshkeys
}  // namespace journey
