// The ways an event drag ends besides a move, as the user makes them: a
// right-button drag of a tone straight down onto the next track and Copy
// Here from its menu leaves the tone where it was and puts a copy below; the
// same drag along its own track onto the track's second tone and Shuffle
// Events puts the tone after the second, which closes up to where the first
// began; a left drag with Ctrl held copies the tone on its own track and
// leaves it where it was. Each result is read in the saved project, and one
// Ctrl+Z gives the first project back.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tonetracks.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace eventdropmenu {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kDropMenuStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kDropMenuSnapping[] = L"10192";    // Options > Enable Snapping
constexpr wchar_t kDropMenuAutoRipple[] = L"10626";  // the Auto Ripple button
constexpr wchar_t kDropMenuOpenLast[] = L"10004";
constexpr int64_t kDropMenuToneLength = 2 * kSecond;  // tone.wav
constexpr int64_t kDropMenuSecondAt = 3 * kSecond;    // the first track's second tone
constexpr int64_t kDropMenuBelowAt = 6 * kSecond;     // the second track's tone
constexpr int kDropMenuFirstTone = 0;   // the event area's items: the tones' FX buttons
constexpr int kDropMenuSecondTone = 1;
constexpr int kDropMenuBelowTone = 2;
constexpr int kDropMenuLeftOfTheButton = 30;  // a press on a tone's body, left of its FX button
constexpr int kDropMenuBelowTheButton = 4;
constexpr int kDropMenuIntoTheSecond = 10;    // pixels past the second tone's body point
constexpr int kDropMenuCopyPixels = 40;       // the Ctrl drag's distance along the track
constexpr DWORD kDropMenuAfterDoubleClickMs = 100;


// Two tracks of the tone: at 0 and at 3 s on the first, at 6 s on the second;
// none selected.
HRESULT DropMenuMakeTracks(const std::wstring& path) { return MakeToneTracksIn(path, kDropMenuSecondAt, kDropMenuBelowAt); }

// The starts of a track's events, in time order.
std::vector<int64_t> DropMenuStarts(const ProjectSeen& seen, int track) {
  std::vector<int64_t> starts;
  for (const EventSeen& e : seen.events)
    if (e.trackIndex == track) starts.push_back(e.start);
  std::sort(starts.begin(), starts.end());
  return starts;
}

std::string DropMenuDescribe(const ProjectSeen& seen) {
  std::string text;
  for (const EventSeen& e : seen.events)
    text += "[track " + std::to_string(e.trackIndex) + " at " + std::to_string(e.start) + "] ";
  return text;
}

// Where the drags press and let go, in the strip's client area.
struct DropMenuPoints {
  POINT first;   // the first tone's body
  POINT second;  // inside the second tone, on the first track
  POINT below;   // the second track's row, under the first tone
};

// How one case ends its drag, and what the saved project must hold then.
struct DropMenuCase {
  const char* name;
  std::function<void(RunningProgram&, HWND strip, const DropMenuPoints&)> drag;
  std::vector<int64_t> firstTrack;  // empty: checked by `copiedInPlace`
  std::vector<int64_t> secondTrack;
  bool copiedInPlace;  // the first track holds its two tones and a copy between
};

// A right-button drag between two points, then an item of the drop menu by its letter.
std::function<void(RunningProgram&, HWND, const DropMenuPoints&)> RightDragThen(POINT DropMenuPoints::*to, WORD letter) {
  return [to, letter](RunningProgram& program, HWND strip, const DropMenuPoints& at) {
    program.RightDrag(strip, at.first, at.*to);
    ASSERT_STEP(program.WaitUntil([] { return PopupMenuUp(); }), program) << "the drag's drop menu did not come";
    program.PressKeysHere({letter});
    ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program) << "the item did not close the menu";
  };
}

void CtrlDragAlong(RunningProgram& program, HWND strip, const DropMenuPoints& at) {
  INPUT ctrl = KeyInput(VK_CONTROL, false);
  SendInput(1, &ctrl, sizeof(INPUT));
  program.Drag(strip, at.first, POINT{at.first.x + kDropMenuCopyPixels, at.first.y});
  ctrl = KeyInput(VK_CONTROL, true);
  SendInput(1, &ctrl, sizeof(INPUT));
}

