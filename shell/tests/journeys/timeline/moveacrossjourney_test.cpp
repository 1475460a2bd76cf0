// Moving a sound to another track as the user does, with Auto Ripple and
// Lock Envelopes to Events on: the first of two tones on the first track is
// dragged with the mouse straight down onto the second track. The
// saved project holds it there, the second tone moved up to where the first
// began (the gap it left closed), the first track's volume points under it
// carried onto the second track and the point after the gap moved up with
// the second tone. One Ctrl+Z gives the first track everything back; the
// keypad's 2 then moves the tone down a track the same way, and pressed
// again past the last audio track onto a new one, the two nudges one undo
// step. Pressed while the tone is dragged, the keypad's 2 carries the
// pointer down to the second track, and the release there drops it there.
// With the ripple mode of all tracks a drag within the track takes along the
// events after the tone on every track; with that of the affected tracks the
// other track's tone when it is grouped with a follower.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/edit/eventedit.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/eventplacement.h"
#include "model/edit/trackcopy.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tonetracks.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace moveacross {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kMoveAcrossStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kMoveAcrossSnapping[] = L"10192";      // Options > Enable Snapping
constexpr wchar_t kMoveAcrossAutoRipple[] = L"10626";    // the Auto Ripple button
constexpr wchar_t kMoveAcrossRippleMode[] = L"11354";    // the button's ripple mode
constexpr wchar_t kMoveAcrossLockPoints[] = L"10386";    // Options > Lock Envelopes to Events
constexpr wchar_t kMoveAcrossOpenLast[] = L"10004";
constexpr DWORD kMoveAcrossAffectedTracks = 32192;       // ripple the affected tracks
constexpr DWORD kMoveAcrossAllTracks = 32190;            // ripple all tracks, markers and envelopes
constexpr int kMoveAcrossRightPixels = 40;
constexpr int kMoveAcrossLeftOfTheButton = 30;  // the press on the tone's body, left of its FX button
constexpr int kMoveAcrossBelowTheButton = 4;
constexpr int kMoveAcrossThirdTone = 2;  // the event area's item of the second track's tone's FX button
constexpr int64_t kMoveAcrossSecondToneAt = 3 * kSecond;
constexpr int64_t kMoveAcrossThirdToneAt = 6 * kSecond;
constexpr int64_t kMoveAcrossPointAfterGap = 4 * kSecond;
constexpr int64_t kMoveAcrossHalf = kSecond / 2;
constexpr DWORD kMoveAcrossAfterDoubleClickMs = 100;
constexpr int kMoveAcrossWithinTheRow = 8;   // pixels down from the press, still on the first track


// The tone's project made two tracks: the tone at 0 and again at 3 s on the
// first, at 6 s on the second; the first has volume points at 0.5 s and
// 1.5 s (under the first tone) and at 4 s (under the second).
HRESULT MoveAcrossMakeTracks(const std::wstring& path, bool groupSecondWithThird = false) {
  QZPROJECT* project = nullptr;
  HRESULT hr = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(hr)) return hr;
  QZEVENT *again = nullptr, *copy = nullptr;
  hr = MakeToneTracks(project, kMoveAcrossSecondToneAt, kMoveAcrossThirdToneAt, &again, &copy);
  QZTRACK* first = Project_GetTrackAt(project, 0);
  QZTRACK* second = Project_GetTrackAt(project, 1);
  if (SUCCEEDED(hr)) {
    EnvelopeList_Clear(&first->envelopes);
    EnvelopeList_Clear(&second->envelopes);
    const int64_t times[] = {0, kMoveAcrossHalf, 3 * kMoveAcrossHalf, kMoveAcrossPointAfterGap};
    tQZENVELOPE_PT points[4]{};
    for (int i = 0; i < 4; ++i) points[i] = tQZENVELOPE_PT{times[i], 0.5f + 0.25f * static_cast<float>(i), kCurveLinear};
    hr = EnvelopeList_Add(&first->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 4, points);
  }
  if (SUCCEEDED(hr) && groupSecondWithThird) {
    QZEVENTGROUP* group = nullptr;
    hr = Project_CreateEventGroup(project, 1, &group, nullptr);
    if (SUCCEEDED(hr)) hr = EventGroup_AddEvent(project, group, again);
    if (SUCCEEDED(hr)) hr = EventGroup_AddEvent(project, group, copy);
  }
  if (SUCCEEDED(hr)) hr = Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  return hr;
}

