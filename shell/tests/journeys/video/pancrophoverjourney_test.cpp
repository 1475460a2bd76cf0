// The Event Pan/Crop workspace under the pointer: the pointer moved over the
// workspace of a selected event's window, a pixel at a time across the crop
// of the position row, shows the cursor of what lies under it. Each step is a
// real mouse move, then the workspace is asked what lies under the pointer
// (WM_NCHITTEST, as the system asks before every mouse message: the client
// area) and to set its cursor (WM_SETCURSOR), and the cursor shown is read.
// Across the middle lines and the diagonals of the crop the cursors run: the
// empty workspace, the rotation ring round the crop, the sizing cursor of the
// side or corner crossed, the move cursor inside, and back out again; each
// handle's sizing cursor is its own (left and right sides share one, top and
// bottom one, each diagonal pair of corners one), the move, ring and empty
// cursors differ from them and from each other. The view is first zoomed
// out by the wheel, so that the ring fits the workspace. The program then ends as the
// user closes it, with no crash report.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/mouseinput.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/topwindows.h"

namespace journey {
namespace pan_crop_hover_journey {
namespace {

constexpr wchar_t kWorkspaceClass[] = L"Tavro.Class.EventPanCrop.Workspace";
constexpr wchar_t kStillClip[] = L"blend_below.dv";
constexpr int kEdgeMargin = 2;  // the sweeps keep this far inside the client area
constexpr int kHandleReach = 7;  // pixels either side of a side or corner that take its sizing cursor
// A run of one cursor shorter than this along a sweep is the pointer
// crossing where two elements meet, not an element of its own.
constexpr int kShortestRun = 3;
constexpr int kZoomOutNotches = 6;  // the view zoomed out from its fit before the sweeps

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
  return window && GetClientRect(window, &r) && r.right > 16 * kHandleReach && r.bottom > 16 * kHandleReach;
}

// One stretch of a sweep under one cursor.
struct CursorRun {
  HCURSOR cursor;
  int from, to;  // the steps of the sweep it covers
};

struct Sweep {
  std::vector<CursorRun> runs;
  std::string failure;  // what went wrong on the way, empty when nothing did
};

std::string Described(const std::vector<CursorRun>& runs) {
  std::string text;
  for (const CursorRun& run : runs)
    text += " [" + std::to_string(reinterpret_cast<uintptr_t>(run.cursor)) + ": " + std::to_string(run.from) + "-" +
            std::to_string(run.to) + "]";
  return text;
}

// The pointer moved from `from` to `to` (client points of the workspace)
// a pixel at a time; at each step the workspace is asked what lies under the
// pointer and to show its cursor.
Sweep SweepAcross(RunningProgram& program, HWND workspace, POINT from, POINT to) {
  Sweep sweep;
  const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
  for (int i = 0; i <= steps; ++i) {
    const POINT at{from.x + (to.x - from.x) * i / std::max(steps, 1), from.y + (to.y - from.y) * i / std::max(steps, 1)};
    program.MoveMouse(workspace, at);
    POINT screen = at;
    ClientToScreen(workspace, &screen);
    const LRESULT where = SendMessageW(workspace, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (where != HTCLIENT && sweep.failure.empty())
      sweep.failure = "WM_NCHITTEST at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") answered " +
                      std::to_string(where) + ", not the client area";
    SendMessageW(workspace, WM_SETCURSOR, reinterpret_cast<WPARAM>(workspace), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    CURSORINFO shown{sizeof shown};
    if (!GetCursorInfo(&shown) && sweep.failure.empty()) sweep.failure = "the system told no cursor";
    if (!sweep.runs.empty() && sweep.runs.back().cursor == shown.hCursor) {
      sweep.runs.back().to = i;
    } else {
      sweep.runs.push_back(CursorRun{shown.hCursor, i, i});
    }
  }
  return sweep;
}

// The runs of a sweep with a step or two of another cursor where two
// elements meet joined to the run before it, and so the runs of the cursors
// `passed` (the sides, where a diagonal passes a corner within reach of the
// sides beside it).
std::vector<CursorRun> Folded(const std::vector<CursorRun>& runs, const std::set<HCURSOR>& passed) {
  std::vector<CursorRun> kept;
  for (const CursorRun& run : runs) {
    if (!kept.empty() &&
        (run.to - run.from + 1 < kShortestRun || kept.back().cursor == run.cursor || passed.count(run.cursor))) {
      kept.back().to = run.to;
    } else {
      kept.push_back(run);
    }
  }
  return kept;
}

bool Same(const std::vector<CursorRun>& a, const std::vector<CursorRun>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const CursorRun& x, const CursorRun& y) {
           return x.cursor == y.cursor && x.from == y.from && x.to == y.to;
         });
}

// The cursors of a sweep through the crop from outside to outside: the
// empty workspace (when the sweep starts beyond the ring; the innermost of
// what lies outside the ring is kept), the ring, the
// handle crossed, inside, the handle on the far side, the ring, the empty
// workspace again.
struct Crossing {
  HCURSOR empty = nullptr, ring = nullptr, entering = nullptr, inside = nullptr, leaving = nullptr;
  int enteringFrom = 0, enteringTo = 0, leavingFrom = 0, leavingTo = 0;  // the steps of the two handles
};

bool ReadCrossing(const Sweep& sweep, Crossing* c, std::string* why, const std::set<HCURSOR>& passed = {}) {
  std::vector<CursorRun> runs = Folded(sweep.runs, passed);
  // Outside the ring: the empty workspace, and past its extent the window's plain cursor.
  while (runs.size() > 5 && runs.front().cursor == runs.back().cursor) {
    c->empty = runs.front().cursor;
    runs = std::vector<CursorRun>(runs.begin() + 1, runs.end() - 1);
  }
  if (runs.size() != 5) return *why = "not ring, handle, inside, handle, ring:" + Described(runs), false;
  if (runs[0].cursor != runs[4].cursor) return *why = "the ring differs on the two sides:" + Described(runs), false;
  c->ring = runs[0].cursor, c->entering = runs[1].cursor, c->inside = runs[2].cursor, c->leaving = runs[3].cursor;
  c->enteringFrom = runs[1].from, c->enteringTo = runs[1].to, c->leavingFrom = runs[3].from, c->leavingTo = runs[3].to;
  return true;
}

}  // namespace

