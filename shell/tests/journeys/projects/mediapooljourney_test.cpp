// The Project Media window's Remove and Delete Files in tavro.exe: a project
// of two clips on the timeline, both selected in the window with a click and
// Shift+End, the media menu's command, the questions answered as the user
// does. No keeps one clip, its event and its file; yes takes the other clip
// and its event out and, asked again, deletes its file from the disk with its
// companion file. File > Save keeps what is left, read back from the saved
// project. The details grid's View submenu hides a column and turns grid
// lines on, and the next start shows the grid so.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "media/medialist.h"
#include "media/tests/wavfile.h"
#include "kernel/vocabulary/commandids.h"
#include "mediapool/mediapoolgridview.h"
#include "mediapool/mediapoolitem.h"
#include "mediapool/mediapoolwindow.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr wchar_t kPoolConfirmInUseMetric[] = L"10314";
constexpr wchar_t kPoolDoubleClickToTrimmerMetric[] = L"10352";


// The events of the saved project's tracks and its media count.
void SavedProject(const std::wstring& path, int* events, int* media) {
  *events = *media = -1;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return;
  *events = 0;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    *events += track->events ? track->events->count : 0;
  }
  *media = project->mediaList.GetCount();
  Project_Destroy(project, TRUE, FALSE);
}

// A project of the files, each on the timeline, saved by the command line
// under `made`.
void MakeProjectOf(const std::vector<std::wstring>& files, const std::wstring& made) {
  std::wstring arguments;
  for (const std::wstring& file : files) arguments += Quoted(file) + L" ";
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(arguments + L"-SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
  ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

// The list's first item clicked and the rest added with Shift+End, as a user
// selects all `count` of them.
void SelectAllFromTheFirst(RunningProgram& program, HWND list, int count) {
  RECT item{LVIR_LABEL, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(list, LVM_GETITEMRECT, 0, &item));
  program.Click(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
  program.PressKeys({VK_SHIFT, VK_END});
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == count; }))
      << SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) << " selected; " << program.Failure();
}

TEST(MediaPoolJourney, RemoveAndDeleteFilesDeletesOnlyTheFilesTheUserLetsGo) {
  const KeyTreeSnapshot settings(L"");  // the settings and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolRemoveAndDelete");
  const std::wstring used = work + L"used.wav", loose = work + L"loose.wav", side = loose + L".scc";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), used.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), loose.c_str(), FALSE));
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf({used, loose}, made));
  HANDLE h = CreateFileW(side.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    HWND list = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 2; }))
        << "the Project Media window shows the two clips; " << program.Failure();
    HWND pool = PoolWindowOf(list);
    ASSERT_NE(pool, nullptr);
    ASSERT_NO_FATAL_FAILURE(SelectAllFromTheFirst(program, list, 2));
    // No for the clip to keep; yes for the other and for deleting its file.
    std::wstring asked;
    program.AnswerBoxes([&](const std::wstring& text) {
      asked += text + L"\n";
      if (text.find(L"permanently") != std::wstring::npos) return IDYES;
      if (text.find(L"Remove this media") == std::wstring::npos) return 0;
      return text.find(L"used.wav") != std::wstring::npos ? IDNO : IDYES;
    });
    PostMessageW(pool, WM_COMMAND, MAKEWPARAM(kPoolCmdRemoveAndDeleteFiles, 0), 0);
    ASSERT_TRUE(program.WaitUntil([&] { return GetFileAttributesW(loose.c_str()) == INVALID_FILE_ATTRIBUTES; }))
        << program.Failure() << "; asked: " << Narrow(asked);
    EXPECT_EQ(GetFileAttributesW(side.c_str()), INVALID_FILE_ATTRIBUTES) << "its companion file went first";
    EXPECT_NE(GetFileAttributesW(used.c_str()), INVALID_FILE_ATTRIBUTES) << "no keeps the used clip's file";
    ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 1; })) << "the kept clip stays in the pool";
    ASSERT_TRUE(SaveWithKeys(program, made)) << program.Failure();
    program.AnswerBoxes(nullptr);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  int events = 0, media = 0;
  SavedProject(made, &events, &media);
  EXPECT_EQ(events, 1) << "the kept clip's event stays, the other's went with it";
  EXPECT_EQ(media, 1) << "only the kept clip is left in the project";
  DeleteFileW(made.c_str());
}

