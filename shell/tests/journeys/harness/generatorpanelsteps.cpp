/*
 * Works the generator panel from outside with posted commands, clicks and keys, and judges the
 * outcome by what the windows then show. The panel is opened first, since the typing needs the
 * handle of a box in it. The typing waits for the box to stop moving, replaces its text, then
 * clicks the timeline and waits until the keyboard is elsewhere.
 */
#include "shell/tests/journeys/harness/generatorpanelsteps.h"

#include "effectsui/videofx/generatorpanel.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"

namespace journey {

namespace {
constexpr DWORD kGeneratorBoxPollMs = 50;
constexpr int kGeneratorBoxPollsHeld = 5;    // polls a box holds its place before it is clicked
constexpr int kTimelineClickInset = 20;      // the click that takes the keyboard, from the timeline's corner
constexpr wchar_t kGeneratorTimelineClass[] = L"UlvoFerrantInc_TrackView";
}  // namespace

HWND OpenGeneratorPanel(RunningProgram& program) {
  // Both commands are posted to the same window and so are taken in this order: the second finds
  // the events already selected.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EVENT_EDIT_GENERATED_MEDIA, 0), 0);
  HWND panel = nullptr;
  program.WaitUntil([&] {
    panel = FindProgramWindow(program, kGeneratorPanelClassName);
    return panel && GetDlgItem(panel, kGenPanelLength);
  });
  // The wait may also end without success, so the test is made again: a panel still lacking its
  // length box gives null.
  return panel && GetDlgItem(panel, kGenPanelLength) ? panel : nullptr;
}

testing::AssertionResult TypeIntoGeneratorBox(RunningProgram& program, HWND box, const std::wstring& text) {
  RECT last{};
  int held = 0;
  program.WaitUntil([&] {
    RECT now{};
    GetWindowRect(box, &now);
    // The first poll differs from the empty `last` and counts 0; five equal polls after it, 50 ms
    // apart, mean the box stood still for at least 250 ms. A move sets the count back to 0.
    held = EqualRect(&now, &last) ? held + 1 : 0;
    last = now;
    Sleep(kGeneratorBoxPollMs);
    return held >= kGeneratorBoxPollsHeld;
  });
  RECT r{};
  GetClientRect(box, &r);
  program.Click(box, POINT{r.right / 2, r.bottom / 2});
  TypeOverField(text);
  if (!program.WaitUntil([&] { return WindowText(box) == text; }))
    return testing::AssertionFailure() << "the box holds " << Narrow(WindowText(box)) << "; " << program.Failure();
  HWND timeline = program.FindChild(kGeneratorTimelineClass);
  if (!timeline) return testing::AssertionFailure() << "no timeline";
  GetClientRect(timeline, &r);
  program.Click(timeline, POINT{r.right - kTimelineClickInset, r.bottom - kTimelineClickInset});
  if (!program.WaitUntil([&] {
        // The focus belongs to the program's thread, so it is asked of the thread that owns the
        // box; GetFocus would answer only for the caller's own. The call needs the structure's
        // size filled in first.
        GUITHREADINFO info{sizeof(info)};
        return GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) && info.hwndFocus != box;
      }))
    return testing::AssertionFailure() << "the box keeps the keyboard";
  return testing::AssertionSuccess();
}

}  // namespace journey
