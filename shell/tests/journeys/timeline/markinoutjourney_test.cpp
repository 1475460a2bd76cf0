// Mark In (I) and Mark Out (O) on the timeline of tavro.exe, as the loop
// region link mode kept in the settings (metric 10160, the Editing page's
// "shrink the loop region" box) says. On a project of a two-second tone the
// user types cursor times with Ctrl+G and presses the keys. With the loop
// following the selection only while there is one (1, also when none is
// kept) and no selection, I starts the loop region at the cursor, O at the
// end ends it there, and O before the loop's start moves the whole region so
// that it ends at the cursor, keeping its length. With the loop region being
// the time selection (2, the box checked) the loop region is the empty
// selection at the cursor, and the keys, the transport stopped, leave it so. A script handed over to
// the running program reads the cursor, selection and loop region back into
// the project's summary of a saved copy.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kMarkInOutTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kMarkInOutLinkSetting[] = L"10160";
constexpr wchar_t kMarkInOutOpenLastProject[] = L"10004";
constexpr int64_t kMarkInOutSecond = 10000000;
constexpr int kMarkInOutElsewhere = 40;  // pixels: past the system's double-click distance

// What the timeline holds, as the read-back script writes it.
struct MarkInOutSeen {
  int64_t cursor = -1, selection = -1, loopStart = -1, loopLength = -1, selectionStart = -1;
  std::string Describe() const {
    return "cursor " + std::to_string(cursor) + ", selection " + std::to_string(selectionStart) + " + " +
           std::to_string(selection) + ", loop " + std::to_string(loopStart) + " + " + std::to_string(loopLength);
  }
};

constexpr const char* kMarkInOutReadScript =
    "var T = Tavro;\r\n"
    "T.Project.Summary(0) = [T.Cursor, T.SelectionLength, T.LoopStart, T.LoopLength, T.SelectionStart].join(':');\r\n"
    "T.Project.SaveCopy(T.Arguments);\r\n";

// Ctrl+G, the typed time (seconds "." frames) and Enter.
void MarkInOutTypeCursor(RunningProgram& program, HWND strip, const std::wstring& time) {
  ASSERT_STEP(TypeCursorTime(program, strip, time), program);
}

class MarkInOutReader {
 public:
  MarkInOutReader(RunningProgram& program, const std::wstring& work) : program_(program), work_(work) {
    WriteScriptFile(script_ = work + L"read.js", kMarkInOutReadScript);
  }
  MarkInOutSeen Read() {
    MarkInOutSeen seen;
    const std::wstring copy = work_ + L"read." + std::to_wstring(++runs_) + L".tav";
    DeleteFileW(copy.c_str());
    if (program_.HandOver(L"-SCRIPTARGS:" + Quoted(copy) + L" -SCRIPT:" + Quoted(script_)) != 0u)
      return seen;
    ProjectSeen project;
    if (!program_.WaitUntil([&] {
          project = ReadProject(copy);
          return SUCCEEDED(project.opened) && !project.title.empty();
        }))
      return seen;
    long long v[5] = {-1, -1, -1, -1, -1};
    if (swscanf(project.title.c_str(), L"%lld:%lld:%lld:%lld:%lld", &v[0], &v[1], &v[2], &v[3], &v[4]) == 5)
      seen = {v[0], v[1], v[2], v[3], v[4]};
    return seen;
  }

 private:
  RunningProgram& program_;
  std::wstring work_, script_;
  int runs_ = 0;
};

// The program on the tone's project, the timeline focused.
void MarkInOutOpen(RunningProgram& program, const std::wstring& project, HWND* strip) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  *strip = program.FindChild(kMarkInOutTrackView);
  ASSERT_NE(*strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == *strip; }), program);
}

// The tone's project in a work folder of its own (the tone copied there),
// the program told not to open the last project at its start.
void MarkInOutToneProject(const std::wstring& name, std::wstring* work, std::wstring* project) {
  *work = WorkFolder(name);
  const std::wstring tone = *work + L"tone.wav";
  *project = *work + L"tone.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), *project));
  StoreNumber(kMarkInOutOpenLastProject, 0);
}

