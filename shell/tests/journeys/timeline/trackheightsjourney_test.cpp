// The track heights as a user changes them from the keyboard: tavro.exe opens
// a clip's project (a video and an audio track at their default heights), the
// user clicks the first track's header and types the timeline's height keys.
// Ctrl+Shift+Alt+Down makes every track one pixel lower than the average of
// the tracks in view, Ctrl+Shift+Alt+Up one higher; Ctrl+` gives each track
// its type's default height back; ` minimises every track and ` again gives
// each its own state back; Ctrl+Shift+Down steps every track down to the
// next smaller step, and the step below the least row height minimises them
// all. Ctrl+S shows each result in the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackHeightsTrackViewClass[] = L"UlvoFerrantInc_TrackView";
// A point of the first track's header, left of its name.
constexpr POINT kTrackHeightsFirstHeader{8, 90};
constexpr int kTrackHeightsExactPresses = 3;
constexpr int kTrackHeightsLeastRow = 23;     // no row is lower
constexpr int kTrackHeightsMostSteps = 40;    // far more steps than a view's height has
constexpr WORD kTrackHeightsBacktick = VK_OEM_3;


// The project of `media` as the program saves it from its command line.
void TrackHeightsMakeProject(const std::wstring& media, const std::wstring& saved) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(Quoted(media) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
      << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

// Ctrl+S, then the project as saved: its two tracks.
ProjectSeen TrackHeightsSaved(RunningProgram& program, const std::wstring& saved) {
  ProjectSeen project = SavedWithKeys(program, saved);
  EXPECT_TRUE(SUCCEEDED(project.opened)) << program.Failure();
  EXPECT_EQ(project.tracks.size(), 2u);
  return project;
}

// Every track of the saved project `height` high and not minimised.
void ExpectAllAt(const ProjectSeen& project, int height, const char* after) {
  for (size_t i = 0; i < project.tracks.size(); ++i) {
    EXPECT_EQ(project.tracks[i].height, height) << "track " << i << " after " << after;
    EXPECT_FALSE(project.tracks[i].minimized) << "track " << i << " after " << after;
  }
}

TEST(TrackHeightsJourney, TheHeightKeysResizeMinimiseAndRestoreEveryTrack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrackHeights");
  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  const std::wstring saved = work + L"heights.tav";
  ASSERT_NO_FATAL_FAILURE(TrackHeightsMakeProject(clip, saved));
  const ProjectSeen made = ReadProject(saved);
  ASSERT_EQ(made.tracks.size(), 2u);
  const int videoDefault = made.tracks[0].height, audioDefault = made.tracks[1].height;
  ASSERT_GT(videoDefault, kTrackHeightsLeastRow);
  ASSERT_GT(audioDefault, kTrackHeightsLeastRow);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kTrackHeightsTrackViewClass);
  ASSERT_NE(strip, nullptr);
  program.Click(strip, kTrackHeightsFirstHeader);

  // One pixel at a time, from the average of the two rows in view.
  const int average = (videoDefault + audioDefault) / 2;
  for (int i = 0; i < kTrackHeightsExactPresses; ++i) program.PressKeys({VK_CONTROL, VK_SHIFT, VK_MENU, VK_DOWN});
  ExpectAllAt(TrackHeightsSaved(program, saved), average - kTrackHeightsExactPresses, "Ctrl+Shift+Alt+Down");
  program.PressKeys({VK_CONTROL, VK_SHIFT, VK_MENU, VK_UP});
  ExpectAllAt(TrackHeightsSaved(program, saved), average - kTrackHeightsExactPresses + 1, "Ctrl+Shift+Alt+Up");

  // Each type's default height back.
  program.PressKeys({VK_CONTROL, kTrackHeightsBacktick});
  ProjectSeen reset = TrackHeightsSaved(program, saved);
  ASSERT_EQ(reset.tracks.size(), 2u);
  EXPECT_EQ(reset.tracks[0].height, videoDefault) << "the video track after Ctrl+`";
  EXPECT_EQ(reset.tracks[1].height, audioDefault) << "the audio track after Ctrl+`";

  // Minimise all, and back: the heights stay for the rows to return to.
  program.PressKeys({kTrackHeightsBacktick});
  ProjectSeen minimised = TrackHeightsSaved(program, saved);
  for (size_t i = 0; i < minimised.tracks.size(); ++i) {
    EXPECT_TRUE(minimised.tracks[i].minimized) << "track " << i << " after `";
    EXPECT_EQ(minimised.tracks[i].height, reset.tracks[i].height) << "track " << i << " after `";
  }
  program.PressKeys({kTrackHeightsBacktick});
  ProjectSeen back = TrackHeightsSaved(program, saved);
  for (size_t i = 0; i < back.tracks.size(); ++i) {
    EXPECT_FALSE(back.tracks[i].minimized) << "track " << i << " after ` twice";
    EXPECT_EQ(back.tracks[i].height, reset.tracks[i].height) << "track " << i << " after ` twice";
  }

  // Step by step down: every step lower than the last and the same for both
  // tracks, until the step below the least row minimises them all.
  int last = average;
  bool minimisedAll = false;
  for (int step = 0; step < kTrackHeightsMostSteps && !minimisedAll; ++step) {
    program.PressKeys({VK_CONTROL, VK_SHIFT, VK_DOWN});
    const ProjectSeen stepped = TrackHeightsSaved(program, saved);
    ASSERT_EQ(stepped.tracks.size(), 2u);
    if (stepped.tracks[0].minimized) {
      EXPECT_TRUE(stepped.tracks[1].minimized) << "step " << step << " minimised one track alone";
      minimisedAll = true;
      break;
    }
    const int height = stepped.tracks[0].height;
    EXPECT_EQ(stepped.tracks[1].height, height) << "step " << step;
    EXPECT_LT(height, last) << "step " << step << " did not make the rows lower";
    EXPECT_GT(height, kTrackHeightsLeastRow) << "step " << step;
    if (height >= last) break;
    last = height;
  }
  EXPECT_TRUE(minimisedAll) << "Ctrl+Shift+Down never minimised the tracks; last height " << last;
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
