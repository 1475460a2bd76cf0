// Reading media through the file readers, a table of cases: each case takes a
// file and prints one line "case: figure unit". bench/media.sh runs it beside
// ffmpeg on the same files.
// Usage: media wav-sequential FILE.wav | dv-seek FILE.avi | h264-sequential FILE.mp4 | h264-seek FILE.mp4
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/benchutil.h"
#include "dv/filecodecservice.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/systemdecoders/mfsourcereader.h"

namespace {

// The buffer starts with one wide character per UTF-8 byte, which is always enough. A name with
// multi-byte characters needs fewer: "é.wav" is 6 bytes but 5 characters, leaving a trailing zero
// inside the string. Use the result through c_str(), which stops at the first zero; size() may
// count too many.
std::wstring Widen(const char* text) {
  std::wstring out(strlen(text), L'\0');
  // The length -1 converts the terminator too, so the count passed is one above size(): for plain
  // ASCII that zero lands on the string's own terminator.
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), int(out.size()) + 1);
  return out;
}

// On success the caller owns two references, the returned stream and *file, and releases both, the
// stream first. Null means that either the file or a stream of this type could not be opened.
IQzReadStream* OpenFirst(IQzFileIOMgrForApp* manager, const char* path, int32_t type, IQzReadFile** file) {
  if (FAILED(manager->OpenFile(Widen(path).c_str(), file, 0))) return nullptr;
  IQzReadStream* stream = nullptr;
  if (FAILED((*file)->OpenStream(&stream, type, 0, 0, nullptr))) return nullptr;
  return stream;
}

// The whole file's samples in blocks of 64 KiB: MB/s of delivered samples.
int WavSequential(IQzFileIOMgrForApp* manager, const char* path) {
  IQzReadFile* file = nullptr;
  IQzReadStream* stream = OpenFirst(manager, path, QZSTREAM_AUDIO, &file);
  IQzReadAudioStream* audio = nullptr;
  if (!stream || FAILED(stream->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio)))) return 1;
  int32_t align = 0;
  int64_t samples = 0;
  audio->GetBlockAlign(&align);
  audio->GetSampleCount(&samples);
  // Rounded down to whole sample frames: an align of 4 gives 16384 samples, an align of 6 gives
  // 10922 and a buffer of 65532 bytes.
  const int32_t block = 65536 / align;
  std::vector<uint8_t> buffer(size_t(block) * align);
  _qzmemorytoken token;
  QzMemoryToken_Init(&token, buffer.data(), uint32_t(buffer.size()));
  // The fastest of five passes counts, so a first pass slowed by a cold file cache does not set
  // the figure.
  double best = 1e30;
  for (int pass = 0; pass < 5; ++pass) {
    const double t0 = bench::WallSeconds();
    int32_t got = 0;
    // Advances by what was delivered, so a short read at the end of the file is fine; a read of
    // nothing fails the case instead of looping forever.
    for (int64_t at = 0; at < samples; at += got)
      if (audio->ReadSamples(at, token, block, &got) != S_OK || got <= 0) return 1;
    best = std::min(best, bench::WallSeconds() - t0);
  }
  std::printf("wav-sequential: %.1f MB/s\n", double(samples) * align / 1e6 / best);
  audio->Release();
  stream->Release();
  file->Release();
  return 0;
}

// 100 seeded frame-exact seeks, each frame decoded to 32-bit RGB: ms per seek.
int DvSeek(IQzFileIOMgrForApp* manager, const char* path) {
  IQzReadFile* file = nullptr;
  IQzReadStream* stream = OpenFirst(manager, path, QZSTREAM_VIDEO, &file);
  IQzReadVideoStream* video = nullptr;
  if (!stream || FAILED(stream->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&video)))) return 1;
  int64_t frames = 0;
  video->GetFrameCount(&frames);
  int32_t bytes = 0;
  // The size is asked with the same null request that ReadFrame gets below, so the buffer fits
  // those frames. An empty stream must stop here, since the picks are taken modulo the frame
  // count.
  if (FAILED(video->GetFrameBufferSize(0, nullptr, &bytes)) || frames <= 0) return 1;
  std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
  _qzmemorytoken token;
  QzMemoryToken_Init(&token, buffer.data(), uint32_t(bytes));
  // The fixed seed gives the same picks on every run for a given frame count; a frame may come up
  // twice. They are drawn before the clock starts.
  std::mt19937 random(7);
  std::vector<int64_t> picks(100);
  for (int64_t& n : picks) n = int64_t(random() % uint64_t(frames));
  QzFrameRecord record;
  const double t0 = bench::WallSeconds();
  for (int64_t n : picks)
    if (video->ReadFrame(n, nullptr, token, &record, nullptr) != S_OK) return 1;
  std::printf("dv-seek: %.2f ms/seek\n", (bench::WallSeconds() - t0) * 1000.0 / double(picks.size()));
  video->Release();
  stream->Release();
  file->Release();
  return 0;
}

