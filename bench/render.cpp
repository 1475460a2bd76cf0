// Render speed of a two-track project: a video track with clip A, then clip B
// overlapping it by two seconds (the automatic cross-fade), and an audio track
// playing a wave file, rendered through the render core (all threads) to a
// template of the writers. Prints frames a second of wall time (from the
// request to the closed file) and how far the progress window's time
// estimate (render/renderestimate.h: the pace since the first progress) is
// from the job's real length at every report after the first 10%, and at the
// box's updates; beside it the same rule weighing the frames by the render's
// cost profile (render/rendercost.h, built as the render job builds it, its
// time printed), with its weights fixed, learnt from the frames done and
// trusted halfway until then (the window's), learnt and fixed until then (the
// rule before), the elapsed time over the fraction done, and the two clips'
// paces with the error of an estimate that knew the first's.
// With --serial the video engine runs no render threads, so every frame is
// rendered on the writer's thread one after another (the way to compare
// against asking the render threads for frames ahead).
// --render-threads N sets the video engine's render threads (the preference
// "Maximum Video Render Threads", 4 unless set); --reader-thread 0 or 1 sets
// "Use Video Reader Thread" (source reads on the engine's reader threads, or
// on the thread that renders the frame).
// Usage: render A B WAV OUT --template NAME --width W --height H --seconds S [--fade S] [--serial]
//        [--render-threads N] [--reader-thread 0|1]
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/renderbench.h"
#include "dv/filecodecservice.h"
#include "framework/appprefs.h"
#include "kernel/fileio/dvcodecservice.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "media/medialist.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"
#include "render/rendercore.h"
#include "render/rendercost.h"
#include "render/renderestimate.h"
#include "shell/files/render/renderprogressdialog.h"
#include "shell/startup/programservices.h"
#include "video/compositing/framescenebuilder.h"
#include "video/frames/renderservices.h"

