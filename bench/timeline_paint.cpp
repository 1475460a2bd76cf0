// Full repaint of a strip's event area (rows, grid and event rectangles)
// showing 20 tracks, into an off-screen bitmap, at three zoom levels, for a
// project of 10,000 and one of 1,000,000 events (200 tracks each) with the
// same content in view. Prints milliseconds per repaint and the events each
// build of the visible item list looked at. Then full repaints of the track
// list beside 20 shown tracks (its strips, background and headers, which
// paint their fills through the application's skin manager, started as the
// program starts it); --own-painting leaves the manager out, so the track
// list paints with its own code (the figures to compare against).
// Usage: timeline_paint.exe [--own-painting]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench/benchproject.h"
#include "bench/benchpaint.h"
#include "bench/benchutil.h"
#include "bench/benchskin.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/view/paint/visibleitems.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int kTracks = 200;
constexpr int kShownTracks = 20;
constexpr int kWidth = 1600;
constexpr int kRowPixels = 30;
constexpr int kHeight = kShownTracks * kRowPixels;
constexpr int kRepaints = 200;
constexpr int64_t kPitch = 3 * kSecond / 2;

QZPROJECT* MakeProject(int eventsPerTrack) {
  QZPROJECT* project = Project_Create(FALSE, 0);
  if (!project) return nullptr;
  for (int t = 0; t < kTracks; ++t) {
    const int64_t shift = (t % 7) * kSecond / 10;
    if (!bench::AddTrackOfEvents(project, QZTRACK_AUDIO, eventsPerTrack, [&](int i) {
          return std::pair<int64_t, int64_t>{i * kPitch + shift, kSecond};
        }))
      return nullptr;
  }
  return project;
}

using benchskin::ProgramSkin;

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Repaints of the track list of a timeline window showing 20 of 200 tracks.
int TrackListRepaints() {
  QZPROJECT* project = MakeProject(1);
  if (!project) return 1;
  HWND parent = CreateWindowExW(0, L"STATIC", L"tracks", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kWidth,
                                kHeight + 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  MainTimeline* timeline = parent ? MainTimeline_Create(parent, project) : nullptr;
  if (!timeline) {
    if (parent) DestroyWindow(parent);
    Project_Destroy(project, TRUE, TRUE);
    return 1;
  }
  TrackViewContext* ctx = timeline->ctx;
  MoveWindow(ctx->window, 0, 0, kWidth, kHeight + 200, TRUE);
  Pump();
  ctx->verticalPosition = 40 * kRowUnits;
  ctx->verticalExtent = kShownTracks * kRowUnits;
  ctx->focusTrack = 45;
  TrackViewPane* pane = ctx->panes[kPaneTrackList];
  int result = 1;
  if (pane->width > 0 && pane->height > 0) {
    bench::PaintTarget target(pane->width, pane->height);
    if (target.Made()) {
      const HDC dc = target.dc();
      SetViewportOrgEx(dc, -pane->rect.left, -pane->rect.top, nullptr);
      TrackList_Paint(ctx, pane, dc, &pane->rect);  // warm: the headers are laid out once
      GdiFlush();
      const double t0 = bench::WallSeconds();
      for (int i = 0; i < kRepaints; ++i) TrackList_Paint(ctx, pane, dc, &pane->rect);
      GdiFlush();
      const double ms = (bench::WallSeconds() - t0) * 1e3 / kRepaints;
      const TrackListState* state = TrackList_GetState(ctx);
      std::printf("track list %4d x %4d  %7.3f ms/repaint  %3d headers\n", static_cast<int>(pane->width),
                  static_cast<int>(pane->height), ms, state ? state->headerCount : 0);
      result = 0;
    }
  }
  MainTimeline_Destroy(timeline);
  Pump();
  DestroyWindow(parent);
  Project_Destroy(project, TRUE, TRUE);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const bool engine = !(argc >= 2 && std::strcmp(argv[1], "--own-painting") == 0);
  const ProgramSkin skin(engine);
  std::printf("track list painted %s\n", engine ? "through the skin engine" : "with its own code");
  bench::PaintTarget target(kWidth, kHeight);
  if (!target.Made()) return 1;
  const HDC dc = target.dc();

  const int sizes[] = {50, 5000};
  const int64_t zooms[] = {10 * kSecond, 30 * kSecond, 70 * kSecond};
  for (int perTrack : sizes) {
    QZPROJECT* project = MakeProject(perTrack);
    if (!project) return 1;
    TrackViewContext* ctx = bench::EventAreaContext(project, kWidth, kHeight);
    if (!ctx) return 1;
    TrackViewPane& area = *ctx->panes[kPaneEventArea];
    ctx->verticalPosition = 40 * kRowUnits;  // rows 40 to 59 in view
    ctx->verticalExtent = kShownTracks * kRowUnits;
    ctx->firstRow = 40;
    TrackView_SetTimelineLength(ctx, perTrack * kPitch + 10 * kSecond);
    for (int64_t duration : zooms) {
      TrackView_SetVisibleRange(ctx, 2 * kSecond, duration, kRangeKeepFollowing);
      const RECT clip = area.rect;
      TrackView_PaintEventItems(ctx, &area, dc, &clip);  // warm: the list block is made once
      GdiFlush();
      const double t0 = bench::WallSeconds();
      for (int i = 0; i < kRepaints; ++i) TrackView_PaintEventItems(ctx, &area, dc, &clip);
      GdiFlush();
      const double ms = (bench::WallSeconds() - t0) * 1e3 / kRepaints;
      const VisibleItemList* list = ctx->visibleItems;
      std::printf("%8d events  view %4lld s  %7.3f ms/repaint  %5d items  %6lld events looked at\n",
                  kTracks * perTrack, static_cast<long long>(duration / kSecond), ms, list ? list->count : 0,
                  static_cast<long long>(list ? list->eventsExamined : 0));
    }
    TrackView_FreeContext(ctx);
    Project_Destroy(project, TRUE, TRUE);
  }
  return TrackListRepaints();
}