// Compressed video through the Media Foundation reader (wall clock: its
// decoders run threads of their own).
struct OpenedFilm {
  QzMfSourceReader reader;
  int video = -1;
  QzDecodedStreamInfo info;
  std::vector<uint8_t> frame;
  bool Open(const char* path) {
    if (FAILED(reader.Open(Widen(path).c_str()))) return false;
    video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
    if (video < 0 || FAILED(reader.GetStreamInfo(video, &info)) || info.length <= 0) return false;
    // One buffer, sized once from the stream's dimensions, is reused for every read, so no
    // allocation falls inside the timed loops.
    frame.resize(QzBgraFrameBytes(info.width, info.height));
    return true;
  }
};

// Every frame in order to top-down BGRA: frames per second.
int H264Sequential(IQzFileIOMgrForApp*, const char* path) {
  OpenedFilm film;
  if (!film.Open(path)) return 1;
  // Opening is left out of the time, but the first frame's decoding is in it; there is one pass
  // only.
  const double t0 = bench::WallSeconds();
  for (int64_t n = 0; n < film.info.length; ++n)
    if (film.reader.ReadVideoFrame(film.video, n, film.frame.data(), film.frame.size()) != S_OK) return 1;
  std::printf("h264-sequential: %.1f fps\n", double(film.info.length) / (bench::WallSeconds() - t0));
  return 0;
}

// 100 seeded frame-exact seeks, as dv-seek: ms per seek.
int H264Seek(IQzFileIOMgrForApp*, const char* path) {
  OpenedFilm film;
  if (!film.Open(path)) return 1;
  // The same seed as in DvSeek, so two files of equal length are sought at the same frames.
  std::mt19937 random(7);
  std::vector<int64_t> picks(100);
  for (int64_t& n : picks) n = int64_t(random() % uint64_t(film.info.length));
  const double t0 = bench::WallSeconds();
  for (int64_t n : picks)
    if (film.reader.ReadVideoFrame(film.video, n, film.frame.data(), film.frame.size()) != S_OK) return 1;
  std::printf("h264-seek: %.2f ms/seek\n", (bench::WallSeconds() - t0) * 1000.0 / double(picks.size()));
  return 0;
}

// A case returns 0 once its figure is printed and 1 on failure, which becomes the exit code. The
// h264 cases leave the manager unused and take it only to fit this signature.
struct Case {
  const char* name;
  int (*run)(IQzFileIOMgrForApp* manager, const char* path);
};
const Case kCases[] = {
    {"wav-sequential", WavSequential},
    {"dv-seek", DvSeek},
    {"h264-sequential", H264Sequential},
    {"h264-seek", H264Seek},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: media CASE FILE\n");
    return 2;
  }
  QzFio_InstallDVCodec(DV_FileCodecService());
  IQzFileIOMgrForApp* manager = nullptr;
  if (FAILED(QzFileIOMgr_Create(0, &manager))) return 1;
  // Stays 2 when no name matches, so an unknown case exits like a usage error, though it also
  // prints the "failed" line.
  int result = 2;
  for (const Case& c : kCases)
    if (!std::strcmp(c.name, argv[1])) result = c.run(manager, argv[2]);
  if (result) std::fprintf(stderr, "%s %s: failed\n", argv[1], argv[2]);
  manager->Shutdown();
  manager->Release();
  // The codec service is taken out only after the manager is gone, the reverse of the order of
  // setting up.
  QzFio_InstallDVCodec(nullptr);
  return result;
}
