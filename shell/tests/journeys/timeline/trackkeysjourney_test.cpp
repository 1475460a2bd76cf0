// The track list's own keys as a user types them: a click on an audio
// track's header gives the list the keyboard, and Ctrl+Left then lowers the
// track's volume one step (a tenth of a dB) a press and Ctrl+Right raises it,
// even where the header is too narrow to show the volume fader (it shows the
// pop-up fader's button instead); Delete there deletes the focus track (not
// the events of the event area), and Ctrl+Z brings it back. Ctrl+S shows each
// result in the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackKeysJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
// A point of the first track's header, left of its name.
constexpr POINT kFirstHeader{8, 90};
constexpr int kPresses = 3;
constexpr double kStepDb = 0.1;
constexpr float kGainTolerance = 1e-3f;

std::wstring TrackKeysJourneyQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

float VolumeSaved(RunningProgram& program, const std::wstring& saved) {
  EXPECT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  ProjectSeen project;
  EXPECT_TRUE(program.WaitUntil([&] {
    project = ReadProject(saved);
    return project.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  })) << program.Failure();
  return project.tracks.empty() ? -1.0f : project.tracks[0].volume;
}

TEST(TrackKeysJourney, CtrlLeftAndRightInTheTrackListStepTheFocusTracksVolume) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrackKeys");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring saved = work + L"keys.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(TrackKeysJourneyQuoted(tone) + L" -SAVEAS:" + TrackKeysJourneyQuoted(saved) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  ASSERT_TRUE(program.Start(TrackKeysJourneyQuoted(saved))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kTrackKeysJourneyTrackViewClass);
  ASSERT_NE(strip, nullptr);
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

ProjectSeen ProjectSaved(RunningProgram& program, const std::wstring& saved) {
  EXPECT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  ProjectSeen project;
  EXPECT_TRUE(program.WaitUntil([&] {
    project = ReadProject(saved);
    return project.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  })) << program.Failure();
  return project;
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
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(TrackKeysJourneyQuoted(clip) + L" -SAVEAS:" + TrackKeysJourneyQuoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const ProjectSeen made = ReadProject(saved);
  ASSERT_EQ(made.trackCount, 2);
  ASSERT_EQ(made.tracks[0].type, QZTRACK_VIDEO);
  ASSERT_EQ(made.events.size(), 2u);

  RunningProgram program;
  ASSERT_TRUE(program.Start(TrackKeysJourneyQuoted(saved))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kTrackKeysJourneyTrackViewClass);
  ASSERT_NE(strip, nullptr);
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

}  // namespace
}  // namespace journey