// Delete in the Project Media window of tavro.exe over two clips the
// timeline plays: the question names a clip, with "Confirm the deletion of
// media files that are still in use" ticked; unticked and answered Yes, it
// answers for the other clip too, both clips leave the project with their
// events, and the unticked box is the stored preference after the program
// ends. The next run asks nothing: Delete takes both clips at once and one
// Ctrl+Z brings them back.
TEST(PoolInUseJourney, RemovingClipsInUseAsksUntilItsConfirmBoxIsUnticked) {
  const KeyTreeSnapshot settings(L"");  // the preference its first run clears put back as it came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolRemoveInUse");
  const std::wstring first = work + L"first.wav", second = work + L"second.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), first.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), second.c_str(), FALSE));
  const std::wstring made = work + L"inuse.tav", again = work + L"again.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf({first, second}, made));
  ASSERT_TRUE(CopyFileW(made.c_str(), again.c_str(), FALSE));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    HWND list = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 2; }))
        << "the Project Media window shows the two clips; " << program.Failure();
    ASSERT_NO_FATAL_FAILURE(SelectAllFromTheFirst(program, list, 2));
    program.AllowBoxes(true);
    program.PressKeys({VK_DELETE});
    HWND question = BoxSaying(program, L"used on the timeline");
    ASSERT_NE(question, nullptr) << "Delete asks nothing about the clips in use; " << program.Failure();
    const std::wstring asked = program.BoxText(question);
    EXPECT_TRUE(asked.find(L"first.wav") != std::wstring::npos || asked.find(L"second.wav") != std::wstring::npos)
        << "the question names no clip: " << Narrow(asked);
    ASSERT_EQ(UntickQuestionCheckBox(program, question, L"Confirm the deletion of media files that are still in use"), "");
    program.ClickBoxButton(question, IDYES);
    ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 0; }))
        << "the clips stay in the pool; " << program.Failure();
    HWND more = program.OpenBox();
    EXPECT_EQ(more, nullptr) << "the other clip was asked about: " << Narrow(more ? program.BoxText(more) : L"");
    program.AllowBoxes(false);
    ASSERT_TRUE(SaveWithKeys(program, made)) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kPoolConfirmInUseMetric), 0) << "the unticked box is not the stored preference";
  int events = -1, media = -1;
  SavedProject(made, &events, &media);
  EXPECT_EQ(events, 0) << "the clips' events stay";
  EXPECT_EQ(media, 0) << "clips are left in the project";

  RunningProgram program;  // boxes not allowed: a question fails the run
  ASSERT_TRUE(program.StartIdle(Quoted(again))) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 2; }))
      << "the Project Media window shows the two clips; " << program.Failure();
  ASSERT_NO_FATAL_FAILURE(SelectAllFromTheFirst(program, list, 2));
  program.PressKeys({VK_DELETE});
  ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 0; }))
      << "Delete with the preference off leaves the clips; " << program.Failure();
  program.PressKeys({VK_CONTROL, 'Z'});
  ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 2; }))
      << "one Ctrl+Z does not bring both clips back; " << program.Failure();
  const ProjectSeen saved = SavedWithKeys(program, again);
  EXPECT_EQ(saved.events.size(), 2u) << "the undone removal left the events out";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(made.c_str());
  DeleteFileW(again.c_str());
}

// Media opened from the Project Media window of tavro.exe, with a double
// click on a clip or Enter on it: by default they go where File > Open puts
// a media file (the saved project then holds a second event of the clip);
// with the General page's "double-clicking a media file loads it into the
// trimmer" stored on, the Trimmer shows the clip and the timeline keeps its one event.
struct PoolOpenCase {
  const char* name;
  DWORD toTrimmer;  // the stored preference
  bool byEnter;     // Enter on the clicked clip, else a double click
};
const PoolOpenCase kPoolOpenCases[] = {
    {"double click to the timeline", 0, false},
    {"Enter to the timeline", 0, true},
    {"double click to the trimmer", 1, false},
};