TEST(EventDropMenuJourney, CopyHereShuffleEventsAndTheCtrlDragEndTheDragAsTheyName) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kDropMenuOpenLast, 0);
  StoreNumber(kDropMenuSnapping, 0);
  StoreNumber(kDropMenuAutoRipple, 0);
  const std::wstring work = WorkFolder(L"event drop menu");
  const std::wstring saved = work + L"drops.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  ASSERT_EQ(DropMenuMakeTracks(saved), S_OK);
  const ProjectSeen made = ReadProject(saved);
  ASSERT_EQ(DropMenuStarts(made, 0), (std::vector<int64_t>{0, kDropMenuSecondAt})) << DropMenuDescribe(made);
  ASSERT_EQ(DropMenuStarts(made, 1), std::vector<int64_t>{kDropMenuBelowAt}) << DropMenuDescribe(made);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kDropMenuStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});
  RECT buttons[3]{};
  for (int item : {kDropMenuFirstTone, kDropMenuSecondTone, kDropMenuBelowTone}) {
    buttons[item].left = item;
    ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &buttons[item]); }),
                program)
        << "tone " << item << " shows no FX button";
  }
  auto body = [](const RECT& button) {
    return POINT{button.left - kDropMenuLeftOfTheButton, (button.top + button.bottom) / 2 + kDropMenuBelowTheButton};
  };
  const DropMenuPoints at{body(buttons[kDropMenuFirstTone]),
                          POINT{body(buttons[kDropMenuSecondTone]).x + kDropMenuIntoTheSecond, body(buttons[0]).y},
                          POINT{body(buttons[kDropMenuFirstTone]).x, body(buttons[kDropMenuBelowTone]).y}};
  ASSERT_GT(at.below.y, buttons[kDropMenuFirstTone].bottom) << "the second track's row is not below the first";

  const DropMenuCase cases[] = {
      {"Copy Here onto the track below", RightDragThen(&DropMenuPoints::below, 'C'),
       {0, kDropMenuSecondAt}, {0, kDropMenuBelowAt}, false},
      {"Shuffle Events onto the second tone", RightDragThen(&DropMenuPoints::second, 'S'),
       {kDropMenuSecondAt - kDropMenuToneLength, kDropMenuSecondAt}, {kDropMenuBelowAt}, false},
      {"a Ctrl drag along the track", CtrlDragAlong, {}, {kDropMenuBelowAt}, true},
  };
  for (const DropMenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sleep(GetDoubleClickTime() + kDropMenuAfterDoubleClickMs);
    program.Click(strip, at.first);
    ASSERT_NO_FATAL_FAILURE(c.drag(program, strip, at));
    const ProjectSeen done = SavedWithKeys(program, saved);
    const std::vector<int64_t> first = DropMenuStarts(done, 0);
    if (c.copiedInPlace) {
      ASSERT_EQ(first.size(), 3u) << "no copy: " << DropMenuDescribe(done);
      EXPECT_EQ(first.front(), 0) << "the dragged tone moved: " << DropMenuDescribe(done);
      EXPECT_GT(first[1], 0) << DropMenuDescribe(done);
      EXPECT_EQ(first.back(), kDropMenuSecondAt) << DropMenuDescribe(done);
    } else {
      EXPECT_EQ(first, c.firstTrack) << DropMenuDescribe(done);
    }
    EXPECT_EQ(DropMenuStarts(done, 1), c.secondTrack) << DropMenuDescribe(done);
    EXPECT_EQ(done.trackCount, 2) << DropMenuDescribe(done);

    ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
    const ProjectSeen undone = SavedWithKeys(program, saved);
    EXPECT_EQ(DropMenuStarts(undone, 0), DropMenuStarts(made, 0)) << "Ctrl+Z: " << DropMenuDescribe(undone);
    EXPECT_EQ(DropMenuStarts(undone, 1), DropMenuStarts(made, 1)) << "Ctrl+Z: " << DropMenuDescribe(undone);
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(saved.c_str());
}

}  // namespace
}  // namespace eventdropmenu
}  // namespace journey
