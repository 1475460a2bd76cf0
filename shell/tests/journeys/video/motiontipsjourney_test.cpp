// The motion windows' toolbars as a user meets them: the pointer resting on
// each button shows the tooltip that names what it does, in the Track
// Motion window of an inserted video track and in the Event Pan/Crop window
// of a selected event, both opened from the Tools menu's commands.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tooltips.h"

namespace journey {
namespace motion_tips_journey {
namespace {

constexpr DWORD kTipWaitMs = 5000;
constexpr int kModeButton = 1120;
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
  const wchar_t* className;
  const wchar_t* text;  // null: any
  HWND window = nullptr;
};

BOOL CALLBACK FindChild(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<Found*>(data);
  wchar_t name[64] = {}, text[32] = {};
  GetClassNameW(window, name, 64);
  GetWindowTextW(window, text, 32);
  if (lstrcmpiW(name, found->className) == 0 && (!found->text || lstrcmpW(text, found->text) == 0) &&
      IsWindowVisible(window)) {
    found->window = window;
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
  if (owner == search->process) EnumChildWindows(window, &FindChild, reinterpret_cast<LPARAM>(search->found));
  return search->found->window == nullptr;
}

// A window of the class (and text) in any window of the program: the motion
// windows may be docked in the frame or float beside it.
HWND FindShown(RunningProgram& program, const wchar_t* className, const wchar_t* text) {
  Found found{className, text};
  Search search{GetProcessId(program.Process()), &found};
  EnumWindows(&SearchTopLevel, reinterpret_cast<LPARAM>(&search));
  return found.window;
}

HWND ButtonLabelled(RunningProgram& program, const wchar_t* label) { return FindShown(program, L"Button", label); }

// The floating window holding `window` moved to the frame's top left and
// made as wide as the frame, for its whole toolbar, as a user widens it.
void Widen(RunningProgram& program, HWND window) {
  RECT frame{};
  GetClientRect(program.Frame(), &frame);
  SetWindowPos(GetParent(window), HWND_TOP, 0, 0, frame.right, kFloatingHeight, 0);
}

// The button laid out (wider than made), inside its window and on the screen.
bool LaidOut(HWND button, HWND window) {
  RECT b{}, w{};
  if (!button || !GetWindowRect(button, &b) || !GetWindowRect(window, &w)) return false;
  return b.right - b.left > kLaidOutWidth && b.right <= w.right && b.bottom <= w.bottom &&
         b.right <= GetSystemMetrics(SM_CXSCREEN);
}

// The pointer rested on the button shows the tip; then it leaves the
// window, so that the next tip is the next button's own.
::testing::AssertionResult TipShown(RunningProgram& program, HWND button, const wchar_t* tip) {
  RECT r{};
  GetClientRect(button, &r);
  std::wstring shown;
  program.MoveMouse(button, POINT{r.right / 2, r.bottom / 2});
  program.MoveMouse(button, POINT{r.right / 2 + 1, r.bottom / 2});
  const bool seen = program.WaitUntil([&] { return (shown = ShownToolTipText(program)) == tip; }, kTipWaitMs);
  program.MoveMouse(program.Frame(), POINT{4, 4});
  program.WaitUntil([&] { return ShownToolTipText(program).empty(); }, kTipWaitMs);
  return seen ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "showed [" << Narrow(shown) << "]";
}

}  // namespace

TEST(MotionTipsJourney, EachTrackMotionButtonNamesWhatItDoesUnderThePointer) {
  // The windows' places the widening leaves stored are put back afterwards.
  const StoreSnapshot snapshot;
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
  // Its window widened to show the whole toolbar, and laid out for that width.
  HWND window = GetParent(first);
  Widen(program, window);
  ASSERT_TRUE(program.WaitUntil([&] { return LaidOut(ButtonLabelled(program, kCases[std::size(kCases) - 1].label), window); }))
      << "the toolbar is not laid out within the window: " << program.Failure();
  SetForegroundWindow(program.Frame());
  for (const ButtonTipCase& c : kCases) {
    HWND button = ButtonLabelled(program, c.label);
    ASSERT_NE(button, nullptr) << Narrow(c.label);
    EXPECT_TRUE(TipShown(program, button, c.tip)) << Narrow(c.label);
  }
  // The compositing-mode button shows the mode's name; its tip names the button.
  EXPECT_TRUE(TipShown(program, GetDlgItem(window, kModeButton), L"Compositing Mode"));
  // The inserted track is not kept.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The Event Pan/Crop window's buttons of the position row, by control id.
struct PanCropTipCase {
  int id;
  const wchar_t* tip;
};
constexpr PanCropTipCase kPanCropCases[] = {
    {1250, L"Show Properties"},        {1251, L"Normal Edit Tool"},
    {1255, L"Zoom Edit Tool"},         {1256, L"Enable Snapping (Shift overrides)"},
    {1257, L"Lock Aspect Ratio (Ctrl overrides)"}, {1258, L"Size About Center (Alt overrides)"},
    {1200, L"Save Preset"},            {1201, L"Delete Preset"},
};
// And those the mask row adds, which name their key.
constexpr PanCropTipCase kMaskRowCases[] = {
    {1252, L"Anchor Creation Tool (D)"}, {1253, L"Anchor Deletion Tool (D)"}, {1254, L"Split Tangent Tool (D)"}};
constexpr int kMaskRowTab = 1271;
constexpr wchar_t kPanCropMainClass[] = L"Tavro.Class.EventPanCrop.Main";
constexpr wchar_t kStillClip[] = L"blend_below.dv";

TEST(MotionTipsJourney, EachEventPanCropButtonNamesWhatItDoesUnderThePointer) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  const std::wstring work = WorkFolder(L"motion tips");
  const std::wstring project = work + L"tips.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOfMediaCopy(kStillClip, work + L"clip.dv", project));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, 0), 0);
  HWND window = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (window = FindShown(program, kPanCropMainClass, nullptr)) != nullptr; }))
      << "Tools > Video > Video Event Pan/Crop opened no window; " << program.Failure();
  Widen(program, window);
  ASSERT_TRUE(program.WaitUntil([&] {
    for (const PanCropTipCase& c : kPanCropCases)
      if (!LaidOut(GetDlgItem(window, c.id), window) || !IsWindowEnabled(GetDlgItem(window, c.id))) return false;
    return true;
  })) << "the Event Pan/Crop window's buttons are not laid out for its event: " << program.Failure();
  SetForegroundWindow(program.Frame());
  for (const PanCropTipCase& c : kPanCropCases) EXPECT_TRUE(TipShown(program, GetDlgItem(window, c.id), c.tip)) << c.id;
  // The mask row's tab clicked: its anchor tools show, and name themselves.
  HWND maskTab = GetDlgItem(window, kMaskRowTab);
  ASSERT_NE(maskTab, nullptr);
  RECT tab{};
  GetClientRect(maskTab, &tab);
  program.Click(maskTab, POINT{tab.right / 2, tab.bottom / 2});
  ASSERT_TRUE(program.WaitUntil([&] {
    for (const PanCropTipCase& c : kMaskRowCases)
      if (!LaidOut(GetDlgItem(window, c.id), window) || !IsWindowVisible(GetDlgItem(window, c.id))) return false;
    return true;
  })) << "the mask row shows no anchor tools: " << program.Failure();
  for (const PanCropTipCase& c : kMaskRowCases) EXPECT_TRUE(TipShown(program, GetDlgItem(window, c.id), c.tip)) << c.id;
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(project.c_str());
}

}  // namespace motion_tips_journey
}  // namespace journey
