// The Trimmer's markers over its rows: a WAV file dropped on the Trimmer, a
// click in the strip and M put a marker there, and once the cursor has moved
// away the screen shows the marker's line across the media's rows, drawn as
// the marker bar draws its lines, while snapping to markers is on. Shift+F8
// (Options > Snap to Markers) typed in the strip takes the line off the rows
// and typed again brings it back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrimmerMarkersApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kSnapToMarkersValue[] = L"10193";
constexpr WPARAM kTrimmerMarkersViewTrimmer = 32220;  // View > Trimmer
constexpr wchar_t kTrimmerMarkersPaneClass[] = L"Tavro.Class.Trimmer";
constexpr wchar_t kTrimmerMarkersStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kTrimmerMarkersHistoryCombo = 1210;
constexpr uint32_t kMarkerLineColour = 0xFF8C00;  // the marker bar's marker pen, 0x00RRGGBB
constexpr int kLookAside = 4;                     // pixels either side of the click: the marker sits on a frame
constexpr int kLookAbove = 10;                    // rows of the look above and below the click
constexpr int kLeastLinePixels = 6;               // a dotted line shows every other pixel

void TrimmerMarkersDeleteStored(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kTrimmerMarkersApplicationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

// Snapping to markers as a new user has it (on), before and after.
struct SnapToMarkersForgotten {
  SnapToMarkersForgotten() { TrimmerMarkersDeleteStored(kSnapToMarkersValue); }
  ~SnapToMarkersForgotten() { TrimmerMarkersDeleteStored(kSnapToMarkersValue); }
};

// Pixels of the marker's colour the screen shows round the point of the strip.
int MarkerPixelsAt(RunningProgram& program, HWND strip, POINT at) {
  RECT part{at.x - kLookAside, at.y - kLookAbove, at.x + kLookAside + 1, at.y + kLookAbove + 1};
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  int n = 0;
  for (uint32_t p : program.AskFramePart(part)) n += p == kMarkerLineColour;
  return n;
}

TEST(TrimmerMarkersJourney, TheMarkersLineLiesOverTheRowsWhileSnappingToMarkersIsOn) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const SnapToMarkersForgotten forgotten;
  const std::wstring work = WorkFolder(L"TrimmerMarkers");
  const std::wstring tone = work + L"tone.wav";  // the Trimmer writes its markers into the file it shows
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND pane = program.FindChild(kTrimmerMarkersPaneClass);
  if (!pane || !IsWindowVisible(pane)) {
    PostMessageW(program.Frame(), WM_COMMAND, kTrimmerMarkersViewTrimmer, 0);
    ASSERT_STEP(program.WaitUntil([&] {
      return (pane = program.FindChild(kTrimmerMarkersPaneClass)) != nullptr && IsWindowVisible(pane);
    }),
                program);
  }
  RECT area{};
  GetClientRect(pane, &area);
  ASSERT_EQ(program.DropFiles(pane, {area.right / 2, area.bottom / 2}, {tone}), S_OK) << program.Failure();
  HWND history = GetDlgItem(pane, kTrimmerMarkersHistoryCombo);
  HWND strip = FindWindowExW(pane, nullptr, kTrimmerMarkersStripClass, nullptr);
  ASSERT_NE(strip, nullptr);
  ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(history, CB_GETCURSEL, 0, 0) > 0; }), program)
      << "the WAV file is not in the Trimmer";

  RECT r{};
  GetClientRect(strip, &r);
  const POINT marker{r.right / 2, r.bottom / 2};
  program.Click(strip, marker);
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeysHere({'M'});
  // The cursor moves away, so that its line does not cover the marker's.
  program.Click(strip, POINT{r.right / 4, marker.y});
  ASSERT_STEP(program.WaitUntil([&] { return MarkerPixelsAt(program, strip, marker) >= kLeastLinePixels; }), program)
      << "no marker line over the rows where M put the marker: " << MarkerPixelsAt(program, strip, marker)
      << " pixels of its colour";

  program.PressKeysHere({VK_SHIFT, VK_F8});  // Options > Snap to Markers, off
  ASSERT_STEP(program.WaitUntil([&] { return MarkerPixelsAt(program, strip, marker) == 0; }), program)
      << "the marker's line stayed over the rows with snapping to markers off";
  program.PressKeysHere({VK_SHIFT, VK_F8});  // and on again
  ASSERT_STEP(program.WaitUntil([&] { return MarkerPixelsAt(program, strip, marker) >= kLeastLinePixels; }), program)
      << "the marker's line did not come back with snapping to markers on";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
