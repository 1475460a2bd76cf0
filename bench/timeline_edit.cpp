// Editing on the main timeline with the undo store recording: select all and
// move the selection in a project of 10,000 events, and single drag steps
// (the mouse moves of a drag of 100 selected events) in a project of
// 1,000,000 events. Events have seeded random lengths and gaps, and the
// dragged events lie on several tracks, as in a worked-on project. Prints
// milliseconds (wall clock and this thread's processor time). Also the steps
// of an edge trim in the large project.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "bench/benchproject.h"
#include "bench/benchutil.h"
#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "persistence/undobuffer.h"
#include "persistence/undorecordermodelservice.h"
#include "timeline/edit/trims/edgetrim.h"
#include "timeline/edit/eventmove.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/edit/trimdrag.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewrange.h"

namespace {

// Times and lengths here count 10,000,000 units to the second, so a quarter second is 2,500,000.
constexpr int64_t kSecond = 10000000;
constexpr int kWidth = 1600;
constexpr int kHeight = 600;
constexpr int kDragSteps = 400;
constexpr int kDraggedEvents = 100;
constexpr uint32_t kSeed = 20261216;

// Fills the tracks one after another from the caller's generator. The same seed and the same
// arguments give the same project, because the draws are made in a fixed order: one starting gap
// for each track, then a length and a gap for each event.
QZPROJECT* MakeProject(int tracks, int perTrack, std::mt19937& random) {
  QZPROJECT* project = Project_Create(TRUE, 0);
  if (!project) return nullptr;
  // Both ends of each range can be drawn: lengths run from 0.25 s to 3 s and gaps from 0 to 1 s,
  // so some events may touch but none overlap.
  std::uniform_int_distribution<int64_t> length(kSecond / 4, 3 * kSecond);
  std::uniform_int_distribution<int64_t> gap(0, kSecond);
  for (int t = 0; t < tracks; ++t) {
    int64_t at = gap(random);
    // Every fifth track is video (indexes 4, 9, 14 and so on), so 20 tracks hold 4 video tracks
    // and 200 hold 40.
    if (!bench::AddTrackOfEvents(project, t % 5 == 4 ? QZTRACK_VIDEO : QZTRACK_AUDIO, perTrack, [&](int) {
          const int64_t l = length(random);
          const std::pair<int64_t, int64_t> span{at, l};
          // The span is built before the cursor moves on. With a start of 5,000,000, a length of
          // 20,000,000 and a gap of 3,000,000, the next event starts at 28,000,000.
          at += l + gap(random);
          return span;
        }))
      return nullptr;
  }
  Project_UpdateLength(project, TRUE, FALSE);
  return project;
}

// A top-level window made without WS_VISIBLE, so it stays hidden while it serves as parent to each
// timeline in turn.
HWND MakeParent() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TavroEditBench";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

// Gives every run the same window size, the same 20 rows and the same 60 s of time, so that a
// pixel step means the same distance in each. Returns null when the timeline can't be made; the
// caller keeps the project and destroys it after the timeline.
MainTimeline* Attach(HWND parent, QZPROJECT* project) {
  MainTimeline* timeline = MainTimeline_Create(parent, project);
  if (!timeline) return nullptr;
  MoveWindow(timeline->ctx->window, 0, 0, kWidth, kHeight, FALSE);
  timeline->ctx->verticalPosition = 0;
  timeline->ctx->verticalExtent = 20 * kRowUnits;
  // The range starts at 0 and lasts 60 s, which puts the 20 s mark, where the dragged and trimmed
  // events are picked, inside the view.
  TrackView_SetVisibleRange(timeline->ctx, 0, 60 * kSecond, kRangeKeepFollowing);
  return timeline;
}

void SelectAllAndMove(HWND parent) {
  std::mt19937 random(kSeed);
  QZPROJECT* project = MakeProject(20, 500, random);
  MainTimeline* timeline = project ? Attach(parent, project) : nullptr;
  if (!timeline) return;
  TrackViewContext* ctx = timeline->ctx;
  double w0 = bench::WallSeconds(), c0 = bench::ThreadSeconds();
  TrackView_SelectAllEvents(ctx);
  const double selectWall = bench::WallSeconds() - w0, selectCpu = bench::ThreadSeconds() - c0;
  w0 = bench::WallSeconds();
  c0 = bench::ThreadSeconds();
  // The result only decides whether FAILED is printed after the figures; the run goes on either
  // way.
  const HRESULT hr = TrackView_MoveEventsByMapper(ctx, 2 * kSecond, 0, FALSE);
  const double moveWall = bench::WallSeconds() - w0, moveCpu = bench::ThreadSeconds() - c0;
  std::printf("%8d events  select all %8.3f ms (cpu %8.3f)  move all %8.3f ms (cpu %8.3f)%s\n",
              TrackView_GetSelectedEventCount(ctx), selectWall * 1e3, selectCpu * 1e3, moveWall * 1e3,
              moveCpu * 1e3, SUCCEEDED(hr) ? "" : "  FAILED");
  // The timeline was created on this project, so it goes first.
  MainTimeline_Destroy(timeline);
  Project_Destroy(project, TRUE, TRUE);
}

// Plays a mouse drag without mouse messages: it selects the events, fills in the press position,
// begins the move, calls the tick once for each step and ends the move. Only the ticks are timed.
void DragSteps(HWND parent, bool snapping) {
  // Starting again from the same seed gives the runs with and without snapping identical projects
  // to compare.
  std::mt19937 random(kSeed);
  QZPROJECT* project = MakeProject(200, 5000, random);
  MainTimeline* timeline = project ? Attach(parent, project) : nullptr;
  if (!timeline) return;
  TrackViewContext* ctx = timeline->ctx;
  // These preferences are global and are not restored afterwards, so each run sets all three for
  // itself.
  g_appPrefs.editing.enableSnapping = snapping ? 1 : 0;
  g_appPrefs.editing.snapToAllEvents = snapping ? 1 : 0;
  g_appPrefs.editing.snapToGrid = snapping ? 1 : 0;
  // 100 events in view on tracks 0 to 19, five on each, around the 20 s mark.
  QZEVENT* grabbed = nullptr;
  for (int t = 0; t < 20; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    // An event takes at least 0.25 s, so about 80 at most lie before the 20 s mark, and the five
    // taken from here are well inside the track's 5,000.
    const int first = Track_FindInsertIndexForTime(track, 20 * kSecond);
    for (int i = 0; i < kDraggedEvents / 20; ++i) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, first + i);
      TrackView_AddToSelection(ctx, event);
      // The first event selected is on track 0, the row whose middle gives the pointer's height
      // below.
      if (!grabbed) grabbed = event;
    }
  }
  TrackRowLayout row{};
  TrackView_LayoutTrackRow(ctx, 0, &row);
  const int y = (row.row.top + row.row.bottom) / 2;
  const int x0 = TrackView_TimeToX(ctx, grabbed->start + grabbed->length / 2);
  // The press time is read back from the pixel, not taken from the event's middle, so that it
  // agrees with x0 after rounding to whole pixels.
  timeline->press.time = TrackView_XToTime(ctx, x0);
  timeline->press.x = x0;
  timeline->press.y = y;
  if (!TrackView_BeginEventMove(ctx, grabbed)) {
    std::printf("move refused\n");
    return;
  }
  ctx->dragMode = 4;
  const double w0 = bench::WallSeconds(), c0 = bench::ThreadSeconds();
  double worst = 0;
  int moves = 0;
  int64_t lastStart = grabbed->start;
  for (int i = 0; i < kDragSteps; ++i) {
    // Back and forth over 300 pixels, two pixels a step, as a hand moves.
    const int phase = i % 300;
    // The offset climbs from 0 to 300 at phase 150 and falls to 2 at phase 299. The 400 steps make
    // one full swing and 100 steps of the next, ending 198 pixels right of the start.
    const int x = x0 + (phase < 150 ? phase * 2 : (300 - phase) * 2);
    const double s0 = bench::WallSeconds();
    TrackView_DragTick(ctx, x, y, FALSE);
    worst = std::max(worst, bench::WallSeconds() - s0);
    // Counts the steps that changed the grabbed event's start. A step that leaves it in place, as
    // snapping can, is timed but not counted.
    if (grabbed->start != lastStart) ++moves;
    lastStart = grabbed->start;
  }
  // Averages are taken before the move is ended, so the cost of finishing the drag is left out.
  const double wall = (bench::WallSeconds() - w0) / kDragSteps, cpu = (bench::ThreadSeconds() - c0) / kDragSteps;
  TrackView_EndEventMove(ctx, FALSE);
  ctx->dragMode = 0;
  std::printf("%8d events  drag of %d  snapping %-3s  %7.3f ms/step (cpu %7.3f, worst %7.3f)  %d of %d steps moved\n",
              200 * 5000, kDraggedEvents, snapping ? "on" : "off", wall * 1e3, cpu * 1e3, worst * 1e3, moves,
              kDragSteps);
  MainTimeline_Destroy(timeline);
  Project_Destroy(project, TRUE, TRUE);
}

