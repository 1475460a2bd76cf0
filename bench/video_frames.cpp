// Decode-and-fetch of media frames through the render engine, against the
// reader's own delivery of the same frames: every frame of the file in
// order, read (1) straight from the reader's video stream into memory (the
// decode alone), (2) through the engine's frame read into pool buffers
// (MediaStream_ReadFrame), (3) through the prefetch readers with one reader
// and one stream, registrations made ahead of need, (4) through all readers,
// the file opened once per reader and its frames split into as many runs.
// Prints frames a second of wall time and processor time a frame (all threads) for each, and the engine's overhead
// against (1). Files open through the program's file-I/O manager (our own
// DV reader, the system decoders for MP4).
// Usage: video_frames FILE [--frames N] [--readers N] [--ahead N]
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "dv/filecodecservice.h"
#include "kernel/fileio/dvcodecservice.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "video/buffers/imagebufferpool.h"
#include "video/sources/mediaframeread.h"
#include "video/sources/readerservice.h"

namespace {

constexpr int32_t kBgra = 28;

// Processor time of the whole process (every reader thread), in seconds:
// less swayed than the wall clock by other programs of a busy machine.
double ProcessSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return double(ticks(kernel) + ticks(user)) * 1e-7;
}

// Wall and processor seconds of one way of reading.
struct Timing {
  double wall = -1, cpu = -1;
};
double g_cpuStart = 0;
double g_wallStart = 0;
void StartClock() {
  g_wallStart = bench::WallSeconds();
  g_cpuStart = ProcessSeconds();
}
Timing StopClock() { return Timing{bench::WallSeconds() - g_wallStart, ProcessSeconds() - g_cpuStart}; }
constexpr int32_t kQuality = 3;

IQzReadVideoStream* OpenVideo(IQzFileIOMgrForApp* manager, const std::wstring& path) {
  IQzReadFile* file = nullptr;
  if (FAILED(manager->OpenFile(path.c_str(), &file, 0)) || !file) return nullptr;
  IQzReadStream* stream = nullptr;
  IQzReadVideoStream* video = nullptr;
  if (SUCCEEDED(file->OpenStream(&stream, QZSTREAM_VIDEO, 0, 0, nullptr)) && stream) {
    stream->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&video));
    stream->Release();
  }
  file->Release();
  return video;
}

MediaReadParams Params(int64_t frame) {
  MediaReadParams p{};
  p.frameIndex = frame;
  p.pixelType = kBgra;
  p.quality = kQuality;
  return p;
}

// (1) The reader's own delivery: 32-bit rows into one block.
Timing Direct(IQzReadVideoStream* stream, int64_t frames) {
  QzFrameRequest request{};
  request.flags = QZFRAMEREQUEST_USE_FORMAT;
  request.bitCount = 32;
  int32_t bytes = 0;
  stream->GetFrameBufferSize(0, &request, &bytes);
  std::vector<uint8_t> block(size_t(std::max(bytes, 1)));
  StartClock();
  for (int64_t n = 0; n < frames; ++n) {
    _qzmemorytoken token;
    QzMemoryToken_Init(&token, block.data(), uint32_t(block.size()));
    QzFrameRecord record{};
    int32_t written = 0;
    if (stream->ReadFrame(n, &request, token, &record, &written) != S_OK) return Timing{};
  }
  return StopClock();
}

// (2) The engine's frame read into pool buffers.
Timing EngineRead(IQzReadVideoStream* stream, CImageBufferPool* pool, int64_t frames) {
  StartClock();
  for (int64_t n = 0; n < frames; ++n) {
    CImageBuffer* frame = nullptr;
    if (FAILED(MediaStream_ReadFrame(stream, pool, kBgra, 0.0, 0, nullptr, kQuality, &frame, nullptr, n, 0,
                                     nullptr)) ||
        !frame)
      return Timing{};
    pool->Release(frame);
  }
  return StopClock();
}

