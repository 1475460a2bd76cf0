// The Event Pan/Crop workspace under the pointer: the pointer swept over the
// workspace of a selected event's window (each step asking the workspace
// what lies under it, as the system does before every mouse message) leaves
// the program running and the window open; the
// program then ends as the user closes it, with no crash report.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/topwindows.h"

namespace journey {
namespace pan_crop_hover_journey {
namespace {

constexpr wchar_t kWorkspaceClass[] = L"Tavro.Class.EventPanCrop.Workspace";
constexpr wchar_t kStillClip[] = L"blend_below.dv";
constexpr int kSweepSteps = 12;  // steps of the sweep each way across the workspace
constexpr int kSweeps = 3;

struct Found {
  HWND window = nullptr;
};

BOOL CALLBACK FindWorkspace(HWND window, LPARAM data) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpW(name, kWorkspaceClass) != 0 || !IsWindowVisible(window)) return TRUE;
  reinterpret_cast<Found*>(data)->window = window;
  return FALSE;
}

// The workspace in any window of the program's: the tool window may be
// docked in the frame or float beside it.
HWND ShownWorkspace(RunningProgram& program) {
  const DWORD ours = GetProcessId(program.Process());
  Found found;
  FindShownTopWindow([&](HWND top, DWORD process) {
    if (process == ours) EnumChildWindows(top, &FindWorkspace, reinterpret_cast<LPARAM>(&found));
    return found.window != nullptr;
  });
  return found.window;
}

bool HasRoom(HWND window) {
  RECT r{};
  return window && GetClientRect(window, &r) && r.right > 2 * kSweepSteps && r.bottom > 2 * kSweepSteps;
}

}  // namespace

TEST(PanCropHoverJourney, ThePointerSweptOverTheWorkspaceLeavesTheProgramRunningAndItEndsCleanly) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  const std::wstring work = WorkFolder(L"pan crop hover");
  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + kStillClip).c_str(), clip.c_str(), FALSE)) << Narrow(clip);
  const std::wstring project = work + L"hover.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), project));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, 0), 0);
  HWND workspace = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return HasRoom(workspace = ShownWorkspace(program)); }))
      << "Tools > Video > Video Event Pan/Crop showed no workspace: " << program.Failure();
  RECT r{};
  GetClientRect(workspace, &r);
  // Diagonals and the middle lines, through the crop's corners, sides,
  // centre and the empty space around it, forth and back.
  for (int sweep = 0; sweep < kSweeps; ++sweep) {
    for (int i = 0; i <= kSweepSteps; ++i) {
      const int step = sweep % 2 ? kSweepSteps - i : i;
      const int x = 1 + (r.right - 2) * step / kSweepSteps, y = 1 + (r.bottom - 2) * step / kSweepSteps;
      program.MoveMouse(workspace, POINT{x, y});
      program.MoveMouse(workspace, POINT{x, r.bottom / 2});
      program.MoveMouse(workspace, POINT{r.right / 2, y});
      program.MoveMouse(workspace, POINT{r.right - x, y});
    }
  }
  ASSERT_TRUE(program.WaitUntil([&] { return ShownWorkspace(program) == workspace; }))
      << "the workspace went while the pointer moved over it: " << program.Failure();
  program.MoveMouse(program.Frame(), POINT{4, 4});
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(project.c_str());
}

}  // namespace pan_crop_hover_journey
}  // namespace journey