TEST(PanCropHoverJourney, EachHandleOfTheCropShowsItsOwnCursorUnderThePointer) {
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
  const int left = kEdgeMargin, right = r.right - 1 - kEdgeMargin, top = kEdgeMargin, bottom = r.bottom - 1 - kEdgeMargin;

  // The wheel turned towards the user zooms the view out, so that the ring
  // round the crop fits the workspace on every side.
  const POINT middle{r.right / 2, r.bottom / 2};
  INPUT wheel = MouseInputAt(workspace, middle, MOUSEEVENTF_WHEEL);
  wheel.mi.mouseData = static_cast<DWORD>(-kZoomOutNotches * WHEEL_DELTA);
  SendInput(1, &wheel, sizeof wheel);

  // The middle lines find the crop's sides.
  Crossing sides, ends;
  std::string why;
  // The zoom has come when two sweeps in a row read the same crossing.
  std::vector<CursorRun> before;
  ASSERT_TRUE(program.WaitUntil([&] {
    const Sweep down = SweepAcross(program, workspace, POINT{middle.x, top}, POINT{middle.x, bottom});
    why = down.failure;
    const bool read = why.empty() && ReadCrossing(down, &ends, &why);
    const bool same = read && Same(down.runs, before);
    before = read ? down.runs : std::vector<CursorRun>{};
    return same;
  })) << "down the middle: " << why;
  const Sweep across = SweepAcross(program, workspace, POINT{left, middle.y}, POINT{right, middle.y});
  ASSERT_EQ(across.failure, "");
  ASSERT_TRUE(ReadCrossing(across, &sides, &why)) << "across the middle: " << why;
  EXPECT_EQ(sides.entering, sides.leaving) << "the left and right sides show one cursor";
  EXPECT_EQ(ends.entering, ends.leaving) << "the top and bottom sides show one cursor";
  EXPECT_NE(sides.entering, ends.entering) << "the sides and the ends show the same cursor";
  EXPECT_EQ(sides.inside, ends.inside);
  EXPECT_EQ(sides.ring, ends.ring);
  // The side's run reaches a handle's reach either side of it.
  for (const auto& [from, to] : {std::pair{sides.enteringFrom, sides.enteringTo}, std::pair{sides.leavingFrom, sides.leavingTo},
                                 std::pair{ends.enteringFrom, ends.enteringTo}, std::pair{ends.leavingFrom, ends.leavingTo}})
    EXPECT_NEAR(to - from + 1, 2 * kHandleReach + 1, 2) << "a side's cursor over steps " << from << " to " << to;

  // The crop's corners, from where the sides were crossed, and its diagonals
  // carried out to the workspace's edges.
  const int cropLeft = left + (sides.enteringFrom + sides.enteringTo) / 2, cropRight = left + (sides.leavingFrom + sides.leavingTo) / 2;
  const int cropTop = top + (ends.enteringFrom + ends.enteringTo) / 2, cropBottom = top + (ends.leavingFrom + ends.leavingTo) / 2;
  const auto beyond = [&](POINT corner, POINT other) {
    // From the opposite corner through `corner` until the edge of the workspace.
    const double dx = corner.x - other.x, dy = corner.y - other.y;
    double t = 1;
    while (t < 4) {
      const double x = other.x + dx * (t + 0.01), y = other.y + dy * (t + 0.01);
      if (x < left || x > right || y < top || y > bottom) break;
      t += 0.01;
    }
    return POINT{static_cast<LONG>(other.x + dx * t), static_cast<LONG>(other.y + dy * t)};
  };
  const POINT topLeft{cropLeft, cropTop}, bottomRight{cropRight, cropBottom};
  const POINT topRight{cropRight, cropTop}, bottomLeft{cropLeft, cropBottom};
  const std::set<HCURSOR> sideCursors{sides.entering, ends.entering};
  const Sweep falling = SweepAcross(program, workspace, beyond(topLeft, bottomRight), beyond(bottomRight, topLeft));
  ASSERT_EQ(falling.failure, "");
  Crossing nwse;
  ASSERT_TRUE(ReadCrossing(falling, &nwse, &why, sideCursors)) << "along the falling diagonal: " << why;
  const Sweep rising = SweepAcross(program, workspace, beyond(bottomLeft, topRight), beyond(topRight, bottomLeft));
  ASSERT_EQ(rising.failure, "");
  Crossing nesw;
  ASSERT_TRUE(ReadCrossing(rising, &nesw, &why, sideCursors)) << "along the rising diagonal: " << why;
  EXPECT_EQ(nwse.entering, nwse.leaving) << "the top-left and bottom-right corners show one cursor";
  EXPECT_EQ(nesw.entering, nesw.leaving) << "the bottom-left and top-right corners show one cursor";
  EXPECT_EQ(nwse.inside, sides.inside);
  EXPECT_EQ(nesw.inside, sides.inside);
  EXPECT_EQ(nwse.ring, sides.ring);
  EXPECT_EQ(nesw.ring, sides.ring);

  // Six cursors of their own: four sizing, move, rotate; and the empty
  // workspace's where a sweep reached it.
  const std::set<HCURSOR> distinct{sides.entering, ends.entering, nwse.entering, nesw.entering, sides.inside, sides.ring};
  EXPECT_EQ(distinct.size(), 6u) << "the handles' cursors are not each their own";
  for (const HCURSOR empty : {sides.empty, ends.empty, nwse.empty, nesw.empty})
    if (empty) EXPECT_EQ(distinct.count(empty), 0u) << "the empty workspace shows a handle's cursor";

  ASSERT_TRUE(program.WaitUntil([&] { return ShownWorkspace(program) == workspace; }))
      << "the workspace went while the pointer moved over it: " << program.Failure();
  program.MoveMouse(program.Frame(), POINT{4, 4});
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(project.c_str());
}

}  // namespace pan_crop_hover_journey
}  // namespace journey