std::vector<int64_t> MoveAcrossTimes(const ProjectSeen& seen, size_t track) {
  std::vector<int64_t> times;
  if (track < seen.tracks.size())
    for (const PointSeen& p : seen.tracks[track].volumePoints) times.push_back(p.time);
  return times;
}

std::string MoveAcrossDescribe(const ProjectSeen& seen) {
  std::string text;
  for (const EventSeen& e : seen.events)
    text += "[track " + std::to_string(e.trackIndex) + " at " + std::to_string(e.start) + "] ";
  for (size_t t = 0; t < seen.tracks.size(); ++t) {
    text += "volume of track " + std::to_string(t) + ":";
    for (int64_t time : MoveAcrossTimes(seen, t)) text += " " + std::to_string(time);
    text += "; ";
  }
  return text;
}

// The events of a track in time order, as their starts.
std::vector<int64_t> MoveAcrossStarts(const ProjectSeen& seen, int track) {
  std::vector<int64_t> starts;
  for (const EventSeen& e : seen.events)
    if (e.trackIndex == track) starts.push_back(e.start);
  return starts;
}

// What the move gives: the first tone on the second track at 0 (the third
// staying at 6 s), the second tone at 0 on the first, the points under the first tone on the second
// track's new volume envelope, the point after the gap at 1 s.
void ExpectMovedAcross(const ProjectSeen& seen, const char* how) {
  SCOPED_TRACE(how);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.trackCount, 2) << "the move added a track: " << MoveAcrossDescribe(seen);
  EXPECT_EQ(MoveAcrossStarts(seen, 1), (std::vector<int64_t>{0, kMoveAcrossThirdToneAt}))
      << "in the ripple mode of the affected tracks the target track does not ripple: " << MoveAcrossDescribe(seen);
  EXPECT_EQ(MoveAcrossStarts(seen, 0), std::vector<int64_t>{0}) << "the gap was not closed: " << MoveAcrossDescribe(seen);
  EXPECT_EQ(MoveAcrossTimes(seen, 0), (std::vector<int64_t>{0, kMoveAcrossPointAfterGap - kMoveAcrossSecondToneAt}))
      << MoveAcrossDescribe(seen);
  EXPECT_EQ(MoveAcrossTimes(seen, 1), (std::vector<int64_t>{0, kMoveAcrossHalf, 3 * kMoveAcrossHalf}))
      << "the points did not go with the tone: " << MoveAcrossDescribe(seen);
}

