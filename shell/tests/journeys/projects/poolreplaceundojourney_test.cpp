// Undo and Redo of the Project Media window's Replace in tavro.exe: a project
// whose only event plays a sub-clip of a 440 Hz take. The user replaces the
// take with a 1 kHz one (right-click, Replace, the open dialog), then presses
// Ctrl+Z, Ctrl+Y and Ctrl+Z, saving after each. The projects saved after the undos hold
// the media the project began with and nothing of the new take (the sub-clip
// made over it gave its hold on it back); the one saved after the redo holds
// what the replace left, the new take with its sub-clip and none of the old.
// After the last undo the old sub-clip has only its take's use: once its
// track is deleted, Remove Unused takes it and the old take away.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "mediapool/mediapoolwindow.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/mediaops.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/eventfree.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/projects/poolreplacesteps.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {

constexpr wchar_t kPoolUndoTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr POINT kPoolUndoFirstHeader{8, 90};  // the first track's header in the track list
constexpr int kRemoveUnusedTries = 10;


// What a saved project holds of its media: the listed paths in order, and
// the path of the media each event plays.
struct PoolUndoSaved {
  bool opened = false;
  std::vector<std::wstring> media, played;
};

PoolUndoSaved PoolUndoRead(const std::wstring& path) {
  PoolUndoSaved saved;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return saved;
  saved.opened = true;
  project->mediaList.ForEach(
      [](QZMEDIA* m, void* c) { static_cast<std::vector<std::wstring>*>(c)->push_back(m->path); }, &saved.media);
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int e = 0; track->events && e < track->events->count; ++e) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      saved.played.push_back(event->activeTake && event->activeTake->media ? event->activeTake->media->path : L"");
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return saved;
}

std::string PoolUndoListed(const std::vector<std::wstring>& paths) {
  std::string text;
  for (const std::wstring& p : paths) text += "\n  " + Narrow(p);
  return text;
}

bool PoolUndoMentions(const std::vector<std::wstring>& paths, const wchar_t* part) {
  return std::any_of(paths.begin(), paths.end(), [&](const std::wstring& p) { return p.find(part) != std::wstring::npos; });
}

TEST(PoolReplaceUndoJourney, UndoOfAReplaceGivesTheProjectBackAndRedoMakesItAgain) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolReplaceUndo");
  const std::wstring first = work + L"alpha take.wav", second = work + L"beta take.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), first.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), second.c_str(), FALSE));
  const std::wstring made = work + L"made.tav", project = work + L"answer.tav";
  const std::wstring replaced = work + L"replaced.tav", undone = work + L"undone.tav", redone = work + L"redone.tav";
  const std::wstring undoneAgain = work + L"undone again.tav", cleared = work + L"cleared.tav";
  MakeProjectOf(Quoted(first), made);
  ASSERT_TRUE(PrepareSubclipProject(made, first, project));
  const PoolUndoSaved begun = PoolUndoRead(project);
  ASSERT_TRUE(begun.opened);
  ASSERT_EQ(begun.media.size(), 2u) << "the take and its sub-clip:" << PoolUndoListed(begun.media);

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  std::string failure;
  HWND open = OpenReplaceDialogOnTheTake(program, &list, &failure);
  ASSERT_NE(open, nullptr) << failure;
  ASSERT_TRUE(ChooseInOpenDialog(program, open, second));
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << "a box after the replace";
  program.AllowBoxes(false);
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(replaced))) << program.Failure();

  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << "Ctrl+Z; " << program.Failure();
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(undone))) << program.Failure();
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Y'})) << "Ctrl+Y; " << program.Failure();
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(redone))) << program.Failure();
  // Undone once more: the redone sub-clip holds the new take as the first one did.
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << "Ctrl+Z again; " << program.Failure();
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(undoneAgain))) << program.Failure();
  // The sub-clip the undo brought back holds the uses its take gives it and
  // no more: with its event's track deleted (the header clicked, Delete),
  // Remove Unused on the pool's toolbar takes it away, and with it the take
  // nothing else uses.
  HWND strip = program.FindChild(kPoolUndoTrackViewClass);
  ASSERT_NE(strip, nullptr);
  program.Click(strip, kPoolUndoFirstHeader);
  // Delete goes to the track list once the click has given it the keys (typed
  // before, it reaches Project Media, which had them). A track's deletion
  // shows no status of its own to wait for: Remove Unused is clicked until
  // it has taken the media the deletion left unused.
  ASSERT_TRUE(program.WaitUntil([&] {
    const HWND focus = program.FocusWindow();
    return focus == strip || IsChild(strip, focus);
  })) << "the click on the header gave the track list no keys; " << program.Failure();
  program.PressKeys({VK_DELETE});
  HWND toolbar = FindWindowExW(PoolWindowOf(list), nullptr, TOOLBARCLASSNAMEW, nullptr);
  ASSERT_NE(toolbar, nullptr);
  RECT button{};
  ASSERT_TRUE(program.AskRect(toolbar, TB_GETRECT, kPoolCmdRemoveUnused, &button)) << "no remove-unused button";
  for (int tries = 0; tries < kRemoveUnusedTries && ListView_GetItemCount(list) != 0; ++tries) {
    program.Click(toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    program.WaitUntil([&] { return ListView_GetItemCount(list) == 0; }, 2000);
  }
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(cleared))) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const PoolUndoSaved after = PoolUndoRead(replaced), back = PoolUndoRead(undone), again = PoolUndoRead(redone);
  ASSERT_TRUE(after.opened && back.opened && again.opened);
  ASSERT_FALSE(PoolUndoMentions(after.media, L"alpha take")) << "the replace kept the old take:" << PoolUndoListed(after.media);
  ASSERT_TRUE(PoolUndoMentions(after.media, L"beta take"));
  // After the undo: the media the project began with, the new take gone.
  EXPECT_EQ(back.media, begun.media) << "after Undo:" << PoolUndoListed(back.media) << "\nat first:"
                                     << PoolUndoListed(begun.media);
  EXPECT_FALSE(PoolUndoMentions(back.media, L"beta take")) << "the new take stays listed with no uses";
  EXPECT_EQ(back.played, begun.played);
  // After the redo: as the replace left it.
  EXPECT_EQ(again.media, after.media) << "after Redo:" << PoolUndoListed(again.media) << "\nafter Replace:"
                                      << PoolUndoListed(after.media);
  EXPECT_EQ(again.played, after.played);
  const PoolUndoSaved twice = PoolUndoRead(undoneAgain);
  ASSERT_TRUE(twice.opened);
  EXPECT_EQ(twice.media, begun.media) << "after the second Undo:" << PoolUndoListed(twice.media);
  EXPECT_EQ(twice.played, begun.played);
  const PoolUndoSaved emptied = PoolUndoRead(cleared);
  ASSERT_TRUE(emptied.opened);
  EXPECT_TRUE(emptied.played.empty()) << "the track's event stayed";
  EXPECT_TRUE(emptied.media.empty()) << "Remove Unused left media nothing uses:" << PoolUndoListed(emptied.media);
  for (const std::wstring& path : {made, project, replaced, undone, redone, undoneAgain, cleared})
    DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace journey
