// The track list's own keys as a user types them: a click on an audio
// track's header gives the list the keyboard, and Ctrl+Left then lowers the
// track's volume one step (a tenth of a dB) a press and Ctrl+Right raises it,
// even where the header is too narrow to show the volume fader (it shows the
// pop-up fader's button instead); Delete there deletes the focus track (not
// the events of the event area), and Ctrl+Z brings it back. Ctrl+S shows each
// result in the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackKeysJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
// A point of the first track's header, left of its name.
constexpr POINT kFirstHeader{8, 90};
constexpr int kPresses = 3;
constexpr double kStepDb = 0.1;
constexpr float kGainTolerance = 1e-3f;


// Ctrl+S, then the project as saved (read once the program has let the file go).
ProjectSeen ProjectSaved(RunningProgram& program, const std::wstring& saved) {
  EXPECT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  ProjectSeen project;
  EXPECT_TRUE(program.WaitUntil([&] {
    project = ReadProject(saved);
    return project.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  })) << program.Failure();
  return project;
}

float VolumeSaved(RunningProgram& program, const std::wstring& saved) {
  const ProjectSeen project = ProjectSaved(program, saved);
  return project.tracks.empty() ? -1.0f : project.tracks[0].volume;
}

// The project of `media` (a copy in the work folder) as the program saves it
// from its command line.
void TrackKeysMakeProject(const std::wstring& media, const std::wstring& saved) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(Quoted(media) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
      << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

// The program started on the saved project, idle, and its track view.
void TrackKeysOpen(RunningProgram& program, const std::wstring& saved, HWND* strip) {
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  *strip = program.FindChild(kTrackKeysJourneyTrackViewClass);
  ASSERT_NE(*strip, nullptr);
}

TEST(TrackKeysJourney, CtrlLeftAndRightInTheTrackListStepTheFocusTracksVolume) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrackKeys");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring saved = work + L"keys.tav";
  ASSERT_NO_FATAL_FAILURE(TrackKeysMakeProject(tone, saved));
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(TrackKeysOpen(program, saved, &strip));
  program.Click(strip, kFirstHeader);
  const float before = VolumeSaved(program, saved);
  ASSERT_NEAR(before, 1.0f, kGainTolerance) << "the click changed the volume";

  for (int i = 0; i < kPresses; ++i) program.PressKeys({VK_CONTROL, VK_LEFT});
  const float lowered = VolumeSaved(program, saved);
  EXPECT_NEAR(lowered, static_cast<float>(std::pow(10.0, -kPresses * kStepDb / 20.0)), kGainTolerance)
      << "Ctrl+Left " << kPresses << " times";
  program.PressKeys({VK_CONTROL, VK_RIGHT});
  EXPECT_NEAR(VolumeSaved(program, saved), static_cast<float>(std::pow(10.0, -(kPresses - 1) * kStepDb / 20.0)),
              kGainTolerance)
      << "Ctrl+Right once";
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A clip's video and audio tracks: the click on the video track's header and
// Delete (the Edit menu's delete at the frame) take that track away with its
// event; the audio track and its event stay.
TEST(TrackKeysJourney, DeleteInTheTrackListDeletesTheFocusTrack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrackDelete");
  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  const std::wstring saved = work + L"delete.tav";
  ASSERT_NO_FATAL_FAILURE(TrackKeysMakeProject(clip, saved));
  const ProjectSeen made = ReadProject(saved);
  ASSERT_EQ(made.trackCount, 2);
  ASSERT_EQ(made.tracks[0].type, QZTRACK_VIDEO);
  ASSERT_EQ(made.events.size(), 2u);

  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(TrackKeysOpen(program, saved, &strip));
  program.Click(strip, kFirstHeader);
  program.PressKeys({VK_DELETE});
  const ProjectSeen deleted = ProjectSaved(program, saved);
  ASSERT_EQ(deleted.trackCount, 1) << "Delete with the video track's header clicked";
  EXPECT_EQ(deleted.tracks[0].type, QZTRACK_AUDIO);
  ASSERT_EQ(deleted.events.size(), 1u);
  EXPECT_EQ(deleted.events[0].trackType, QZTRACK_AUDIO);

  program.PressKeys({VK_CONTROL, 'Z'});
  const ProjectSeen undone = ProjectSaved(program, saved);
  EXPECT_EQ(undone.trackCount, 2) << "Ctrl+Z after the delete";
  EXPECT_EQ(undone.events.size(), 2u);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}


// Delete from every part of a header: the user clicks the audio event (the
// event area takes the keys), then a point of a track's header (a button, a
// slider, a meter, a label, the header's bottom edge or the splitter beside
// it) and presses Delete: the selected tracks go with their events (the
// event area's Delete would take the event alone and keep both tracks);
// Ctrl+Z brings them back. The points sweep both headers of a first run's 250-pixel list, the
// video track's above the audio track's, row by row; a point whose click
// opens a window or a menu (the plug-in chooser, the output menu) is closed
// with Escape and not counted, nor is one that opens a tool window which
// takes the keys. The sweep takes the audio header's button row (mute, solo,
// arm, phase, meter) and its volume slider's row; every part of both headers
// is clicked by the track list's unit test.
constexpr wchar_t kTrackKeysStoredListWidth[] = L"10079";
constexpr wchar_t kTrackKeysStoredListMinimized[] = L"10531";
constexpr wchar_t kTrackKeysStoredPlacements[] = L"101";
constexpr int kTrackKeysSweepLeft = 4;
constexpr int kTrackKeysSweepRight = 252;  // the splitter beside the headers
constexpr int kTrackKeysSweepStep = 24;
constexpr int kTrackKeysSweepRows[] = {126, 146};
constexpr size_t kTrackKeysSweepCountedAtLeast = 14;
// A point of the audio event, right of the list (at the project's start),
// low in its row, away from the event's buttons.
constexpr POINT kTrackKeysAudioEvent{330, 182};

bool TrackKeysProgramShowsMenu(const RunningProgram& program) {
  const DWORD id = GetProcessId(program.Process());
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w; w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == id && IsWindowVisible(w)) return true;
  }
  return false;
}