TEST(MoveAcrossJourney, ADragToAnotherTrackTakesItsVolumePointsAlongAndAutoRippleClosesTheGap) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kMoveAcrossOpenLast, 0);
  StoreNumber(kMoveAcrossSnapping, 0);
  StoreNumber(kMoveAcrossAutoRipple, 1);
  StoreNumber(kMoveAcrossRippleMode, kMoveAcrossAffectedTracks);
  StoreNumber(kMoveAcrossLockPoints, 1);
  const std::wstring work = WorkFolder(L"move across");
  const std::wstring saved = work + L"across.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  ASSERT_EQ(MoveAcrossMakeTracks(saved), S_OK);
  const ProjectSeen made = ReadProject(saved);
  ASSERT_EQ(MoveAcrossStarts(made, 0), (std::vector<int64_t>{0, kMoveAcrossSecondToneAt})) << MoveAcrossDescribe(made);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kMoveAcrossStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});
  RECT button{0, 0, 0, 0};  // item 0: the first tone's FX button
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the first tone shows no FX button";
  RECT box{kMoveAcrossThirdTone, 0, 0, 0};
  ASSERT_STEP(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box), program)
      << "the second track's tone shows no FX button";
  const POINT body{button.left - kMoveAcrossLeftOfTheButton, (button.top + button.bottom) / 2 + kMoveAcrossBelowTheButton};
  const POINT below{body.x, (box.top + box.bottom) / 2};
  ASSERT_GT(below.y, button.bottom) << "the second track's row is not below the first";

  program.Drag(strip, body, below);
  ExpectMovedAcross(SavedWithKeys(program, saved), "the drag");

  program.PressKeys({VK_CONTROL, 'Z'});
  const ProjectSeen undone = SavedWithKeys(program, saved);
  EXPECT_EQ(MoveAcrossStarts(undone, 0), (std::vector<int64_t>{0, kMoveAcrossSecondToneAt})) << MoveAcrossDescribe(undone);
  EXPECT_EQ(MoveAcrossStarts(undone, 1), std::vector<int64_t>{kMoveAcrossThirdToneAt}) << MoveAcrossDescribe(undone);
  EXPECT_EQ(MoveAcrossTimes(undone, 0), MoveAcrossTimes(made, 0)) << MoveAcrossDescribe(undone);

  // The keypad's 2 moves the selected tone down a track.
  Sleep(GetDoubleClickTime() + kMoveAcrossAfterDoubleClickMs);
  program.Click(strip, body);
  program.PressKeys({VK_NUMPAD2});
  ExpectMovedAcross(SavedWithKeys(program, saved), "the keypad's 2");

  // Pressed again it moves the tone past the last audio track onto a new
  // one, its points along; that nudge joins the first: one Ctrl+Z undoes both.
  program.PressKeys({VK_NUMPAD2});
  const ProjectSeen further = SavedWithKeys(program, saved);
  ASSERT_EQ(further.trackCount, 3) << "no new track below the last: " << MoveAcrossDescribe(further);
  EXPECT_EQ(MoveAcrossStarts(further, 2), std::vector<int64_t>{0}) << MoveAcrossDescribe(further);
  EXPECT_EQ(MoveAcrossStarts(further, 1), std::vector<int64_t>{kMoveAcrossThirdToneAt}) << MoveAcrossDescribe(further);
  EXPECT_EQ(MoveAcrossStarts(further, 0), std::vector<int64_t>{0}) << MoveAcrossDescribe(further);
  EXPECT_EQ(MoveAcrossTimes(further, 2), (std::vector<int64_t>{0, kMoveAcrossHalf, 3 * kMoveAcrossHalf}))
      << MoveAcrossDescribe(further);
  EXPECT_TRUE(MoveAcrossTimes(further, 1).empty()) << "the first nudge's points stayed: " << MoveAcrossDescribe(further);
  program.PressKeys({VK_CONTROL, 'Z'});
  const ProjectSeen back = SavedWithKeys(program, saved);
  EXPECT_EQ(back.trackCount, 2) << MoveAcrossDescribe(back);
  EXPECT_EQ(MoveAcrossStarts(back, 0), (std::vector<int64_t>{0, kMoveAcrossSecondToneAt}))
      << "one Ctrl+Z did not take back both nudges: " << MoveAcrossDescribe(back);
  EXPECT_EQ(MoveAcrossTimes(back, 0), MoveAcrossTimes(made, 0)) << MoveAcrossDescribe(back);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The keypad's 2 pressed while the first tone is dragged carries the pointer
