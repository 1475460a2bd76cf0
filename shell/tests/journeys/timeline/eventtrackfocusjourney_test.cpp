// A click on an event makes its track the selected one: on two tracks of
// the tone, the first track is selected from the track list (Tab, Home),
// then a click on the second track's event selects that track alone, so
// Shift+V (which puts a volume envelope on the selected tracks) puts it on
// the second track and leaves the first without one. A click on an event of
// a track that is already among the selected leaves the selection of tracks
// as it is: with both tracks selected (Shift+End), a click on the first
// track's event and Shift+V give both their envelopes. The saved project is
// read after each.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tonetracks.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEventTrackFocusStrip[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kEventTrackFocusShownTypes[] = L"10158";         // the envelope types shown
constexpr wchar_t kEventTrackFocusShowTrackEnvelopes[] = L"10098";  // track envelopes shown
constexpr int64_t kEventTrackFocusSecondAt = 3 * kSecond;  // the tone again on the first track
constexpr int64_t kEventTrackFocusBelowAt = 5 * kSecond;   // its copy on the second track
// The event area's items of the events' boxes, counted through the tracks:
// the first track's two tones, then the second track's.
constexpr LONG kEventTrackFocusFirstBox = 0x20000;
constexpr LONG kEventTrackFocusSecondTrackBox = kEventTrackFocusFirstBox + 2;


// Which tracks have a volume envelope, as "yes"/"no" per track.
std::string EventTrackFocusEnvelopes(const ProjectSeen& seen) {
  std::string text;
  for (const TrackSeen& t : seen.tracks) text += (text.empty() ? "" : " ") + std::string(t.volumePoints.empty() ? "no" : "yes");
  return text;
}

struct EventTrackFocusCase {
  const char* name;
  std::vector<std::vector<WORD>> trackListKeys;  // typed in the track list before the click
  LONG clickedBox;
  const char* envelopes;  // after Shift+V
};

class EventTrackFocusJourney : public ::testing::TestWithParam<EventTrackFocusCase> {};

TEST_P(EventTrackFocusJourney, AClickOnAnEventSelectsItsTrackUnlessItIsSelectedAlready) {
  const EventTrackFocusCase& k = GetParam();
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;  // the shown envelope types are stored as the program ends
  StoreNumber(kEventTrackFocusShownTypes, 0);
  StoreNumber(kEventTrackFocusShowTrackEnvelopes, 0);
  const std::wstring work = WorkFolder(std::wstring(L"EventTrackFocus") + (k.clickedBox == kEventTrackFocusFirstBox ? L"Kept" : L"Alone"));
  const std::wstring tone = work + L"tone.wav", project = work + L"tracks.tav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), project));
  ASSERT_EQ(MakeToneTracksIn(project, kEventTrackFocusSecondAt, kEventTrackFocusBelowAt), S_OK);
  ASSERT_EQ(EventTrackFocusEnvelopes(ReadProject(project)), "no no");

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND strip = program.FindChild(kEventTrackFocusStrip);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_TAB});  // the track list
  for (const std::vector<WORD>& keys : k.trackListKeys) program.PressKeys(keys);
  RECT box{k.clickedBox, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] {
                box = RECT{k.clickedBox, 0, 0, 0};
                return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box) && box.right > box.left;
              }),
              program)
      << "the event is not shown";
  program.Click(strip, POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  program.PressKeys({VK_SHIFT, 'V'});
  const ProjectSeen seen = SavedWithKeys(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << "not saved: " << program.Failure();
  EXPECT_EQ(EventTrackFocusEnvelopes(seen), k.envelopes) << "which tracks Shift+V gave a volume envelope";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

const EventTrackFocusCase kEventTrackFocusCases[] = {
    {"TheSecondTracksEventSelectsItAlone", {{VK_HOME}}, kEventTrackFocusSecondTrackBox, "no yes"},
    {"AnEventOfASelectedTrackKeepsBoth", {{VK_HOME}, {VK_SHIFT, VK_END}}, kEventTrackFocusFirstBox, "yes yes"},
};

INSTANTIATE_TEST_SUITE_P(Journeys, EventTrackFocusJourney, ::testing::ValuesIn(kEventTrackFocusCases),
                         [](const ::testing::TestParamInfo<EventTrackFocusCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace journey
