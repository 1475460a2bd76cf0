// Repaints of a strip's event area showing 20 audio tracks, each holding one
// hour-long stereo event at 48 kHz whose peaks come from a block-peak reader
// (levels of growing block size, as a peak file keeps them) over noisy,
// phrase-like generated loudness. Zoom levels from the whole hour down to a
// view where samples are drawn as lines. For each it prints milliseconds per
// repaint with the peak cache warm, per repaint with every peak read again
// (cache off: the first paint after a scroll or zoom), and the peak cells
// read per repaint, which follow the drawn width, never the media length.
// Processor time of the painting thread is printed beside the wall time, as
// the machine may be busy with other programs.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/benchpaint.h"
#include "bench/benchutil.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/view/tests/generatedpeaks.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/visibleitems.h"
#include "timeline/view/paint/waveformpaint.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/edit/takeedit.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int64_t kHour = 3600 * kSecond;
constexpr int kRate = 48000;
constexpr int kTracks = 20;
constexpr int kWidth = 1600;
constexpr int kRowPixels = 48;
constexpr int kHeight = kTracks * kRowPixels;
constexpr int kRepaints = 50;

}  // namespace

int main() {
  bench::PaintTarget target(kWidth, kHeight);
  if (!target.Made()) return 1;
  const HDC dc = target.dc();

  const double built0 = bench::WallSeconds();
  std::vector<std::unique_ptr<BlockPeakReader>> readers;
  QZPROJECT* project = Project_Create(FALSE, 0);
  if (!project) return 1;
  for (int t = 0; t < kTracks; ++t) {
    readers.push_back(std::make_unique<BlockPeakReader>(int64_t(kRate) * 3600, 2, 1000 + t));
    QZTRACK* track = nullptr;
    if (FAILED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE))) return 1;
    wchar_t path[64];
    swprintf(path, 64, L"C:\\bench\\hour%02d.wav", t);
    QZMEDIA* media = nullptr;
    if (FAILED(project->mediaList.FindOrCreateByPath(path, &media))) return 1;
    MediaStream* stream = media->AddStream(2, kHour);
    stream->channels = 2;
    stream->sampleRate = kRate;
    stream->sampleCount = int64_t(kRate) * 3600;
    stream->peakReader = readers.back().get();
    QZEVENT* event = nullptr;
    if (FAILED(Track_AddEvent(&event, project, track, 0, kHour))) return 1;
    QZTAKE pattern{};
    pattern.length = kHour;
    if (FAILED(Event_AddTake(project, event, media, &pattern, TRUE, TRUE))) return 1;
    event->fade.fadeIn = 2 * kSecond;
    event->fade.fadeOut = 2 * kSecond;
  }
  std::printf("20 one-hour stereo events at 48 kHz, block peaks built in %.1f s\n", bench::WallSeconds() - built0);

  TrackViewContext* ctx = bench::EventAreaContext(project, kWidth, kHeight);
  if (!ctx) return 1;
  TrackViewPane& area = *ctx->panes[kPaneEventArea];
  ctx->verticalPosition = 0;
  ctx->verticalExtent = kTracks * kRowUnits;
  ctx->firstRow = 0;
  TrackView_SetTimelineLength(ctx, kHour + 10 * kSecond);

  const struct {
    const char* name;
    int64_t start, duration;
  } views[] = {
      {"whole hour", 0, kHour},
      {"10 minutes", 20 * 60 * kSecond, 10 * 60 * kSecond},
      {"10 seconds", 1800 * kSecond, 10 * kSecond},
      {"0.25 s", 1800 * kSecond, kSecond / 4},
      {"20 ms (lines)", 1800 * kSecond, kSecond / 50},
  };
  for (const auto& v : views) {
    TrackView_SetVisibleRange(ctx, v.start, v.duration, kRangeKeepFollowing);
    const RECT clip = area.rect;
    g_eventPaintSettings.cachePeaksOnEvents = 1;
    EventPeaks_ReleaseAll();
    TrackView_PaintEventArea(ctx, &area, dc, &clip);  // fills the cache and the item list block
    GdiFlush();
    double t0 = bench::WallSeconds();
    double c0 = bench::ThreadSeconds();
    for (int i = 0; i < kRepaints; ++i) TrackView_PaintEventArea(ctx, &area, dc, &clip);
    GdiFlush();
    const double warm = (bench::WallSeconds() - t0) * 1e3 / kRepaints;
    const double warmCpu = (bench::ThreadSeconds() - c0) * 1e3 / kRepaints;

    g_eventPaintSettings.cachePeaksOnEvents = 0;
    int64_t cells = 0;
    for (auto& r : readers) r->cellsRead = 0;
    t0 = bench::WallSeconds();
    c0 = bench::ThreadSeconds();
    for (int i = 0; i < kRepaints; ++i) TrackView_PaintEventArea(ctx, &area, dc, &clip);
    GdiFlush();
    const double cold = (bench::WallSeconds() - t0) * 1e3 / kRepaints;
    const double coldCpu = (bench::ThreadSeconds() - c0) * 1e3 / kRepaints;
    for (auto& r : readers) cells += r->cellsRead;
    std::printf("view %-14s cached %7.3f ms/repaint (%7.3f cpu)  read %7.3f ms/repaint (%7.3f cpu)  %6lld cells read\n",
                v.name, warm, warmCpu, cold, coldCpu, static_cast<long long>(cells / kRepaints));
  }
  g_eventPaintSettings.cachePeaksOnEvents = 1;
  EventPeaks_ReleaseAll();
  TrackView_FreeContext(ctx);
  Project_Destroy(project, TRUE, TRUE);
  return 0;
}
