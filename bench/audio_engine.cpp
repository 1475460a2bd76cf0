// The engine mixer's speed: N stereo tracks of 48 kHz events with fades, pans
// and volume envelopes mixed for 60 s, with one stream worker and with all,
// as multiples of real time. The events play WAV files through the file
// readers and the disk reader, starting from an empty cache.
// bench/audio_engine.sh makes the files and runs it beside an ffmpeg graph of
// the same mix. A last pass with all workers gives every track a meter, as
// the track headers do while they show their output meters.
//
// Usage: audio_engine.exe FOLDER [--files N] [--workers W] [tracks...] (32 128 by default),
// FOLDER holding track01.wav, track02.wav, ... (48 kHz stereo, 16- or
// 24-bit): the first N files (all by default) are used by the tracks in turn,
// so with as many files as tracks each track reads a file of its own. Every
// line names the input: its sample width and how many tracks share a file.
// --workers W runs only the pass with W stream workers (1, or 0 for all), for profiles.
// --ahead off renders nothing ahead of the mix (no track render buffering and
// no prebuffer: one chunk in hand and one ahead); --reads inline schedules the
// disk read-ahead on the mixing thread ("Use threaded read scheduling" off).
// Each pass prints the whole process's processor time and the mixing
// thread's own part of it.
//
// audio_engine.exe --sequential FILE.wav reads the file's samples in order
// through the disk reader (the blocks the mix reads, each asked for and
// waited for as the reader stage does; then with blocks queued ahead for the
// reader thread) and with plain ReadFile calls of the same size on the same
// file into one buffer (and into as many buffers in turn as the reader's first
// pool has blocks), with positional reads on the stream's lent handle into
// those buffers (the reader's own reads without the reader), and prints the
// speeds, medians of 7 passes taken in turns over a file the page cache holds.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/graph/trackenginestream.h"
#include "bench/benchutil.h"
#include "framework/engineprefs.h"
#include "kernel/base/qzmemorytoken.h"
#include "kernel/fileio/qzfilehandle.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr int64_t kSeconds = 60;
constexpr int64_t kFrames = kSeconds * kRate;
constexpr int64_t kEventFrames = 10 * kRate;
constexpr int64_t kFadeFrames = kRate;
constexpr int32_t kBlock = 1024;
constexpr int64_t kTick = 10000000;

std::wstring Widen(const char* text) {
  std::wstring out(strlen(text), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), int(out.size()) + 1);
  return out;
}

// One media file opened through the file readers, as the project's media are.
struct Media {
  IQzReadFile* file = nullptr;
  IQzReadStream* stream = nullptr;
  IQzReadAudioStream* audio = nullptr;
  int64_t frames = 0;
  ~Media() {
    if (audio) audio->Release();
    if (stream) stream->Release();
    if (file) file->Release();
  }
};

bool OpenMedia(IQzFileIOMgrForApp* manager, const std::wstring& path, Media* m) {
  if (FAILED(manager->OpenFile(path.c_str(), &m->file, 0))) return false;
  if (FAILED(m->file->OpenStream(&m->stream, QZSTREAM_AUDIO, 0, 0, nullptr))) return false;
  if (FAILED(m->stream->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&m->audio)))) return false;
  return SUCCEEDED(m->audio->GetSampleCount(&m->frames)) && m->frames > 0;
}

double Seconds(const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) * 1e-7; }

// Processor time of the calling thread (the mixing thread), in seconds.
double ThreadSeconds() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}

// Processor time of the whole process (every thread), in seconds.
double ProcessSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](FILETIME f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) * 1e-7; };
  return seconds(kernel) + seconds(user);
}

// FNV-1a over the bits of the mix: the same figure for every worker count
// and from one version of the engine to the next shows the mix unchanged.
uint64_t HashOf(const float* data, size_t count, uint64_t hash) {
  constexpr uint64_t kPrime = 1099511628211ull;
  for (size_t i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, data + i, sizeof bits);
    hash = (hash ^ bits) * kPrime;
  }
  return hash;
}
constexpr uint64_t kHashBasis = 14695981039346656037ull;

