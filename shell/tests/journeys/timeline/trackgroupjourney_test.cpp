// A track group as the user takes it apart and folds it from the track
// list, with the keys the track list gives (Home selects the group's header
// track alone, the menu key opens the track's menu) and the "Track &Group"
// submenu: "&Ungroup Selected Tracks" on the header of a named group of four
// leaves the other three grouped under the name, and one Ctrl+Z gives the
// group back whole; "Colla&pse" folds the whole group (its header too) and
// "E&xpand" opens it again. A track renamed from its menu's "&Rename" takes
// the name in one undo step, and a rename that keeps the name makes no step.
// The saved project is read after every step.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"
#include "timeline/headers/trackgroup.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackGroupStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kTrackGroupName[] = L"Drums";
constexpr int kTrackGroupHeaderX = 40;  // on the name side of a track's header
constexpr int kTrackGroupFirstRowY = 8;
constexpr int kTrackGroupTracks = 4;
constexpr wchar_t kTrackRenameName[] = L"Lead vocal";
// The "Track &Group" submenu's items, by their letters.
constexpr WORD kUngroupLetter = 'U', kCollapseLetter = 'P', kExpandLetter = 'X';

// The empty project as tavro.exe made it, given `count` audio tracks, all
// grouped under `groupName` unless it is null.
void MakeAudioTracks(const std::wstring& made, const std::wstring& saved, int count, const wchar_t* groupName) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  for (int i = 0; i < count; ++i) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, i, nullptr, FALSE)));
  }
  if (groupName) {
    ASSERT_EQ(TrackGroup_MakeRange(project, 0, count - 1), S_OK);
    ASSERT_EQ(Track_SetGroupName(project, Project_GetTrackAt(project, 0), groupName), S_OK);
  }
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// Starts tavro.exe on `saved`, finds the first track's header by its menu
// ("&Rename" opens the name's editor, which Escape leaves as it was) and
// clicks it, which gives the track list the keys. Boxes are let through (a
// step checks that none is open). False when no track's menu was found.
bool StartOnFirstHeader(RunningProgram& program, const std::wstring& saved, HWND* strip, int* y) {
  if (!program.StartIdle(Quoted(saved))) return false;
  *strip = program.FindChild(kTrackGroupStripClass);
  if (!*strip) return false;
  *y = kTrackGroupFirstRowY;
  if (!ChooseFromTrackMenu(program, *strip, kTrackGroupHeaderX, 'R', [] { return !MenuOpen(); }, y)) return false;
  TapKeys({VK_ESCAPE});
  program.Click(*strip, POINT{kTrackGroupHeaderX, *y});
  program.AllowBoxes(true);
  return true;
}

// Every track as "header:name", "-" for a track in no group, then "c" when
// its group is collapsed.
std::string TrackGroupRows(const ProjectSeen& seen) {
  std::string text;
  for (const TrackSeen& t : seen.tracks) {
    if (!text.empty()) text += " ";
    text += t.groupHeader < 0 ? std::string("-") : std::to_string(t.groupHeader);
    if (!t.groupName.empty()) text += ":" + Narrow(t.groupName);
    if (t.collapsed) text += "c";
  }
  return text;
}

TEST(TrackGroupJourney, UngroupingTheHeaderKeepsTheNameOnTheRestAndCollapseFoldsTheWholeGroup) {
  const std::wstring work = WorkFolder(L"TrackGroup");
  const std::wstring empty = work + L"empty.tav", saved = work + L"grouped.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(MakeAudioTracks(empty, saved, kTrackGroupTracks, kTrackGroupName));
  const std::string grouped = "0:Drums 0 0 0";
  ASSERT_EQ(TrackGroupRows(ReadProject(saved)), grouped);

  RunningProgram program;
  HWND strip = nullptr;
  int y = 0;
  ASSERT_TRUE(StartOnFirstHeader(program, saved, &strip, &y)) << program.Failure();
  // Home selects the header track alone; its menu's group submenu item.
  auto groupItem = [&](WORD letter) {
    TapKeys({VK_HOME});
    TapKeys({VK_APPS});
    if (!program.WaitUntil([] { return MenuOpen(); })) return false;
    TapKeys({'G'});
    if (!program.WaitUntil([] { return OpenMenuCount() == 2; })) return false;
    TapKeys({letter});
    return program.WaitUntil([] { return !MenuOpen(); });
  };

  struct Step {
    const char* what;
    WORD letter;  // 0: Ctrl+Z
    const char* rows;
  };
  const Step steps[] = {
      {"the header ungrouped: the three after it stay a group and take the name", kUngroupLetter,
       "- 1:Drums 1 1"},
      {"one Ctrl+Z gives the group of four back", 0, "0:Drums 0 0 0"},
      {"collapsed: every track of the group, its header too", kCollapseLetter, "0:Drumsc 0c 0c 0c"},
      {"expanded again", kExpandLetter, "0:Drums 0 0 0"},
  };
  for (const Step& step : steps) {
    if (step.letter) {
      ASSERT_STEP(groupItem(step.letter), program) << step.what;
    } else {
      program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'});
    }
    const ProjectSeen seen = SavedWithKeys(program, saved);
    EXPECT_EQ(program.OpenBox(), nullptr) << step.what << ": " << Narrow(program.BoxText(program.OpenBox()));
    ASSERT_EQ(seen.trackCount, kTrackGroupTracks) << step.what;
    EXPECT_EQ(TrackGroupRows(seen), step.rows) << step.what;
  }
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(TrackRenameJourney, ARenameFromTheTrackMenuIsOneUndoStepAndTheSameNameMakesNone) {
  const std::wstring work = WorkFolder(L"TrackRename");
  const std::wstring empty = work + L"empty.tav", saved = work + L"one track.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(MakeAudioTracks(empty, saved, 1, nullptr));
  RunningProgram program;
  HWND strip = nullptr;
  int y = 0;
  ASSERT_TRUE(StartOnFirstHeader(program, saved, &strip, &y)) << program.Failure();
  // "&Rename" from the track's menu, the new name typed over the old, or the
  // old one kept, and Enter.
  auto rename = [&](const wchar_t* text) {
    if (!ChooseFromTrackMenu(program, strip, kTrackGroupHeaderX, 'R', [] { return !MenuOpen(); }, &y)) return false;
    if (text) TypeOverField(text);
    TapKeys({VK_RETURN});
    return true;
  };
  auto nameSaved = [&] {
    const ProjectSeen seen = SavedWithKeys(program, saved);
    return seen.trackCount == 1 ? Narrow(seen.tracks[0].name) : std::string("(no track)");
  };
  ASSERT_STEP(rename(kTrackRenameName), program);
  EXPECT_EQ(nameSaved(), Narrow(kTrackRenameName));
  ASSERT_STEP(rename(nullptr), program);
  EXPECT_EQ(nameSaved(), Narrow(kTrackRenameName)) << "Enter on the unchanged name changed it";
  // The one step is the rename: the unchanged one made none to take back first.
  program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'});
  EXPECT_EQ(nameSaved(), "") << "one Ctrl+Z did not take the rename back";
  EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
