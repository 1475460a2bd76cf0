// Scrubbing a 1920x1080 25 fps timeline of two tracks of real 1080p H.264
// media (the back track opaque, the front one at opacity 0.5; made by
// bench/video_scrub.sh): the frames of the range are asked for once through
// VideoFrame_Get as the preview asks while playing, then the cursor goes back
// and forth over them as a user scrubs (a sweep backwards, a sweep forwards,
// then seeded jumps) and every answer is timed. The dynamic RAM preview is
// the preference's ("cmbMaxVideoRamBuffer_ByBitness", --ram MB); the image
// pool's bytes and the decoders' kept pictures after the scrub are set
// against that budget. Prints the
// median, 95th percentile and worst answer of each pass, the share of the
// pool's lookups in it (finished frames, layers, decoded source pictures)
// that found their frame, the share of its answers within the goal, and a
// RESULT line per pass for the script (with the pass's total milliseconds).
// --each 1 prints every answer's time too.
// --threshold P sets "RAM Cache Insertion Threshold (percent)" (100 unless
// set: only frames whose render took longer than a frame's time are kept).
// Usage: video_scrub FIXTURE_FOLDER [--frames N] [--ram MB] [--seed S] [--threshold P] [--each 1]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/benchutil.h"
#include "kernel/fileio/systemdecoders/keptpictures.h"
#include "video/frames/frameentry.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/frames/previewbuffers.h"
#include "video/frames/renderservices.h"
#include "video/tests/engineproject.h"
#include "video/frames/videoenginemodelservice.h"

