// Reading media through the system decoders: a table of cases, each timed on
// the file given. Prints frames per second of sequential decoding to BGRA and
// milliseconds per frame-exact seek (100 seeks to random frames of a fixed
// seed), in wall-clock time: the decoders run threads of their own.
// Usage: media FILE   (bench/media_ffmpeg.sh makes the file and times ffmpeg beside it)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/benchutil.h"
#include "kernel/formats/mfsourcereader.h"

namespace {

constexpr int kSeeks = 100;
constexpr uint64_t kSeekSeed = 20261215;

struct Opened {
  QzMfSourceReader reader;
  int video = -1;
  QzDecodedStreamInfo info;
  std::vector<uint8_t> frame;
};

bool OpenFile(const wchar_t* path, Opened* o) {
  if (FAILED(o->reader.Open(path))) return false;
  o->video = o->reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
  if (o->video < 0 || FAILED(o->reader.GetStreamInfo(o->video, &o->info))) return false;
  o->frame.resize(QzBgraFrameBytes(o->info.width, o->info.height));
  return true;
}

void SequentialDecode(const wchar_t* path) {
  Opened o;
  if (!OpenFile(path, &o)) return (void)std::printf("sequential: cannot open\n");
  const double start = bench::WallSeconds();
  int64_t n = 0;
  for (; n < o.info.length; ++n) {
    if (o.reader.ReadVideoFrame(o.video, n, o.frame.data(), o.frame.size()) != S_OK) break;
  }
  const double seconds = bench::WallSeconds() - start;
  std::printf("%-40s %8.1f fps  (%lld frames %dx%d)\n", "sequential decode to BGRA", double(n) / seconds,
              static_cast<long long>(n), o.info.width, o.info.height);
}

void RandomSeeks(const wchar_t* path) {
  Opened o;
  if (!OpenFile(path, &o)) return (void)std::printf("seeks: cannot open\n");
  uint64_t state = kSeekSeed;
  const double start = bench::WallSeconds();
  int done = 0;
  for (; done < kSeeks; ++done) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const int64_t n = static_cast<int64_t>((state >> 33) % static_cast<uint64_t>(o.info.length));
    if (o.reader.ReadVideoFrame(o.video, n, o.frame.data(), o.frame.size()) != S_OK) break;
  }
  const double seconds = bench::WallSeconds() - start;
  std::printf("%-40s %8.1f ms/seek  (%d seeks, seed %llu)\n", "frame-exact random seek", seconds * 1000.0 / done,
              done, static_cast<unsigned long long>(kSeekSeed));
}

struct Case {
  const char* name;
  void (*run)(const wchar_t* path);
};

const Case kCases[] = {
    {"h264 sequential", SequentialDecode},
    {"h264 seeks", RandomSeeks},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: media FILE\n");
    return 2;
  }
  std::vector<wchar_t> path(MAX_PATH);
  MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, path.data(), MAX_PATH);
  for (const Case& c : kCases) c.run(path.data());
  return 0;
}
