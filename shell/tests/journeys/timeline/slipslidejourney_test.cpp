// Slipping and sliding a sound with the mouse, as the user does, with
// snapping off: Alt held while the tone's body is dragged 20 pixels left
// slips its content under the event: the saved project holds the event where
// it was, as long as it was, with its media starting later in it. Ctrl+Alt
// held while the body is dragged 20 pixels right slides it: the event starts
// later and keeps its length, and its media offset moves with its start (the
// content stays where it was on the timeline). One Ctrl+Z takes back each.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/helddrag.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tonedrag.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace slipslide {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kLeftOfTheButton = 30;  // the press on the tone's body, left of its FX button
constexpr int kBelowTheButton = 4;
constexpr int kDragPixels = 20;
constexpr DWORD kAfterDoubleClickMs = 100;

std::string Describe(const EventSeen& e) {
  return "[" + std::to_string(e.start) + " + " + std::to_string(e.length) + ", media from " +
         std::to_string(e.mediaOffset) + "]";
}

TEST(SlipSlideJourney, AltDragSlipsTheContentAndCtrlAltDragSlidesTheEventWithItsContentInPlace) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  const std::wstring saved = WorkFolder(L"slip slide") + L"slip.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProjectForDrag(saved));
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenToneForDrag(program, saved, &strip));

  const EventSeen made = SavedOneEvent(program, saved);
  ASSERT_GT(made.length, 0) << "the tone's project holds no single event";
  RECT button{0, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the tone shows no FX button";
  const POINT body{button.left - kLeftOfTheButton, (button.top + button.bottom) / 2 + kBelowTheButton};

  // Alt: the content slips left under the event.
  DragHolding(program, strip, {VK_MENU}, body, POINT{body.x - kDragPixels, body.y});
  const EventSeen slipped = SavedOneEvent(program, saved);
  EXPECT_EQ(slipped.start, made.start) << Describe(slipped);
  EXPECT_EQ(slipped.length, made.length) << Describe(slipped);
  EXPECT_GT(slipped.mediaOffset, made.mediaOffset) << "the slip left the media where it was: " << Describe(slipped);
  program.PressKeys({VK_CONTROL, 'Z'});
  const EventSeen unslipped = SavedOneEvent(program, saved);
  EXPECT_EQ(unslipped.mediaOffset, made.mediaOffset) << "Ctrl+Z after the slip: " << Describe(unslipped);

  // Ctrl+Alt: the event slides right, its content staying in place.
  Sleep(GetDoubleClickTime() + kAfterDoubleClickMs);
  DragHolding(program, strip, {VK_CONTROL, VK_MENU}, body, POINT{body.x + kDragPixels, body.y});
  const EventSeen slid = SavedOneEvent(program, saved);
  EXPECT_GT(slid.start, made.start) << "the slide did not move the event: " << Describe(slid);
  EXPECT_EQ(slid.length, made.length) << Describe(slid);
  EXPECT_EQ(slid.mediaOffset - made.mediaOffset, slid.start - made.start)
      << "the content did not stay in place: " << Describe(slid);
  program.PressKeys({VK_CONTROL, 'Z'});
  const EventSeen unslid = SavedOneEvent(program, saved);
  EXPECT_EQ(unslid.start, made.start) << "Ctrl+Z after the slide: " << Describe(unslid);
  EXPECT_EQ(unslid.mediaOffset, made.mediaOffset) << Describe(unslid);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace slipslide
}  // namespace journey
