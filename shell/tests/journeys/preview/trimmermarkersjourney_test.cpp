// The Trimmer's markers over its rows: a WAV file dropped on the Trimmer, a
// click in the strip and M put a marker there, and once the cursor has moved
// away the screen shows the marker's line across the media's rows, drawn as
// the marker bar draws its lines, while snapping to markers is on. Shift+F8
// (Options > Snap to Markers) typed in the strip takes the line off the rows
// and typed again brings it back. A region made there (a selection dragged
// in the strip, then R) and right-clicked gives its menu, whose Create
// Subclip puts a subclip of the region in Project Media at once, a step that
// Edit > Undo takes back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kSnapToMarkersValue[] = L"10193";
constexpr int kIntoLabelsRow = 3;                 // pixels below the flag's top

// Snapping to markers as a new user has it (on), before and after.
struct SnapToMarkersForgotten {
  SnapToMarkersForgotten() { DeleteStored(kSnapToMarkersValue); }
  ~SnapToMarkersForgotten() { DeleteStored(kSnapToMarkersValue); }
};

TEST(TrimmerMarkersJourney, TheMarkersLineLiesOverTheRowsWhileSnappingToMarkersIsOn) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const SnapToMarkersForgotten forgotten;
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, WorkFolder(L"TrimmerMarkers"), L"tone.wav", &strip));

  RECT r{};
  GetClientRect(strip, &r);
  const POINT marker{r.right / 2, r.bottom / 2};
  program.Click(strip, marker);
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeysHere({'M'});
  // The cursor moves away, so that its line does not cover the marker's.
  program.Click(strip, POINT{r.right / 4, marker.y});
  ASSERT_STEP(program.WaitUntil(
                  [&] { return TrimmerMarkerPixelsAt(program, strip, marker) >= kTrimmerMarkerLinePixels; }),
              program)
      << "no marker line over the rows where M put the marker: " << TrimmerMarkerPixelsAt(program, strip, marker)
      << " pixels of its colour";

  program.PressKeysHere({VK_SHIFT, VK_F8});  // Options > Snap to Markers, off
  ASSERT_STEP(program.WaitUntil([&] { return TrimmerMarkerPixelsAt(program, strip, marker) == 0; }), program)
      << "the marker's line stayed over the rows with snapping to markers off";
  program.PressKeysHere({VK_SHIFT, VK_F8});  // and on again
  ASSERT_STEP(program.WaitUntil(
                  [&] { return TrimmerMarkerPixelsAt(program, strip, marker) >= kTrimmerMarkerLinePixels; }),
              program)
      << "the marker's line did not come back with snapping to markers on";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(TrimmerMarkersJourney, CreateSubclipOfARegionsMenuPutsTheSubclipInProjectMediaAsAStep) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, WorkFolder(L"TrimmerSubclip"), L"tone.wav", &strip));
  HWND pool = PoolList(program);
  ASSERT_NE(pool, nullptr) << "no Project Media window";

  // A selection dragged over the middle of the strip, then R: a region.
  RECT r{};
  GetClientRect(strip, &r);
  RECT flag{};
  ASSERT_TRUE(MakeTrimmerRegion(program, strip, r.right / 3, r.right / 2, &flag))
      << "R made no region in the Trimmer's marker bar";
  // On the flag's labels row: under it the bar's loop strip takes the clicks
  // within the loop region.
  const POINT at{flag.left + 2, flag.top + kIntoLabelsRow};
  // (A file shown in the Trimmer is not the project's until a subclip or an add takes it there.)
  const LRESULT before = SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0);
  ASSERT_STEP(program.WaitUntil([&] {
    if (PopupMenuUp()) return true;
    program.RightClick(strip, at);
    return program.WaitUntil(PopupMenuUp, 3000);
  }),
              program)
      << "no menu on the region's flag";
  TapKeys({'C'});  // Create Sub&clip
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0) > before; }), program)
      << "no subclip in Project Media: " << SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0) << " items, " << before
      << " before";
  // Undo takes the subclip out again (the file it was cut from stays with the project).
  const LRESULT made = SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0) == made - 1; }), program)
      << "Undo left the subclip in Project Media: " << SendMessageW(pool, LVM_GETITEMCOUNT, 0, 0) << " items, "
      << made << " with it";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
