// Track numbers typed into the track list, as a user types them, waiting as
// long as the stored two-key chord time-out says (Application value 10738):
// with the video track's header clicked, 2 focuses the audio track; a 1 typed
// two and a half seconds later is still the second digit of 21 under a time-out
// of a minute (the last track: the audio track keeps the focus), but track 1
// on its own under one of a fifth of a second (the video track). Delete then
// deletes the focus track: the saved project keeps the other one. The digits
// count as typed: the program's window thread may be busy when they come (here
// it tells this journey, which sleeps meanwhile, that its command line is done)
// and handle both at once.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace trackdigitchord {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kChordTimeOut[] = L"10738";
constexpr wchar_t kOpenLastProject[] = L"10004";
constexpr POINT kFirstHeader{8, 90};  // the video track's header, left of its name
constexpr DWORD kSlowTypingMs = 2500;  // between the two digits: longer than the factory time-out of a second

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

TEST(TrackDigitChordJourney, TheSecondDigitOfATrackNumberWaitsByTheStoredTimeOut) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  struct Case {
    const char* name;
    int timeOutMs;
    int kept;  // the type of the track Delete leaves
  };
  const Case cases[] = {
      {"a minute: 2 then 1 is track 21, the last", 60000, QZTRACK_VIDEO},
      {"a fifth of a second: 1 is track 1", 200, QZTRACK_AUDIO},
  };
  const std::wstring work = WorkFolder(L"track digit chord");
  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  for (const Case& c : cases) {
    const StoreSnapshot snapshot;
    StoreNumber(kOpenLastProject, 0);
    StoreNumber(kChordTimeOut, c.timeOutMs);
    const std::wstring saved = work + L"digits" + std::to_wstring(c.timeOutMs) + L".tav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), saved));
    const ProjectSeen made = ReadProject(saved);
    ASSERT_EQ(made.trackCount, 2);
    ASSERT_EQ(made.tracks[0].type, QZTRACK_VIDEO);

    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.Start(Quoted(saved))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    HWND strip = program.FindChild(kStripClass);
    ASSERT_NE(strip, nullptr);
    program.Click(strip, kFirstHeader);
    program.PressKeys({'2'});
    Sleep(kSlowTypingMs);
    program.PressKeys({'1'});
    program.PressKeys({VK_DELETE});
    const ProjectSeen left = SavedWithKeys(program, saved);
    ASSERT_EQ(left.trackCount, 1) << c.name;
    EXPECT_EQ(left.tracks[0].type, c.kept) << c.name;
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace trackdigitchord
}  // namespace journey