// The list as a first run lays it out: the column's width and minimised
// state and the windows' placements an earlier journey stored would move
// the headers' parts.
struct TrackKeysFirstRunColumn {
  TrackKeysFirstRunColumn() { Forget(); }
  ~TrackKeysFirstRunColumn() { Forget(); }
  static void Forget() {
    for (const wchar_t* name : {kTrackKeysStoredListWidth, kTrackKeysStoredListMinimized, kTrackKeysStoredPlacements}) DeleteStored(name);
  }
};

TEST(TrackKeysJourney, DeleteAfterAClickOnAnyPointOfAHeaderDeletesTheSelectedTracks) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TrackKeysFirstRunColumn firstRun;
  const std::wstring work = WorkFolder(L"HeaderDelete");
  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  const std::wstring saved = work + L"header.tav";
  ASSERT_NO_FATAL_FAILURE(TrackKeysMakeProject(clip, saved));
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(TrackKeysOpen(program, saved, &strip));
  size_t counted = 0;
  for (int y : kTrackKeysSweepRows) {
    for (int x = kTrackKeysSweepLeft; x < kTrackKeysSweepRight + kTrackKeysSweepStep; x += kTrackKeysSweepStep) {
      const POINT at{std::min(x, kTrackKeysSweepRight), y};
      program.Click(strip, kTrackKeysAudioEvent);
      program.AllowBoxes(true);
      program.Click(strip, at);
      if (HWND box = program.OpenBox(); box && IsWindowVisible(box)) {
        // A window of its own (the plug-in chooser of a track's FX button).
        program.PressKeys({VK_ESCAPE});
        if (IsWindow(box) && IsWindowVisible(box)) PostMessageW(box, WM_CLOSE, 0, 0);
        ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }), program);
        program.AllowBoxes(false);
        continue;
      }
      program.AllowBoxes(false);
      // A menu the click opened goes with Escape (and counts no point).
      if (TrackKeysProgramShowsMenu(program)) {
        program.PressKeys({VK_ESCAPE});
        ASSERT_STEP(program.WaitUntil([&] { return !TrackKeysProgramShowsMenu(program); }), program);
        continue;
      }
      // A tool window the click opened (the track's motion) takes the keys.
      if (program.FocusWindow() != strip) continue;
      program.PressKeys({VK_DELETE});
      const ProjectSeen deleted = ProjectSaved(program, saved);
      // The selected tracks go, each with its event (a click that adds the
      // header's track to the selection takes both); the event area's Delete
      // would take the event alone.
      EXPECT_LT(deleted.trackCount, 2) << "Delete after a click at " << at.x << "," << at.y;
      EXPECT_EQ(deleted.events.size(), size_t(deleted.trackCount)) << at.x << "," << at.y;
      // Ctrl+Z in the strip (a tool window the click opened late may hold the keys).
      program.Click(strip, kTrackKeysAudioEvent);
      program.PressKeys({VK_CONTROL, 'Z'});
      ++counted;
      const ProjectSeen undone = ProjectSaved(program, saved);
      ASSERT_EQ(undone.trackCount, 2) << "Ctrl+Z after the Delete at " << at.x << "," << at.y;
      ASSERT_EQ(undone.events.size(), 2u) << at.x << "," << at.y;
    }
  }
  EXPECT_GE(counted, kTrackKeysSweepCountedAtLeast);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The list minimised while it holds the keys gives them to the event area:
// the user clicks the video track's header (the list takes the keys) and
// double-clicks the splitter, which minimises the list. End then is the
// event area's and takes the cursor to the end of the shown time, well past
// the clip, where M puts a marker, as the saved project shows; the hidden
// list's End would only move its focus to the last track and leave the
// cursor at the start.
constexpr int kTrackKeysMinimiseSplitterX = 252;  // a first run's splitter, beside the 250-pixel list
constexpr DWORD kTrackKeysDoubleClickSlack = 100;
constexpr int64_t kTrackKeysSecond = 10000000;
constexpr int64_t kTrackKeysClipEnd = 2 * kTrackKeysSecond;  // the journeys' clip.dv

TEST(TrackKeysJourney, MinimisingTheListHandsItsKeysToTheEventArea) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TrackKeysFirstRunColumn firstRun;
  const std::wstring work = WorkFolder(L"ListMinimiseKeys");
  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  const std::wstring saved = work + L"minimise.tav";
  ASSERT_NO_FATAL_FAILURE(TrackKeysMakeProject(clip, saved));
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(TrackKeysOpen(program, saved, &strip));
  program.Click(strip, kFirstHeader);
  // Apart from the header's click, so that the two make no double click.
  Sleep(GetDoubleClickTime() + kTrackKeysDoubleClickSlack);
  program.DoubleClick(strip, POINT{kTrackKeysMinimiseSplitterX, kFirstHeader.y});
  program.PressKeys({VK_END});
  program.PressKeys({'M'});
  const ProjectSeen after = ProjectSaved(program, saved);
  EXPECT_EQ(after.trackCount, 2);
  ASSERT_EQ(after.markers.size(), 1u) << "M after End put no marker";
  EXPECT_GT(after.markers[0], kTrackKeysClipEnd)
      << "End after minimising the list did not take the cursor to the shown time's end";
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(StoredNumber(kTrackKeysStoredListMinimized), 1) << "the double click on the splitter did not minimise the list";
}

}  // namespace
}  // namespace journey