TEST(MarkInOutJourney, MarkInAndOutSetTheLoopRegionAsTheKeptLinkModeSays) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  std::wstring work, project;
  ASSERT_NO_FATAL_FAILURE(MarkInOutToneProject(L"MarkInOutJourney", &work, &project));
  const int64_t oneAndAHalf = kMarkInOutSecond * 3 / 2, end = 2 * kMarkInOutSecond;

  {
    SCOPED_TRACE("the loop follows a selection (none kept)");
    DeleteStored(kMarkInOutLinkSetting);
    RunningProgram program;
    HWND strip = nullptr;
    ASSERT_NO_FATAL_FAILURE(MarkInOutOpen(program, project, &strip));
    MarkInOutReader reader(program, work);
    // "1.15": a second and 15 of the format's 30 frames.
    ASSERT_NO_FATAL_FAILURE(MarkInOutTypeCursor(program, strip, L"1.15"));
    program.PressKeys({'I'});
    MarkInOutSeen seen = reader.Read();
    EXPECT_EQ(seen.cursor, oneAndAHalf) << seen.Describe();
    EXPECT_EQ(seen.loopStart, oneAndAHalf) << "I starts the loop at the cursor; " << seen.Describe();
    ASSERT_NO_FATAL_FAILURE(MarkInOutTypeCursor(program, strip, L"2.00"));
    program.PressKeys({'O'});
    seen = reader.Read();
    EXPECT_EQ(seen.cursor, end) << seen.Describe();
    EXPECT_EQ(seen.loopStart, oneAndAHalf) << seen.Describe();
    EXPECT_EQ(seen.loopLength, end - oneAndAHalf) << "O ends the loop at the cursor; " << seen.Describe();
    ASSERT_NO_FATAL_FAILURE(MarkInOutTypeCursor(program, strip, L"1.00"));
    program.PressKeys({'O'});
    seen = reader.Read();
    EXPECT_EQ(seen.loopStart, kMarkInOutSecond - (end - oneAndAHalf))
        << "O before the loop moves it to end at the cursor; " << seen.Describe();
    EXPECT_EQ(seen.loopLength, end - oneAndAHalf) << seen.Describe();
    EXPECT_EQ(seen.selection, 0) << seen.Describe();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  {
    SCOPED_TRACE("the loop region is the selection (2 kept)");
    StoreNumber(kMarkInOutLinkSetting, 2);
    RunningProgram program;
    HWND strip = nullptr;
    ASSERT_NO_FATAL_FAILURE(MarkInOutOpen(program, project, &strip));
    MarkInOutReader reader(program, work);
    ASSERT_NO_FATAL_FAILURE(MarkInOutTypeCursor(program, strip, L"1.15"));
    program.PressKeys({'I'});
    ASSERT_NO_FATAL_FAILURE(MarkInOutTypeCursor(program, strip, L"2.00"));
    program.PressKeys({'O'});
    // The loop region is the empty selection at the cursor; I and O left it so.
    const MarkInOutSeen seen = reader.Read();
    EXPECT_EQ(seen.cursor, end) << seen.Describe();
    EXPECT_EQ(seen.selection, 0) << seen.Describe();
    EXPECT_EQ(seen.loopStart, end) << "the loop is not the selection; " << seen.Describe();
    EXPECT_EQ(seen.loopLength, 0) << seen.Describe();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// Clicks in the marker bar's empty space select time: a click places the
// cursor; a double click with Ctrl, or a third click soon after a double click
// at the same place, selects the whole project (the two-second tone).
TEST(MarkerBarClicksJourney, ATripleOrCtrlDoubleClickInTheBarSelectsTheWholeProject) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  std::wstring work, project;
  ASSERT_NO_FATAL_FAILURE(MarkInOutToneProject(L"MarkerBarClicksJourney", &work, &project));
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(MarkInOutOpen(program, project, &strip));
  MarkInOutReader reader(program, work);
  // A marker at the start tells where the bar lies: its flag's rows.
  program.PressKeys({VK_HOME});
  program.PressKeys({'M'});
  RECT flag{};
  ASSERT_STEP(program.WaitUntil([&] {
    flag = RECT{};
    return program.AskRect(strip, kMsgPaneItemRect, kPaneMarkerBar, &flag);
  }), program) << "the marker shows no flag in the bar";
  RECT client{};
  GetClientRect(strip, &client);
  const POINT empty{client.right * 3 / 4, (flag.top + flag.bottom) / 2};
  const int64_t whole = 2 * kMarkInOutSecond;

  program.Click(strip, empty);
  MarkInOutSeen seen = reader.Read();
  EXPECT_GT(seen.cursor, 0) << "a click in the bar placed no cursor; " << seen.Describe();
  EXPECT_EQ(seen.selection, 0) << seen.Describe();

  program.PressKeys({VK_MENU, '0'});
  program.DoubleClick(strip, empty);
  program.Click(strip, empty);
  seen = reader.Read();
  EXPECT_EQ(seen.selectionStart, 0) << "a triple click; " << seen.Describe();
  EXPECT_EQ(seen.selection, whole) << "a triple click; " << seen.Describe();

  // A click elsewhere in the bar (not a double click) clears the selection.
  program.PressKeys({VK_MENU, '0'});
  program.Click(strip, POINT{empty.x - kMarkInOutElsewhere, empty.y});
  ASSERT_EQ(reader.Read().selection, 0);
  program.PressKeys({VK_MENU, '0'});
  INPUT control[] = {{INPUT_KEYBOARD}, {INPUT_KEYBOARD}};
  control[0].ki.wVk = control[1].ki.wVk = VK_CONTROL;
  control[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &control[0], sizeof(INPUT));
  program.DoubleClick(strip, empty);
  SendInput(1, &control[1], sizeof(INPUT));
  seen = reader.Read();
  EXPECT_EQ(seen.selectionStart, 0) << "a double click with Ctrl; " << seen.Describe();
  EXPECT_EQ(seen.selection, whole) << "a double click with Ctrl; " << seen.Describe();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Backspace steps back through the selections the user made: on the tone,
// "2.00" and Shift+W (CursorTo.Home, extending) select the whole tone, W
// drops the selection at the start, "1.00" and Shift+W select the first
// second. The
// first Backspace brings back the selection before, the second the one it
// left. Whether the loop region goes along is the kept link mode's: with the
// link off the loop region stays where the project opened it; with the loop
// following a selection (1) it is each selection in turn.
TEST(SelectionHistoryJourney, BackspaceReturnsToTheSelectionBeforeAndTheLoopFollowsAsTheLinkModeSays) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  std::wstring work, project;
  ASSERT_NO_FATAL_FAILURE(MarkInOutToneProject(L"SelectionHistoryJourney", &work, &project));
  const int64_t end = 2 * kMarkInOutSecond;
  struct LinkCase {
    DWORD mode;
    bool loopFollows;
  };
  for (const LinkCase& link : {LinkCase{0, false}, LinkCase{1, true}}) {
    SCOPED_TRACE("loop link mode " + std::to_string(link.mode));
    StoreNumber(kMarkInOutLinkSetting, link.mode);
    RunningProgram program;
    HWND strip = nullptr;
    ASSERT_NO_FATAL_FAILURE(MarkInOutOpen(program, project, &strip));
    MarkInOutReader reader(program, work);
    const MarkInOutSeen opened = reader.Read();
    ASSERT_GE(opened.loopStart, 0) << "the read-back script answered nothing";
    // What each step should show: a selection and, when the loop follows, the loop.
    auto expectSelection = [&](const char* step, int64_t start, int64_t length) {
      const MarkInOutSeen seen = reader.Read();
      EXPECT_EQ(seen.selectionStart, start) << step << "; " << seen.Describe();
      EXPECT_EQ(seen.selection, length) << step << "; " << seen.Describe();
      const int64_t loopStart = link.loopFollows ? start : opened.loopStart;
      const int64_t loopLength = link.loopFollows ? length : opened.loopLength;
      EXPECT_EQ(seen.loopStart, loopStart) << step << "; " << seen.Describe();
      EXPECT_EQ(seen.loopLength, loopLength) << step << "; " << seen.Describe();
    };
    ASSERT_NO_FATAL_FAILURE(MarkInOutTypeCursor(program, strip, L"2.00"));
    program.PressKeys({VK_SHIFT, 'W'});
    expectSelection("Shift+W from the end", 0, end);
    program.PressKeys({'W'});
    ASSERT_NO_FATAL_FAILURE(MarkInOutTypeCursor(program, strip, L"1.00"));
    program.PressKeys({VK_SHIFT, 'W'});
    expectSelection("Shift+W from a second", 0, kMarkInOutSecond);
    program.PressKeys({VK_BACK});
    expectSelection("the first Backspace", 0, end);
    program.PressKeys({VK_BACK});
    expectSelection("the second Backspace", 0, kMarkInOutSecond);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
