// Media added at the edit cursor as the user adds it, with a file handed to
// the running program (opened from the explorer or the command line): a
// sound lies at 0 on the project's one audio track, which a click on it
// makes the focus track, and Ctrl+End puts the cursor at its end. A clip with
// pictures and sound handed over then lands at the cursor moved up to the
// next frame: its sound on the focus track after the first sound, its
// pictures on a new video track made above it. The cursor goes to the end of
// the clip, which the cursor box shows, and one Ctrl+Z takes the whole add
// back (the clip's events and the video track). Ctrl+S shows each result in
// the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace addatcursor {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kAddAtCursorStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kAddAtCursorOpenLastProject[] = L"10004";
constexpr wchar_t kAddAtCursorOverlap[] = L"10450";  // added media overlap by the default transition size
// The click on the sound: left of and below its FX button (at its right
// end), away from its edges and fade handles.
constexpr int kAddAtCursorLeftOfTheButton = 30;
constexpr int kAddAtCursorBelowTheButton = 4;
constexpr double kAddAtCursorFrameRate = 30000.0 / 1001.0;  // the new project's frames a second
constexpr double kAddAtCursorSlack = 1.0;                   // 100-ns units of a frame's rounding


std::string AddAtCursorDescribe(const ProjectSeen& project) {
  std::string text = std::to_string(project.trackCount) + " tracks:";
  for (const EventSeen& e : project.events)
    text += " [track " + std::to_string(e.trackIndex) + (e.trackType == QZTRACK_VIDEO ? " video" : " audio") + ": " +
            std::to_string(e.start) + " + " + std::to_string(e.length) + "]";
  return text;
}

const EventSeen* AddAtCursorEventOf(const ProjectSeen& project, int trackType, const std::wstring& file) {
  for (const EventSeen& e : project.events) {
    const bool named = e.mediaPath.size() >= file.size() &&
                       _wcsicmp(e.mediaPath.c_str() + e.mediaPath.size() - file.size(), file.c_str()) == 0;
    if (e.trackType == trackType && named) return &e;
  }
  return nullptr;
}

TEST(AddAtCursorJourney, AClipHandedOverLandsAtTheCursorOnTheFocusTrackWithItsPicturesAboveAsOneStep) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kAddAtCursorOpenLastProject, 0);
  StoreNumber(kAddAtCursorOverlap, 0);
  const std::wstring work = WorkFolder(L"addatcursor");
  const std::wstring saved = work + L"addatcursor.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  RunningProgram program;
  // The clip's compressed sound gets an audio proxy, with its notice, when no
  // journey before opened the clip from this media folder.
  program.AnswerBoxes([](const std::wstring& text) {
    if (text.find(L"audio proxy") != std::wstring::npos) return IDOK;
    return text.find(L"Save") != std::wstring::npos ? IDNO : 0;
  });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kAddAtCursorStripClass);
  ASSERT_NE(strip, nullptr);

  const ProjectSeen made = SavedWithKeys(program, saved);
  ASSERT_EQ(made.trackCount, 1) << AddAtCursorDescribe(made);
  ASSERT_EQ(made.events.size(), 1u) << AddAtCursorDescribe(made);
  const EventSeen sound = made.events[0];
  ASSERT_EQ(sound.trackType, QZTRACK_AUDIO);

  RECT button{0, 0, 0, 0};  // the sound's FX button
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the sound shows no FX button";
  program.Click(strip, POINT{button.left - kAddAtCursorLeftOfTheButton,
                             (button.top + button.bottom) / 2 + kAddAtCursorBelowTheButton});
  program.PressKeys({VK_CONTROL, VK_END});
  // The hand-over comes as a sent message, which the program takes before
  // typed keys still in its queue: the cursor box, read through the same
  // queue, shows the cursor at the sound's end before the clip is handed over.
  const double soundEnd = static_cast<double>(sound.start + sound.length) / kSecond;
  ASSERT_NEAR(CursorBoxSeconds(program, strip, kAddAtCursorFrameRate), soundEnd, 1.0 / kAddAtCursorFrameRate)
      << "Ctrl+End did not put the cursor at the sound's end";

  // The program opens the clip once the hand-over has returned.
  const size_t handed = program.Notices().size();
  ASSERT_STEP(program.HandOverAndWait(Quoted(MediaFolder() + L"clip.mp4")), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle", handed), program);
  const ProjectSeen added = SavedWithKeys(program, saved);
  ASSERT_EQ(added.trackCount, 2) << "no video track was made: " << AddAtCursorDescribe(added);
  ASSERT_EQ(added.tracks.size(), 2u);
  EXPECT_EQ(added.tracks[0].type, QZTRACK_VIDEO) << "the video track is not above the focus track";
  EXPECT_EQ(added.tracks[1].type, QZTRACK_AUDIO);
  const EventSeen* pictures = AddAtCursorEventOf(added, QZTRACK_VIDEO, L"clip.mp4");
  const EventSeen* clipSound = AddAtCursorEventOf(added, QZTRACK_AUDIO, L"clip.mp4");
  ASSERT_NE(pictures, nullptr) << AddAtCursorDescribe(added);
  ASSERT_NE(clipSound, nullptr) << AddAtCursorDescribe(added);
  EXPECT_EQ(pictures->trackIndex, 0) << AddAtCursorDescribe(added);
  EXPECT_EQ(clipSound->trackIndex, 1) << "the clip's sound is not on the focus track: " << AddAtCursorDescribe(added);
  // The cursor at the sound's end moved up to the next frame.
  const double frame = kSecond / kAddAtCursorFrameRate;
  const double at = std::ceil(static_cast<double>(sound.start + sound.length) / frame - 1e-6) * frame;
  EXPECT_NEAR(static_cast<double>(clipSound->start), at, kAddAtCursorSlack) << AddAtCursorDescribe(added);
  EXPECT_EQ(pictures->start, clipSound->start) << AddAtCursorDescribe(added);
  EXPECT_GE(clipSound->start, sound.start + sound.length) << AddAtCursorDescribe(added);

  // The cursor is at the end of the clip.
  const int64_t longest = std::max(pictures->length, clipSound->length);
  const double cursor = CursorBoxSeconds(program, strip, kAddAtCursorFrameRate);
  EXPECT_NEAR(cursor, (clipSound->start + longest) / static_cast<double>(kSecond), 1.0 / kAddAtCursorFrameRate)
      << "the cursor is not at the end of the clip";

  ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program);
  const ProjectSeen undone = SavedWithKeys(program, saved);
  EXPECT_EQ(undone.trackCount, 1) << "one Ctrl+Z did not take the whole add back: " << AddAtCursorDescribe(undone);
  ASSERT_EQ(undone.events.size(), 1u) << AddAtCursorDescribe(undone);
  EXPECT_EQ(undone.events[0].start, sound.start);
  EXPECT_EQ(undone.events[0].length, sound.length);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace addatcursor
}  // namespace journey
