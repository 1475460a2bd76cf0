// The Explorer of tavro.exe renaming and deleting a sound the open project
// plays (extensions shown, the system's default here):
// - Renamed: F2 on the sound, a name typed, Enter. A new extension is asked
//   about first and No leaves the file; a name another file has is refused
//   with a box naming it; a free name renames the file and its peak file,
//   and the project saved afterwards plays the file under its new name.
// - Deleted: Delete on the sound, Yes. The program asks whether to delete
//   the media it holds open, naming it, with "Confirm the deletion of media
//   files that are still in use" ticked; untick it and answer No and the file
//   stays; the next Delete asks no more and deletes it; the unticked box is
//   the stored preference after the program ends.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/explorerfolder.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr wchar_t kConfirmInUseLabel[] = L"Confirm the deletion of media files that are still in use";
constexpr wchar_t kConfirmInUseMetric[] = L"10314";
constexpr int kSelectClicks = 10;
constexpr DWORD kSelectClickMs = 3000;

bool ExplorerFileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The program on `opened` (quoted), idle, with the Explorer on `folder` and
// its list showing `name`; the list, or null.
HWND ExplorerOn(RunningProgram& program, const std::wstring& opened, const std::wstring& folder,
                const std::wstring& name) {
  if (!program.StartIdle(Quoted(opened)))
    return nullptr;
  HWND list = ExploreTypedFolder(program, folder);
  if (!list || !program.WaitUntil([&] { return FindListItem(program, list, name) >= 0; })) return nullptr;
  return list;
}

// The item selected alone with the list holding the keyboard: clicked unless
// it already is (a click on a selected item begins a rename); false (with
// what the list held) when it never is.
bool SelectItem(RunningProgram& program, HWND list, const std::wstring& name, std::string* seen) {
  int item = -1;
  auto selectedAlone = [&] {
    return ListView_GetItemState(list, item, LVIS_SELECTED) == LVIS_SELECTED &&
           SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 1;
  };
  POINT at{};
  RECT client{};
  if (!program.WaitUntil([&] {
        item = FindListItem(program, list, name);
        if (item < 0) return false;
        SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(item), FALSE);
        GetClientRect(list, &client);
        return ListItemCentre(program, list, item, &at) && PtInRect(&client, at);
      })) {
    *seen = "no item " + Narrow(name) + " in the list's client area";
    return false;
  }
  // A box just closed may leave the first click to bring the frame forward.
  for (int click = 0; click < kSelectClicks; ++click) {
    if (SendMessageW(list, LVM_GETEDITCONTROL, 0, 0)) program.PressKeysHere({VK_ESCAPE});
    if (selectedAlone() && program.FocusWindow() == list) return true;
    program.Click(list, at);
    if (program.WaitUntil([&] { return selectedAlone() && program.FocusWindow() == list; }, kSelectClickMs))
      return true;
  }
  *seen = "item " + std::to_string(item) + " clicked at " + std::to_string(at.x) + "," + std::to_string(at.y) +
          ", selected " + std::to_string(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0)) + ": " + program.Failure();
  return false;
}

struct RenameCase {
  const wchar_t* typed;
  const wchar_t* boxSays;  // the box the rename shows (null: none)
  int answer;              // the button clicked on it
  bool renamed;
};

