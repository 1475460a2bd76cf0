// Damaged MPEG streams through the disc library's readers, each timed: the
// seeded mutations and truncations of its tests (bytes changed, bits
// flipped, start codes planted, the stream cut short) of ffmpeg's streams
// (disc/mpeg/tests/make_fixtures.sh makes them), STREAMS of each kind:
//   video    elementary video (MPEG-1, interlaced MPEG-2, film with 3:2
//            pulldown flags): the headers scanned and every picture walked;
//   program  program streams (a DVD's, an MPEG-1 system stream, a DVD's with
//            navigation packs): opened, its video walked, its times loaded
//            and a frame sought;
//   sound    program streams with sound (Layer II, LPCM, AC-3): each sound
//            reader opened and read to its end.
// For each kind: how many ended in each status, how many in another answer
// (none may), the median and the slowest stream's time.
//
//   mpeg_damaged FOLDER [STREAMS (10000)]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "disc/mpeg/ac3streamreader.h"
#include "disc/mpeg/audiostreamreader.h"
#include "disc/mpeg/pcmstreamreader.h"
#include "disc/mpeg/programstreamreader.h"
#include "disc/mpeg/tests/streammutations.h"
#include "disc/mpeg/videostreamreader.h"

namespace {

constexpr uint32_t kVideoStream = 0x1E0;
constexpr size_t kMostReadBytes = size_t(1) << 22;

std::vector<uint8_t> Head(const std::string& folder, const char* name, size_t most) {
  std::vector<uint8_t> bytes = bench::ReadAll((folder + "\\" + name).c_str());
  if (bytes.size() > most) bytes.resize(most);
  return bytes;
}

struct Tally {
  int ok = 0, endOfData = 0, badSyntax = 0, notFound = 0, other = 0;
  std::vector<double> seconds;
  void Count(HRESULT hr) {
    if (hr == S_OK) ++ok;
    else if (hr == MPEG_E_END_OF_DATA) ++endOfData;
    else if (hr == MPEG_E_BAD_SYNTAX) ++badSyntax;
    else if (hr == MPEG_E_NOT_FOUND) ++notFound;
    else ++other;
  }
};

// The last answer of a walk of the pictures (a walk longer than the bytes could hold is an error).
HRESULT WalkPictures(CQzMpegVideoStreamReader* reader, size_t bytes) {
  MpegPictureFound found;
  for (size_t i = 0; i < bytes / 4 + 2; ++i) {
    const HRESULT hr = reader->NextPicture(&found);
    if (FAILED(hr)) return hr;
  }
  return E_UNEXPECTED;
}

// A stream's answer: an answer not the library's wins, else the first failure.
HRESULT Combined(HRESULT sofar, HRESULT next) {
  if (!IsMpegLibraryStatus(sofar)) return sofar;
  if (!IsMpegLibraryStatus(next)) return next;
  return sofar == S_OK ? next : sofar;
}

HRESULT ElementaryVideo(const std::vector<uint8_t>& bytes, std::mt19937&) {
  auto* reader = new CQzMpegVideoStreamReader(new CQzMpegReadMemoryStream(bytes.data(), bytes.size()), kVideoStream,
                                              CQzMpegStreamReader::kNoEnd);
  const HRESULT scan = reader->ScanVideoHeaders();
  const HRESULT walk = WalkPictures(reader, bytes.size());
  reader->Release();
  return Combined(scan, walk);
}

HRESULT ProgramStream(const std::vector<uint8_t>& bytes, std::mt19937& random) {
  CQzMpegFileReader* file = CQzMpegFileReader::Create(false);
  HRESULT hr = file->OpenSource(new CQzMpegReadMemoryStream(bytes.data(), bytes.size()));
  CQzMpegVideoStreamReader* reader = nullptr;
  if (SUCCEEDED(hr)) hr = file->CreateVideoReader(&reader, 0);
  if (reader) {
    hr = WalkPictures(reader, bytes.size());
    hr = Combined(hr, reader->LoadTimes());
    uint32_t found = 0;
    hr = Combined(hr, reader->SeekToFrame(uint32_t(random() % 40), &found));
    reader->Release();
  }
  file->Release();
  return hr;
}

HRESULT ReadToTheEnd(CQzMpegStreamReader* reader) {
  static uint8_t block[65536];
  size_t total = 0;
  for (;;) {
    uint32_t got = 0;
    const HRESULT hr = reader->Read(block, sizeof block, &got);
    total += got;
    if (FAILED(hr) || got == 0) return hr;
    if (total > kMostReadBytes) return E_UNEXPECTED;
  }
}

HRESULT Sound(const std::vector<uint8_t>& bytes, std::mt19937& random) {
  CQzMpegFileReader* file = CQzMpegFileReader::Create(true);
  HRESULT hr = file->OpenSource(new CQzMpegReadMemoryStream(bytes.data(), bytes.size()));
  HRESULT last = hr;
  CQzMpegAudioStreamReader* mpa = nullptr;
  if (SUCCEEDED(hr)) last = Combined(last, file->CreateAudioReader(&mpa, 0));
  if (mpa) last = Combined(last, ReadToTheEnd(mpa)), mpa->Release();
  CQzMpegPCMAudioStreamReader* lpcm = nullptr;
  if (SUCCEEDED(hr)) last = Combined(last, file->CreateLpcmReader(&lpcm, 0));
  if (lpcm) last = Combined(last, ReadToTheEnd(lpcm)), lpcm->Release();
  CQzMpegDolbyAC3AudioStreamReader* ac3 = nullptr;
  if (SUCCEEDED(hr)) last = Combined(last, file->CreateAc3Reader(&ac3, 0));
  if (ac3) {
    HRESULT end = S_OK;
    int frames = 0;
    while (SUCCEEDED(end = ac3->NextFrame()) && frames < int(bytes.size())) ++frames;
    last = Combined(last, end);
    last = Combined(last, ac3->LoadTimes());
    uint64_t found = 0;
    last = Combined(last, ac3->SeekToSample(random() % 100000, &found));
    ac3->Release();
  }
  file->Release();
  return last;
}

struct Kind {
  const char* name;
  std::vector<std::vector<uint8_t>> sources;
  StreamDamage damage;
  std::function<HRESULT(const std::vector<uint8_t>&, std::mt19937&)> read;
  unsigned seed;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mpeg_damaged FOLDER [STREAMS]\n");
    return 1;
  }
  const std::string folder = argv[1];
  const int streams = argc > 2 ? std::atoi(argv[2]) : 10000;
  StreamDamage systemCodes;
  systemCodes.mostChanges = 12, systemCodes.lowestCode = 0xB9, systemCodes.codeRange = 0x47;
  StreamDamage noCodes;
  noCodes.kinds = 3, noCodes.mostChanges = 12;
  std::vector<Kind> kinds = {
      {"video", {Head(folder, "mpeg1.m1v", 120000), Head(folder, "interlaced.m2v", 120000),
                 Head(folder, "pulldown.m2v", 60000)}, StreamDamage{}, ElementaryVideo, 1},
      {"program", {Head(folder, "vob.mpg", 160000), Head(folder, "mpeg1.mpg", 120000), Head(folder, "dvd.vob", 160000)},
       systemCodes, ProgramStream, 11},
      {"sound", {Head(folder, "mpeg1.mpg", 120000), Head(folder, "vob.mpg", 120000), Head(folder, "ac3.vob", 120000)},
       noCodes, Sound, 21},
  };
  int failures = 0;
  for (Kind& kind : kinds) {
    for (const auto& s : kind.sources)
      if (s.empty()) {
        std::fprintf(stderr, "%s: a fixture is missing in %s\n", kind.name, folder.c_str());
        return 1;
      }
    std::mt19937 random(kind.seed);
    Tally tally;
    for (int m = 0; m < streams; ++m) {
      const std::vector<uint8_t> bytes =
          DamagedCopy(random, kind.sources[size_t(random()) % kind.sources.size()], kind.damage);
      const double start = bench::WallSeconds();
      tally.Count(kind.read(bytes, random));
      tally.seconds.push_back(bench::WallSeconds() - start);
    }
    std::vector<double> sorted = tally.seconds;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%s: %d damaged streams (seed %u): %d read through, %d at the end of data, %d bad syntax, %d not "
                "found, %d other answers; median %.3f ms, slowest %.3f ms\n",
                kind.name, streams, kind.seed, tally.ok, tally.endOfData, tally.badSyntax, tally.notFound, tally.other,
                sorted[sorted.size() / 2] * 1e3, sorted.back() * 1e3);
    failures += tally.other;
  }
  return failures ? 2 : 0;
}
