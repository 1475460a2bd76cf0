// Duplicate Track and Delete Track as the user reaches them, from a track's
// header menu (its header clicked first, so the track is selected; in a group,
// the track list's Home and End select the first or last track alone and the
// menu key opens its menu): the copy comes right below its source with the
// source's events and one Ctrl+Z takes it away; Delete Track takes the track
// and its events out and one Ctrl+Z gives them back. A copy of a group's last
// track extends the group; deleting the track that heads a named group leaves
// the others grouped under the name. The saved project is read after every step.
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
constexpr wchar_t kTrackDuplicateGroupName[] = L"Drums";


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

// Every track's group header, "-" for none.
std::string TrackDuplicateGroups(const ProjectSeen& seen) {
  std::string text;
  for (const TrackSeen& t : seen.tracks)
    text += (text.empty() ? "" : " ") + (t.groupHeader < 0 ? std::string("-") : std::to_string(t.groupHeader));
  return text;
}

void TrackDuplicateShiftClick(RunningProgram& program, HWND strip, POINT at) {
  INPUT shift = KeyInput(VK_SHIFT, false);
  SendInput(1, &shift, sizeof(INPUT));
  program.Click(strip, at);
  shift = KeyInput(VK_SHIFT, true);
  SendInput(1, &shift, sizeof(INPUT));
}

TEST(TrackDuplicateJourney, TheHeaderMenuDuplicatesAndDeletesTracksInOneUndoStepEachAndKeepsTheirGroupWhole) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrackDuplicate");
  const std::wstring saved = work + L"clip.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(MediaFolder() + L"clip.mp4") + L" -SAVEAS:" +
                            Quoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const ProjectSeen before = ReadProject(saved);
  ASSERT_EQ(before.trackCount, 2);
  const std::string original = TrackDuplicateTracks(before);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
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

  // Both tracks (a click and a Shift+click on their headers) grouped by
  // "Track &Group" > "&Group Selected Tracks".
  const int secondRowY = y + before.tracks[0].height;
  program.Click(strip, POINT{kTrackDuplicateHeaderX, y});
  TrackDuplicateShiftClick(program, strip, POINT{kTrackDuplicateHeaderX, secondRowY});
  ASSERT_TRUE(ChooseFromTrackMenu(
      program, strip, kTrackDuplicateHeaderX, 'G', [] { return OpenMenuCount() == 2; }, &y));
  TapKeys({'G'});
  ASSERT_STEP(program.WaitUntil([] { return !MenuOpen(); }), program);
  seen = SavedWithKeys(program, saved);
  ASSERT_EQ(seen.trackCount, 2);
  EXPECT_EQ(TrackDuplicateGroups(seen), "0 0");
  // The group's last track duplicated: End selects it alone in the track
  // list, the menu key opens its menu; the copy comes below it, in the group.
  TapKeys({VK_END});
  TapKeys({VK_APPS});
  ASSERT_STEP(program.WaitUntil([] { return MenuOpen(); }), program);
  TapKeys({'D'});
  ASSERT_STEP(program.WaitUntil([] { return !MenuOpen(); }), program);
  seen = SavedWithKeys(program, saved);
  EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  ASSERT_EQ(seen.trackCount, 3);
  EXPECT_EQ(TrackDuplicateTracks(seen), TrackDuplicateEdited(before, 1, true));
  EXPECT_EQ(TrackDuplicateGroups(seen), "0 0 0") << "the copy extends the group";

  // The group named through "&Rename Track Group" (Home selects its header
  // track alone), then that track deleted: the two left stay the group, and
  // the track heading it now carries the name; Ctrl+Z gives the track back.
  auto headerMenu = [&](std::initializer_list<WORD> keys) {
    TapKeys({VK_HOME});
    TapKeys({VK_APPS});
    if (!program.WaitUntil([] { return MenuOpen(); })) return false;
    for (WORD key : keys) TapKeys({key});
    return program.WaitUntil([] { return !MenuOpen(); });
  };
  ASSERT_STEP(headerMenu({'G', 'R'}), program);
  TypeOverField(kTrackDuplicateGroupName);
  TapKeys({VK_RETURN});
  seen = SavedWithKeys(program, saved);
  ASSERT_EQ(seen.trackCount, 3);
  EXPECT_EQ(seen.tracks[0].groupName, kTrackDuplicateGroupName);
  const ProjectSeen named = seen;
  ASSERT_STEP(headerMenu({'E'}), program);
  seen = SavedWithKeys(program, saved);
  EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  ASSERT_EQ(seen.trackCount, 2);
  EXPECT_EQ(TrackDuplicateTracks(seen), TrackDuplicateEdited(named, 0, false));
  EXPECT_EQ(TrackDuplicateGroups(seen), "0 0");
  EXPECT_EQ(seen.tracks[0].groupName, kTrackDuplicateGroupName) << "the new header keeps the group's name";
  program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'});
  seen = SavedWithKeys(program, saved);
  ASSERT_EQ(seen.trackCount, 3);
  EXPECT_EQ(TrackDuplicateTracks(seen), TrackDuplicateEdited(before, 1, true));
  EXPECT_EQ(TrackDuplicateGroups(seen), "0 0 0");
  EXPECT_EQ(seen.tracks[0].groupName, kTrackDuplicateGroupName);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