// (3) and (4): the prefetch readers, `ahead` registrations ahead of need on
// each stream; the streams read runs of the file side by side.
Timing Prefetched(const std::vector<IQzReadVideoStream*>& streams, CImageBufferPool* pool, int64_t frames,
                  int readers, int ahead) {
  CReaderService service;
  if (FAILED(service.Init(pool))) return Timing{};
  service.Configure(1, readers);
  const int64_t runs = int64_t(streams.size());
  const int64_t per = (frames + runs - 1) / runs;
  std::vector<int64_t> next(streams.size()), registered(streams.size());
  for (size_t s = 0; s < streams.size(); ++s) next[s] = registered[s] = int64_t(s) * per;
  StartClock();
  bool more = true;
  while (more) {
    more = false;
    for (size_t s = 0; s < streams.size(); ++s) {
      const int64_t end = std::min(frames, int64_t(s + 1) * per);
      while (registered[s] < end && registered[s] < next[s] + ahead)
        service.AddPrefetch(streams[s], int32_t(s), Params(registered[s]++));
      if (next[s] >= end) continue;
      CImageBuffer* frame = nullptr;
      if (FAILED(service.ReadFrame(&frame, streams[s], int32_t(s), Params(next[s]))) || !frame) return Timing{};
      pool->Release(frame);
      ++next[s];
      more = true;
    }
  }
  const Timing timing = StopClock();
  service.StopThreads();
  return timing;
}

void Report(const char* what, int64_t frames, const Timing& t, const Timing& direct) {
  if (t.wall <= 0) {
    std::printf("%-34s failed\n", what);
    return;
  }
  std::printf("%-34s %8.1f fps  %+6.1f %% against the reader alone; processor %7.2f ms a frame, %+6.1f %%\n", what,
              frames / t.wall, (t.wall / direct.wall - 1.0) * 100.0, t.cpu * 1e3 / frames,
              direct.cpu > 0 ? (t.cpu / direct.cpu - 1.0) * 100.0 : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  int64_t frames = 0;
  int readers = 8, ahead = 8;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--frames") && i + 1 < argc) frames = atoll(argv[++i]);
    else if (!strcmp(argv[i], "--readers") && i + 1 < argc) readers = std::clamp(atoi(argv[++i]), 1, kMaxReaders);
    else if (!strcmp(argv[i], "--ahead") && i + 1 < argc) ahead = std::max(1, atoi(argv[++i]));
    else path = argv[i];
  }
  if (!path) {
    std::fprintf(stderr, "usage: video_frames FILE [--frames N] [--readers N] [--ahead N]\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  QzFio_InstallDVCodec(DV_FileCodecService());
  IQzFileIOMgrForApp* manager = nullptr;
  if (FAILED(QzFileIOMgr_Create(0, &manager))) return 1;
  QzFileIOMgr_SetInstance(manager);
  const std::wstring wide(path, path + strlen(path));
  std::vector<IQzReadVideoStream*> streams;
  for (int i = 0; i < readers; ++i) {
    IQzReadVideoStream* s = OpenVideo(manager, wide);
    if (!s) {
      std::fprintf(stderr, "%s: no video stream\n", path);
      return 1;
    }
    streams.push_back(s);
  }
  int64_t count = 0;
  streams[0]->GetFrameCount(&count);
  if (frames <= 0 || frames > count) frames = count;
  // Each way reads into a pool of its own, so that none finds another's frames.
  CImageBufferPool* pools[3] = {CImageBufferPool::Create(), CImageBufferPool::Create(), CImageBufferPool::Create()};
  // A first pass warms the decoder and the file cache; it is not counted.
  Direct(streams[0], std::min<int64_t>(frames, 10));
  const Timing direct = Direct(streams[0], frames);
  std::printf("%s: %lld frames\n", path, static_cast<long long>(frames));
  Report("reader alone (the decode)", frames, direct, direct);
  Report("engine frame read", frames, EngineRead(streams[0], pools[0], frames), direct);
  Report("prefetch, one reader", frames, Prefetched({streams[0]}, pools[1], frames, 1, ahead), direct);
  char line[64];
  std::snprintf(line, sizeof(line), "prefetch, %d readers", readers);
  Report(line, frames, Prefetched(streams, pools[2], frames, readers, ahead), direct);
  for (IQzReadVideoStream* s : streams) s->Release();
  for (CImageBufferPool* p : pools) delete p;
  QzFileIOMgr_SetInstance(nullptr);
  manager->Shutdown();
  manager->Release();
  QzFio_InstallDVCodec(nullptr);
  std::fflush(stdout);
  // The system decoders' threads are left to the process's end.
  TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}
