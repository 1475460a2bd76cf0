// A track's compositing mode chosen from its header menu, then Ctrl+Z and
// Ctrl+Y: each saved project holds the mode and the track's change counter
// of that moment, so an undone change leaves the track as it was stored
// before the change (the counter tells caches of the track's picture that
// it changed).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/core/compositing.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {

// Failure() is read only when the step fails. A failed step returns from the enclosing function,
// so this fits only functions that return void, such as a test body.
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kCompositingUndoTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kCompositingUndoHeaderX = 40;  // on the name side of the first track's header
constexpr int kCompositingUndoFirstRowY = 8;
constexpr WORD kCompositingMenuKey = 'M';  // "Co&mpositing Mode"
constexpr WORD kMultiplyKey = 'M';         // "&Multiply (Mask)"


// The defaults stand for nothing read: a mode of -1 after a successful open means the project
// holds no video track.
struct VideoTrackSeen {
  HRESULT opened = E_FAIL;
  int32_t mode = -1;
  int32_t revision = 0;
};

// The first video track of the project file as the program reads it.
VideoTrackSeen ReadVideoTrack(const std::wstring& path) {
  VideoTrackSeen seen;
  QZPROJECT* project = nullptr;
  // The result is kept even on failure, because SavedVideoTrack tells a file still being written
  // from other errors by it.
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track && track->type == QZTRACK_VIDEO) {
      // Mode and revision are copied out here because the track goes away with the project below.
      seen.mode = track->video.blocks[QZCOMPOSITE_OWN].mode;
      seen.revision = track->revision;
      break;
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// Saves the running program's project over the same file and reads it back, so each call shows the
// state at that moment and replaces the one before.
VideoTrackSeen SavedVideoTrack(RunningProgram& program, const std::wstring& saved) {
  EXPECT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  VideoTrackSeen seen;
  EXPECT_TRUE(program.WaitUntil([&] {
    seen = ReadVideoTrack(saved);
    // Only a sharing violation keeps the wait going, as the save may still hold the file. Any
    // other result ends it at once, and a failed open then shows as mode -1 in the caller's
    // comparison.
    return seen.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  })) << program.Failure();
  return seen;
}

TEST(CompositingUndoJourney, UndoAndRedoOfACompositingModeBringBackTheModeAndTheTracksRevision) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"CompositingUndo");
  const std::wstring clip = work + L"clip.dv";
  // FALSE lets the copy replace a clip left by an earlier run.
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  const std::wstring saved = work + L"composite.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(clip) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const VideoTrackSeen made = ReadVideoTrack(saved);
  ASSERT_TRUE(SUCCEEDED(made.opened)) << std::hex << made.opened;
  // Were Multiply the starting mode, choosing it would change nothing and the undo check would
  // prove nothing.
  ASSERT_NE(made.mode, QZCOMPMODE_MULTIPLY) << "the clip's video track starts in another mode";
  ASSERT_GE(made.revision, 1);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kCompositingUndoTrackViewClass);
  ASSERT_NE(strip, nullptr);
  int y = kCompositingUndoFirstRowY;
  // Two open menus mean that the M key opened the modes' submenu on top of the track menu; one
  // alone is not enough. The search begins at the first row's y.
  ASSERT_TRUE(ChooseFromTrackMenu(
      program, strip, kCompositingUndoHeaderX, kCompositingMenuKey, [] { return OpenMenuCount() >= 2; }, &y))
      << "no track menu with the compositing modes found down the track list";
  // The same letter again, now read by the submenu, where it picks Multiply.
  TapKeys({kMultiplyKey});
  ASSERT_TRUE(program.WaitUntil([] { return !MenuOpen(); })) << program.Failure();

  const VideoTrackSeen changed = SavedVideoTrack(program, saved);
  EXPECT_EQ(changed.mode, QZCOMPMODE_MULTIPLY) << "Multiply chosen from the header menu";
  EXPECT_GT(changed.revision, made.revision) << "the change counts in the track's revision";

  // The save just made must not end the undo history, or this step would have nothing to take
  // back.
  program.PressKeys({VK_CONTROL, 'Z'});
  const VideoTrackSeen undone = SavedVideoTrack(program, saved);
  EXPECT_EQ(undone.mode, made.mode) << "Ctrl+Z";
  // Equality matters: with a start of 1 and a change to 2, undo has to give 1 again, not count on
  // to 3.
  EXPECT_EQ(undone.revision, made.revision) << "Ctrl+Z brings the revision back with the mode";

  program.PressKeys({VK_CONTROL, 'Y'});
  const VideoTrackSeen redone = SavedVideoTrack(program, saved);
  EXPECT_EQ(redone.mode, QZCOMPMODE_MULTIPLY) << "Ctrl+Y";
  // Redo likewise restores the changed track's exact number instead of counting a new change.
  EXPECT_EQ(redone.revision, changed.revision) << "Ctrl+Y raises it again";
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
