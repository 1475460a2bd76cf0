// The finished frames of a 1920x1080 25 fps timeline of four tracks of real
// 1080p H.264 media (photographs panned, made by bench/video_composite.sh):
// the back track opaque, two at opacity 0.5, the front one at 0.75 with a
// 0.4 s cross-fade between two events (five files: each event its own). Every frame is asked for through
// VideoFrame_Get, as the render stream asks: with render on the caller (one
// thread) and with all render threads, the frames queued ahead by the
// services' look-ahead count. Then the same frame twice: the cached frame.
// Prints frames a second of wall time, processor time a frame, and a RESULT
// line per run for the script.
// --memory N: the sources' decoded pictures held in memory (the first N frames
// of each file, frame n answered by frame n mod N; bench/memorystream.h), filled
// by one pass before the timed ones, so the runs time the compositing apart
// from the media decoders.
// --dv: the sources are 720x576 DV AVI files (dA.avi to dE.avi) in a 720x576
// project of the same format, decoded by the engine's DV reader.
// Usage: video_composite FIXTURE_FOLDER (TAVRO_FRAME_FIXTURES is set from it) [--frames N] [--readers N (0: off)]
//        [--threads N] [--memory N] [--dv] [--cold] [--digest]
// --digest prints a digest of every run's frames (their pixels, row by row),
// for telling two builds' frames apart: equal digests, the same bytes.
// Each run first renders its frames once untimed (the pool's buffers made, as
// a longer render has them), then times a second pass; --cold times the first.
// "1 thread" keeps the caller's pixel kernels on its own thread and reads
// without the prefetch readers (one processor's work); "on the caller" lets
// the kernels and the readers share the processors.
#include <omp.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/benchutil.h"
#include "bench/memorystream.h"
#include "kernel/base/qzcpu.h"
#include "video/frames/frameentry.h"
#include "video/buffers/framememory.h"
#include "video/buffers/imagebuffer.h"
#include "video/sources/readerservice.h"
#include "video/tests/engineproject.h"

namespace {

using enginetest::EngineProject;
using enginetest::kSecond;

double ProcessSeconds(double* kernelSeconds = nullptr) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  if (kernelSeconds) *kernelSeconds = double(ticks(kernel)) * 1e-7;
  return double(ticks(kernel) + ticks(user)) * 1e-7;
}

HRESULT Get(VideoFrameContextRef* context, int64_t frame, CImageBuffer** buffer) {
  return VideoFrame_Get(frame, context, nullptr, nullptr, nullptr, nullptr, nullptr, buffer, nullptr, nullptr, 0,
                        nullptr, 0, kSecondPassNone, nullptr, 0, 1, 0, 0, 1, 0, nullptr);
}

// Renders frames 0..n-1 with `threads` render threads; false on a failed frame.
int g_readers = -1;  // -1: the services' default

bench::MemoryVideoStream* g_memory[5] = {};

// Frame memory taken from the system while a run renders: each new mapping or
// view of a frame buffer is pages the process faults in again.
std::atomic<int> g_mappings{0}, g_views{0}, g_allocations{0};
HANDLE CountedMapping(uint64_t bytes) {
  ++g_mappings;
  return FrameMemory_SystemOps().createMapping(bytes);
}
void* CountedView(HANDLE mapping, uint64_t bytes) {
  ++g_views;
  return FrameMemory_SystemOps().mapView(mapping, bytes);
}
void* CountedAllocation(uint64_t bytes) {
  ++g_allocations;
  return FrameMemory_SystemOps().allocate(bytes);
}
const FrameMemoryOps kCountedOps = {CountedMapping, CountedView, FrameMemory_SystemOps().unmapView,
                                    FrameMemory_SystemOps().closeMapping, CountedAllocation,
                                    FrameMemory_SystemOps().release};

int MemoryReads() {
  int reads = 0;
  for (bench::MemoryVideoStream* m : g_memory)
    if (m) reads += m->Reads();
  return reads;
}

bool g_digest = false;
uint64_t g_frameDigest = 0;
constexpr uint64_t kDigestStart = 14695981039346656037ull;  // 64-bit FNV-1a
constexpr uint64_t kDigestPrime = 1099511628211ull;

