// Selecting events with the selection tool's box, as the user does: two
// sounds opened together lie one after the other on one track. The D key
// twice takes the selection tool (normal, envelope, selection); a press in
// the second sound dragged left into the first draws the box over both (a
// dotted line mixed onto the strip's pixels, gone when the button is let
// go), and on letting go both are selected (a click where the press was would have
// selected the second alone). Delete then takes both away, which Ctrl+S
// shows in the saved project. A box drawn with Ctrl held toggles the sounds
// it covers and gives back the selection of those it no longer covers.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace selectionband {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kBandStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kBandOpenLastProject[] = L"10004";
// A point of a sound's body: left of and below its FX button (at its right
// end), away from its edges and fade handles.
constexpr int kBandLeftOfTheButton = 30;
constexpr int kBandBelowTheButton = 4;
// The box's far corner goes a little lower than the press, so the box has a
// height (a flat box is never drawn), and stays in the row.
constexpr int kBandDown = 4;
// A box moved back over the second sound alone ends this far left of the press.
constexpr int kBandBackLeft = 10;
// The dotted pen marks at least one pixel in every few of its line.
constexpr int kBandDotsOf = 4;
constexpr uint32_t kBandRgb = 0xffffff;
constexpr int kFirstSound = 0;
constexpr int kSecondSound = 1;


std::vector<EventSeen> BandSavedSounds(RunningProgram& program, const std::wstring& saved) {
  std::vector<EventSeen> sounds;
  for (const EventSeen& e : SavedWithKeys(program, saved).events)
    if (e.trackType == QZTRACK_AUDIO) sounds.push_back(e);
  std::sort(sounds.begin(), sounds.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  return sounds;
}

std::string BandDescribe(const std::vector<EventSeen>& events) {
  std::string text;
  for (const EventSeen& e : events)
    text += " [track " + std::to_string(e.trackIndex) + ": " + std::to_string(e.start) + " + " +
            std::to_string(e.length) + "]";
  return text.empty() ? " none" : text;
}

// What the box's line changed in a row of pixels: how many it mixed its pen
// onto (held ^ released is the pen there) and how many changed otherwise.
struct BandLine {
  uint32_t pen = 0;
  int mixed = 0;
  int otherMixes = 0;
};

BandLine BandLineBetween(const std::vector<uint32_t>& held, const std::vector<uint32_t>& released) {
  BandLine line;
  for (size_t i = 0; i < held.size() && i < released.size(); ++i) {
    const uint32_t mix = (held[i] ^ released[i]) & kBandRgb;
    if (!mix) continue;
    if (!line.mixed) line.pen = mix;
    if (mix == line.pen) ++line.mixed;
    else ++line.otherMixes;
  }
  return line;
}

// The body point of the project's n-th event (its FX button must show).
bool BandBodyOf(RunningProgram& program, HWND strip, int item, POINT* body) {
  RECT button{item, 0, 0, 0};
  if (!program.WaitUntil([&] {
        button = RECT{item, 0, 0, 0};
        return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button);
      }))
    return false;
  *body = POINT{button.left - kBandLeftOfTheButton, (button.top + button.bottom) / 2 + kBandBelowTheButton};
  return true;
}

// The program on a project of two sounds one after the other on one track,
// the view at its start: its strip, the sounds as saved and their body points.
struct BandSounds {
  HWND strip = nullptr;
  std::vector<EventSeen> made;
  POINT first{0, 0};
  POINT second{0, 0};
};

void BandStartOn(RunningProgram& program, const std::wstring& saved, BandSounds* sounds) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  sounds->strip = program.FindChild(kBandStripClass);
  ASSERT_NE(sounds->strip, nullptr);
  program.PressKeys({VK_HOME});
  sounds->made = BandSavedSounds(program, saved);
  ASSERT_EQ(sounds->made.size(), 2u) << BandDescribe(sounds->made);
  ASSERT_EQ(sounds->made[0].trackIndex, sounds->made[1].trackIndex)
      << "the two sounds are not on one track:" << BandDescribe(sounds->made);
  ASSERT_STEP(BandBodyOf(program, sounds->strip, kFirstSound, &sounds->first), program)
      << "the first sound shows no FX button";
  ASSERT_STEP(BandBodyOf(program, sounds->strip, kSecondSound, &sounds->second), program)
      << "the second sound shows no FX button";
  ASSERT_GT(sounds->second.x, sounds->first.x);
}

