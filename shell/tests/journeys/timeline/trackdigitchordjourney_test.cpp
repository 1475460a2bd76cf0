// Track numbers typed into the track list, as a user types them, waiting as
// long as the stored two-key chord time-out says (Application value 10738):
// with the video track's header clicked, a 2 waits for a second digit. A 1
// typed two and a half seconds later is still the second digit of 21 under a
// time-out of a minute (the last track: the audio track takes the focus);
// under one of a fifth of a second the 2 goes alone to the audio track and
// the 1 after it alone to the video track, the list's caret showing each
// focus in turn. Under a minute's time-out Delete typed after the 2 breaks
// the chord off: the 2 never focused the audio track, and the clicked video
// track is the one deleted. Delete deletes the focus track: the saved project
// keeps the other one. The digits count as typed: the program's window
// thread may be busy when they come (here it tells this journey, which
// sleeps meanwhile, that its command line is done) and handle both at once.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace trackdigitchord {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kChordTimeOut[] = L"10738";
constexpr wchar_t kOpenLastProject[] = L"10004";
constexpr POINT kFirstHeader{8, 90};  // the video track's header, left of its name
constexpr LONG kFirstTrackValueBox = 0;  // the track list's item: the first track's value box
constexpr DWORD kSlowTypingMs = 2500;  // between the two digits: longer than the factory time-out of a second


// Whether the list's caret stands in the first (video) track's header: above
// the bottom of its value box; one in the second header lies below it.
bool CaretInFirstHeader(const RunningProgram& program, HWND strip, const RECT& firstValueBox) {
  RECT caret{};
  return program.CaretWindow(&caret) == strip && caret.bottom > 0 && caret.top < firstValueBox.bottom;
}
bool CaretInSecondHeader(const RunningProgram& program, HWND strip, const RECT& firstValueBox) {
  RECT caret{};
  return program.CaretWindow(&caret) == strip && caret.top > firstValueBox.bottom;
}

TEST(TrackDigitChordJourney, TheSecondDigitOfATrackNumberWaitsByTheStoredTimeOut) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  struct Case {
    const char* name;
    int timeOutMs;
    std::vector<WORD> keys;  // typed kSlowTypingMs apart, then Delete
    bool eachAlone;          // each digit goes alone: its track's caret is waited for
    int kept;                // the type of the track Delete leaves
  };
  const Case cases[] = {
      {"a minute: 2 then 1 is track 21, the last", 60000, {'2', '1'}, false, QZTRACK_VIDEO},
      {"a fifth of a second: 2 alone, then 1 alone is track 1", 200, {'2', '1'}, true, QZTRACK_AUDIO},
      {"a minute: Delete breaks off the 2, which never focused track 2", 60000, {'2'}, false, QZTRACK_AUDIO},
  };
  const std::wstring work = WorkFolder(L"track digit chord");
  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StoreSnapshot snapshot;
    StoreNumber(kOpenLastProject, 0);
    StoreNumber(kChordTimeOut, c.timeOutMs);
    const std::wstring saved = work + L"digits" + std::to_wstring(++run) + L".tav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), saved));
    const ProjectSeen made = ReadProject(saved);
    ASSERT_EQ(made.trackCount, 2);
    ASSERT_EQ(made.tracks[0].type, QZTRACK_VIDEO);

    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    HWND strip = program.FindChild(kStripClass);
    ASSERT_NE(strip, nullptr);
    RECT firstValueBox{kFirstTrackValueBox, 0, 0, 0};
    ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneTrackList, &firstValueBox)) << "the video header's value box";
    program.Click(strip, kFirstHeader);
    ASSERT_STEP(program.WaitUntil([&] { return CaretInFirstHeader(program, strip, firstValueBox); }), program)
        << "the clicked header shows no caret";
    for (size_t i = 0; i < c.keys.size(); ++i) {
      if (i) Sleep(kSlowTypingMs);
      program.PressKeys({c.keys[i]});
      if (!c.eachAlone) continue;
      const bool first = c.keys[i] == '1';
      ASSERT_STEP(program.WaitUntil([&] {
        return first ? CaretInFirstHeader(program, strip, firstValueBox) : CaretInSecondHeader(program, strip, firstValueBox);
      }), program) << "the digit " << static_cast<char>(c.keys[i]) << " alone did not focus its track";
    }
    program.PressKeys({VK_DELETE});
    const ProjectSeen left = SavedWithKeys(program, saved);
    ASSERT_EQ(left.trackCount, 1);
    EXPECT_EQ(left.tracks[0].type, c.kept);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace trackdigitchord
}  // namespace journey
