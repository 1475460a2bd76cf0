// A rename that fails after the Recorded Files dialog closes. A track records
// the test signal (Ctrl+R, then Esc), the take is given a new name in the
// dialog, and before Done a file of that name turns up in the record folder:
// the rename cannot be carried out. The box that says so is owned by the
// frame, which stays disabled under it until it is answered; then the take
// still plays the recorded file under its old name, and the file that was
// in the way is as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "audio/recordedfilesdialog.h"
#include "shell/tests/journeys/harness/newfile.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/recordedtake.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr int64_t kRenameClashTakeBytes = 200000;  // the take recorded at least this long
constexpr wchar_t kRenameClashName[] = L"Clash take";
constexpr char kRenameClashBytes[] = "a file the user keeps here";


void RenameClashClick(RunningProgram& program, HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  ASSERT_NE(button, nullptr) << id;
  RECT r{};
  GetClientRect(button, &r);
  program.Click(button, POINT{r.right / 2, r.bottom / 2});
}

TEST(RenameClashBoxJourney, TheFailedRenameIsToldInABoxOwnedByTheFrame) {
  const std::wstring work = WorkFolder(L"rename clash box");
  const std::wstring armed = work + L"input.tav";
  StoreSnapshot snapshot;
  ASSERT_TRUE(MakeTakeSetUp(work, armed));
  RunningProgram program;
  HWND dialog = nullptr;
  std::wstring folder;
  ASSERT_TRUE(RecordIntoTheDialog(program, work, armed, kRenameClashTakeBytes, &dialog, &folder));
  if (folder.back() != L'\\') folder += L'\\';
  // The folder as this side reads it: the program shows a Windows path.
  const std::wstring inTheWay = folder + kRenameClashName + L".wav";

  ASSERT_NO_FATAL_FAILURE(RenameClashClick(program, dialog, kRecordedFilesRename));
  HWND list = GetDlgItem(dialog, kRecordedFilesList);
  ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetEditControl(list) != nullptr; })) << "no label edit";
  TypeOverField(kRenameClashName);
  TapKeys({VK_RETURN});
  ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetEditControl(list) == nullptr; })) << program.Failure();
  ASSERT_TRUE(WriteNewFile(inTheWay, kRenameClashBytes)) << Narrow(inTheWay);
  ASSERT_NO_FATAL_FAILURE(RenameClashClick(program, dialog, IDOK));

  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog) && (box = program.OpenBox()) != nullptr; }))
      << program.Failure() << " (no box told of the failed rename)";
  const std::wstring text = program.BoxText(box);
  EXPECT_NE(text.find(L"Renaming the file failed"), std::wstring::npos) << Narrow(text);
  EXPECT_EQ(GetWindow(box, GW_OWNER), program.Frame()) << "the box is not owned by the frame";
  EXPECT_FALSE(IsWindowEnabled(program.Frame())) << "the frame takes input under the box";
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  program.AllowBoxes(false);
  EXPECT_TRUE(IsWindowEnabled(program.Frame())) << "the frame stays disabled after the box";

  ASSERT_TRUE(SaveWithKeys(program, armed)) << program.Failure();
  const ProjectSeen seen = ReadProject(armed);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  ASSERT_EQ(seen.events.size(), 1u) << "the take is kept";
  const std::wstring& recorded = seen.events[0].mediaPath;
  EXPECT_NE(recorded, inTheWay) << "the take reads the file that was in the way";
  EXPECT_TRUE(FileExists(recorded)) << Narrow(recorded);
  EXPECT_EQ(FileBytes(inTheWay), std::vector<uint8_t>(std::begin(kRenameClashBytes), std::end(kRenameClashBytes) - 1)) << "the file in the way was changed";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(inTheWay.c_str());
}

}  // namespace
}  // namespace journey