TEST(SelectionBandJourney, TheSelectionToolsBoxSelectsEveryEventItCrossesAndDeleteTakesThemAway) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kBandOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"selectionband");
  const std::wstring saved = work + L"selectionband.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(
      Quoted(MediaFolder() + L"tone.wav") + L" " + Quoted(MediaFolder() + L"tones48.wav"), saved));
  RunningProgram program;
  BandSounds sounds;
  ASSERT_NO_FATAL_FAILURE(BandStartOn(program, saved, &sounds));
  HWND strip = sounds.strip;
  const std::vector<EventSeen>& made = sounds.made;
  const POINT first = sounds.first, second = sounds.second;

  // The box from the second sound into the first selects both. A click on
  // the first gives the strip the keys (and selects the first alone).
  program.Click(strip, first);
  program.PressKeys({'D'});
  program.PressKeys({'D'});
  // While the button is down the box's top edge is a dotted line mixed onto
  // the strip (XOR with the band's pen); letting go takes it away again and
  // leaves the strip's own painting.
  const POINT corner{first.x, first.y + kBandDown};
  program.Drag(strip, second, corner, /*letGo=*/false);
  RECT edge{first.x + 1, second.y, second.x - 1, second.y + 1};
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&edge), 2);
  std::vector<uint32_t> held;
  ASSERT_STEP(program.WaitUntil([&] {
                const std::vector<uint32_t> before = program.AskFramePart(edge);
                held = program.AskFramePart(edge);
                return !held.empty() && held == before;
              }),
              program)
      << "the strip's pixels under the box did not settle";
  program.LetGo(strip, corner);
  std::vector<uint32_t> released;
  ASSERT_STEP(program.WaitUntil([&] {
                released = program.AskFramePart(edge);
                return released.size() == held.size() && released != held;
              }),
              program)
      << "letting go did not take the box's line away";
  const BandLine line = BandLineBetween(held, released);
  EXPECT_GE(line.mixed * kBandDotsOf, static_cast<int>(held.size()))
      << "the box's top edge is not a dotted line over the row: " << line.mixed << " of " << held.size();
  EXPECT_EQ(line.otherMixes, 0) << "the line is not one pen mixed onto the strip";
  EXPECT_NE(line.pen, 0u);
  program.PressKeys({VK_DELETE});
  const std::vector<EventSeen> boxed = BandSavedSounds(program, saved);
  EXPECT_TRUE(boxed.empty()) << "the box did not select both sounds; left:" << BandDescribe(boxed);
  ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program);
  ASSERT_EQ(BandSavedSounds(program, saved).size(), 2u) << "Ctrl+Z did not bring the sounds back";

  // A click of the selection tool where the box began selects the second
  // sound alone: Delete leaves the first.
  program.Click(strip, second);
  program.PressKeys({VK_DELETE});
  const std::vector<EventSeen> clicked = BandSavedSounds(program, saved);
  ASSERT_EQ(clicked.size(), 1u) << "a click of the selection tool:" << BandDescribe(clicked);
  EXPECT_EQ(clicked[0].start, made[0].start) << BandDescribe(clicked);

  program.PressKeys({VK_CONTROL, 'D'});  // back to the normal tool
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A box drawn with Ctrl held over sounds the plain box selected toggles
// them: over both it leaves neither selected (Delete takes nothing); moved
// back over the second alone before letting go, the first is selected
// again and only the second is toggled (Delete takes the first). A Ctrl
// click would have toggled the second alone in both cases.
TEST(SelectionBandJourney, ACtrlBoxTogglesTheSoundsItCoversAndGivesBackThoseItLeaves) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring saved = WorkFolder(L"selectionbandctrl") + L"selectionband.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(
      Quoted(MediaFolder() + L"tone.wav") + L" " + Quoted(MediaFolder() + L"tones48.wav"), saved));
  const struct {
    const char* name;
    bool backOverTheSecond;  // let go over the second sound alone
    std::vector<int> left;   // the sounds Delete leaves, by their order
  } cases[] = {
      {"over both", false, {kFirstSound, kSecondSound}},
      {"moved back over the second", true, {kSecondSound}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const StoreSnapshot snapshot;
    StoreNumber(kBandOpenLastProject, 0);
    RunningProgram program;
    BandSounds sounds;
    ASSERT_NO_FATAL_FAILURE(BandStartOn(program, saved, &sounds));
    HWND strip = sounds.strip;
    const std::vector<EventSeen>& made = sounds.made;
    const POINT first = sounds.first, second = sounds.second;
    program.Click(strip, first);
    program.PressKeys({'D'});
    program.PressKeys({'D'});
    const POINT corner{first.x, first.y + kBandDown};
    program.Drag(strip, second, corner);  // both selected

    const INPUT ctrlDown = KeyInput(VK_CONTROL, false);
    const INPUT ctrlUp = KeyInput(VK_CONTROL, true);
    SendInput(1, const_cast<INPUT*>(&ctrlDown), sizeof(INPUT));
    program.Drag(strip, second, corner, /*letGo=*/false);
    const POINT back{second.x - kBandBackLeft, second.y + kBandDown};
    if (k.backOverTheSecond) program.MoveMouse(strip, back);
    program.LetGo(strip, k.backOverTheSecond ? back : corner);
    SendInput(1, const_cast<INPUT*>(&ctrlUp), sizeof(INPUT));
    program.PressKeys({VK_DELETE});
    const std::vector<EventSeen> seen = BandSavedSounds(program, saved);
    ASSERT_EQ(seen.size(), k.left.size()) << "left:" << BandDescribe(seen);
    for (size_t i = 0; i < seen.size(); ++i)
      EXPECT_EQ(seen[i].start, made[k.left[i]].start) << "left:" << BandDescribe(seen);
    program.PressKeys({VK_CONTROL, 'D'});
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace selectionband
}  // namespace journey