TEST(ExplorerFilesJourney, ARenameOfAPlayedSoundAsksRefusesOrTakesItsPeaksAndTheProjectAlong) {
  const KeyTreeSnapshot settings(L"");
  const std::wstring work = WorkFolder(L"ExplorerFilesRename");
  // The project beside the folder the Explorer shows, which lists the sound first.
  const std::wstring sounds = work + L"sounds\\";
  const std::wstring tone = sounds + L"tone.wav", other = sounds + L"zither.wav", project = work + L"played.tav";
  ASSERT_TRUE(CreateDirectoryW(sounds.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::vector<int16_t> sound = WriteToneWav(tone, 44100, 1);
  WriteToneWav(other, 44100, 1, 880.0);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), project));
  RunningProgram program;
  HWND list = ExplorerOn(program, project, sounds, L"tone.wav");
  ASSERT_NE(list, nullptr) << "the Explorer does not list tone.wav; " << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return ExplorerFileExists(sounds + L"tone.qzk"); })) << "no peak file";
  const RenameCase cases[] = {
      {L"tone.txt", L"extension", IDNO, false},
      {L"zither.wav", L"Cannot rename zither.wav", IDOK, false},
      {L"scene.wav", nullptr, 0, true},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "typed " << Narrow(c.typed));
    std::string seen;
    ASSERT_TRUE(SelectItem(program, list, L"tone.wav", &seen)) << seen;
    program.PressKeys({VK_F2});
    ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETEDITCONTROL, 0, 0) != 0; }))
        << "F2 began no rename of the clicked file";
    TypeOverField(c.typed);
    program.AllowBoxes(c.boxSays != nullptr);
    program.PressKeysHere({VK_RETURN});
    if (c.boxSays) {
      HWND box = BoxSaying(program, c.boxSays);
      ASSERT_NE(box, nullptr) << "no box says \"" << Narrow(c.boxSays) << "\"; " << program.Failure();
      program.ClickBoxButton(box, c.answer);
      ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
      program.AllowBoxes(false);
    }
    const std::wstring now = c.renamed ? sounds + c.typed : tone;
    ASSERT_TRUE(program.WaitUntil([&] {
      return SendMessageW(list, LVM_GETEDITCONTROL, 0, 0) == 0 && ExplorerFileExists(now) &&
             FindListItem(program, list, PathFindFileNameW(now.c_str())) >= 0;
    })) << "the list does not show " << Narrow(now) << "; " << program.Failure();
    EXPECT_EQ(ReadWavSamples(now), sound) << "the sound changed";
    EXPECT_EQ(ExplorerFileExists(tone), !c.renamed);
    EXPECT_EQ(ExplorerFileExists(sounds + L"scene.qzk"), c.renamed) << "the peak file does not go with the sound";
    EXPECT_EQ(ExplorerFileExists(sounds + L"tone.qzk"), !c.renamed);
    EXPECT_FALSE(ExplorerFileExists(sounds + L"tone.txt"));
  }
  const ProjectSeen saved = SavedWithKeys(program, project);
  ASSERT_EQ(saved.events.size(), 1u);
  EXPECT_EQ(saved.CountEvents(QZTRACK_AUDIO, sounds + L"scene.wav"), 1)
      << "the saved event plays " << Narrow(saved.events[0].mediaPath) << ", not the renamed file";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(ExplorerFilesJourney, DeletingASoundInUseAsksUntilItsConfirmBoxIsUntickedAndTheUntickIsKept) {
  const KeyTreeSnapshot settings(L"");
  const std::wstring work = WorkFolder(L"ExplorerFilesDelete");
  const std::wstring tone = work + L"tone.wav";
  WriteToneWav(tone, 44100, 1);
  {
    RunningProgram program;
    HWND list = ExplorerOn(program, tone, work, L"tone.wav");
    ASSERT_NE(list, nullptr) << "the Explorer does not list tone.wav; " << program.Failure();
    program.AllowBoxes(true);
    for (const bool asked : {true, false}) {
      SCOPED_TRACE(asked ? "first delete" : "second delete");
      std::string seen;
    ASSERT_TRUE(SelectItem(program, list, L"tone.wav", &seen)) << seen;
      program.PressKeys({VK_DELETE});
      HWND box = BoxSaying(program, L"Delete the selected items?");
      ASSERT_NE(box, nullptr) << "Delete asks nothing; " << program.Failure();
      program.ClickBoxButton(box, IDYES);
      if (asked) {
        HWND question = BoxSaying(program, L"in use");
        ASSERT_NE(question, nullptr) << "no question about the sound in use; " << program.Failure();
        EXPECT_NE(program.BoxText(question).find(tone), std::wstring::npos) << "the question names no file";
        ASSERT_EQ(UntickQuestionCheckBox(program, question, kConfirmInUseLabel), "");
        program.ClickBoxButton(question, IDNO);
        ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
        EXPECT_TRUE(ExplorerFileExists(tone)) << "No deleted the file";
      } else {
        EXPECT_TRUE(program.WaitUntil([&] { return !ExplorerFileExists(tone); }))
            << "the second delete left the file; " << program.Failure();
        HWND more = program.OpenBox();
        EXPECT_EQ(more, nullptr) << "a box came: " << Narrow(more ? program.BoxText(more) : L"");
      }
    }
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kConfirmInUseMetric), 0) << "the unticked box is not the stored preference";
}

}  // namespace
}  // namespace journey