// Steps of an end trim of one event in the middle of a track of the
// 1,000,000-event project, with snapping to all events on.
void TrimSteps(HWND parent) {
  std::mt19937 random(kSeed);
  QZPROJECT* project = MakeProject(200, 5000, random);
  MainTimeline* timeline = project ? Attach(parent, project) : nullptr;
  if (!timeline) return;
  TrackViewContext* ctx = timeline->ctx;
  g_appPrefs.editing.enableSnapping = 1;
  g_appPrefs.editing.snapToAllEvents = 1;
  g_appPrefs.editing.snapToGrid = 1;
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 3);
  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, Track_FindInsertIndexForTime(track, 20 * kSecond));
  // The trim is grabbed at the event's end, so x0 is the pixel of that edge.
  const int x0 = TrackView_TimeToX(ctx, event->start + event->length);
  timeline->press.time = TrackView_XToTime(ctx, x0);
  if (!TrackView_BeginEdgeTrim(ctx, kEdgeModeTrimEnd, event, nullptr, FALSE)) {
    std::printf("trim refused\n");
    return;
  }
  const double w0 = bench::WallSeconds(), c0 = bench::ThreadSeconds();
  double worst = 0;
  for (int i = 0; i < kDragSteps; ++i) {
    const int phase = i % 300;
    // The same swing shifted left, from -150 through 0 at phase 75 to +150 at phase 150. At 60 s
    // across at most 1,600 pixels, 150 pixels are over 5 s, longer than any event here, so the
    // pointer also passes the event's start.
    const int x = x0 + (phase < 150 ? phase * 2 : (300 - phase) * 2) - 150;
    const double s0 = bench::WallSeconds();
    TrackView_EdgeTrimTick(ctx, x, FALSE);
    worst = std::max(worst, bench::WallSeconds() - s0);
  }
  const double wall = (bench::WallSeconds() - w0) / kDragSteps, cpu = (bench::ThreadSeconds() - c0) / kDragSteps;
  TrackView_EndEdgeTrim(ctx, FALSE);
  ctx->dragMode = 0;
  std::printf("%8d events  end trim      snapping on   %7.3f ms/step (cpu %7.3f, worst %7.3f)\n", 200 * 5000,
              wall * 1e3, cpu * 1e3, worst * 1e3);
  MainTimeline_Destroy(timeline);
  Project_Destroy(project, TRUE, TRUE);
}

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro-edit-bench-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  // The recorder and its folder are set before the first timeline exists, so that the edits are
  // recorded. The process id in the folder's name keeps runs at the same time apart.
  ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
  UndoFiles_SetFolder(folder.c_str());
  HWND parent = MakeParent();
  if (!parent) return 1;
  SelectAllAndMove(parent);
  DragSteps(parent, false);
  DragSteps(parent, true);
  TrimSteps(parent);
  DestroyWindow(parent);
  UndoFiles_SetFolder(nullptr);
  ModelServices_SetUndoRecorder(nullptr);
  // RemoveDirectoryW removes only an empty folder, so this comes after the undo store has let go
  // of it.
  RemoveDirectoryW(folder.c_str());
  return 0;
}
