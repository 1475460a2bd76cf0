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
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {

constexpr int64_t kPoolUndoSecond = 10000000;
constexpr wchar_t kPoolUndoTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr POINT kPoolUndoFirstHeader{8, 90};  // the first track's header in the track list
constexpr int kRemoveUnusedTries = 10;
constexpr int64_t kPoolUndoSpan[2] = {kPoolUndoSecond, kPoolUndoSecond / 2};

std::wstring PoolUndoQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The made project with its one event playing a sub-clip of the take, saved to `path`.
bool PoolUndoPrepare(const std::wstring& made, const std::wstring& take, const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(made.c_str(), &project, FALSE)) || !project) return false;
  bool ok = project->tracks && project->tracks->count == 1;
  QZTRACK* track = ok ? *QzList_Item<QZTRACK*>(project->tracks, 0) : nullptr;
  const int32_t values[3] = {0, 0, 0};
  QZMEDIA* subclip = nullptr;
  ok = ok && track->events && track->events->count == 1 &&
       Project_AddSubclip(project, take.c_str(), kPoolUndoSpan, values, L"Zebra answer", &subclip, FALSE, nullptr) ==
           S_OK &&
       Track_DeleteEventAt(project, track, 0, 0, TRUE) == S_OK;
  QZEVENT* event = nullptr;
  ok = ok && Track_AddEvent(&event, project, track, 0, kPoolUndoSpan[1]) == S_OK;
  QZTAKE pattern{};
  pattern.length = kPoolUndoSpan[1];
  ok = ok && Event_AddTake(project, event, subclip, &pattern, TRUE, TRUE) == S_OK &&
       Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE) == S_OK;
  Project_Destroy(project, TRUE, FALSE);
  return ok;
}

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
  MakeProjectOf(PoolUndoQuoted(first), made);
  ASSERT_TRUE(PoolUndoPrepare(made, first, project));
  const PoolUndoSaved begun = PoolUndoRead(project);
  ASSERT_TRUE(begun.opened);
  ASSERT_EQ(begun.media.size(), 2u) << "the take and its sub-clip:" << PoolUndoListed(begun.media);

  RunningProgram program;
  ASSERT_TRUE(program.Start(PoolUndoQuoted(project))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 2; }))
      << "the pool shows the take and its sub-clip; " << program.Failure();
  // The take sorts before "Zebra answer": a click on it, then the media menu's Replace.
  POINT at{};
  ASSERT_TRUE(program.WaitUntil([&] { return ShownItemPoint(program, list, 0, &at); }));
  program.Click(list, at);
  ASSERT_TRUE(program.WaitUntil([&] {
    return (SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  })) << program.Failure();
  program.RightClick(list, at);
  ASSERT_TRUE(program.WaitUntil([] { return MenuOpen(); })) << "no media menu; " << program.Failure();
  program.AllowBoxes(true);
  HWND open = nullptr;
  for (int tries = 0; tries < 4 && !open; ++tries) {
    if (MenuOpen()) TapKeys({'P'});
    program.WaitUntil([&] { return (open = program.OpenBox()) != nullptr && !MenuOpen(); }, 5000);
  }
  ASSERT_NE(open, nullptr) << "Replace opens no open dialog; " << program.Failure();
  ASSERT_TRUE(ChooseInOpenDialog(program, open, second));
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << "a box after the replace";
  program.AllowBoxes(false);
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + PoolUndoQuoted(replaced))) << program.Failure();

  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << "Ctrl+Z; " << program.Failure();
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + PoolUndoQuoted(undone))) << program.Failure();
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Y'})) << "Ctrl+Y; " << program.Failure();
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + PoolUndoQuoted(redone))) << program.Failure();
  // Undone once more: the redone sub-clip holds the new take as the first one did.
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << "Ctrl+Z again; " << program.Failure();
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + PoolUndoQuoted(undoneAgain))) << program.Failure();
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
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + PoolUndoQuoted(cleared))) << program.Failure();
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
