// Paste Repeat in tavro.exe: the project's one two-second clip selected with
// Ctrl+A and copied with Ctrl+C, the cursor at the project's end, Ctrl+B opens
// the Paste Repeat dialog. Three pastes spaced by five seconds, typed and
// chosen as a user does, put three copies at the cursor (past the clip) and
// five and ten seconds after it, read back from the saved project. The next start's dialog
// offers the count, spacing and unit chosen last, and its Cancel pastes
// nothing (the program closes without a question about changes).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/edit/clipboard/pastedialogs.h"

namespace journey {
namespace {

constexpr wchar_t kPasteRepeatJourneyTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kPasteRepeatJourneyTitle[] = L"Paste Repeat";
constexpr int64_t kPasteRepeatJourneySecond = 10000000;
constexpr int64_t kPasteRepeatJourneyClip = 2 * kPasteRepeatJourneySecond;     // tone.wav
constexpr int64_t kPasteRepeatJourneySpacing = 5 * kPasteRepeatJourneySecond;  // typed as 5 seconds
constexpr int64_t kPasteRepeatJourneyFrame = kPasteRepeatJourneySecond / 24;   // what a snap may move by


void PasteRepeatJourneyClick(RunningProgram& program, HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  ASSERT_NE(control, nullptr) << id;
  RECT r{};
  GetClientRect(control, &r);
  program.Click(control, POINT{r.right / 2, r.bottom / 2});
}

std::string PasteRepeatJourneyStarts(const std::vector<EventSeen>& events) {
  std::string text;
  for (const EventSeen& e : events) text += " " + std::to_string(e.start) + "+" + std::to_string(e.length);
  return text;
}

// The strip focused, the clip selected and copied, the cursor at the end, the dialog opened with Ctrl+B.
HWND PasteRepeatJourneyOpen(RunningProgram& program) {
  HWND strip = program.FindChild(kPasteRepeatJourneyTrackView);
  if (!strip) return nullptr;
  program.PressKeys({VK_MENU, '0'});
  if (!program.WaitUntil([&] { return program.FocusWindow() == strip; })) return nullptr;
  program.PressKeys({VK_CONTROL, 'A'});
  program.PressKeys({VK_CONTROL, 'C'});
  program.PressKeys({VK_END});
  program.PressKeys({VK_CONTROL, 'B'});
  HWND dialog = nullptr;
  program.WaitUntil([&] { return (dialog = program.FindOwnWindow(kPasteRepeatJourneyTitle)) != nullptr; });
  return dialog;
}

TEST(PasteRepeatJourney, ThreePastesSpacedByFiveSecondsLandAtTheCursorAndEveryFiveSecondsAfter) {
  const KeyTreeSnapshot settings(L"");  // the paste repeat choices and window settings its runs keep put back
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PasteRepeat");
  const std::wstring clip = work + L"tone.wav", made = work + L"repeat.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), clip.c_str(), FALSE));
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(clip) + L" -SAVEAS:" + Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    HWND dialog = PasteRepeatJourneyOpen(program);
    ASSERT_NE(dialog, nullptr) << program.Failure() << " (no Paste Repeat dialog after Ctrl+B)";
    program.AllowBoxes(true);
    ASSERT_NO_FATAL_FAILURE(PasteRepeatJourneyClick(program, dialog, kPasteRepeatCountEdit));
    TypeOverField(L"3");
    ASSERT_NO_FATAL_FAILURE(PasteRepeatJourneyClick(program, dialog, kPasteRepeatSpaced));
    ASSERT_TRUE(program.WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, kPasteRepeatSpacingEdit)) != FALSE; }))
        << "the spacing is not offered with Paste spaced by";
    std::string seen;
    ASSERT_TRUE(ChooseItem(dialog, kPasteRepeatUnitCombo, L"Seconds", &seen)) << seen;
    ASSERT_NO_FATAL_FAILURE(PasteRepeatJourneyClick(program, dialog, kPasteRepeatSpacingEdit));
    TypeOverField(L"5");
    ASSERT_NO_FATAL_FAILURE(PasteRepeatJourneyClick(program, dialog, IDOK));
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog); })) << program.Failure();
    ASSERT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));

    const ProjectSeen pasted = SavedWithKeys(program, made);
    ASSERT_TRUE(SUCCEEDED(pasted.opened)) << program.Failure();
    ASSERT_EQ(pasted.events.size(), 4u) << PasteRepeatJourneyStarts(pasted.events);
    std::vector<int64_t> starts;
    for (const EventSeen& e : pasted.events) starts.push_back(e.start);
    std::sort(starts.begin(), starts.end());
    // The clip stays at 0; the copies start at the cursor (End: past the clip) and every five seconds after.
    EXPECT_EQ(starts[0], 0) << PasteRepeatJourneyStarts(pasted.events);
    EXPECT_GE(starts[1], kPasteRepeatJourneyClip) << PasteRepeatJourneyStarts(pasted.events);
    for (size_t i = 2; i < starts.size(); ++i)
      EXPECT_NEAR(static_cast<double>(starts[i] - starts[i - 1]), static_cast<double>(kPasteRepeatJourneySpacing),
                  kPasteRepeatJourneyFrame)
          << "copy " << i << ":" << PasteRepeatJourneyStarts(pasted.events);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  {
    // The next start offers what was chosen; Cancel pastes nothing.
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    HWND dialog = PasteRepeatJourneyOpen(program);
    ASSERT_NE(dialog, nullptr) << program.Failure() << " (no Paste Repeat dialog in the next run)";
    program.AllowBoxes(true);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, kPasteRepeatCountEdit)), L"3");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, kPasteRepeatSpacingEdit)), L"5.000");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, kPasteRepeatUnitCombo)), L"Seconds");
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, kPasteRepeatSpaced), BM_GETCHECK, 0, 0), BST_CHECKED);
    ASSERT_NO_FATAL_FAILURE(PasteRepeatJourneyClick(program, dialog, IDCANCEL));
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog); })) << program.Failure();
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    const ProjectSeen read = ReadProject(made);
    EXPECT_EQ(read.events.size(), 4u) << PasteRepeatJourneyStarts(read.events);
  }
  DeleteFileW(made.c_str());
}

}  // namespace
}  // namespace journey