double MixSeconds(const MixPlan& plan, DiskReader* reader, int32_t workers, int32_t* used, double* cpu,
                  uint64_t* hash, double* mixing) {
  EngineMixer* mixer = nullptr;
  if (FAILED(EngineMixer::Create(&plan, reader, workers, &mixer))) return -1;
  *used = mixer->GetWorkerCount();
  std::vector<float> out(size_t(kBlock) * 2);
  *hash = kHashBasis;
  const double start = bench::WallSeconds(), cpuStart = ProcessSeconds(), ownStart = ThreadSeconds();
  for (int64_t at = 0; at < kFrames; at += kBlock) {
    if (FAILED(mixer->Render(MIXPLAN_MASTER, at, out.data(), kBlock, 2))) break;
    *hash = HashOf(out.data(), out.size(), *hash);
  }
  const double seconds = bench::WallSeconds() - start;
  *cpu = ProcessSeconds() - cpuStart;
  *mixing = ThreadSeconds() - ownStart;
  delete mixer;
  return seconds;
}

// Median of the passes' figures.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The file's samples in order through the disk reader: each block asked for
// as the mix's reader stage asks (direct reads, waiting for the load), with
// `ahead` blocks after it queued for the reader thread, as the read-ahead
// queues them (nothing is done with the samples meanwhile, so the queued
// loads measure the hand-over between the threads). GB/s of sample bytes.
constexpr int kQueuedAhead = 4;
double DiskReaderPass(DiskReader* reader, IQzReadAudioStream* audio, int64_t frames, int32_t align, int ahead) {
  DiskReader_Purge(reader, nullptr);
  const double start = bench::WallSeconds();
  int64_t bytes = 0;
  uint32_t sum = 0;
  for (int64_t at = 0; at < frames;) {
    HRESULT hr = S_OK;
    ReadBuffer* b = DiskReader_RequestBlock(1, reader, audio, 0, DISKREADER_LOAD_DIRECT, at, 0,
                                            DISKREADER_WAIT_LOADED, &hr);
    if (!b || FAILED(hr) || b->samples <= 0) return -1;
    const int64_t next = b->firstSample + b->samples;
    for (int k = 0; k < ahead; ++k) {
      const int64_t queued = next + int64_t(k) * b->samples;
      if (queued < frames)
        DiskReader_RequestBlock(1, reader, audio, 0, DISKREADER_LOAD_DIRECT, queued, 0, DISKREADER_QUEUE_ONLY, &hr);
    }
    const int64_t n = std::min(next, frames) - at;
    sum += b->begin[size_t(at - b->firstSample) * align];
    bytes += n * align;
    at += n;
    DiskReader_ReleaseBlock(b);
  }
  const double seconds = bench::WallSeconds() - start;
  DiskReader_Purge(reader, nullptr);
  return sum == 0xFFFFFFFFu ? -1 : double(bytes) / seconds * 1e-9;
}

// The same bytes with plain ReadFile calls of `chunk` bytes one after the
// other (the file pointer moving on), into one buffer (or `buffers` in turn,
// as many as the disk reader's first pool holds: the same destination bytes
// that its blocks give the copies out of the system's cache).
double ReadFilePass(const std::wstring& path, int64_t offset, int64_t bytes, size_t chunk, size_t buffers = 1) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return -1;
  std::vector<uint8_t> buffer(chunk * buffers);
  LARGE_INTEGER at;
  at.QuadPart = offset;
  SetFilePointerEx(f, at, nullptr, FILE_BEGIN);
  const double start = bench::WallSeconds();
  int64_t done = 0;
  for (size_t turn = 0; done < bytes; turn = (turn + 1) % buffers) {
    DWORD got = 0;
    if (!ReadFile(f, buffer.data() + turn * chunk, DWORD(std::min<int64_t>(int64_t(chunk), bytes - done)), &got,
                  nullptr) ||
        !got)
      break;
    done += got;
  }
  const double seconds = bench::WallSeconds() - start;
  CloseHandle(f);
  return done == bytes ? double(bytes) / seconds * 1e-9 : -1;
}

