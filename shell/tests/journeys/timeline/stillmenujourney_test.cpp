// The event menu's Reverse (V) and Create Subclip (B) on a video event in
// tavro.exe: on a still picture both are grayed, and their letters leave the
// saved event playing the picture as it was; on a DV clip Reverse plays it
// backwards (a reversed take of the file) and Ctrl+Z takes that back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/clickedmenu.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace stillmenu {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kStillMenuStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kStillMenuOpenLast[] = L"10004";
constexpr wchar_t kStillMenuReversedPath[] = L"|reverse";  // a reversed take's media: the file's path and this
constexpr int kStillMenuLeftOfTheButton = 8;   // a press on the event's body, left of its FX button
constexpr int kStillMenuBelowTheButton = 4;


// The saved project's video event's media, or empty.
std::string StillMenuDescribe(const ProjectSeen& seen) {
  std::string text;
  for (const EventSeen& e : seen.events)
    text += "[track " + std::to_string(e.trackIndex) + (e.trackType == QZTRACK_VIDEO ? " video " : " audio ") +
            Narrow(e.mediaPath) + "] ";
  return text;
}

std::wstring StillMenuPlaying(const ProjectSeen& seen) {
  for (const EventSeen& e : seen.events)
    if (e.trackType == QZTRACK_VIDEO) return e.mediaPath;
  return L"";
}

struct StillMenuCase {
  const wchar_t* file;
  WORD letter;
  bool changes;  // the item runs: a new active take
};

TEST(StillMenuJourney, AStillPictureIsNeitherReversedNorCutIntoASubclipAndAClipIsReversed) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kStillMenuOpenLast, 0);
  const StillMenuCase cases[] = {
      {L"bars75.png", 'V', false},
      {L"bars75.png", 'B', false},
      {L"ramp.dv", 'V', true},
  };
  const std::wstring work = WorkFolder(L"still menu");
  for (const StillMenuCase& c : cases) {
    SCOPED_TRACE(Narrow(c.file) + " " + static_cast<char>(c.letter));
    const std::wstring saved = work + L"still.tav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + c.file), saved));
    const std::wstring source = StillMenuPlaying(ReadProject(saved));
    ASSERT_FALSE(source.empty()) << "the made project has no video event";

    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    HWND strip = program.FindChild(kStillMenuStripClass);
    ASSERT_NE(strip, nullptr);
    RECT button{0, 0, 0, 0};  // the event's FX button
    ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
                program)
        << "the event shows no FX button";
    const POINT body{button.left - kStillMenuLeftOfTheButton, (button.top + button.bottom) / 2 + kStillMenuBelowTheButton};
    program.Click(strip, body);
    ASSERT_STEP(ChooseFromClickedMenu(program, [&] { program.RightClick(strip, body); }, {c.letter}), program)
        << "the event menu did not close on its letter";
    const ProjectSeen seen = SavedWithKeys(program, saved);
    EXPECT_EQ(StillMenuPlaying(seen), c.changes ? source + kStillMenuReversedPath : source) << StillMenuDescribe(seen);
    if (c.changes) {
      ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
      EXPECT_EQ(StillMenuPlaying(SavedWithKeys(program, saved)), source) << "Ctrl+Z after Reverse";
    }
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    DeleteFileW(saved.c_str());
  }
}

}  // namespace
}  // namespace stillmenu
}  // namespace journey
