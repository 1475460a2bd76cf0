// Split-trim with the mouse, as the user does it, with snapping off: Ctrl,
// Shift and Alt held while the tone's body is pressed split the tone there,
// and the way the pointer then goes decides which piece is trimmed. Dragged
// right, the right-hand piece loses its head: it starts later, ends where
// the tone ended and its media stays in place on the timeline. Dragged left
// past the tone's start, the left-hand piece loses its tail until it is
// empty and goes, the right-hand piece staying from the split. The
// split and the trim are one step: one Ctrl+Z gives the whole tone back.
// Ctrl+S shows each result in the saved project.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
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
namespace splittrim {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kLeftOfTheButton = 40;  // the press on the tone's body, left of its FX button
constexpr int kBelowTheButton = 4;
constexpr int kDragPixels = 20;
constexpr DWORD kAfterDoubleClickMs = 100;

// The tone's pieces as saved now, by start.
std::vector<EventSeen> SavedPieces(RunningProgram& program, const std::wstring& saved) {
  std::vector<EventSeen> pieces = SavedWithKeys(program, saved).events;
  std::sort(pieces.begin(), pieces.end(), [](const EventSeen& a, const EventSeen& b) { return a.start < b.start; });
  return pieces;
}

std::string Describe(const std::vector<EventSeen>& events) {
  std::string text;
  for (const EventSeen& e : events)
    text += " [" + std::to_string(e.start) + " + " + std::to_string(e.length) + ", media from " +
            std::to_string(e.mediaOffset) + "]";
  return text.empty() ? " none" : text;
}

TEST(SplitTrimJourney, CtrlShiftAltDragSplitsTheToneAndTrimsThePieceThePointerGoesIntoAsOneStep) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  const std::wstring saved = WorkFolder(L"split trim") + L"splittrim.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProjectForDrag(saved));
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenToneForDrag(program, saved, &strip));

  const std::vector<EventSeen> made = SavedPieces(program, saved);
  ASSERT_EQ(made.size(), 1u) << Describe(made);
  const EventSeen tone = made[0];
  const int64_t toneEnd = tone.start + tone.length;
  RECT button{0, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }),
              program)
      << "the tone shows no FX button";
  const POINT body{button.left - kLeftOfTheButton, (button.top + button.bottom) / 2 + kBelowTheButton};

  // One gesture: the drag by `pixels` (right when positive), the pieces it
  // left, then one Ctrl+Z that must give the whole tone back.
  auto splitTrim = [&](int pixels, std::vector<EventSeen>* pieces) {
    // Far enough from the last gesture's release not to make a double click of it.
    Sleep(GetDoubleClickTime() + kAfterDoubleClickMs);
    DragHolding(program, strip, {VK_CONTROL, VK_SHIFT, VK_MENU}, body, POINT{body.x + pixels, body.y});
    *pieces = SavedPieces(program, saved);
    ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program);
    const std::vector<EventSeen> undone = SavedPieces(program, saved);
    ASSERT_EQ(undone.size(), 1u) << "one Ctrl+Z did not give the whole tone back:" << Describe(undone);
    EXPECT_EQ(undone[0].start, tone.start) << Describe(undone);
    EXPECT_EQ(undone[0].length, tone.length) << Describe(undone);
  };
  auto expectInPlace = [&](const EventSeen& piece, const std::vector<EventSeen>& pieces) {
    EXPECT_EQ(piece.mediaOffset - tone.mediaOffset, piece.start - tone.start)
        << "a piece's media moved on the timeline:" << Describe(pieces);
  };

  // Right: the right-hand piece loses its head; the left-hand one ends at the split.
  std::vector<EventSeen> right;
  ASSERT_NO_FATAL_FAILURE(splitTrim(kDragPixels, &right));
  ASSERT_EQ(right.size(), 2u) << "the tone was not split:" << Describe(right);
  const int64_t splitAt = right[0].start + right[0].length;
  EXPECT_EQ(right[0].start, tone.start) << Describe(right);
  EXPECT_GT(right[1].start, splitAt) << "the right-hand piece kept its head:" << Describe(right);
  EXPECT_EQ(right[1].start + right[1].length, toneEnd) << Describe(right);
  expectInPlace(right[1], right);
  // The time of a pixel at this zoom, and the pixels from the press back to the tone's start.
  const double perPixel = static_cast<double>(right[1].start - splitAt) / kDragPixels;
  ASSERT_GT(perPixel, 0.0);
  const int toStart = static_cast<int>((splitAt - tone.start) / perPixel);

  // Left, past the tone's start: the emptied left-hand piece goes; the right-hand one stays from the split.
  std::vector<EventSeen> past;
  ASSERT_NO_FATAL_FAILURE(splitTrim(-(toStart + kDragPixels), &past));
  ASSERT_EQ(past.size(), 1u) << "the emptied piece stayed:" << Describe(past);
  EXPECT_EQ(past[0].start, splitAt) << Describe(past);
  EXPECT_EQ(past[0].start + past[0].length, toneEnd) << Describe(past);
  expectInPlace(past[0], past);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace splittrim
}  // namespace journey