// The reader's own reads alone: positional reads of its block size (sector
// aligned, as its direct loads are) on the stream's lent handle, into as many
// buffers in turn as the first pool has blocks.
double ReadAtPass(IQzReadAudioStream* audio, size_t chunk, size_t buffers) {
  int64_t offset = 0, size = 0;
  HANDLE lent = INVALID_HANDLE_VALUE;
  if (FAILED(audio->GetDirectReadInfo(&offset, &size, &lent))) return -1;
  std::vector<uint8_t> buffer(chunk * buffers);
  const double start = bench::WallSeconds();
  int64_t done = 0;
  for (size_t turn = 0; done < size; turn = (turn + 1) % buffers) {
    const int64_t at = (offset + done) / 512 * 512;
    DWORD got = 0;
    if (FAILED(QzFileHandle_ReadAt(lent, at, buffer.data() + turn * chunk, DWORD(chunk), &got)) || !got) break;
    done = at + got - offset;
  }
  const double seconds = bench::WallSeconds() - start;
  audio->ReleaseDirectRead(lent);
  return done >= size ? double(size) / seconds * 1e-9 : -1;
}

int Sequential(IQzFileIOMgrForApp* manager, const char* file) {
  const std::wstring path = Widen(file);
  Media m;
  if (!OpenMedia(manager, path, &m)) return 1;
  int32_t align = 0;
  int64_t offset = 0, size = 0;
  HANDLE lent = INVALID_HANDLE_VALUE;
  m.audio->GetBlockAlign(&align);
  if (FAILED(m.audio->GetDirectReadInfo(&offset, &size, &lent))) return 1;
  m.audio->ReleaseDirectRead(lent);
  DiskReaderSettings settings;
  DiskReader* reader = nullptr;
  if (FAILED(DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader))) return 1;
  const size_t block = size_t(DiskReader_GetBlockSize(reader));
  const size_t poolBlocks = std::max<size_t>(1, size_t(settings.poolMinBytes) / block);
  std::vector<double> waited, queued, plain, large, pooled, positional;
  ReadFilePass(path, offset, size, block);  // the page cache holds the file from here on
  for (int pass = 0; pass < 7; ++pass) {
    waited.push_back(DiskReaderPass(reader, m.audio, m.frames, align, 0));
    plain.push_back(ReadFilePass(path, offset, size, block));
    queued.push_back(DiskReaderPass(reader, m.audio, m.frames, align, kQueuedAhead));
    large.push_back(ReadFilePass(path, offset, size, size_t(1) << 20));
    pooled.push_back(ReadFilePass(path, offset, size, block, poolBlocks));
    positional.push_back(ReadAtPass(m.audio, block, poolBlocks));
  }
  DiskReader_Destroy(&reader);
  const double w = Median(waited), p = Median(plain);
  std::printf("sequential read of %.0f MB of %d-bit stereo WAV (cached), medians of 7:\n", double(size) * 1e-6,
              align * 4);
  // One label column, then the figure.
  char label[5][80];
  std::snprintf(label[0], sizeof label[0], "disk reader, %zu-byte blocks asked for in order", block);
  std::snprintf(label[1], sizeof label[1], "disk reader, %d blocks queued ahead of each", kQueuedAhead);
  std::snprintf(label[2], sizeof label[2], "ReadFile, %zu-byte reads", block);
  std::snprintf(label[3], sizeof label[3], "ReadFile, 1 MiB reads");
  std::printf("  %-52s %6.2f GB/s   disk reader / ReadFile: %.2f\n", label[0], w, w / p);
  std::printf("  %-52s %6.2f GB/s\n", label[1], Median(queued));
  std::printf("  %-52s %6.2f GB/s\n", label[2], p);
  std::printf("  %-52s %6.2f GB/s\n", label[3], Median(large));
  std::snprintf(label[4], sizeof label[4], "ReadFile, %zu-byte reads into %zu buffers in turn", block, poolBlocks);
  std::printf("  %-52s %6.2f GB/s   disk reader / this: %.2f\n", label[4], Median(pooled), w / Median(pooled));
  std::printf("  %-52s %6.2f GB/s   disk reader / this: %.2f\n", "positional reads on the lent handle, same buffers",
              Median(positional), w / Median(positional));
  return 0;
}

