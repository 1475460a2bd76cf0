// The delayed click as the user meets it, with "Enable Delayed Click" on in
// the settings (and snapping off, so that a click puts the cursor where it
// lands): on a project of one two-second tone, a click on the event puts the
// edit cursor there; once no second click can follow, a drag from the
// cursor's line to the right makes a time selection from the cursor rather
// than moving the event, and Delete cuts that time out of the tone. The
// saved project shows the tone's two ends where they were. (Without the
// option the same drag moves the event: timeline/edit/tests/eventarea_test.cpp.)
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kDelayedClickJourneyOption[] = L"11396";    // "Enable Delayed Click"
constexpr wchar_t kDelayedClickJourneySnapping[] = L"10192";  // snapping enabled
constexpr wchar_t kDelayedClickJourneyListWidth[] = L"10079";
constexpr wchar_t kDelayedClickJourneyOpenLastProject[] = L"10004";
constexpr wchar_t kDelayedClickJourneyStoredPlacements[] = L"101";
constexpr wchar_t kDelayedClickJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
// About where the event area begins: right of the first run's track list.
constexpr int kDelayedClickJourneyAreaLeft = 255;
constexpr int kDelayedClickJourneyHeaderX = 40;
constexpr int kDelayedClickJourneyFirstY = 8;
constexpr int kDelayedClickJourneyPress = 3;  // right of the cursor's line, inside the edge slop
constexpr int kDelayedClickJourneyRowInset = 10;  // below the top of the first row the header search found
constexpr double kDelayedClickJourneyFrameRate = 30.0;  // the cursor box's frames (time and frames at 29.97)

struct DelayedClickSettings {
  DelayedClickSettings() {
    Forget();
    StoreNumber(kDelayedClickJourneyOpenLastProject, 0);
    StoreNumber(kDelayedClickJourneySnapping, 0);
    StoreNumber(kDelayedClickJourneyOption, 1);
  }
  ~DelayedClickSettings() {
    Forget();
    DeleteStored(kDelayedClickJourneyOpenLastProject);
  }
  static void Forget() {
    for (const wchar_t* name : {kDelayedClickJourneyOption, kDelayedClickJourneySnapping, kDelayedClickJourneyListWidth,
                                kDelayedClickJourneyStoredPlacements})
      DeleteStored(name);
  }
};


std::string DelayedClickJourneyDescribe(const std::vector<EventSeen>& events) {
  std::string text;
  for (const EventSeen& e : events) text += " [" + std::to_string(e.start) + " + " + std::to_string(e.length) + "]";
  return text.empty() ? " none" : text;
}

