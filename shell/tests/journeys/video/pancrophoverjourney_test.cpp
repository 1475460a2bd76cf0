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
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/motiondata.h"
#include "model/core/track.h"
#include "model/services/motiondata.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/mouseinput.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/pancropoptions.h"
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
constexpr double kRingReach = 1.1;    // the ring reaches this many times the pivot's farthest corner
constexpr int kSideDrag = 20;                            // pixels the right side is pulled in
constexpr int kGrabAside = 25;                           // where the inside is grabbed, right of and below the pivot
constexpr POINT kMove{15, 10};                           // pixels the inside is dragged
constexpr double kQuarterTurn = 1.5707963267948966, kTurnSpread = 0.03;
constexpr double kSpreadOfAPixel = 1.5;  // the crop's sides are read to a pixel or so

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
  std::string seen;  // the sweep's runs, for a failure's message
};

bool ReadCrossing(const Sweep& sweep, Crossing* c, std::string* why, const std::set<HCURSOR>& passed = {}) {
  std::vector<CursorRun> runs = Folded(sweep.runs, passed);
  *c = Crossing{};
  c->seen = Described(runs);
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

// The first position keyframe of the saved project's first video event,
// with the event's source frame; false when the project or the keyframe is
// not there.
struct SavedCrop {
  PanCropPositionKeyframe keyframe{};
  double width = 0, height = 0;  // the source frame
};
bool ReadSavedCrop(const std::wstring& project, SavedCrop* crop) {
  bool found = false;
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  VisitSavedEvents(project, [&](QZPROJECT*, int, const QZEVENT* event) {
    if (found || event->track->type != QZTRACK_VIDEO) return;
    const PanCropData* data = &event->video.panCrop;
    const tQZLIST* row = PanCropData_GetRow(data, kRowPosition);
    if (!row || row->count < 1) return;
    crop->keyframe = *QzList_Item<PanCropPositionKeyframe>(row, 0);
    crop->width = data->sourceWidth, crop->height = data->sourceHeight;
    found = crop->width > 0 && crop->height > 0;
  });
  ModelServices_SetMotionData(nullptr);
  return found;
}

// The project of one event of the journey's still clip, made by the program.
void MakeStillProject(const std::wstring& work, std::wstring* project) {
  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + kStillClip).c_str(), clip.c_str(), FALSE)) << Narrow(clip);
  *project = work + L"pan crop.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), *project));
}

// The program started on the project, its event selected and Tools >
// Video > Video Event Pan/Crop chosen: the window's workspace.
void StartOnWorkspace(RunningProgram& program, const std::wstring& project, HWND* workspace) {
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, 0), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return HasRoom(*workspace = ShownWorkspace(program)); }))
      << "Tools > Video > Video Event Pan/Crop showed no workspace: " << program.Failure();
}

// The view zoomed out by the wheel (turned towards the user), so that the
// ring round the crop fits the workspace on every side; then the crossings
// of the crop's middle lines, across (its left and right sides) and down
// (its top and bottom).
bool ZoomOutAndCross(RunningProgram& program, HWND workspace, Crossing* across, Crossing* down, std::string* why) {
  RECT r{};
  GetClientRect(workspace, &r);
  const POINT middle{r.right / 2, r.bottom / 2};
  INPUT wheel = MouseInputAt(workspace, middle, MOUSEEVENTF_WHEEL);
  wheel.mi.mouseData = static_cast<DWORD>(-kZoomOutNotches * WHEEL_DELTA);
  SendInput(1, &wheel, sizeof wheel);
  // The zoom has come when two sweeps in a row read the same crossing.
  std::vector<CursorRun> before;
  const bool zoomed = program.WaitUntil([&] {
    const Sweep sweep = SweepAcross(program, workspace, POINT{middle.x, kEdgeMargin}, POINT{middle.x, r.bottom - 1 - kEdgeMargin});
    *why = sweep.failure;
    const bool read = why->empty() && ReadCrossing(sweep, down, why);
    const bool same = read && Same(sweep.runs, before);
    before = read ? sweep.runs : std::vector<CursorRun>{};
    return same;
  });
  if (!zoomed) return *why = "down the middle: " + *why, false;
  const Sweep sweep = SweepAcross(program, workspace, POINT{kEdgeMargin, middle.y}, POINT{r.right - 1 - kEdgeMargin, middle.y});
  if (!sweep.failure.empty()) return *why = sweep.failure, false;
  if (!ReadCrossing(sweep, across, why)) return *why = "across the middle: " + *why, false;
  return true;
}

// The crop in the workspace's pixels, where the middle lines crossed its sides.
RECT CropSeen(const Crossing& across, const Crossing& down) {
  return RECT{kEdgeMargin + (across.enteringFrom + across.enteringTo) / 2, kEdgeMargin + (down.enteringFrom + down.enteringTo) / 2,
              kEdgeMargin + (across.leavingFrom + across.leavingTo) / 2, kEdgeMargin + (down.leavingFrom + down.leavingTo) / 2};
}