// Folds the frame's pixels (each row's bytes, padding left out) into the digest.
void FoldFrame(CImageBuffer* buffer) {
  const BYTE* pixels = buffer->GetData(0);
  if (!pixels) return;
  const int rows = buffer->GetHeight() < 0 ? -buffer->GetHeight() : buffer->GetHeight();
  const size_t rowBytes = static_cast<size_t>(buffer->GetWidth()) * buffer->GetBytesPerPixel();
  for (int y = 0; y < rows; ++y) {
    const BYTE* row = pixels + static_cast<ptrdiff_t>(y) * buffer->GetStride(0);
    for (size_t i = 0; i < rowBytes; ++i) g_frameDigest = (g_frameDigest ^ row[i]) * kDigestPrime;
  }
}

// Frames 0..n-1 once, each queued once ahead as a render stream queues its look-ahead.
bool Pass(VideoFrameContextRef* context, int threads, int64_t n) {
  const int ahead = GetVideoServices()->GetLookAheadCount() + (threads > 0 ? threads : 0);
  int64_t queued = 1;
  for (int64_t f = 0; f < n; ++f) {
    for (; threads > 0 && queued < std::min(n, f + 1 + ahead); ++queued) VideoFrame_QueueRender(context, queued, 0, 1, 0, 0, 0, -1);
    CImageBuffer* buffer = nullptr;
    const HRESULT hr = Get(context, f, &buffer);
    if (hr != S_OK || !buffer) {
      std::printf("frame %lld failed: 0x%08lx\n", static_cast<long long>(f), static_cast<unsigned long>(hr));
      return false;
    }
    if (g_digest) FoldFrame(buffer);
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  }
  return true;
}

constexpr int32_t kNoFrameKept = 10000;  // the insertion threshold's most: 100 frame times
bool g_warm = true;  // --cold: time the services' first pass, the pool's new buffers with it