TEST(PoolOpenJourney, AClipOpenedFromTheWindowGoesToTheTimelineOrTheTrimmer) {
  const KeyTreeSnapshot settings(L"");  // the preference each case stores put back as it came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolOpen");
  const std::wstring clip = work + L"opened.wav", made = work + L"open.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), clip.c_str(), FALSE));
  for (const PoolOpenCase& c : kPoolOpenCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf({clip}, made));
    StoreNumber(kPoolDoubleClickToTrimmerMetric, c.toTrimmer);
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    HWND list = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 1; }))
        << "the Project Media window shows the clip; " << program.Failure();
    POINT at{};
    ASSERT_TRUE(program.WaitUntil([&] { return ShownItemPoint(program, list, 0, &at); })) << "the clip is not in view";
    if (c.byEnter) {
      program.Click(list, at);
      ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetNextItem(list, -1, LVNI_SELECTED) == 0; }))
          << "the click selected no clip";
      program.PressKeys({VK_RETURN});
    } else {
      program.DoubleClick(list, at);
    }
    if (c.toTrimmer) {
      HWND pane = nullptr, history = nullptr;
      EXPECT_TRUE(program.WaitUntil([&] {
        pane = program.FindChild(kTrimmerPaneClass);
        history = pane ? GetDlgItem(pane, kTrimmerHistoryCombo) : nullptr;
        const LRESULT chosen = history ? SendMessageW(history, CB_GETCURSEL, 0, 0) : CB_ERR;
        return chosen != CB_ERR && ComboItem(history, int(chosen)).find(L"opened.wav") != std::wstring::npos;
      })) << "the Trimmer does not show the clip; " << program.Failure();
    }
    size_t events = 0;
    EXPECT_TRUE(program.WaitUntil([&] {
      events = SavedWithKeys(program, made).events.size();
      return events == (c.toTrimmer ? 1u : 2u);
    })) << events << " events saved";
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  DeleteFileW(made.c_str());
}