TEST(PanCropHoverJourney, EachHandleOfTheCropShowsItsOwnCursorUnderThePointer) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  std::wstring project;
  ASSERT_NO_FATAL_FAILURE(MakeStillProject(WorkFolder(L"pan crop hover"), &project));
  RunningProgram program;  // made once the project is: one program at a time reports to a journey
  HWND workspace = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnWorkspace(program, project, &workspace));
  RECT r{};
  GetClientRect(workspace, &r);
  const int left = kEdgeMargin, right = r.right - 1 - kEdgeMargin, top = kEdgeMargin, bottom = r.bottom - 1 - kEdgeMargin;
  Crossing sides, ends;
  std::string why;
  ASSERT_TRUE(ZoomOutAndCross(program, workspace, &sides, &ends, &why)) << why;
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
  const RECT crop = CropSeen(sides, ends);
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
  const POINT topLeft{crop.left, crop.top}, bottomRight{crop.right, crop.bottom};
  const POINT topRight{crop.right, crop.top}, bottomLeft{crop.left, crop.bottom};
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
    if (empty)
      EXPECT_EQ(distinct.count(empty), 0u) << "the empty workspace shows a handle's cursor; across" << sides.seen
                                           << "; down" << ends.seen << "; falling" << nwse.seen << "; rising" << nesw.seen;

  ASSERT_TRUE(program.WaitUntil([&] { return ShownWorkspace(program) == workspace; }))
      << "the workspace went while the pointer moved over it: " << program.Failure();
  program.MoveMouse(program.Frame(), POINT{4, 4});
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(project.c_str());
}

// The crop's handles dragged with the mouse as the window starts (lock
// aspect ratio and size about centre on): the right side pulled in shrinks
// the crop about its centre, keeping its shape; the inside dragged moves it;
// the ring dragged a quarter turn about the pivot turns it. The saved
// project holds the keyframe so made, the pointer's pixels turned into the
// source's by the crop's width on the screen.
TEST(PanCropDragJourney, DragsOfASideTheInsideAndTheRingAreSavedInTheEventsKeyframe) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  ForgetPanCropWorkspaceOptions();  // the window's options as it first starts
  std::wstring project;
  ASSERT_NO_FATAL_FAILURE(MakeStillProject(WorkFolder(L"pan crop drag"), &project));
  RunningProgram program;  // made once the project is: one program at a time reports to a journey
  HWND workspace = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnWorkspace(program, project, &workspace));
  Crossing sides, ends;
  std::string why;
  ASSERT_TRUE(ZoomOutAndCross(program, workspace, &sides, &ends, &why)) << why;
  const RECT crop = CropSeen(sides, ends);
  const double cropWidth = crop.right - crop.left, cropHeight = crop.bottom - crop.top;
  ASSERT_GT(cropWidth, 4 * kSideDrag);
  const POINT centre{(crop.left + crop.right) / 2, (crop.top + crop.bottom) / 2};

  // The right side pulled in: with size about centre both sides come in.
  program.Drag(workspace, POINT{crop.right, centre.y}, POINT{crop.right - kSideDrag, centre.y});
  const double shrunk = 1 - 2.0 * kSideDrag / cropWidth;
  // The inside, away from the pivot, dragged down and right.
  const POINT grab{centre.x + kGrabAside, centre.y + kGrabAside};
  program.Drag(workspace, grab, POINT{grab.x + kMove.x, grab.y + kMove.y});
  // The ring, right of the pivot between the crop and the ring's edge,
  // dragged a quarter turn round to below it.
  const POINT pivot{centre.x + kMove.x, centre.y + kMove.y};
  const double halfWidth = shrunk * cropWidth / 2, halfHeight = shrunk * cropHeight / 2;
  const double ringEdge = kRingReach * std::hypot(halfWidth, halfHeight);
  const int onRing = static_cast<int>((halfWidth + kHandleReach + ringEdge) / 2);
  ASSERT_LT(halfWidth + kHandleReach + 1, ringEdge - 1) << "the ring leaves no room right of the crop";
  program.Drag(workspace, POINT{pivot.x + onRing, pivot.y}, POINT{pivot.x, pivot.y + onRing});

  SavedCrop saved;
  const auto made = [&] {
    if (!ReadSavedCrop(project, &saved)) return false;
    const PanCropPositionKeyframe& k = saved.keyframe;
    return std::fabs(std::fabs(k.rotation) - kQuarterTurn) < kTurnSpread &&
           std::fabs(k.width - shrunk * saved.width) < kSpreadOfAPixel * saved.width / cropWidth * 2;
  };
  EXPECT_TRUE(SaveUntilHolds(program, project, false, made)) << "the saved crop is not the one dragged; " << program.Failure();
  ASSERT_TRUE(ReadSavedCrop(project, &saved));
  const PanCropPositionKeyframe& k = saved.keyframe;
  const double pixelX = saved.width / cropWidth, pixelY = saved.height / cropHeight;  // the source's per screen pixel
  EXPECT_NEAR(k.width, shrunk * saved.width, 2 * kSpreadOfAPixel * pixelX) << "the side's drag, about the centre";
  EXPECT_NEAR(k.height, shrunk * saved.height, 2 * kSpreadOfAPixel * pixelY) << "the height follows the locked ratio";
  EXPECT_NEAR(k.centreX, saved.width / 2 + kMove.x * pixelX, kSpreadOfAPixel * pixelX) << "the move across";
  EXPECT_NEAR(k.centreY, saved.height / 2 + kMove.y * pixelY, kSpreadOfAPixel * pixelY) << "the move down";
  EXPECT_NEAR(k.pivotX, k.centreX, kSpreadOfAPixel * pixelX) << "the pivot moves with the crop";
  EXPECT_NEAR(k.pivotY, k.centreY, kSpreadOfAPixel * pixelY);
  EXPECT_NEAR(std::fabs(k.rotation), kQuarterTurn, kTurnSpread) << "the ring's quarter turn";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(project.c_str());
}

}  // namespace pan_crop_hover_journey
}  // namespace journey
