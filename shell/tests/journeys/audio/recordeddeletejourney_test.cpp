// Undo and redo after the Recorded Files dialog. A track records the test
// signal (Ctrl+R, then Esc) and the dialog comes: with Done the take stays,
// Ctrl+Z takes the recording away and Ctrl+Y brings the take of its file
// back (also under the name Rename gave it); with Delete All (answered Yes) the file is gone from the drive and
// so is the take, and neither Ctrl+Z nor Ctrl+Y brings back a take of the
// deleted file or shows an error box. Each state is what the saved project
// holds.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/recordedfilesdialog.h"
#include "shell/tests/journeys/harness/armbutton.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/recordedtake.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/testsignalproject.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int64_t kRecordedDeleteTakeBytes = 200000;  // the take recorded at least this long
constexpr DWORD kRecordedDeleteSettleMs = 1500;  // how long a box that should not come is looked for


bool RecordedDeleteExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The project as Ctrl+S saves it now: its events, each with whether its file is on the drive.
struct RecordedDeleteState {
  size_t events = 0;
  size_t missing = 0;  // events whose file is not on the drive
  std::wstring firstPath;
};

RecordedDeleteState RecordedDeleteSaved(RunningProgram& program, const std::wstring& path) {
  RecordedDeleteState state;
  if (!SaveWithKeys(program, path)) {
    ADD_FAILURE() << "not saved: " << program.Failure();
    return state;
  }
  const ProjectSeen seen = ReadProject(path);
  EXPECT_TRUE(SUCCEEDED(seen.opened));
  state.events = seen.events.size();
  for (const EventSeen& e : seen.events) state.missing += !RecordedDeleteExists(e.mediaPath);
  if (!seen.events.empty()) state.firstPath = seen.events[0].mediaPath;
  return state;
}

// A key pressed with no box coming of it.
void RecordedDeleteKeys(RunningProgram& program, const std::vector<WORD>& keys) {
  EXPECT_TRUE(program.PressKeysAndWaitForJobs(keys)) << program.Failure();
  program.WaitUntil([] { return false; }, kRecordedDeleteSettleMs);
  EXPECT_EQ(program.OpenBox(), nullptr) << "a box: " << Narrow(program.BoxText(program.OpenBox()));
}

TEST(RecordedDeleteJourney, UndoAndRedoAfterTheDialogKeepToTheFilesItLeft) {
  const struct {
    const char* name;
    bool deleteAll;
    const wchar_t* rename;  // typed over the take's name with Rename, or none
  } cases[] = {
      {"Done keeps the take", false, nullptr},
      {"Delete All", true, nullptr},
      {"Rename", false, L"Renamed take"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string caseName = c.name;
    const std::wstring work = WorkFolder(L"recorded delete " + std::wstring(caseName.begin(), caseName.end()));
    const std::wstring empty = work + L"empty.tav", armed = work + L"input.tav";
    StoreSnapshot snapshot;
    StoreNumber(L"10480", 1);  // the silent clocked output
    StoreText(L"10481", L"Silent output (clocked)");
    StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
    ASSERT_TRUE(MakeTestSignalProject(work, empty, armed));
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(armed))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    TrackViewArm track;
    ASSERT_TRUE(WaitForArmButton(program, &track)) << program.Failure();
    program.Click(track.view, track.arm);
    ASSERT_TRUE(RecordUntilTheTakeHolds(program, work, kRecordedDeleteTakeBytes));
    HWND dialog = nullptr;
    ASSERT_TRUE(EndTheTake(program, &dialog));
    std::wstring recorded;
    if (c.deleteAll) {
      HWND button = GetDlgItem(dialog, kRecordedFilesDeleteAll);
      ASSERT_NE(button, nullptr);
      RECT r{};
      GetClientRect(button, &r);
      program.Click(button, POINT{r.right / 2, r.bottom / 2});
      HWND box = nullptr;
      ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr && box != dialog; }), program)
          << "no question before the files go";
      program.ClickBoxButton(box, IDYES);
    } else {
      if (c.rename) {
        HWND button = GetDlgItem(dialog, kRecordedFilesRename);
        ASSERT_NE(button, nullptr);
        RECT r{};
        GetClientRect(button, &r);
        program.Click(button, POINT{r.right / 2, r.bottom / 2});
        HWND list = GetDlgItem(dialog, kRecordedFilesList);
        ASSERT_STEP(program.WaitUntil([&] { return ListView_GetEditControl(list) != nullptr; }), program)
            << "no label edit";
        TypeOverField(c.rename);
        TapKeys({VK_RETURN});
        ASSERT_STEP(program.WaitUntil([&] { return ListView_GetEditControl(list) == nullptr; }), program);
      }
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }
    const bool closed = program.WaitUntil([&] { return !IsWindow(dialog); });
    program.AllowBoxes(false);
    ASSERT_TRUE(closed) << "the Recorded Files dialog stays";

    const RecordedDeleteState after = RecordedDeleteSaved(program, armed);
    EXPECT_EQ(after.events, c.deleteAll ? 0u : 1u);
    EXPECT_EQ(after.missing, 0u);
    recorded = after.firstPath;
    if (c.rename) {
      const std::wstring name = std::wstring(L"\\") + c.rename + L".wav";
      EXPECT_TRUE(recorded.size() > name.size() && recorded.substr(recorded.size() - name.size()) == name)
          << Narrow(recorded);
    }

    RecordedDeleteKeys(program, {VK_CONTROL, 'Z'});
    const RecordedDeleteState undone = RecordedDeleteSaved(program, armed);
    EXPECT_EQ(undone.events, 0u) << "Ctrl+Z takes the recording away";

    RecordedDeleteKeys(program, {VK_CONTROL, 'Y'});
    const RecordedDeleteState redone = RecordedDeleteSaved(program, armed);
    EXPECT_EQ(redone.missing, 0u) << "a take of a file that is gone";
    EXPECT_EQ(redone.events, c.deleteAll ? 0u : 1u);
    if (!c.deleteAll) EXPECT_EQ(redone.firstPath, recorded) << "the take plays the recorded file again";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