namespace {

using namespace renderbench;

struct Progress {
  LARGE_INTEGER start{};
  std::vector<std::pair<double, double>> reports;  // seconds since start, fraction
};

double Now(const LARGE_INTEGER& since) {
  LARGE_INTEGER now{}, f{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&f);
  return double(now.QuadPart - since.QuadPart) / double(f.QuadPart);
}

void Report(void* context, int percent) {
  Progress* p = static_cast<Progress*>(context);
  p->reports.emplace_back(Now(p->start), percent / 100.0);
}
BOOL NotCancelled(void*) { return FALSE; }

// The parts of the render each clip alone plays (the cross-fade in the middle).
constexpr double kFirstClipFrom = 0.05, kFirstClipTo = 0.45, kSecondClipFrom = 0.55;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: render A B WAV OUT --template NAME --width W --height H --seconds S [--fade S]\n");
    return 2;
  }
  std::wstring templ = L"PAL DV";
  int width = 720, height = 576;
  double seconds = 60, fade = 2, rate = 25;
  bool serial = false;
  for (int i = 5; i < argc; ++i)
    if (!strcmp(argv[i], "--serial")) serial = true;
  for (int i = 5; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--serial")) --i;
    else if (!strcmp(argv[i], "--render-threads")) g_appPrefs.video.maxRenderThreads = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--reader-thread")) g_appPrefs.video.useVideoReaderThread = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--template")) templ = Wide(argv[i + 1]);
    else if (!strcmp(argv[i], "--width")) width = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--height")) height = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--seconds")) seconds = atof(argv[i + 1]);
    else if (!strcmp(argv[i], "--fade")) fade = atof(argv[i + 1]);
  }
  RenderServices services(serial);
  if (!services.Started()) return 1;
  g_appPrefs.autoCrossfade = 1;
  QZPROJECT* project = Project_Create(TRUE, 0);
  project->audioProps->sampleRate = 48000;
  const bool interlaced = height == 576 && width == 720;
  SetVideoFormat(project, width, height, rate, interlaced ? 16.0 / 15.0 : 1.0,
                 interlaced ? QZFIELDWORD_LOWER_FIRST : QZFIELDWORD_PROGRESSIVE);
  QZTRACK* video = nullptr;
  QZTRACK* audio = nullptr;
  Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, L"Pictures", FALSE);
  Project_AddTrack(&audio, project, QZTRACK_AUDIO, -1, L"Sound", FALSE);
  const int64_t length = int64_t(seconds * kSecond), half = length / 2, overlap = int64_t(fade * kSecond);
  if (!AddClip(project, video, Wide(argv[1]), 0, half + overlap / 2) ||
      !AddClip(project, video, Wide(argv[2]), half - overlap / 2, length - (half - overlap / 2)) ||
      !AddClip(project, audio, Wide(argv[3]), 0, length))
    return 1;
  Track_RebuildPlaybackSegments(video, FALSE, FALSE);
  Project_UpdateCompositingHierarchy(project);
  Project_UpdateLength(project, TRUE, TRUE);

  RenderTarget target;
  RenderTarget_Init(&target);
  HRESULT hr = RenderTarget_ForPath(&target, project, Wide(argv[4]).c_str(), templ.c_str());
  if (FAILED(hr)) {
    fprintf(stderr, "no template: 0x%08lx\n", static_cast<unsigned long>(hr));
    return 1;
  }
  target.format->width = width;
  target.format->height = height;
  Progress progress;
  IQzRenderProgress* reporter = nullptr;
  RenderProgress_Create(&Report, &NotCancelled, &progress, &reporter);
  // As the render job does: the request and its streams when the job is
  // queued, the writer when it runs. Frames a second count the whole; the
  // progress window's clock starts with the job.
  LARGE_INTEGER queued{};
  QueryPerformanceCounter(&queued);
  RenderRequest* request = new RenderRequest{};
  hr = Render_BuildRequest(project, &target, request);
  LARGE_INTEGER profiled{};
  QueryPerformanceCounter(&profiled);
  const RenderCostProfile costs = RenderCost_RequestProfile(request);
  const double profileSeconds = Now(profiled);
  if (hr == S_OK) hr = Render_CreateStreams(project, request);
  QueryPerformanceCounter(&progress.start);
  if (hr == S_OK) hr = Render_RunWriter(request, reporter);
  const double total = Now(progress.start);
  Render_FreeRequest(request);
  delete request;
  const double whole = Now(queued);
  if (reporter) reporter->Release();
  RenderTarget_Free(&target);
  const double frames = std::floor(seconds * rate + 0.5);
  // The progress boxes' estimate (render/renderestimate.h) had it seen every
  // report, and at the boxes' updates (the last report before each); beside
  // it the elapsed time over the fraction done at every report.
  double worst = 0, at10 = 0, worstUpdates = 0, worstPlain = 0, worstWeighed = 0, worstWeighedUpdates = 0;
  double worstFixed = 0, worstFixedUpdates = 0, worstEarlier = 0, worstEarlierUpdates = 0;
  constexpr double kTicks = 1e7, kBoxUpdateSeconds = kRenderDialogUpdateMs / 1000.0;
  auto errorOf = [total](int64_t estimate) { return std::fabs(double(estimate) / kTicks - total) / total; };
  // Beside the window's rule, the profile's weights fixed throughout, and
  // learnt with the profile's own until then (the rule before the halfway trust).
  RenderEstimate everyReport, atUpdates, weighedReports, weighedUpdates, fixedReports, fixedUpdates;
  RenderEstimate earlierReports, earlierUpdates;
  fixedReports.weights = fixedUpdates.weights = RenderEstimateWeights::kFixed;
  earlierReports.weights = earlierUpdates.weights = RenderEstimateWeights::kLearntOverFixed;
  for (const auto& [elapsed, fraction] : progress.reports) {
    const int64_t at = int64_t(elapsed * kTicks);
    const double error = errorOf(RenderEstimate_Total(&everyReport, at, fraction));
    const double weighed = errorOf(RenderEstimate_Total(&weighedReports, at, fraction, &costs));
    const double fixed = errorOf(RenderEstimate_Total(&fixedReports, at, fraction, &costs));
    const double earlier = errorOf(RenderEstimate_Total(&earlierReports, at, fraction, &costs));
    if (fraction < 0.10 || fraction >= 1.0) continue;
    worstFixed = std::max(worstFixed, fixed);
    worstEarlier = std::max(worstEarlier, earlier);
    if (at10 == 0) at10 = error;
    worst = std::max(worst, error);
    worstWeighed = std::max(worstWeighed, weighed);
    worstPlain = std::max(worstPlain, std::fabs(elapsed / fraction - total) / total);
  }
  size_t seen = 0;  // the reports before the update
  for (double update = kBoxUpdateSeconds; update < total; update += kBoxUpdateSeconds) {
    while (seen < progress.reports.size() && progress.reports[seen].first <= update) ++seen;
    const double fraction = seen ? progress.reports[seen - 1].second : 0.0;
    const int64_t at = int64_t(update * kTicks);
    const double error = errorOf(RenderEstimate_Total(&atUpdates, at, fraction));
    const double weighed = errorOf(RenderEstimate_Total(&weighedUpdates, at, fraction, &costs));
    const double fixed = errorOf(RenderEstimate_Total(&fixedUpdates, at, fraction, &costs));
    const double earlier = errorOf(RenderEstimate_Total(&earlierUpdates, at, fraction, &costs));
    if (fraction >= 0.10 && fraction < 1.0) {
      worstFixedUpdates = std::max(worstFixedUpdates, fixed);
      worstEarlierUpdates = std::max(worstEarlierUpdates, earlier);
      worstUpdates = std::max(worstUpdates, error);
      worstWeighedUpdates = std::max(worstWeighedUpdates, weighed);
    }
  }
  const double secondClipCost = RenderCost_DoneAt(&costs, 1.0) - RenderCost_DoneAt(&costs, kSecondClipFrom);
  const double firstClipCost = RenderCost_DoneAt(&costs, kFirstClipTo) - RenderCost_DoneAt(&costs, kFirstClipFrom);
  printf("weighed by the cost profile (%zu points, %.1f ms to build; the second clip's frames %.2f times the first's): "
         "estimate error after 10%%: worst %.1f%% (weights fixed %.1f%%, the frames alike %.1f%%, "
         "learnt over fixed %.1f%%), at the box's updates worst %.1f%% (%.1f%%, %.1f%%, %.1f%%)\n",
         costs.points.size(), profileSeconds * 1000,
         firstClipCost > 0 ? secondClipCost / (1.0 - kSecondClipFrom) / (firstClipCost / (kFirstClipTo - kFirstClipFrom)) : 0.0,
         worstWeighed * 100, worstFixed * 100, worst * 100, worstEarlier * 100, worstWeighedUpdates * 100,
         worstFixedUpdates * 100, worstUpdates * 100, worstEarlierUpdates * 100);
  // The two clips' paces (seconds a whole render at each, from the reports
  // between 5% and 45%, and between 55% and the end), and the error after 10%
  // of a rule that knew the first clip's pace exactly and left the start-up
  // out: what any estimate from the pace of the part done comes to.
  auto reachedAt = [&progress](double fraction) {
    for (const auto& [elapsed, f] : progress.reports)
      if (f >= fraction - 1e-9) return elapsed;
    return progress.reports.empty() ? 0.0 : progress.reports.back().first;
  };
  const double paceFirst = (reachedAt(kFirstClipTo) - reachedAt(kFirstClipFrom)) / (kFirstClipTo - kFirstClipFrom);
  const double paceSecond = (reachedAt(1.0) - reachedAt(kSecondClipFrom)) / (1.0 - kSecondClipFrom);
  const double startUp = progress.reports.empty() ? 0 : progress.reports.front().first;
  printf("paces a whole render: first clip %.2f s, second %.2f s (%.2f times); from the first clip's pace exactly %.1f%% off\n",
         paceFirst, paceSecond, paceFirst > 0 ? paceSecond / paceFirst : 0.0, std::fabs(startUp + paceFirst - total) / total * 100);
  if (getenv("RENDER_BENCH_REPORTS")) {
    for (const RenderCostPoint& point : costs.points)
      fprintf(stderr, "profile %.6f %.6f %.6f\n", point.fraction, point.cost, point.sources);
    for (const auto& [elapsed, fraction] : progress.reports) fprintf(stderr, "%.3f %.2f\n", elapsed, fraction);
    fprintf(stderr, "total %.3f\n", total);
  }
  // When the first frames were done: the start-up part of the render's time.
  const double firstAt = progress.reports.empty() ? 0 : progress.reports.front().first;
  const double firstFraction = progress.reports.empty() ? 0 : progress.reports.front().second;
  printf("render%s %ls %dx%d %.0f frames: %s, %.2f s, %.1f fps; elapsed over done worst %.1f%%, at the box's updates worst %.1f%%; "
         "estimate error after 10%%: first %.1f%%, worst %.1f%% (%zu reports, the first at %.2f s, %.1f%%)\n",
         serial ? " (serial)" : "", templ.c_str(), width, height, frames, SUCCEEDED(hr) ? "ok" : "FAILED", whole, frames / whole,
         worstPlain * 100, worstUpdates * 100, at10 * 100, worst * 100, progress.reports.size(), firstAt, firstFraction * 100);
  if (FAILED(hr)) fprintf(stderr, "render failed: 0x%08lx\n", static_cast<unsigned long>(hr));
  Project_Destroy(project, TRUE, TRUE);
  return SUCCEEDED(hr) ? 0 : 1;
}