// The command line after the folder: track counts, --files N, --workers N
// (that pass alone, for profiles), --ahead off, --reads inline.
struct Options {
  std::vector<int> counts;
  size_t mostFiles = SIZE_MAX;
  int32_t onlyWorkers = -1;
};

Options ReadOptions(int argc, char** argv) {
  Options o;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--files") && i + 1 < argc) o.mostFiles = size_t(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--workers") && i + 1 < argc) o.onlyWorkers = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--ahead") && i + 1 < argc && !std::strcmp(argv[++i], "off"))
      g_enginePrefs.trackRenderLatency = 0, g_enginePrefs.trackRenderPrebuffer = 0;
    else if (!std::strcmp(argv[i], "--reads") && i + 1 < argc && !std::strcmp(argv[++i], "inline"))
      g_enginePrefs.useThreadedReadScheduling = 0;
    else o.counts.push_back(std::atoi(argv[i]));
  }
  if (o.counts.empty()) o.counts = {32, 128};
  return o;
}

// The tracks of the plan, each on a file in turn with a volume envelope and
// events of the whole file, each crossfading into the next; the envelopes
// made are the caller's.
MixPlan MakePlan(int tracks, const std::vector<std::unique_ptr<Media>>& media, size_t files,
                 std::vector<Envelope*>* envelopes) {
  MixPlan plan;
  plan.format = MixPlan_Format(kRate);
  for (int t = 0; t < tracks; ++t) {
    const Media& m = *media[size_t(t) % files];
    MixPlanTrack track = MixPlanTrack_Default();
    track.volume = 1.0f / float(tracks);
    track.pan = float(t % 9) / 4.0f - 1.0f;
    tQZENVELOPE_PT points[3] = {};
    for (int p = 0; p < 3; ++p) {
      points[p].time = int64_t(p) * 25 * kTick;
      points[p].value = p == 1 ? 0.5f : 1.0f;
      points[p].curve = p == 0 ? 4 : 1;
    }
    Envelope* envelope = nullptr;
    if (SUCCEEDED(Envelope_Create(&envelope, 0.0f, 4.0f, 1.0f, 0, 3, points))) envelopes->push_back(envelope);
    track.volumeEnvelope = envelope;
    const int64_t eventFrames = std::min<int64_t>(kEventFrames, m.frames);
    for (int64_t at = (t % 4) * kRate / 4; at < kFrames; at += eventFrames - kFadeFrames) {
      MixPlanEvent e = MixPlanEvent_Make(m.audio, at, eventFrames);
      e.fadeIn = e.fadeOut = kFadeFrames;
      e.fadeInCurve = 4;
      e.fadeOutCurve = -4;
      track.events.push_back(e);
    }
    plan.tracks.push_back(track);
  }
  return plan;
}

// The mix on one worker and on all, each from an empty cache (every pass reads the files).
void BenchWorkers(const MixPlan& plan, DiskReader* reader, int tracks, const char* input, int32_t onlyWorkers) {
  for (int32_t workers : {1, 0}) {
    if (onlyWorkers >= 0 && workers != onlyWorkers) continue;
    int32_t used = 0;
    double cpu = 0;
    DiskReader_Purge(reader, nullptr);
    uint64_t hash = 0;
    double mixing = 0;
    const double seconds = MixSeconds(plan, reader, workers, &used, &cpu, &hash, &mixing);
    std::printf("%4d tracks (%s), %2d worker%s: %7.2f s for %lld s of mix, %7.1f x real time, "
                "%6.1f x per core (processor %.2f s), mix %016llx, mixing thread %.2f s\n",
                tracks, input, used, used == 1 ? " " : "s", seconds, (long long)kSeconds, double(kSeconds) / seconds,
                double(kSeconds) / cpu, cpu, (unsigned long long)hash, mixing);
  }
}

