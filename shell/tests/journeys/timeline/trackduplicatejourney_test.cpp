// Duplicate Track and Delete Track as the user reaches them, from the first
// track's header menu (its header clicked first, so the track is selected):
// the copy comes right below its source with the source's events, one
// Ctrl+Z takes it away; Delete Track takes the track and its events out and
// one Ctrl+Z gives them back. The saved project is read after every step.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackDuplicateJourneyStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kTrackDuplicateHeaderX = 40;  // on the name side of a track's header
constexpr int kTrackDuplicateFirstRowY = 8;

std::wstring TrackDuplicateQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// Each track as "type:events", the events as "start+length@media" of its own.
std::string TrackDuplicateTracks(const ProjectSeen& seen) {
  std::string text;
  for (int t = 0; t < seen.trackCount; ++t) {
    text += (t ? " | " : "") + std::to_string(seen.tracks[t].type) + ":";
    for (const EventSeen& e : seen.events)
      if (e.trackIndex == t)
        text += " " + std::to_string(e.start) + "+" + std::to_string(e.length) + "@" + Narrow(e.mediaPath);
  }
  return text;
}

// The track list with the track `t` of `seen` taken out, or doubled right below itself.
std::string TrackDuplicateEdited(const ProjectSeen& seen, int t, bool doubled) {
  ProjectSeen edited;
  for (int i = 0; i < seen.trackCount; ++i) {
    const int copies = i == t ? (doubled ? 2 : 0) : 1;
    for (int c = 0; c < copies; ++c) {
      edited.tracks.push_back(seen.tracks[i]);
      for (EventSeen e : seen.events)
        if (e.trackIndex == i) {
          e.trackIndex = edited.trackCount;
          edited.events.push_back(e);
        }
      ++edited.trackCount;
    }
  }
  return TrackDuplicateTracks(edited);
}

TEST(TrackDuplicateJourney, TheHeaderMenuDuplicatesAndDeletesTheClickedTrackInOneUndoStepEach) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrackDuplicate");
  const std::wstring saved = work + L"clip.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(TrackDuplicateQuoted(MediaFolder() + L"clip.mp4") + L" -SAVEAS:" +
                            TrackDuplicateQuoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const ProjectSeen before = ReadProject(saved);
  ASSERT_EQ(before.trackCount, 2);
  const std::string original = TrackDuplicateTracks(before);

  RunningProgram program;
  ASSERT_TRUE(program.Start(TrackDuplicateQuoted(saved))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kTrackDuplicateJourneyStripClass);
  ASSERT_NE(strip, nullptr);
  // The first track's header: found by its menu ("&Rename" opens the name's
  // editor, which Escape leaves as it was), then clicked to select it alone.
  int y = kTrackDuplicateFirstRowY;
  ASSERT_TRUE(ChooseFromTrackMenu(
      program, strip, kTrackDuplicateHeaderX, 'R', [&] { return !MenuOpen(); }, &y))
      << "no track menu found down the track list";
  TapKeys({VK_ESCAPE});
  program.Click(strip, POINT{kTrackDuplicateHeaderX, y});
  program.AllowBoxes(true);

  // "&Duplicate Track": the copy right below, with the same events.
  ASSERT_TRUE(ChooseFromTrackMenu(
      program, strip, kTrackDuplicateHeaderX, 'D', [&] { return !MenuOpen(); }, &y));
  ProjectSeen seen = SavedWithKeys(program, saved);
  EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(TrackDuplicateTracks(seen), TrackDuplicateEdited(before, 0, true));
  program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'});
  seen = SavedWithKeys(program, saved);
  EXPECT_EQ(TrackDuplicateTracks(seen), original) << "one Ctrl+Z takes the copy away";

  // "D&elete Track": the track and its events go; one Ctrl+Z gives them back.
  program.Click(strip, POINT{kTrackDuplicateHeaderX, y});
  ASSERT_TRUE(ChooseFromTrackMenu(
      program, strip, kTrackDuplicateHeaderX, 'E', [&] { return !MenuOpen(); }, &y));
  seen = SavedWithKeys(program, saved);
  EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(TrackDuplicateTracks(seen), TrackDuplicateEdited(before, 0, false));
  program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'});
  seen = SavedWithKeys(program, saved);
  EXPECT_EQ(TrackDuplicateTracks(seen), original) << "one Ctrl+Z gives the track back";
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
