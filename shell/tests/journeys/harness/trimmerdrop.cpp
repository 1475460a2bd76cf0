/*
 * Drives the Trimmer from outside the program with real drops, drags and keys, and reads its state
 * from the history combo, the focus and the pixels on screen. Each step waits for a visible effect
 * before the next one, since input reaches the program asynchronously. Failures come back as
 * assertion results or null, for the caller to report.
 */
#include "shell/tests/journeys/harness/trimmerdrop.h"

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

// Posted to the frame as a WM_COMMAND, the way a menu choice arrives.
constexpr WPARAM kViewTrimmerCommand = 32220;  // View > Trimmer
constexpr wchar_t kTrimmerStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kLookAside = 4;   // pixels either side of the point: a marker sits on a frame
constexpr int kLookAbove = 10;  // rows of the look above and below the point
constexpr int kStripEdge = 2;   // pixels in from the strip's edges

}  // namespace

::testing::AssertionResult WaitForTrimmerToShow(RunningProgram& program, const std::wstring& file, HWND* strip) {
  HWND pane = program.FindChild(kTrimmerPaneClass);
  if (!pane) return ::testing::AssertionFailure() << "no Trimmer";
  HWND history = GetDlgItem(pane, kTrimmerHistoryCombo);
  if (!program.WaitUntil([&] {
        // Entry 0 does not count as a file, and neither does CB_ERR (-1) when nothing is chosen.
        // The text is compared too, so another file's entry keeps the wait going.
        const LRESULT chosen = SendMessageW(history, CB_GETCURSEL, 0, 0);
        return chosen > 0 && ComboItem(history, int(chosen)) == file;
      }))
    return ::testing::AssertionFailure() << "the Trimmer does not show the file again: " << Narrow(WindowText(history));
  *strip = FindWindowExW(pane, nullptr, kTrimmerStripClass, nullptr);
  if (!*strip) return ::testing::AssertionFailure() << "the Trimmer has no strip";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AddWholeTrimmerStrip(RunningProgram& program, HWND strip) {
  RECT r{};
  GetClientRect(strip, &r);
  // The drag stays 2 pixels inside both edges so that press and release land on the strip: in a
  // strip 400 wide it runs from x 2 to x 398.
  program.Drag(strip, POINT{kStripEdge, r.bottom / 2}, POINT{r.right - kStripEdge, r.bottom / 2});
  // The key that follows is meant for the strip, so it is sent only once the strip holds the
  // focus.
  if (!program.WaitUntil([&] { return program.FocusWindow() == strip; }))
    return ::testing::AssertionFailure() << "the strip has no focus: " << Narrow(WindowText(program.FocusWindow()))
                                         << " foreground " << Narrow(WindowText(GetForegroundWindow()));
  program.PressKeysHere({'A'});
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AddTheRenderedTrimmerFileAndSave(RunningProgram& program, const std::wstring& file,
                                                            const std::wstring& saved) {
  program.AllowBoxes(false);
  HWND strip = nullptr;
  if (auto shown = WaitForTrimmerToShow(program, file, &strip); !shown) return shown;
  if (auto added = AddWholeTrimmerStrip(program, strip); !added) return added;
  // The save and exit are handed to the running program as a command line; the wait for its exit
  // code below then shows that it ended with 0.
  if (program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT") != 0u)
    return ::testing::AssertionFailure() << "the save was not handed over: " << program.Failure();
  if (const DWORD exit = program.WaitForExit(); exit != 0u)
    return ::testing::AssertionFailure() << "the program ended with " << exit << ": " << program.Failure();
  return ::testing::AssertionSuccess();
}

HWND ShowTrimmerWithFile(RunningProgram& program, const std::wstring& file) {
  HWND pane = program.FindChild(kTrimmerPaneClass);
  // The command is sent only when the pane is missing or hidden; a visible Trimmer is used as it
  // stands.
  if (!pane || !IsWindowVisible(pane)) {
    PostMessageW(program.Frame(), WM_COMMAND, kViewTrimmerCommand, 0);
    if (!program.WaitUntil([&] {
          // The pane is looked up anew on each try, as it may not have existed before the command.
          return (pane = program.FindChild(kTrimmerPaneClass)) != nullptr && IsWindowVisible(pane);
        }))
      return nullptr;
  }
  RECT area{};
  GetClientRect(pane, &area);
  // The drop point is the middle of the pane's client area, measured after the pane is known to be
  // visible.
  if (program.DropFiles(pane, {area.right / 2, area.bottom / 2}, {file}) != S_OK) return nullptr;
  HWND history = GetDlgItem(pane, kTrimmerHistoryCombo);
  HWND strip = FindWindowExW(pane, nullptr, kTrimmerStripClass, nullptr);
  // The strip is returned only after the history has an entry past 0 chosen, so a caller does not
  // act on a Trimmer still loading the file.
  if (!strip || !program.WaitUntil([&] { return SendMessageW(history, CB_GETCURSEL, 0, 0) > 0; })) return nullptr;
  return strip;
}

::testing::AssertionResult StartWithMediaCopyInTrimmer(RunningProgram& program, const std::wstring& work,
                                                       const std::wstring& name, HWND* strip) {
  *strip = nullptr;
  // The two strings are simply joined, so `work` has to end with a path separator.
  const std::wstring copy = work + name;
  // FALSE lets the copy replace a file of that name left in `work`.
  if (!CopyFileW((MediaFolder() + name).c_str(), copy.c_str(), FALSE))
    return ::testing::AssertionFailure() << "the media folder's file was not copied";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  if (!program.Start(L"") || !program.WaitForStatus(L"Idle"))
    return ::testing::AssertionFailure() << "the program did not start; " << program.Failure();
  *strip = ShowTrimmerWithFile(program, copy);
  if (!*strip) return ::testing::AssertionFailure() << "the file is not in the Trimmer; " << program.Failure();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult MakeTrimmerRegion(RunningProgram& program, HWND strip, int from, int to, RECT* flag) {
  RECT r{};
  GetClientRect(strip, &r);
  program.Drag(strip, POINT{from, r.bottom / 2}, POINT{to, r.bottom / 2});
  if (!program.WaitUntil([&] { return program.FocusWindow() == strip; }))
    return ::testing::AssertionFailure() << "the strip did not take the focus; " << program.Failure();
  // R acts on the selection just dragged, which is why the drag and the focus come first.
  program.PressKeysHere({'R'});
  *flag = RECT{0, 0, 0, 0};
  // The flag's rectangle is asked for repeatedly until the marker bar has one; `flag` was zeroed
  // so that no earlier value is left in it.
  if (!program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneMarkerBar, flag); }))
    return ::testing::AssertionFailure() << "no region's flag on the marker bar; " << program.Failure();
  return ::testing::AssertionSuccess();
}

int TrimmerMarkerPixelsAt(RunningProgram& program, HWND strip, POINT at) {
  // Right and bottom are exclusive, hence the + 1: for the point (50, 30) the part runs from (46,
  // 20) to (55, 41), which is 9 by 21 pixels centred on it.
  RECT part{at.x - kLookAside, at.y - kLookAbove, at.x + kLookAside + 1, at.y + kLookAbove + 1};
  // Passing 2 points maps both corners of the rectangle, from the strip's client area to the
  // frame's, where the screen part is read.
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  int n = 0;
  // The comparison is exact and adds 1 or 0, so blended shades of the colour are not counted.
  for (uint32_t p : program.AskFramePart(part)) n += p == kTrimmerMarkerLineColour;
  return n;
}

}  // namespace journey
