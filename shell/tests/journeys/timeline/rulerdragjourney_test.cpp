// Dragging the time ruler's cursor handle as the kept drag mode says, in
// tavro.exe: with snapping to markers on, the user puts a marker with the M
// key, moves the cursor left of it and drags the handle to a few pixels past
// the marker. Where the drag mode kept in the settings (metric 10732) is
// "move with snapping", or none is kept, the cursor lands on the marker; where
// it is "move with a scrub preview", it lands where the handle was let go,
// and the program closed keeps that mode.
// The cursor's time is read from the timeline's cursor box (Ctrl+G).
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cwchar>
#include <string>

#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kRulerDragMode[] = L"10732";
constexpr wchar_t kRulerDragSnapping[] = L"10192";         // snapping enabled
constexpr wchar_t kRulerDragSnapToGrid[] = L"10062";
constexpr wchar_t kRulerDragSnapToMarkers[] = L"10193";
constexpr wchar_t kRulerDragListWidth[] = L"10079";
constexpr wchar_t kRulerDragOpenLastProject[] = L"10004";
constexpr wchar_t kRulerDragLastProject[] = L"10006";
constexpr wchar_t kRulerDragStoredPlacements[] = L"101";
constexpr wchar_t kRulerDragTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr DWORD kModeMoveWithSnapping = 0;
constexpr DWORD kModeMoveWithPreview = 1;
constexpr int kPastTheMarker = 4;        // pixels: inside the snap width (7)
constexpr double kFrameRate = 30.0;      // the cursor box's frames (time and frames at 29.97)
constexpr double kLeastFramesPast = 2.0;  // the let-go point must lie this far past the marker

// A first run's layout and project, snapping to markers only, and the drag
// mode of the case (none kept when `mode` is negative).
struct RulerDragSettings {
  explicit RulerDragSettings(long mode) {
    Forget();
    StoreNumber(kRulerDragOpenLastProject, 0);
    StoreNumber(kRulerDragSnapping, 1);
    StoreNumber(kRulerDragSnapToGrid, 0);
    StoreNumber(kRulerDragSnapToMarkers, 1);
    if (mode >= 0) StoreNumber(kRulerDragMode, static_cast<DWORD>(mode));
  }
  ~RulerDragSettings() {
    Forget();
    DeleteStored(kRulerDragOpenLastProject);
  }
  static void Forget() {
    for (const wchar_t* name : {kRulerDragMode, kRulerDragSnapping, kRulerDragSnapToGrid, kRulerDragSnapToMarkers,
                                kRulerDragListWidth, kRulerDragLastProject, kRulerDragStoredPlacements})
      DeleteStored(name);
  }
};

struct DragSeen {
  double marker = -1;  // seconds
  double letGo = -1;   // where the handle was let go
  double cursor = -1;  // where the cursor landed
};

// The run of one case: the marker, the cursor left of it and the drag of the handle.
void DragPastAMarker(DragSeen* seen) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kRulerDragTrackViewClass);
  ASSERT_NE(strip, nullptr);
  RECT ruler{};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneRuler, &ruler); }), program)
      << "the ruler gives no place to press";
  const int rulerY = ruler.top;
  RECT client{};
  GetClientRect(strip, &client);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  // Clicks in the empty event area, right of the track list: the first puts
  // the marker's place, the second the cursor left of it.
  const int y = (client.top + client.bottom) / 2;
  const int xMarker = client.right * 3 / 4, xStart = client.right / 2;
  program.Click(strip, POINT{xMarker, y});
  seen->marker = CursorBoxSeconds(program, strip, kFrameRate);
  program.PressKeys({'M'});
  program.Click(strip, POINT{xStart, y});
  const double start = CursorBoxSeconds(program, strip, kFrameRate);
  ASSERT_GT(seen->marker, start) << "the clicks did not move the cursor: " << start << ", " << seen->marker;
  ASSERT_GE(start, 0);
  const double perSecond = (xMarker - xStart) / (seen->marker - start);
  seen->letGo = seen->marker + kPastTheMarker / perSecond;
  ASSERT_GE((seen->letGo - seen->marker) * kFrameRate, kLeastFramesPast)
      << "the view is too far zoomed out to tell: " << perSecond << " pixels a second";
  program.Drag(strip, POINT{xStart, rulerY}, POINT{xMarker + kPastTheMarker, rulerY});
  seen->cursor = CursorBoxSeconds(program, strip, kFrameRate);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(RulerDragJourney, APlainDragOfTheHandleMovesTheCursorAsTheKeptDragModeSays) {
  struct Case {
    const char* what;
    long mode;  // kept in the settings; -1 none
    bool snaps;
  };
  const Case cases[] = {
      {"no mode kept: move with snapping", -1, true},
      {"move with snapping kept", kModeMoveWithSnapping, true},
      {"move with a scrub preview kept", kModeMoveWithPreview, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RulerDragSettings settings(c.mode);
    DragSeen seen;
    DragPastAMarker(&seen);
    if (HasFatalFailure()) return;
    if (c.snaps) {
      EXPECT_NEAR(seen.cursor, seen.marker, 0.5 / kFrameRate) << "let go at " << seen.letGo;
    } else {
      EXPECT_GE(std::fabs(seen.cursor - seen.marker), 1.0 / kFrameRate) << "the cursor snapped to the marker";
      EXPECT_NEAR(seen.cursor, seen.letGo, 1.5 / kFrameRate) << "marker at " << seen.marker;
    }
    // The store keeps a mode other than the default through the run (the default is not written).
    if (c.mode > kModeMoveWithSnapping)
      EXPECT_EQ(StoredNumber(kRulerDragMode), c.mode) << "the program did not keep the drag mode";
  }
}

}  // namespace
}  // namespace journey