// The Project Media window's details grid in tavro.exe: its media menu's
// View submenu hides the Size column (or shows it again) and turns grid
// lines on (or off): a right click on the row, then the keys a user presses;
// the next start of the program shows the grid as it was left.
TEST(MediaPoolJourney, TheGridsViewMenuHidesAColumnAndTheNextStartKeepsIt) {
  const KeyTreeSnapshot settings(L"");  // the settings and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolGridView");
  const std::wstring tone = work + L"tone.wav", made = work + L"grid.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const auto width = [](HWND grid, int column) { return static_cast<int>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, column, 0)); };
  const auto gridLines = [](HWND grid) {
    return (SendMessageW(grid, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_GRIDLINES) != 0;
  };
  const auto isGrid = [](HWND list) { return list && (GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT; };
  // The view, the Size column and the grid lines as the first run found them.
  bool wasGrid = false, shown = true, lines = false;
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    HWND list = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 1; }))
        << "the Project Media window shows the tone; " << program.Failure();
    wasGrid = isGrid(list);
    PostMessageW(PoolWindowOf(list), WM_COMMAND, MAKEWPARAM(kPoolCmdViewDetails, 0), 0);
    HWND grid = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return isGrid(grid = PoolList(program)) && ListView_GetItemCount(grid) == 1; }))
        << "the details grid is not shown; " << program.Failure();
    // What an earlier run in this prefix left is turned over.
    shown = width(grid, kColSize) > 0;
    lines = gridLines(grid);
    RECT item{LVIR_LABEL, 0, 0, 0};
    ASSERT_TRUE(program.AskRect(grid, LVM_GETITEMRECT, 0, &item));
    const POINT row{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    const auto choose = [&](const std::vector<WORD>& keys) {
      // A click the program takes while it is still busy with the last command is clicked again.
      bool up = false;
      for (int i = 0; i < 5 && !up; ++i) {
        program.RightClick(grid, row);
        up = program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) != nullptr; }, 3000);
      }
      ASSERT_TRUE(up) << "no media menu";
      program.PressKeysHere(keys);
      ASSERT_TRUE(program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) == nullptr; })) << "the menu stays";
    };
    // View, then down from Name past Use Count to Size.
    ASSERT_NO_FATAL_FAILURE(choose({'V', VK_DOWN, VK_DOWN, VK_RETURN}));
    EXPECT_TRUE(program.WaitUntil([&] { return (width(grid, kColSize) > 0) != shown; })) << "the Size column stays as it was";
    EXPECT_GT(width(grid, kColName), 0);
    ASSERT_NO_FATAL_FAILURE(choose({'V', 'G'}));
    EXPECT_TRUE(program.WaitUntil([&] { return gridLines(grid) != lines; })) << "the grid lines stay as they were";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  RunningProgram again;
  ASSERT_TRUE(again.Start(Quoted(made))) << again.Failure();
  ASSERT_TRUE(again.WaitForStatus(L"Idle")) << again.Failure();
  HWND grid = nullptr;
  ASSERT_TRUE(again.WaitUntil([&] { return isGrid(grid = PoolList(again)) && ListView_GetItemCount(grid) == 1; }))
      << "the next start does not show the details grid; " << again.Failure();
  EXPECT_EQ(width(grid, kColSize) > 0, !shown) << "the Size column is not as it was left";
  EXPECT_GT(width(grid, kColName), 0);
  EXPECT_EQ(gridLines(grid), !lines);
  // The pool left as it was found, for the journeys after this one.
  HWND pool = PoolWindowOf(grid);
  PostMessageW(pool, WM_COMMAND, MAKEWPARAM(MediaPoolGrid_ColumnCommand(kColSize), 0), 0);
  PostMessageW(pool, WM_COMMAND, MAKEWPARAM(kPoolCmdGridLines, 0), 0);
  if (!wasGrid) PostMessageW(pool, WM_COMMAND, MAKEWPARAM(kPoolCmdViewThumbnails, 0), 0);
  EXPECT_TRUE(again.WaitUntil([&] { return (width(grid, kColSize) > 0) == shown && gridLines(grid) == lines; }));
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
  DeleteFileW(made.c_str());
}

// The Project Media window's status under the list in tavro.exe: a wave
// file with loop information (eight beats over two seconds, root note D)
// clicked in the list shows the loop's kind, beats, tempo and root note
// before its attributes, its length and its format.
TEST(MediaPoolJourney, AClickedLoopsStatusNamesItsBeatsTempoAndRootNote) {
  const KeyTreeSnapshot settings(L"");  // the settings and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"PoolLoopStatus");
  const std::wstring loop = work + L"drums.wav", made = work + L"loop.tav";
  ASSERT_TRUE(test_wav::WriteBytes(loop, test_wav::WithChunk(test_wav::PcmBytes(44100, 2, 88200, 3), "acid",
                                                             test_wav::LoopChunk(0x2, 62, 8, 120.0f))));
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(loop) + L" -SAVEAS:" + Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 1; }))
      << "the Project Media window shows the loop; " << program.Failure();
  HWND status = FindWindowExW(PoolWindowOf(list), nullptr, kMediaPoolStatusClassName, nullptr);
  ASSERT_NE(status, nullptr);
  POINT at{};
  ASSERT_TRUE(ShownItemPoint(program, list, 0, &at));
  program.Click(list, at);
  const std::wstring expected =
      L"Audio: Loop, 8 beats at 240.0 BPM, Root note: D0, 44100 Hz, 16 Bit, Stereo, 00:00:02:00, PCM";  // in the default time format
  std::wstring shown;
  EXPECT_TRUE(program.WaitUntil([&] { return (shown = WindowText(status)) == expected; }))
      << "the status shows " << Narrow(shown) << "; " << program.Failure();
  RECT r{};
  GetClientRect(status, &r);
  EXPECT_GT(r.bottom, 0) << "the status window has room for its lines";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(made.c_str());
  DeleteFileW(loop.c_str());
}

}  // namespace
}  // namespace journey