// With `single`, the caller's renders run on its thread alone: their pixel
// kernels and their reads (no prefetch reader).
bool Run(QZPROJECT* project, int threads, int64_t n, const char* label, const char* tag, bool single = false) {
  enginetest::ServicesScope services(threads);
  if (g_readers >= 0) GetVideoServices()->GetReaderService()->Configure(g_readers > 0, g_readers);
  // One thread is one processor: no prefetch reader decodes ahead beside it.
  if (single) GetVideoServices()->GetReaderService()->Configure(false, 1);
  const int kernelThreads = omp_get_max_threads();
  if (single) omp_set_num_threads(1);
  VideoFrameContextRef context{project, 0};
  // A render of more than these few frames runs on a pool that holds the
  // buffers it needs: a first pass fills it (each new buffer is memory the
  // system hands over page by page), untimed unless --cold.
  if (g_warm) {
    const int mappings = g_mappings;
    if (!Pass(&context, threads, n)) return false;
    std::printf("%-34s %7d new frame buffers in the untimed first pass\n", label, g_mappings - mappings);
  }
  g_frameDigest = kDigestStart;
  const int reads0 = MemoryReads();
  const int mappings0 = g_mappings, views0 = g_views, allocations0 = g_allocations;
  double kernel0 = 0.0, kernel1 = 0.0;
  const double wall0 = bench::WallSeconds(), cpu0 = ProcessSeconds(&kernel0);
  const bool passed = Pass(&context, threads, n);
  if (single) omp_set_num_threads(kernelThreads);
  if (!passed) return false;
  const double wall = bench::WallSeconds() - wall0, cpu = ProcessSeconds(&kernel1) - cpu0;
  // Processors busy: how much of the machine's share the run kept working (a loaded
  // machine's other programs take the rest).
  std::printf("%-34s %7.2f fps  %8.2f ms processor a frame (%.2f in the kernel), %.2f processors busy\n", label,
              n / wall, cpu * 1000 / n, (kernel1 - kernel0) * 1000 / n, cpu / wall);
  if (g_memory[0]) std::printf("%-34s %7.2f source reads a frame\n", "", double(MemoryReads() - reads0) / n);
  std::printf("%-34s %7.2f frame buffers mapped a frame (%.2f new mappings, %.2f private allocations)\n", "",
              double(g_views - views0) / n, double(g_mappings - mappings0) / n,
              double(g_allocations - allocations0) / n);
  if (g_digest)
    std::printf("%-34s %016llx\n", "digest of the timed frames", static_cast<unsigned long long>(g_frameDigest));
  if (tag) std::printf("RESULT|%s|%.3f|%.3f\n", tag, n / wall, cpu * 1000 / n);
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
  int64_t held = 0;  // 0: read from the files
  bool dv = false;
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], "--dv") == 0)
      dv = true;
    else if (std::strcmp(argv[i], "--cold") == 0)
      g_warm = false;
    else if (std::strcmp(argv[i], "--digest") == 0)
      g_digest = true;
    else if (i + 1 >= argc)
      break;
    else if (std::strcmp(argv[i], "--memory") == 0)
      held = std::atoll(argv[i + 1]);
    else if (std::strcmp(argv[i], "--frames") == 0)
      frames = std::atoll(argv[i + 1]);
    else if (std::strcmp(argv[i], "--readers") == 0)
      g_readers = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--threads") == 0)
      threads = std::atoi(argv[i + 1]);
  FrameMemory_SetOps(&kCountedOps);
  frametest::ManagerScope manager;
  EngineProject p(manager.get());
  const int32_t width = dv ? 720 : 1920, height = dv ? 576 : 1080;
  const double aspect = dv ? 16.0 / 15.0 : 1.0;
  p.SetOutput({width, height, aspect, 0});
  const int64_t mediaFrames = 100;
  QZMEDIA* media[5];
  const wchar_t* h264[5] = {L"hA.mp4", L"hB.mp4", L"hC.mp4", L"hD.mp4", L"hE.mp4"};
  const wchar_t* dvFiles[5] = {L"dA.avi", L"dB.avi", L"dC.avi", L"dD.avi", L"dE.avi"};

  for (int i = 0; i < 5; ++i) {
    media[i] = p.AddMedia(dv ? dvFiles[i] : h264[i], width, height, aspect, mediaFrames);
    if (!media[i]) return 1;
    MediaStream* s = media[i]->GetStreamOfType(kMediaStreamVideo, 0);
    if (held > 0 && s && s->typedInterface) {
      auto* inner = static_cast<IQzReadVideoStream*>(s->typedInterface);
      g_memory[i] = new bench::MemoryVideoStream(inner, held);
      inner->Release();
      s->typedInterface = static_cast<IQzReadVideoStream*>(g_memory[i]);
    }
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
  std::printf("%dx%d, 4 tracks of %s, %lld frames, %d processors\n", width, height,
              held > 0 ? "decoded pictures in memory" : dv ? "DV files" : "H.264 files", static_cast<long long>(frames),
              all);
  if (held > 0) {
    if (!Run(p.get(), 0, frames, "filling the pictures in memory", nullptr)) return 1;
    int64_t bytes = 0;
    int reads = 0;
    for (bench::MemoryVideoStream* m : g_memory)
      if (m) bytes += m->HeldBytes(), reads += m->InnerReads();
    std::printf("%-34s %7lld MB, %d decoded reads\n", "held in memory", static_cast<long long>(bytes >> 20), reads);
  }
  // No frame is kept for its render time: every pass renders every frame.
  g_appPrefs.video.cacheInsertionThreshold = kNoFrameKept;
  if (!Run(p.get(), 0, frames, "1 thread (kernels on the caller)", "single", true)) return 1;
  if (!Run(p.get(), 0, frames, "0 render threads (on the caller)", "one")) return 1;
  char label[64];
  std::snprintf(label, sizeof(label), "%d render threads", all);
  if (!Run(p.get(), all, frames, label, "all")) return 1;
  if (held > 0) {
    int reads = 0;
    for (bench::MemoryVideoStream* m : g_memory)
      if (m) reads += m->InnerReads();
    std::printf("%-34s %d (none after the filling pass, when the timed runs read from memory alone)\n",
                "decoded reads in all", reads);
  }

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