// The project of the tone, saved; then the program on it: the click on the
// tone, the wait, the drag from the cursor's line and Delete; the saved
// events by start.
std::vector<EventSeen> ClickWaitDragAndDelete(const std::wstring& name, std::string* failure) {
  const std::wstring work = WorkFolder(name);
  const std::wstring tone = work + L"tone.wav";
  const std::wstring saved = work + L"delayed.tav";
  std::vector<EventSeen> events;
  if (!CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE)) return events;
  {
    RunningProgram maker;
    if (!maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT") ||
        !maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE) || maker.WaitForExit() != 0) {
      *failure = "the project was not made: " + maker.Failure();
      return events;
    }
  }
  RunningProgram program;
  if (!program.StartIdle(Quoted(saved))) {
    *failure = program.Failure();
    return events;
  }
  HWND strip = program.FindChild(kDelayedClickJourneyTrackViewClass);
  if (!strip) return events;
  // The tone's row: where its header has the audio track's Meters submenu.
  int y = kDelayedClickJourneyFirstY;
  program.AllowBoxes(true);
  const bool found = ChooseFromTrackMenu(program, strip, kDelayedClickJourneyHeaderX, 'M',
                                         [] { return OpenMenuCount() >= 2; }, &y);
  CloseMenus(program);
  program.AllowBoxes(false);
  if (!found) {
    *failure = "no audio track header found";
    return events;
  }
  RECT client{};
  GetClientRect(strip, &client);
  y += kDelayedClickJourneyRowInset;
  program.PressKeys({VK_MENU, '0'});
  program.WaitUntil([&] { return program.FocusWindow() == strip; });
  // The scale: clicks a quarter and a half into the strip, past the tone,
  // and the cursor's times as its box shows them.
  const int x1 = client.right / 4 + kDelayedClickJourneyAreaLeft / 2, x2 = client.right / 2 + kDelayedClickJourneyAreaLeft / 2;
  program.PressKeys({VK_HOME});
  program.Click(strip, POINT{x1, y});
  const double t1 = CursorBoxSeconds(program, strip, kDelayedClickJourneyFrameRate);
  program.Click(strip, POINT{x2, y});
  const double t2 = CursorBoxSeconds(program, strip, kDelayedClickJourneyFrameRate);
  if (t1 < 0 || t2 <= t1) {
    *failure = "the clicks did not move the cursor: " + std::to_string(t1) + ", " + std::to_string(t2);
    return events;
  }
  const double perSecond = (x2 - x1) / (t2 - t1);
  const double origin = x1 - t1 * perSecond;  // where the tone starts
  const int x = static_cast<int>(origin + perSecond / 2);  // half a second into the tone
  const int travel = static_cast<int>(perSecond * 0.8);
  if (travel < 2 * kDelayedClickJourneyPress + 8 || x - origin < 2 * kDelayedClickJourneyPress + 8) {
    *failure = "the tone is too narrow on the screen to drag in: " + std::to_string(perSecond) + " pixels a second";
    return events;
  }
  Sleep(GetDoubleClickTime() + 100);
  program.Click(strip, POINT{x, y});
  Sleep(GetDoubleClickTime() + 100);
  program.Drag(strip, POINT{x + kDelayedClickJourneyPress, y}, POINT{x + kDelayedClickJourneyPress + travel, y});
  program.PressKeys({VK_DELETE});
  const ULONGLONG before = WriteTime(saved);
  if (!SaveWithKeys(program, saved)) {
    *failure = "not saved: " + program.Failure();
    return events;
  }
  ProjectSeen project;
  program.WaitUntil([&] {
    project = ReadProject(saved);
    return project.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) && WriteTime(saved) != before;
  });
  for (const EventSeen& e : project.events)
    if (e.trackType == QZTRACK_AUDIO) events.push_back(e);
  std::sort(events.begin(), events.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  if (program.Close() != 0) *failure = "did not close: " + program.Failure();
  return events;
}

TEST(DelayedClickJourney, ADragFromTheCursorAfterADelayedClickSelectsTimeThatDeleteCutsOut) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const DelayedClickSettings settings;
  std::string failure;
  const std::vector<EventSeen> events = ClickWaitDragAndDelete(L"DelayedClickOn", &failure);
  ASSERT_TRUE(failure.empty()) << failure;
  // Delete takes the selected time out of the selected tone: its two ends stay.
  ASSERT_EQ(events.size(), 2u) << "the selection's time cut out of the tone:" << DelayedClickJourneyDescribe(events);
  EXPECT_EQ(events[0].start, 0) << "the tone did not move:" << DelayedClickJourneyDescribe(events);
  EXPECT_EQ(events[1].start + events[1].length, 2 * kSecond) << DelayedClickJourneyDescribe(events);
  // The cut begins at the cursor, half a second in, and runs 0.8 s.
  EXPECT_NEAR(static_cast<double>(events[0].length), kSecond / 2, kSecond / 10) << DelayedClickJourneyDescribe(events);
  EXPECT_NEAR(static_cast<double>(events[1].start - events[0].length), 8 * kSecond / 10, kSecond / 10)
      << DelayedClickJourneyDescribe(events);
}

}  // namespace
}  // namespace journey
