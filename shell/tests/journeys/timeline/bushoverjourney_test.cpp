// The bus rows' headers under the mouse: with View > Audio Bus Tracks on, the
// pointer resting on the first audio bus row's mute button (no button held)
// draws a frame along the button's edge on screen while its inside stays as
// it was; the pointer moved away onto the tracks' empty part takes the frame
// away, and the button shows as it did before.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kBusHoverStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kBusHoverRowsShown[] = L"10663";  // View > Audio Bus Tracks
constexpr LONG kBusHoverFirstMute = 1;              // the bus rows' item: the first audio bus row's mute button
constexpr int kBusHoverAway = 60;                   // pixels right of the track list, in the event area


struct BusHoverSettings {
  BusHoverSettings() { StoreNumber(kBusHoverRowsShown, 1); }
  ~BusHoverSettings() { DeleteStored(kBusHoverRowsShown); }
};

// The button as the frame shows it (frame client coordinates of the strip's rectangle).
struct BusHoverLook {
  RECT part{};
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  // The pixels of the button's outer ring that differ from `other`'s.
  int EdgeDifferences(const BusHoverLook& other) const {
    int n = 0;
    for (int x = 0; x < width; ++x) n += (At(x, 0) != other.At(x, 0)) + (At(x, height - 1) != other.At(x, height - 1));
    for (int y = 1; y + 1 < height; ++y) n += (At(0, y) != other.At(0, y)) + (At(width - 1, y) != other.At(width - 1, y));
    return n;
  }
  bool InsideAs(const BusHoverLook& other) const {
    for (int y = 3; y + 3 < height; ++y)
      for (int x = 3; x + 3 < width; ++x)
        if (At(x, y) != other.At(x, y)) return false;
    return true;
  }
};

BusHoverLook BusHoverLookAt(RunningProgram& program, HWND strip, const RECT& button) {
  BusHoverLook look;
  POINT corners[2] = {{button.left, button.top}, {button.right, button.bottom}};
  MapWindowPoints(strip, program.Frame(), corners, 2);
  look.part = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  look.width = button.right - button.left;
  look.height = button.bottom - button.top;
  look.pixels = program.AskFramePart(look.part);
  if (look.pixels.size() != static_cast<size_t>(look.width * look.height)) look.pixels.clear();
  return look;
}

TEST(BusHoverJourney, TheBusHeaderButtonUnderThePointerShowsAFrameUntilThePointerLeaves) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const BusHoverSettings settings;
  RunningProgram program;
  // The image's new project is left unsaved at the end.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  HWND strip = program.FindChild(kBusHoverStripClass);
  ASSERT_NE(strip, nullptr);
  SetForegroundWindow(program.Frame());

  RECT mute{kBusHoverFirstMute, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &mute)) << "no audio bus row shown";
  ASSERT_GT(mute.right - mute.left, 8);
  ASSERT_GT(mute.bottom - mute.top, 8);
  const POINT away{mute.right + kBusHoverAway, mute.top - 40};
  const POINT on{(mute.left + mute.right) / 2, (mute.top + mute.bottom) / 2};

  program.MoveMouse(strip, away);
  BusHoverLook plain;
  ASSERT_STEP(program.WaitUntil([&] {
    plain = BusHoverLookAt(program, strip, mute);
    return !plain.pixels.empty();
  }), program) << "the frame's picture of the button";

  program.MoveMouse(strip, on);
  BusHoverLook framed;
  ASSERT_STEP(program.WaitUntil([&] {
    framed = BusHoverLookAt(program, strip, mute);
    return !framed.pixels.empty() && framed.EdgeDifferences(plain) > framed.width;
  }), program) << "no frame along the mute button's edge while the pointer rests on it";
  EXPECT_TRUE(framed.InsideAs(plain)) << "the frame covers the button's inside";

  program.MoveMouse(strip, away);
  BusHoverLook after;
  ASSERT_STEP(program.WaitUntil([&] {
    after = BusHoverLookAt(program, strip, mute);
    return !after.pixels.empty() && after.EdgeDifferences(plain) == 0 && after.InsideAs(plain);
  }), program) << "the frame stays after the pointer left the button";

  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
