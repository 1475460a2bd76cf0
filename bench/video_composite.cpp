// The finished frames of a 1920x1080 25 fps timeline of four tracks of real
// 1080p H.264 media (photographs panned, made by bench/video_composite.sh):
// the back track opaque, two at opacity 0.5, the front one at 0.75 with a
// 0.4 s cross-fade between two events (five files: each event its own). Every frame is asked for through
// VideoFrame_Get, as the render stream asks: with render on the caller (one
// thread) and with all render threads, the frames queued ahead by the
// services' look-ahead count. Then the same frame twice: the cached frame.
// Prints frames a second of wall time, processor time a frame, and a RESULT
// line per run for the script.
// Usage: video_composite FIXTURE_FOLDER (TAVRO_FRAME_FIXTURES is set from it) [--frames N] [--readers N (0: off)] [--threads N]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/benchutil.h"
#include "kernel/base/qzcpu.h"
#include "video/frames/frameentry.h"
#include "video/buffers/imagebuffer.h"
#include "video/sources/readerservice.h"
#include "video/tests/engineproject.h"

namespace {

using enginetest::EngineProject;
using enginetest::kSecond;

double ProcessSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return double(ticks(kernel) + ticks(user)) * 1e-7;
}

HRESULT Get(VideoFrameContextRef* context, int64_t frame, CImageBuffer** buffer) {
  return VideoFrame_Get(frame, context, nullptr, nullptr, nullptr, nullptr, nullptr, buffer, nullptr, nullptr, 0,
                        nullptr, 0, kSecondPassNone, nullptr, 0, 1, 0, 0, 1, 0, nullptr);
}

// Renders frames 0..n-1 with `threads` render threads; false on a failed frame.
int g_readers = -1;  // -1: the services' default

bool Run(QZPROJECT* project, int threads, int64_t n, const char* label) {
  enginetest::ServicesScope services(threads);
  if (g_readers >= 0) GetVideoServices()->GetReaderService()->Configure(g_readers > 0, g_readers);
  VideoFrameContextRef context{project, 0};
  const int ahead = GetVideoServices()->GetLookAheadCount() + (threads > 0 ? threads : 0);
  const double wall0 = bench::WallSeconds(), cpu0 = ProcessSeconds();
  for (int64_t f = 0; f < n; ++f) {
    for (int64_t k = f + 1; k < std::min(n, f + 1 + ahead); ++k) VideoFrame_QueueRender(&context, k, 0, 1, 0, 0, 0, -1);
    CImageBuffer* buffer = nullptr;
    const HRESULT hr = Get(&context, f, &buffer);
    if (hr != S_OK || !buffer) {
      std::printf("frame %lld failed: 0x%08lx\n", static_cast<long long>(f), static_cast<unsigned long>(hr));
      return false;
    }
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  }
  const double wall = bench::WallSeconds() - wall0, cpu = ProcessSeconds() - cpu0;
  std::printf("%-34s %7.2f fps  %8.2f ms processor a frame\n", label, n / wall, cpu * 1000 / n);
  std::printf("RESULT|%s|%.3f|%.3f\n", threads == 0 ? "one" : "all", n / wall, cpu * 1000 / n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: video_composite FIXTURE_FOLDER [--frames N]\n");
    return 2;
  }
  SetEnvironmentVariableA("TAVRO_FRAME_FIXTURES", argv[1]);
  int64_t frames = 100;
  int threads = 0;  // 0: one for each processor, up to the most there may be
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--frames") == 0)
      frames = std::atoll(argv[i + 1]);
    else if (std::strcmp(argv[i], "--readers") == 0)
      g_readers = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--threads") == 0)
      threads = std::atoi(argv[i + 1]);
  frametest::ManagerScope manager;
  EngineProject p(manager.get());
  p.SetOutput({1920, 1080, 1.0, 0});
  const int64_t mediaFrames = 100;
  QZMEDIA* media[5];
  const wchar_t* names[5] = {L"hA.mp4", L"hB.mp4", L"hC.mp4", L"hD.mp4", L"hE.mp4"};
  for (int i = 0; i < 5; ++i) {
    media[i] = p.AddMedia(names[i], 1920, 1080, 1.0, mediaFrames);
    if (!media[i]) return 1;
  }
  QZTRACK* front = p.AddTrack(0.75f);
  QZTRACK* second = p.AddTrack(0.5f);
  QZTRACK* third = p.AddTrack(0.5f);
  QZTRACK* back = p.AddTrack(1.0f);
  p.AddEvent(front, media[3], 0, 22 * kSecond / 10, 0);
  p.AddEvent(front, media[4], 18 * kSecond / 10, 22 * kSecond / 10, 0);
  p.AddEvent(second, media[1], 0, 4 * kSecond, 0);
  p.AddEvent(third, media[2], 0, 4 * kSecond, 0);
  p.AddEvent(back, media[0], 0, 4 * kSecond, 0);
  p.Finish();
  const int all = threads > 0 ? threads : std::min<int>(kMaxRenderThreads, QzGetProcessorCount());
  std::printf("1920x1080, 4 tracks, %lld frames, %d processors\n", static_cast<long long>(frames), all);
  if (!Run(p.get(), 0, frames, "0 render threads (on the caller)")) return 1;
  char label[64];
  std::snprintf(label, sizeof(label), "%d render threads", all);
  if (!Run(p.get(), all, frames, label)) return 1;

  g_appPrefs.video.cacheInsertionThreshold = 0;
  enginetest::ServicesScope services(0);
  VideoFrameContextRef context{p.get(), 0};
  CImageBuffer* buffer = nullptr;
  if (Get(&context, 40, &buffer) != S_OK) return 1;
  ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  constexpr int kRepeats = 200;
  const double t0 = bench::WallSeconds();
  for (int i = 0; i < kRepeats; ++i) {
    if (Get(&context, 40, &buffer) != S_OK) return 1;
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  }
  const double ms = (bench::WallSeconds() - t0) * 1000 / kRepeats;
  std::printf("%-34s %7.3f ms\n", "a cached frame", ms);
  std::printf("RESULT|cached|%.4f\n", ms);
  return 0;
}
