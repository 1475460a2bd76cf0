// The engine mixer's speed: N stereo tracks of 48 kHz events with fades, pans
// and volume envelopes mixed for 60 s, with one stream worker and with all,
// as multiples of real time. The events play WAV files through the file
// readers and the disk reader, starting from an empty cache.
// bench/audio_engine.sh makes the files and runs it beside an ffmpeg graph of
// the same mix. A last pass with all workers gives every track a meter, as
// the track headers do while they show their output meters. Usage: audio_engine.exe FOLDER [tracks...] (32 128 by default),
// FOLDER holding track01.wav, track02.wav, ... (48 kHz 16-bit stereo).
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/trackenginestream.h"
#include "bench/benchutil.h"
#include "kernel/base/qzmemorytoken.h"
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

// Processor time of the whole process (every thread), in seconds.
double ProcessSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](FILETIME f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) * 1e-7; };
  return seconds(kernel) + seconds(user);
}

double MixSeconds(const MixPlan& plan, DiskReader* reader, int32_t workers, int32_t* used, double* cpu) {
  EngineMixer* mixer = nullptr;
  if (FAILED(EngineMixer::Create(&plan, reader, workers, &mixer))) return -1;
  *used = mixer->GetWorkerCount();
  std::vector<float> out(size_t(kBlock) * 2);
  const double start = bench::WallSeconds(), cpuStart = ProcessSeconds();
  for (int64_t at = 0; at < kFrames; at += kBlock)
    if (FAILED(mixer->Render(MIXPLAN_MASTER, at, out.data(), kBlock, 2))) break;
  const double seconds = bench::WallSeconds() - start;
  *cpu = ProcessSeconds() - cpuStart;
  delete mixer;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: audio_engine FOLDER [tracks...]\n");
    return 2;
  }
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {32, 128};
  IQzFileIOMgrForApp* manager = nullptr;
  if (FAILED(QzFileIOMgr_Create(0, &manager))) return 1;
  // The media: track01.wav ... in the folder, used by the tracks in turn.
  std::vector<std::unique_ptr<Media>> media;
  for (int i = 1;; ++i) {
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
  for (int tracks : counts) {
    std::vector<Envelope*> envelopes;
    MixPlan plan;
    plan.format = MixPlan_Format(kRate);
    for (int t = 0; t < tracks; ++t) {
      const Media& m = *media[size_t(t) % media.size()];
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
      if (SUCCEEDED(Envelope_Create(&envelope, 0.0f, 4.0f, 1.0f, 0, 3, points))) envelopes.push_back(envelope);
      track.volumeEnvelope = envelope;
      // Events of the whole file, each crossfading into the next.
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
    for (int32_t workers : {1, 0}) {
      int32_t used = 0;
      double cpu = 0;
      // The cache starts empty: every pass reads the files.
      DiskReader_Purge(reader, nullptr);
      const double seconds = MixSeconds(plan, reader, workers, &used, &cpu);
      std::printf("%4d tracks, %2d worker%s: %7.2f s for %lld s of mix, %7.1f x real time (processor %.2f s)\n",
                  tracks, used, used == 1 ? " " : "s", seconds, (long long)kSeconds, double(kSeconds) / seconds, cpu);
    }
    // Every track of a project, first without meters, then each with its meter shown.
    QZPROJECT* project = Project_Create(TRUE, 0);
    for (MixPlanTrack& track : plan.tracks) {
      QZTRACK* owner = nullptr;
      if (!project || FAILED(Project_AddTrack(&owner, project, QZTRACK_AUDIO, -1, nullptr, FALSE)) || !owner) break;
      if (!owner->audio.engineStream && FAILED(TrackEngineStream_Create(owner, &owner->audio.engineStream))) break;
      track.owner = owner;
    }
    for (const char* pass : {"tracks", "metered"}) {
      if (pass[0] == 'm')
        for (MixPlanTrack& track : plan.tracks)
          if (track.owner) Track_AddRemoveMeterClient(track.owner, TRUE);
      int32_t used = 0;
      double cpu = 0;
      DiskReader_Purge(reader, nullptr);
      const double seconds = MixSeconds(plan, reader, 0, &used, &cpu);
      std::printf("%4d tracks, %2d workers, %-7s: %7.2f s for %lld s of mix, %7.1f x real time (processor %.2f s)\n",
                  tracks, used, pass, seconds, (long long)kSeconds, double(kSeconds) / seconds, cpu);
    }
    for (MixPlanTrack& track : plan.tracks) {
      if (!track.owner) continue;
      TrackEngineStream_Destroy(track.owner->audio.engineStream);
      track.owner->audio.engineStream = nullptr;
    }
    if (project) Project_Destroy(project, TRUE, TRUE);
    for (Envelope* e : envelopes) Envelope_Destroy(e);
  }
  DiskReader_Purge(reader, nullptr);
  DiskReader_Destroy(&reader);
  media.clear();
  manager->Shutdown();
  manager->Release();
  return 0;
}
