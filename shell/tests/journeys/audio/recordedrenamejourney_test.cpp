// Names the Recorded Files dialog refuses. A track records the test signal
// (Ctrl+R, then Esc) and the dialog comes; Rename is pressed and a name typed
// over the take's: a name no file can have, and the name of a file the user
// keeps in the record folder (with the recorded extension in another case
// too), each bring a box that names the typed name and its reason, and the
// take's line goes back to its old name with the dialog still open. A name
// with an extension of its own keeps it and gets the recorded one after it.
// Done then renames the take's file to that name alone: the kept file is as
// it was, and the saved project's take reads the renamed file.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "audio/recordedfilesdialog.h"
#include "shell/tests/journeys/harness/newfile.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/recordedtake.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr int64_t kRecordedRenameTakeBytes = 200000;  // the take recorded at least this long
constexpr size_t kRecordedRenameRoom = 254;            // a typed name and the folder stay one path
constexpr wchar_t kRecordedRenameKeptName[] = L"Kept take";
constexpr char kRecordedRenameKeptBytes[] = "a file the user keeps here";

bool RecordedRenameEndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(RecordedRenameJourney, ABadOrTakenNameIsRefusedInABoxAndAnotherExtensionGetsTheRecordedOne) {
  const std::wstring work = WorkFolder(L"recorded rename");
  const std::wstring armed = work + L"input.tav";
  StoreSnapshot snapshot;
  ASSERT_TRUE(MakeTakeSetUp(work, armed));
  RunningProgram program;
  HWND dialog = nullptr;
  std::wstring shownFolder;
  ASSERT_TRUE(RecordIntoTheDialog(program, work, armed, kRecordedRenameTakeBytes, &dialog, &shownFolder));
  std::wstring folder = shownFolder;
  if (folder.back() != L'\\') folder += L'\\';
  const std::wstring kept = folder + kRecordedRenameKeptName + L".wav";
  ASSERT_TRUE(WriteNewFile(kept, kRecordedRenameKeptBytes)) << Narrow(kept);
  HWND list = GetDlgItem(dialog, kRecordedFilesList);
  ASSERT_NE(list, nullptr);
  const std::wstring recordedName = ListViewCellText(program, list, 0, 0);
  ASSERT_TRUE(RecordedRenameEndsWith(recordedName, L".wav")) << Narrow(recordedName);

  const struct {
    const char* name;
    const wchar_t* typed;
    const wchar_t* reason;  // the error code the box shows; none: the name is taken
    const wchar_t* shown;   // the line's text after the edit
  } cases[] = {
      {"a character no file name has", L"Bad:take", L"8004E00D", nullptr},
      {"a device's name", L"CON", L"8004E00D", nullptr},
      {"a file the folder holds", kRecordedRenameKeptName, L"8004E032", nullptr},
      {"that file with its extension in capitals", L"Kept take.WAV", L"8004E032", nullptr},
      {"another extension", L"Final.mp3", nullptr, L"Final.mp3.wav"},
  };
  std::wstring last = recordedName;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND button = GetDlgItem(dialog, kRecordedFilesRename);
    ASSERT_NE(button, nullptr);
    RECT r{};
    GetClientRect(button, &r);
    program.Click(button, POINT{r.right / 2, r.bottom / 2});
    HWND edit = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (edit = ListView_GetEditControl(list)) != nullptr; }))
        << "no label edit";
    EXPECT_EQ(static_cast<size_t>(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0)), kRecordedRenameRoom - shownFolder.size())
        << "the typed name is not held to what the folder leaves of a path";
    TypeOverField(c.typed);
    TapKeys({VK_RETURN});
    if (c.reason) {
      HWND box = nullptr;
      ASSERT_TRUE(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr && box != dialog; }))
          << program.Failure() << " (no box refused the name)";
      const std::wstring text = program.BoxText(box);
      EXPECT_NE(text.find(c.reason), std::wstring::npos) << Narrow(text);
      EXPECT_NE(text.find(c.typed), std::wstring::npos) << "the box does not name what was typed: " << Narrow(text);
      program.ClickBoxButton(box, IDOK);
      ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == dialog || !program.OpenBox(); }))
          << program.Failure();
    }
    ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetEditControl(list) == nullptr; })) << program.Failure();
    ASSERT_TRUE(IsWindow(dialog)) << "the dialog closed";
    const std::wstring expected = c.shown ? std::wstring(c.shown) : last;
    EXPECT_TRUE(program.WaitUntil([&] { return ListViewCellText(program, list, 0, 0) == expected; }))
        << "the line reads " << Narrow(ListViewCellText(program, list, 0, 0)) << ", not " << Narrow(expected);
    last = expected;
  }
  ASSERT_TRUE(CloseRecordedFiles(program, dialog)) << program.Failure();

  ASSERT_TRUE(SaveWithKeys(program, armed)) << program.Failure();
  const ProjectSeen seen = ReadProject(armed);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  ASSERT_EQ(seen.events.size(), 1u) << "the take is kept";
  const std::wstring& recorded = seen.events[0].mediaPath;
  EXPECT_TRUE(RecordedRenameEndsWith(recorded, L"\\Final.mp3.wav")) << Narrow(recorded);
  EXPECT_TRUE(FileExists(recorded)) << Narrow(recorded);
  EXPECT_FALSE(FileExists(folder + recordedName)) << "the recorded name is still on the drive";
  EXPECT_EQ(FileBytes(kept), std::vector<uint8_t>(std::begin(kRecordedRenameKeptBytes), std::end(kRecordedRenameKeptBytes) - 1)) << "the kept file was changed";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(kept.c_str());
}

}  // namespace
}  // namespace journey
