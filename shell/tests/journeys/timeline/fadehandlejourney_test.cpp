// An event's fade handle, gain line and fade curve as the user works them
// with the mouse: a sound opened alone lies at 0, and Ctrl+Up zooms in on
// it to the key's fixed scale. Its fade-in handle (the
// top corner at its start) dragged right gives it a fade-in as long as the
// drag, and never a gain; Ctrl+Z takes the fade away. Its gain line (the
// top edge at unity) dragged down halfway lowers the gain to where the
// pointer was let go. A right click on the fade-in's edge (dragged again)
// offers its curves, and the third, Slow, chosen with the keys, becomes the
// fade-in's curve. Ctrl+S shows each result in the saved project. Snapping
// is off so the times are the pointer's.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace fadehandle {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kFadeHandleStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kFadeHandleOpenLastProject[] = L"10004";
constexpr wchar_t kFadeHandleSnapping[] = L"10192";  // Options > Enable Snapping
// The event-area item of the first event's box (the fade handles' box).
constexpr LONG kFadeHandleFirstEventBox = 0x20000;
// The fade-in handle: just inside the event's start, just below its top.
constexpr int kFadeHandleInside = 1;
constexpr int kFadeHandleBelowTop = 2;
// How far the fade-in handle is dragged, in pixels.
constexpr int kFadeHandleDrag = 60;
// The press on the gain line at unity: a pixel below the box's top, away
// from both ends.
constexpr int kFadeHandleOnTheLine = 1;
// The gain line maps the box's rows from top (unity) to bottom - 2 (silence).
constexpr int kFadeHandleSilentRow = 2;
constexpr double kFadeHandleFrameRate = 30000.0 / 1001.0;  // the new project's frames a second
constexpr double kFadeHandleGainSlack = 0.02;
constexpr int kFadeHandleSlowCurve = -2;
constexpr int kFadeHandleSlowItem = 3;  // Fast, Linear, Slow, Smooth, Sharp
// The time a pixel shows after Ctrl+Up from a wide view.
constexpr double kFadeHandleZoomedPixel = 58049.0;


// The project's one sound as saved now (Ctrl+S).
EventSeen FadeHandleSound(RunningProgram& program, const std::wstring& saved) {
  const ProjectSeen project = SavedWithKeys(program, saved);
  for (const EventSeen& e : project.events)
    if (e.trackType == QZTRACK_AUDIO) return e;
  return EventSeen{};
}

TEST(FadeHandleJourney, TheFadeHandleGainLineAndCurveMenuChangeTheSavedSoundAsDragged) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kFadeHandleOpenLastProject, 0);
  StoreNumber(kFadeHandleSnapping, 0);
  const std::wstring work = WorkFolder(L"fadehandle");
  const std::wstring saved = work + L"fadehandle.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kFadeHandleStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});

  const EventSeen made = FadeHandleSound(program, saved);
  ASSERT_GT(made.length, 0) << "no sound in the project";
  ASSERT_EQ(made.start, 0);
  ASSERT_EQ(made.fadeIn, 0);
  RECT box{kFadeHandleFirstEventBox, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] {
                box = RECT{kFadeHandleFirstEventBox, 0, 0, 0};
                return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box);
              }),
              program)
      << "the sound's box is not shown";
  // Ctrl+Up zooms in around the cursor (at 0) to a fixed scale of time a
  // pixel, where the sound is wide enough for the drags.
  const LONG wideBoxRight = box.right;
  program.PressKeys({VK_CONTROL, VK_UP});
  ASSERT_STEP(program.WaitUntil([&] {
                box = RECT{kFadeHandleFirstEventBox, 0, 0, 0};
                return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &box) && box.right != wideBoxRight;
              }),
              program)
      << "Ctrl+Up did not zoom in";
  EXPECT_NEAR(static_cast<double>(box.right - box.left), static_cast<double>(made.length) / kFadeHandleZoomedPixel, 2.0)
      << "Ctrl+Up did not zoom to its scale";
  ASSERT_GT(box.right - box.left, 4 * kFadeHandleDrag) << "the sound is too narrow on the screen";
  const double pixel = static_cast<double>(made.length) / (box.right - box.left);
  const double frame = kSecond / kFadeHandleFrameRate;

  // The fade-in handle dragged right.
  const POINT handle{box.left + kFadeHandleInside, box.top + kFadeHandleBelowTop};
  const POINT dragged{handle.x + kFadeHandleDrag, handle.y};
  program.Drag(strip, handle, dragged);
  const EventSeen faded = FadeHandleSound(program, saved);
  EXPECT_NEAR(static_cast<double>(faded.fadeIn), kFadeHandleDrag * pixel, 2 * pixel + frame)
      << "the fade-in is not as long as the drag";
  EXPECT_EQ(faded.fadeOut, 0);
  EXPECT_FLOAT_EQ(faded.gain, 1.0f) << "a fade drag changed the gain";
  EXPECT_EQ(faded.start, made.start);
  EXPECT_EQ(faded.length, made.length);
  program.PressKeys({VK_CONTROL, 'Z'});
  EXPECT_EQ(FadeHandleSound(program, saved).fadeIn, 0) << "Ctrl+Z did not take the fade-in away";

  // The gain line dragged down halfway.
  const int middleX = (box.left + box.right) / 2;
  const int middleY = (box.top + box.bottom) / 2;
  program.Drag(strip, POINT{middleX, box.top + kFadeHandleOnTheLine}, POINT{middleX, middleY});
  const double wantGain = static_cast<double>(box.bottom - kFadeHandleSilentRow - middleY) /
                          (box.bottom - box.top - kFadeHandleSilentRow);
  const EventSeen lowered = FadeHandleSound(program, saved);
  EXPECT_NEAR(lowered.gain, wantGain, kFadeHandleGainSlack) << "the gain is not where the line was let go";
  EXPECT_EQ(lowered.fadeIn, 0) << "a gain drag changed the fade";

  // The fade-in again, and its curve menu: Slow.
  program.Drag(strip, handle, dragged);
  const int64_t fadeIn = FadeHandleSound(program, saved).fadeIn;
  ASSERT_GT(fadeIn, 0) << "the second fade-in drag made no fade";
  // The right click on the fade-in's edge (where it ends), below the top.
  const int fadeEndX = box.left + static_cast<int>(std::lround(static_cast<double>(fadeIn) / pixel));
  ASSERT_TRUE(OpenRightClickMenu(program, strip, POINT{fadeEndX, (box.top + middleY) / 2}));
  std::vector<WORD> keys(kFadeHandleSlowItem, VK_DOWN);
  keys.push_back(VK_RETURN);
  TapKeys(keys);
  ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program) << "the curve menu stayed open";
  const EventSeen curved = FadeHandleSound(program, saved);
  EXPECT_EQ(curved.fadeInCurve, kFadeHandleSlowCurve) << "the chosen curve is not the fade-in's";
  EXPECT_EQ(curved.fadeOutCurve, made.fadeOutCurve) << "the fade-out's curve changed";
  EXPECT_GT(curved.fadeIn, 0);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace fadehandle
}  // namespace journey
