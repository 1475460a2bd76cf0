// The Track Motion window's toolbar as a user meets it: with a video track
// inserted and the window opened from the Tools menu's command, the pointer
// resting on each button shows the tooltip that names what it does.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/tooltips.h"

namespace journey {
namespace track_motion_tips_journey {
namespace {

constexpr DWORD kTipWaitMs = 5000;
constexpr int kFloatingHeight = 420;
constexpr int kLaidOutWidth = 10;  // a button is made 10 pixels wide, then laid out

struct ButtonTipCase {
  const wchar_t* label;  // the button's own text
  const wchar_t* tip;
};
constexpr ButtonTipCase kCases[] = {
    {L"Rot", L"Enable Rotation"},          {L"Snap", L"Enable Snapping"},      {L"Obj", L"Edit in Object Space"},
    {L"-X", L"Prevent Movement (X)"},      {L"-Y", L"Prevent Movement (Y)"},  {L"Asp", L"Lock Aspect Ratio"},
    {L"Ctr", L"Scale About Center"},       {L"sX", L"Prevent Scaling (X)"},   {L"sY", L"Prevent Scaling (Y)"},
};

struct Found {
  const wchar_t* label;
  HWND button = nullptr;
};

BOOL CALLBACK FindButton(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<Found*>(data);
  wchar_t name[16] = {}, text[32] = {};
  GetClassNameW(window, name, 16);
  GetWindowTextW(window, text, 32);
  if (lstrcmpiW(name, L"Button") == 0 && lstrcmpW(text, found->label) == 0 && IsWindowVisible(window)) {
    found->button = window;
    return FALSE;
  }
  return TRUE;
}

struct Search {
  DWORD process;
  Found* found;
};

BOOL CALLBACK SearchTopLevel(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->process) EnumChildWindows(window, &FindButton, reinterpret_cast<LPARAM>(search->found));
  return search->found->button == nullptr;
}

// The button in any window of the program: the Track Motion window may be
// docked in the frame or float beside it.
HWND ButtonLabelled(RunningProgram& program, const wchar_t* label) {
  Found found{label};
  Search search{GetProcessId(program.Process()), &found};
  EnumWindows(&SearchTopLevel, reinterpret_cast<LPARAM>(&search));
  return found.button;
}

}  // namespace

TEST(TrackMotionTipsJourney, EachToolbarButtonNamesWhatItDoesUnderThePointer) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_INSERT_VIDEO_TRACK, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_TRACK_MOTION, 0), 0);
  HWND first = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (first = ButtonLabelled(program, kCases[0].label)) != nullptr; }))
      << "no Track Motion toolbar: " << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return IsWindowEnabled(first) != FALSE; }))
      << "the Track Motion window shows no track's motion: " << program.Failure();
  // Its window made wide enough for the whole toolbar (the window floats
  // over the frame), as a user widens it, and laid out for that width.
  HWND window = GetParent(first);
  HWND floating = GetParent(window);
  RECT frame{};
  GetClientRect(program.Frame(), &frame);
  SetWindowPos(floating, HWND_TOP, 0, 0, frame.right, kFloatingHeight, SWP_NOMOVE);
  HWND last = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    RECT button{}, client{};
    last = ButtonLabelled(program, kCases[std::size(kCases) - 1].label);
    if (!last || !GetWindowRect(last, &button) || !GetWindowRect(window, &client)) return false;
    return button.right - button.left > kLaidOutWidth && button.right <= client.right;
  })) << "the toolbar is not laid out within the window: " << program.Failure();
  SetForegroundWindow(program.Frame());
  for (const ButtonTipCase& c : kCases) {
    SCOPED_TRACE(Narrow(c.label));
    HWND button = ButtonLabelled(program, c.label);
    ASSERT_NE(button, nullptr);
    RECT r{};
    GetClientRect(button, &r);
    std::wstring shown;
    program.MoveMouse(button, POINT{r.right / 2, r.bottom / 2});
    program.MoveMouse(button, POINT{r.right / 2 + 1, r.bottom / 2});
    EXPECT_TRUE(program.WaitUntil([&] { return (shown = ShownToolTipText(program)) == c.tip; }, kTipWaitMs))
        << "showed [" << Narrow(shown) << "]";
    // Off the toolbar, so that the next tip is the next button's own.
    program.MoveMouse(program.Frame(), POINT{4, 4});
    program.WaitUntil([&] { return ShownToolTipText(program).empty(); }, kTipWaitMs);
  }
  // The inserted track is not kept.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace track_motion_tips_journey
}  // namespace journey
