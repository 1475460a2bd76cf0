// Reordering tracks by dragging a header, as the user does: a project of a
// tone on the first of three audio tracks (two inserted with Insert > Audio
// Track). The tone's header, pressed left of its name, dragged into the lower
// half of the last track's header, moves its track to the end: the saved
// project holds the tone on the third track. One Ctrl+Z puts it back first.
// Dragged onto the line above the last header instead, the track goes before
// the last one (the second place). Ctrl+S shows each result.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace trackreorder {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kReorderTrackStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kReorderTrackOpenLastProject[] = L"10004";
constexpr int kHeaderX = 8;         // a point of a header left of its name
constexpr int kTracks = 3;
// The rows' places are known from the tone's FX button, which lies a few
// (3 to 30) pixels below its row's top: a point this far above where the
// button's row would put a line between rows lies within a few pixels of
// that line, well inside the half of a row on either side of it.
constexpr int kAboveTheLine = 16;
constexpr int kPressBelowButtonTop = 4;  // the press on the first header
constexpr DWORD kAfterDoubleClickMs = 100;


// The track of the tone's event, -1 without one event.
int ToneTrack(const ProjectSeen& project) { return project.events.size() == 1 ? project.events[0].trackIndex : -1; }

TEST(TrackReorderJourney, AHeaderDraggedBelowTheLastTrackMovesItsTrackToTheEndInOneUndoStep) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kReorderTrackOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"track reorder");
  const std::wstring saved = work + L"reorder.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kReorderTrackStripClass);
  ASSERT_NE(strip, nullptr);
  SetForegroundWindow(program.Frame());
  for (int i = 1; i < kTracks; ++i) PostMessageW(program.Frame(), WM_COMMAND, CMD_INSERT_AUDIO_TRACK, 0);
  const ProjectSeen made = SavedWithKeys(program, saved);
  ASSERT_EQ(made.trackCount, kTracks) << program.Failure();
  ASSERT_EQ(ToneTrack(made), 0) << "the inserted tracks went above the tone's";

  ASSERT_EQ(made.tracks.size(), static_cast<size_t>(kTracks));
  const int height = made.tracks[0].height;
  for (const TrackSeen& track : made.tracks) ASSERT_EQ(track.height, height) << "the rows differ in height";
  // The first row's top, from the tone's FX button near the top of its event.
  RECT fx{0, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &fx); }), program)
      << "the tone shows no FX button";
  const int press = fx.top + kPressBelowButtonTop;
  const int rowsEnd = fx.top + kTracks * height - kAboveTheLine;              // the last row's lower half, or below it
  const int beforeLast = fx.top + (kTracks - 1) * height - kAboveTheLine;  // about the line above the last row
  // Into the lower half of the last header: the track goes to the end.
  program.Drag(strip, POINT{kHeaderX, press}, POINT{kHeaderX, rowsEnd});
  const ProjectSeen appended = SavedWithKeys(program, saved);
  EXPECT_EQ(appended.trackCount, kTracks);
  EXPECT_EQ(ToneTrack(appended), kTracks - 1) << "dropped in the last header's lower half";

  program.PressKeys({VK_CONTROL, 'Z'});
  const ProjectSeen undone = SavedWithKeys(program, saved);
  EXPECT_EQ(ToneTrack(undone), 0) << "one Ctrl+Z does not put the track back";

  // Onto the line above the last header (the lower half of the header above
  // it or the upper half of the last): before the last track.
  Sleep(GetDoubleClickTime() + kAfterDoubleClickMs);
  program.Drag(strip, POINT{kHeaderX, press}, POINT{kHeaderX, beforeLast});
  const ProjectSeen before = SavedWithKeys(program, saved);
  EXPECT_EQ(before.trackCount, kTracks);
  EXPECT_EQ(ToneTrack(before), kTracks - 2) << "dropped on the line above the last header";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace trackreorder
}  // namespace journey