// Every track of a project, first without meters, then each with its meter shown.
void BenchProjectTracks(MixPlan& plan, DiskReader* reader, int tracks, const char* input, int32_t onlyWorkers) {
  QZPROJECT* project = Project_Create(TRUE, 0);
  for (MixPlanTrack& track : plan.tracks) {
    QZTRACK* owner = nullptr;
    if (!project || FAILED(Project_AddTrack(&owner, project, QZTRACK_AUDIO, -1, nullptr, FALSE)) || !owner) break;
    if (!owner->audio.engineStream && FAILED(TrackEngineStream_Create(owner, &owner->audio.engineStream))) break;
    track.owner = owner;
  }
  for (const char* pass : {"tracks", "metered"}) {
    if (onlyWorkers >= 0) break;
    if (pass[0] == 'm')
      for (MixPlanTrack& track : plan.tracks)
        if (track.owner) Track_AddRemoveMeterClient(track.owner, TRUE);
    int32_t used = 0;
    double cpu = 0;
    DiskReader_Purge(reader, nullptr);
    uint64_t hash = 0;
    double mixing = 0;
    const double seconds = MixSeconds(plan, reader, 0, &used, &cpu, &hash, &mixing);
    std::printf("%4d tracks (%s), %2d workers, %-7s: %7.2f s for %lld s of mix, %7.1f x real time "
                "(processor %.2f s), mix %016llx, mixing thread %.2f s\n",
                tracks, input, used, pass, seconds, (long long)kSeconds, double(kSeconds) / seconds, cpu,
                (unsigned long long)hash, mixing);
  }
  for (MixPlanTrack& track : plan.tracks) {
    if (!track.owner) continue;
    TrackEngineStream_Destroy(track.owner->audio.engineStream);
    track.owner->audio.engineStream = nullptr;
  }
  if (project) Project_Destroy(project, TRUE, TRUE);
}

// One track count: what the tracks read (the sample width, and how many
// tracks read each file), then the passes.
void BenchTrackCount(const std::vector<std::unique_ptr<Media>>& media, DiskReader* reader, int tracks,
                     int32_t onlyWorkers) {
  int32_t align = 0;
  media[0]->audio->GetBlockAlign(&align);
  char input[96];
  const size_t files = std::min(media.size(), size_t(tracks));
  if (files == size_t(tracks))
    std::snprintf(input, sizeof input, "%d-bit, %zu distinct files", align * 4, files);
  else
    std::snprintf(input, sizeof input, "%d-bit, %zu files shared by %zu tracks each", align * 4, files,
                  (size_t(tracks) + files - 1) / files);
  std::vector<Envelope*> envelopes;
  MixPlan plan = MakePlan(tracks, media, files, &envelopes);
  BenchWorkers(plan, reader, tracks, input, onlyWorkers);
  BenchProjectTracks(plan, reader, tracks, input, onlyWorkers);
  for (Envelope* e : envelopes) Envelope_Destroy(e);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: audio_engine FOLDER [--files N] [tracks...] | audio_engine --sequential FILE\n");
    return 2;
  }
  IQzFileIOMgrForApp* manager = nullptr;
  if (FAILED(QzFileIOMgr_Create(0, &manager))) return 1;
  if (!std::strcmp(argv[1], "--sequential")) {
    const int result = argc > 2 ? Sequential(manager, argv[2]) : 2;
    manager->Shutdown();
    manager->Release();
    return result;
  }
  const Options options = ReadOptions(argc, argv);
  // The media: track01.wav ... in the folder, used by the tracks in turn.
  std::vector<std::unique_ptr<Media>> media;
  for (int i = 1; media.size() < options.mostFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/track%02d.wav", i);
    auto m = std::make_unique<Media>();
    if (!OpenMedia(manager, Widen(argv[1]) + Widen(name), m.get())) break;
    media.push_back(std::move(m));
  }
  if (media.empty()) {
    std::fprintf(stderr, "no track01.wav in %s\n", argv[1]);
    return 1;
  }
  DiskReaderSettings settings;
  DiskReader* reader = nullptr;
  if (FAILED(DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader))) return 1;
  for (int tracks : options.counts) BenchTrackCount(media, reader, tracks, options.onlyWorkers);
  DiskReader_Purge(reader, nullptr);
  DiskReader_Destroy(&reader);
  media.clear();
  manager->Shutdown();
  manager->Release();
  return 0;
}
