// Typing a time where the timeline's toolbar shows it: on a project of one
// two-second tone, Ctrl+G opens the editor of the cursor's time box at the
// bottom of the timeline, "1.15" (a second and fifteen frames) and Enter move the edit cursor there, and S
// splits the event at that time. Escape in the editor keeps the cursor.
// Ctrl+S shows each result in the saved project. A format chosen from a
// box's right-click menu is the one the boxes then show.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kSelectionTimeJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";


// The strip's time-box editor, while one is open.
HWND TimeBoxEditor(HWND strip) {
  HWND edit = FindWindowExW(strip, nullptr, L"Edit", nullptr);
  return edit && IsWindowVisible(edit) ? edit : nullptr;
}

// Ctrl+S until the file is written again, then its audio events by start.
std::vector<EventSeen> SavedEvents(RunningProgram& program, const std::wstring& saved) {
  const ULONGLONG before = WriteTime(saved);
  EXPECT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  ProjectSeen project;
  EXPECT_TRUE(program.WaitUntil([&] {
    project = ReadProject(saved);
    return project.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) && WriteTime(saved) != before;
  })) << program.Failure();
  std::vector<EventSeen> events;
  for (const EventSeen& e : project.events)
    if (e.trackType == QZTRACK_AUDIO) events.push_back(e);
  std::sort(events.begin(), events.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  return events;
}

std::string Describe(const std::vector<EventSeen>& events) {
  std::string text;
  for (const EventSeen& e : events) text += " [" + std::to_string(e.start) + " + " + std::to_string(e.length) + "]";
  return text.empty() ? " none" : text;
}

TEST(SelectionTimeJourney, CtrlGTakesATypedCursorTimeAndSSplitsThere) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"SelectionTime");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring saved = work + L"typed.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kSelectionTimeJourneyTrackViewClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);

  // Escape: the editor closes and the cursor stays at the start.
  program.PressKeys({VK_CONTROL, 'G'});
  ASSERT_STEP(program.WaitUntil([&] { return TimeBoxEditor(strip) != nullptr; }), program);
  program.PressKeys({'1'});
  program.PressKeys({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return TimeBoxEditor(strip) == nullptr && program.FocusWindow() == strip; }),
              program);

  // A typed time: the cursor goes there and S splits the tone at 1.5 s.
  program.PressKeys({VK_CONTROL, 'G'});
  ASSERT_STEP(program.WaitUntil([&] { return TimeBoxEditor(strip) != nullptr; }), program);
  EXPECT_EQ(WindowText(TimeBoxEditor(strip)), L"00:00:00:00") << "the box shows the cursor at the start, in time and frames";
  // 1 s and 15 of the format's 30 frames.
  for (WORD key : {static_cast<WORD>('1'), static_cast<WORD>(VK_OEM_PERIOD), static_cast<WORD>('1'), static_cast<WORD>('5')})
    program.PressKeys({key});
  program.PressKeys({VK_RETURN});
  ASSERT_STEP(program.WaitUntil([&] { return TimeBoxEditor(strip) == nullptr && program.FocusWindow() == strip; }),
              program);
  program.PressKeys({'S'});
  const std::vector<EventSeen> split = SavedEvents(program, saved);
  ASSERT_EQ(split.size(), 2u) << Describe(split);
  EXPECT_EQ(split[0].start, 0) << Describe(split);
  EXPECT_EQ(split[0].length, 15 * kSecond / 10) << Describe(split);
  EXPECT_EQ(split[1].start, 15 * kSecond / 10) << Describe(split);
  EXPECT_EQ(split[1].start + split[1].length, 2 * kSecond) << Describe(split);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A right click on the toolbar's length box opens its menu: the box's edit
// item, then the time formats; Seconds chosen, the boxes show the cursor in
// seconds.
TEST(SelectionTimeJourney, TheLengthBoxsMenuSetsTheFormatTheBoxesShow) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kSelectionTimeJourneyTrackViewClass);
  ASSERT_NE(strip, nullptr);
  RECT client{};
  GetClientRect(strip, &client);
  // The length box ends near the toolbar's right end, along the bottom.
  program.RightClick(strip, {client.right - 45, client.bottom - 14});
  ASSERT_STEP(program.WaitUntil([] { return FindWindowW(L"#32768", nullptr) != nullptr; }), program)
      << "no menu on the length box";
  // Edit Selection Length, Samples, Time, Seconds.
  TapKeys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
  ASSERT_STEP(program.WaitUntil([] { return FindWindowW(L"#32768", nullptr) == nullptr; }), program);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_CONTROL, 'G'});
  ASSERT_STEP(program.WaitUntil([&] { return TimeBoxEditor(strip) != nullptr; }), program);
  EXPECT_EQ(WindowText(TimeBoxEditor(strip)), L"0.000") << "the cursor's box in seconds";
  program.PressKeys({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return TimeBoxEditor(strip) == nullptr; }), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
