// Insert Empty Event as the user reaches it: the first track's header menu
// (its header clicked first, so the track is selected) puts an event without
// media at the cursor, typed at 3 s, as long as the project's default event
// length, on that track only; one Ctrl+Z takes it away; Insert > Empty Event
// puts it there again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackInsertJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kTrackInsertHeaderX = 40;  // on the name side of a track's header
constexpr int kTrackInsertFirstRowY = 8;
constexpr int64_t kTrackInsertCursor = 3 * kSecond;


// The events without media, as "track:start+length".
std::string EmptyEvents(const ProjectSeen& seen) {
  std::string text;
  for (const EventSeen& e : seen.events)
    if (e.mediaPath.empty())
      text += (text.empty() ? "" : " ") + std::to_string(e.trackIndex) + ":" + std::to_string(e.start) + "+" +
              std::to_string(e.length);
  return text;
}

ProjectSeen SavedProject(RunningProgram& program, const std::wstring& saved) {
  EXPECT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  ProjectSeen seen;
  program.WaitUntil([&] {
    seen = ReadProject(saved);
    return seen.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  return seen;
}

TEST(TrackInsertJourney, TheHeaderMenuAndTheInsertMenuPutAnEmptyEventAtTheCursor) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrackInsert");
  const std::wstring saved = work + L"clip.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(MediaFolder() + L"clip.mp4") + L" -SAVEAS:" + Quoted(saved) +
                            L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  int64_t defaultLength = 0;
  {
    QZPROJECT* project = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) && project);
    defaultLength = Project_GetDefaultEventLength(project);
    Project_Destroy(project, TRUE, FALSE);
  }
  ASSERT_GT(defaultLength, 0);
  const ProjectSeen before = ReadProject(saved);
  ASSERT_EQ(before.trackCount, 2);
  ASSERT_EQ(EmptyEvents(before), "");

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kTrackInsertJourneyTrackViewClass);
  ASSERT_NE(strip, nullptr);
  // Ctrl+G and "3.00": the cursor at 3 s, after the clip's events.
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  auto timeBox = [&] {
    HWND edit = FindWindowExW(strip, nullptr, L"Edit", nullptr);
    return edit && IsWindowVisible(edit) ? edit : nullptr;
  };
  program.PressKeys({VK_CONTROL, 'G'});
  ASSERT_STEP(program.WaitUntil([&] { return timeBox() != nullptr; }), program);
  for (WORD key : {static_cast<WORD>('3'), static_cast<WORD>(VK_OEM_PERIOD), static_cast<WORD>('0'), static_cast<WORD>('0')})
    program.PressKeys({key});
  program.PressKeys({VK_RETURN});
  ASSERT_STEP(program.WaitUntil([&] { return timeBox() == nullptr && program.FocusWindow() == strip; }), program);

  // The first track's header: a click selects it, its menu inserts.
  int y = kTrackInsertFirstRowY;
  ASSERT_TRUE(ChooseFromTrackMenu(
      program, strip, kTrackInsertHeaderX, 'R', [&] { return !MenuOpen(); }, &y))
      << "no track menu found down the track list";
  // "&Rename" opened the name's editor: Escape leaves it as it was.
  TapKeys({VK_ESCAPE});
  program.Click(strip, POINT{kTrackInsertHeaderX, y});
  program.AllowBoxes(true);
  ASSERT_TRUE(ChooseFromTrackMenu(
      program, strip, kTrackInsertHeaderX, 'Y', [&] { return !MenuOpen(); }, &y));
  ProjectSeen seen = SavedProject(program, saved);
  EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  const std::string one = "0:" + std::to_string(kTrackInsertCursor) + "+" + std::to_string(defaultLength);
  EXPECT_EQ(EmptyEvents(seen), one) << "on the clicked track only";
  EXPECT_EQ(seen.events.size(), before.events.size() + 1);

  // One Ctrl+Z takes it away.
  program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'});
  seen = SavedProject(program, saved);
  EXPECT_EQ(EmptyEvents(seen), "");
  EXPECT_EQ(seen.events.size(), before.events.size());

  // Insert > Empty Event: again on the selected track.
  program.PressKeys({VK_MENU, 'I'});
  ASSERT_STEP(program.WaitUntil([] { return MenuOpen(); }), program);
  TapKeys({'E'});
  ASSERT_STEP(program.WaitUntil([] { return !MenuOpen(); }), program);
  seen = SavedProject(program, saved);
  EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(EmptyEvents(seen), one);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