namespace {

using enginetest::EngineProject;
using enginetest::kSecond;

constexpr int kMediaFrames = 125;  // 5 s
constexpr int kJumps = 200;
constexpr double kGoalMs = 5.0;
bool g_each = false;

ImageBufferPoolStats PoolStats() {
  ImageBufferPoolStats stats;
  GetVideoServices()->GetImageBufferPool()->GetStatistics(&stats);
  return stats;
}

HRESULT Get(VideoFrameContextRef* context, int64_t frame) {
  CImageBuffer* buffer = nullptr;
  const HRESULT hr = VideoFrame_Get(frame, context, nullptr, nullptr, nullptr, nullptr, nullptr, &buffer, nullptr,
                                    nullptr, 0, nullptr, 0, kSecondPassNone, nullptr, 0, 1, 0, 0, 1, 0, nullptr);
  if (buffer) ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  return buffer ? hr : (FAILED(hr) ? hr : E_FAIL);
}

// Asks for each frame in turn and prints the pass's answer times; false on a failed frame.
bool Pass(VideoFrameContextRef* context, const std::vector<int64_t>& frames, const char* name) {
  std::vector<double> ms;
  ms.reserve(frames.size());
  const ImageBufferPoolStats before = PoolStats();
  for (int64_t f : frames) {
    const double t0 = bench::WallSeconds();
    const HRESULT hr = Get(context, f);
    if (FAILED(hr)) {
      std::printf("frame %lld failed: 0x%08lx\n", static_cast<long long>(f), static_cast<unsigned long>(hr));
      return false;
    }
    ms.push_back((bench::WallSeconds() - t0) * 1000);
    if (g_each) std::printf("%s %lld %.2f\n", name, static_cast<long long>(f), ms.back());
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2], p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], worst = ms.back();
  const ImageBufferPoolStats after = PoolStats();
  const int64_t lookups = after.lookups - before.lookups;
  const double found = lookups ? 100.0 * double(after.lookupHits - before.lookupHits) / double(lookups) : 0.0;
  const double within = 100.0 * double(std::lower_bound(ms.begin(), ms.end(), kGoalMs) - ms.begin()) / double(ms.size());
  std::printf("%-18s median %8.3f ms  95%% %8.3f ms  worst %8.3f ms  lookups found %5.1f%%  within the goal %5.1f%%\n",
              name, median, p95, worst, found, within);
  double total = 0;
  for (double m : ms) total += m;
  std::printf("RESULT|%s|%.4f|%.4f|%.4f|%.1f|%.1f|%.1f\n", name, median, p95, worst, found, within, total);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: video_scrub FIXTURE_FOLDER [--frames N] [--ram MB] [--seed S] [--threshold P] [--each 1]\n");
    return 2;
  }
  SetEnvironmentVariableA("TAVRO_FRAME_FIXTURES", argv[1]);
  int64_t frames = kMediaFrames;
  int ramMiB = 1024;
  unsigned seed = 89;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--frames") == 0)
      frames = std::clamp<int64_t>(std::atoll(argv[i + 1]), 2, kMediaFrames);
    else if (std::strcmp(argv[i], "--ram") == 0)
      ramMiB = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--seed") == 0)
      seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (std::strcmp(argv[i], "--each") == 0)
      g_each = std::atoi(argv[i + 1]) != 0;
    else if (std::strcmp(argv[i], "--threshold") == 0)
      g_appPrefs.video.cacheInsertionThreshold = std::atoi(argv[i + 1]);
  g_appPrefs.video.enableDynamicVideoCaching = 1;
  g_appPrefs.video.maxVideoRamBufferMiB = ramMiB;
  // As in the program: the project's video context announces its preview
  // size, and the pool keeps finished frames of that size within the budget.
  ModelServices_SetVideoEngine(VideoEngine_ModelService());
  frametest::ManagerScope manager;
  EngineProject p(manager.get());
  p.SetOutput({1920, 1080, 1.0, 0});
  QZMEDIA* back = p.AddMedia(L"sA.mp4", 1920, 1080, 1.0, kMediaFrames);
  QZMEDIA* front = p.AddMedia(L"sB.mp4", 1920, 1080, 1.0, kMediaFrames);
  if (!back || !front) return 1;
  QZTRACK* top = p.AddTrack(0.5f);
  QZTRACK* bottom = p.AddTrack(1.0f);
  p.AddEvent(top, front, 0, kMediaFrames * kSecond / 25, 0);
  p.AddEvent(bottom, back, 0, kMediaFrames * kSecond / 25, 0);
  p.Finish();
  enginetest::ServicesScope services(0);
  // The announcement the project made before the services started is reserved
  // as the program's start of the services reserves it.
  VideoServices_ReservePreviewBuffers();
  VideoFrameContextRef context{p.get(), 0};
  std::printf("1920x1080, 2 tracks, %lld frames, RAM preview %d MB, insertion threshold %d%%, seed %u\n",
              static_cast<long long>(frames), ramMiB, g_appPrefs.video.cacheInsertionThreshold, seed);

  std::vector<int64_t> forwards(static_cast<size_t>(frames));
  for (int64_t f = 0; f < frames; ++f) forwards[static_cast<size_t>(f)] = f;
  std::vector<int64_t> backwards(forwards.rbegin(), forwards.rend());
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> any(0, frames - 1);
  std::vector<int64_t> jumps(kJumps);
  for (int64_t& f : jumps) f = any(random);
  if (!Pass(&context, forwards, "first pass") || !Pass(&context, backwards, "scrub backwards") ||
      !Pass(&context, forwards, "scrub forwards") || !Pass(&context, jumps, "seeded jumps"))
    return 1;

  uint64_t inUse = 0;
  const uint64_t total = GetVideoServices()->GetImageBufferPool()->GetTotalBytes(&inUse);
  const double totalMiB = double(total) / 1048576.0;
  const double keptMiB = double(QzKeptPictures_Bytes()) / 1048576.0;
  // The pool trims a size class once it holds more than its budget (less the
  // decoders' kept pictures, which share it) and one frame.
  const double frameMiB = 1920.0 * 1080.0 * 4.0 / 1048576.0;
  std::printf("image pool after the scrub: %.1f MB (%.1f MB in use), decoders' kept pictures %.1f MB; "
              "RAM preview budget %d MB and one frame: %s\n",
              totalMiB, double(inUse) / 1048576.0, keptMiB, ramMiB,
              totalMiB + keptMiB <= ramMiB + frameMiB ? "inside" : "OVER");
  std::printf("RESULT|pool|%.1f|%d|%.1f\n", totalMiB, ramMiB, keptMiB);
  std::printf("goal: scrubbed answers under %.0f ms a frame after the first pass, from the cache\n", kGoalMs);
  ModelServices_SetVideoEngine(nullptr);
  return 0;
}