// down to the second track at the same height in it, and the release there
// drops the tone on it: the same project as the drag straight down.
TEST(MoveAcrossJourney, TheKeypadsTwoDuringADragCarriesThePointerToTheTrackBelow) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kMoveAcrossOpenLast, 0);
  StoreNumber(kMoveAcrossSnapping, 0);
  StoreNumber(kMoveAcrossAutoRipple, 1);
  StoreNumber(kMoveAcrossRippleMode, kMoveAcrossAffectedTracks);
  StoreNumber(kMoveAcrossLockPoints, 1);
  const std::wstring work = WorkFolder(L"move across keys");
  const std::wstring saved = work + L"across.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  ASSERT_EQ(MoveAcrossMakeTracks(saved), S_OK);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kMoveAcrossStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});
  RECT button{0, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program);
  RECT box{kMoveAcrossThirdTone, 0, 0, 0};
  ASSERT_STEP(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box), program);
  const POINT body{button.left - kMoveAcrossLeftOfTheButton, (button.top + button.bottom) / 2 + kMoveAcrossBelowTheButton};
  // The drag begins within the first track's row and the button stays down.
  const POINT held{body.x, body.y + kMoveAcrossWithinTheRow};
  program.Drag(strip, body, held, false);
  program.PressKeys({VK_NUMPAD2});
  POINT at{held};
  ASSERT_STEP(program.WaitUntil([&] {
                GetCursorPos(&at);
                ScreenToClient(strip, &at);
                return at.y != held.y;
              }),
              program)
      << "the keypad's 2 did not move the pointer";
  EXPECT_GT(at.y, box.top) << "the pointer did not reach the second track's row";
  EXPECT_EQ(at.x, held.x);
  program.LetGo(strip, at);
  ExpectMovedAcross(SavedWithKeys(program, saved), "the release after the keypad's 2");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// With Auto Ripple in its mode of all tracks, a drag of the first tone to
// the right within its track takes along every event after it, the second
// track's tone too; in the mode of the affected tracks the second track's
// tone comes along when it is grouped with the second tone (a follower), as
// the rest of its track would. The saved project holds all three moved by
// the same time.
TEST(MoveAcrossJourney, ADragInTheTrackTakesAlongTheEventsAfterItOnEveryTrackTheRippleReaches) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const struct {
    const char* name;
    DWORD mode;
    bool grouped;
  } cases[] = {
      {"the ripple of all tracks", kMoveAcrossAllTracks, false},
      {"the ripple of the affected tracks, the followers grouped", kMoveAcrossAffectedTracks, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const StoreSnapshot snapshot;
    StoreNumber(kMoveAcrossOpenLast, 0);
    StoreNumber(kMoveAcrossSnapping, 0);
    StoreNumber(kMoveAcrossAutoRipple, 1);
    StoreNumber(kMoveAcrossRippleMode, k.mode);
    const std::wstring work = WorkFolder(k.grouped ? L"move across grouped" : L"move across all");
    const std::wstring saved = work + L"across.tav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
    ASSERT_EQ(MoveAcrossMakeTracks(saved, k.grouped), S_OK);

    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    HWND strip = program.FindChild(kMoveAcrossStripClass);
    ASSERT_NE(strip, nullptr);
    program.PressKeys({VK_HOME});
    RECT button{0, 0, 0, 0};
    ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
                program);
    const POINT body{button.left - kMoveAcrossLeftOfTheButton,
                     (button.top + button.bottom) / 2 + kMoveAcrossBelowTheButton};
    program.Drag(strip, body, POINT{body.x + kMoveAcrossRightPixels, body.y});
    const ProjectSeen moved = SavedWithKeys(program, saved);
    const std::vector<int64_t> first = MoveAcrossStarts(moved, 0);
    ASSERT_EQ(first.size(), 2u) << MoveAcrossDescribe(moved);
    const int64_t delta = first[0];
    EXPECT_GT(delta, 0) << "the drag did not move the tone: " << MoveAcrossDescribe(moved);
    EXPECT_EQ(first[1], kMoveAcrossSecondToneAt + delta) << MoveAcrossDescribe(moved);
    EXPECT_EQ(MoveAcrossStarts(moved, 1), std::vector<int64_t>{kMoveAcrossThirdToneAt + delta})
        << "the other track's tone did not follow: " << MoveAcrossDescribe(moved);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace moveacross
}  // namespace journey
