// Undoing a transition by hand, end to end: two DV clips made by ffmpeg go
// onto the timeline of a new project one after the other, the program is
// started on it and, with keys typed as a user types them, the edit cursor
// goes to the cut, Insert.Transition1 crossfades the events there and
// Ctrl+NumDivide (Edit.ConvertTranstionToCut) turns the overlap back into a
// cut at its middle. Ctrl+S shows each step in the saved project and Ctrl+Z
// gives the overlap back. Then, with every event selected (Edit > Select All), the
// event command Select in Media Pool opens the Project Media window with the
// two clips selected in it.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kCutJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int64_t kFrame = kSecond * 1001 / 30000;  // one NTSC frame


std::wstring CutJourneyCopy(const std::wstring& file, const std::wstring& folder, const std::wstring& name) {
  const std::wstring to = folder + name;
  CopyFileW(file.c_str(), to.c_str(), FALSE);
  return to;
}

std::vector<EventSeen> CutJourneyVideoEvents(const ProjectSeen& project) {
  std::vector<EventSeen> out;
  for (const EventSeen& e : project.events)
    if (e.trackType == QZTRACK_VIDEO) out.push_back(e);
  std::sort(out.begin(), out.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  return out;
}

std::string CutJourneyDescribe(const std::vector<EventSeen>& events) {
  std::string text;
  for (const EventSeen& e : events)
    text += " [" + std::to_string(e.start) + " + " + std::to_string(e.length) + ", fades " + std::to_string(e.fadeIn) +
            " / " + std::to_string(e.fadeOut) + "]";
  return text.empty() ? " none" : text;
}

// Ctrl+S until the file is written, then the saved project's video events.
std::vector<EventSeen> CutJourneySaveAndRead(RunningProgram& program, const std::wstring& saved) {
  const ULONGLONG before = WriteTime(saved);
  SaveWithKeys(program, saved);
  ProjectSeen project;
  EXPECT_TRUE(program.WaitUntil([&] {
    project = ReadProject(saved);
    return project.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) && WriteTime(saved) != before;
  })) << program.Failure();
  EXPECT_TRUE(SUCCEEDED(project.opened)) << Narrow(saved);
  return CutJourneyVideoEvents(project);
}

TEST(CutJourney, ACrossfadeConvertedToACutAndTheEventsMediaSelectedInThePool) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring media = MediaFolder();
  const std::wstring work = WorkFolder(L"ConvertToCut");
  const std::wstring bars = CutJourneyCopy(media + L"bars.dv", work, L"bars.dv");
  const std::wstring brighter = CutJourneyCopy(media + L"brighter.dv", work, L"brighter.dv");

  const std::wstring saved = work + L"cut.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(bars) + L" " + Quoted(brighter) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const std::vector<EventSeen> made = CutJourneyVideoEvents(ReadProject(saved));
  ASSERT_EQ(made.size(), 2u) << CutJourneyDescribe(made);
  const int64_t cutAt = made[0].start + made[0].length;
  const int64_t secondEnd = made[1].start + made[1].length;

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kCutJourneyTrackViewClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);

  // The cursor to the cut, the crossfade there.
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_CONTROL, VK_MENU, VK_RIGHT});
  program.PressKeys({VK_DIVIDE});
  const std::vector<EventSeen> faded = CutJourneySaveAndRead(program, saved);
  ASSERT_EQ(faded.size(), 2u) << CutJourneyDescribe(faded);
  const int64_t overlapStart = faded[1].start, overlapEnd = faded[0].start + faded[0].length;
  ASSERT_LT(overlapStart, overlapEnd) << "the crossfade:" << CutJourneyDescribe(faded);

  // Ctrl+NumDivide at the cursor (still inside the overlap): a cut at its middle.
  program.PressKeys({VK_CONTROL, VK_DIVIDE});
  const std::vector<EventSeen> cut = CutJourneySaveAndRead(program, saved);
  ASSERT_EQ(cut.size(), 2u) << CutJourneyDescribe(cut);
  const int64_t meet = cut[0].start + cut[0].length;
  EXPECT_EQ(cut[1].start, meet) << "the events meet:" << CutJourneyDescribe(cut);
  EXPECT_LE(std::llabs(meet - (overlapStart + overlapEnd) / 2), kFrame) << "at the overlap's middle:" << CutJourneyDescribe(cut);
  EXPECT_LE(std::llabs(meet - cutAt), kFrame) << "where the cut was:" << CutJourneyDescribe(cut);
  EXPECT_EQ(cut[0].start, made[0].start) << CutJourneyDescribe(cut);
  EXPECT_EQ(cut[1].start + cut[1].length, secondEnd) << "the second keeps its end:" << CutJourneyDescribe(cut);
  EXPECT_EQ(cut[0].fadeOut, 0) << CutJourneyDescribe(cut);
  EXPECT_EQ(cut[1].fadeIn, 0) << CutJourneyDescribe(cut);

  // One undo step gives the crossfade back.
  program.PressKeys({VK_CONTROL, 'Z'});
  const std::vector<EventSeen> undone = CutJourneySaveAndRead(program, saved);
  ASSERT_EQ(undone.size(), 2u) << CutJourneyDescribe(undone);
  EXPECT_EQ(undone[1].start, overlapStart) << CutJourneyDescribe(undone);
  EXPECT_EQ(undone[0].start + undone[0].length, overlapEnd) << CutJourneyDescribe(undone);
  EXPECT_EQ(undone[1].fadeIn, overlapEnd - overlapStart) << CutJourneyDescribe(undone);

  // Every event selected, then Select in Media Pool: the Project Media
  // window shows the two clips selected.
  // Edit > Select All from the frame's menu, then the event command: posted
  // one after the other, they are taken in that order.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  PostMessageW(strip, WM_COMMAND, MAKEWPARAM(CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL, 0), 0);
  HWND list = nullptr;
  LRESULT selected = -1;
  ASSERT_TRUE(program.WaitUntil([&] {
    list = PoolList(program);
    selected = list ? SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) : -1;
    return selected == 2;
  })) << program.Failure() << "; the pool's list " << (list ? "is open" : "is not open") << ", " << selected
      << " selected of " << (list ? SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) : -1);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2) << "All Media shows the two clips";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
