// The engine mixer's speed: N stereo tracks of 48 kHz events with fades, pans
// and volume envelopes mixed for 60 s, with one stream worker and with all,
// as multiples of real time. bench/audio_engine.sh runs it beside an ffmpeg
// graph of the same mix. Usage: audio_engine.exe [tracks...] (32 128 by default)
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "bench/benchutil.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/qzmemorytoken.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr int64_t kSeconds = 60;
constexpr int64_t kFrames = kSeconds * kRate;
constexpr int64_t kEventFrames = 10 * kRate;
constexpr int64_t kFadeFrames = kRate;
constexpr int32_t kBlock = 1024;
constexpr int64_t kTick = 10000000;

// A 16-bit stereo tone generated on each read, as a file reader would hand it out.
class ToneStream final : public IQzReadAudioStream {
 public:
  ToneStream(int64_t length, double hz) : length_(length), step_(hz * 2 * 3.14159265358979 / kRate) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* f) override { *f = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t*, int32_t*, int32_t*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* l) override { *l = length_ * kTick / kRate; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* s) override { *s = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* n) override { *n = length_; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* b) override { *b = 4; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* f) override {
    *f = {};
    f->size = sizeof *f;
    f->type = QZSTREAM_AUDIO;
    f->length = length_;
    f->format.wave.Init(QZSAMPLE_PCM16, kRate, 2);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* f) override { return GetFormat(f); }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    *read = 0;
    if (position >= length_) return S_FALSE;
    const int64_t n = std::min<int64_t>(frames, length_ - position);
    auto* out = reinterpret_cast<int16_t*>(uintptr_t(buffer.offset));
    for (int64_t f = 0; f < n; ++f) {
      const int16_t v = int16_t(8000 * std::sin(step_ * double(position + f)));
      out[2 * f] = v;
      out[2 * f + 1] = int16_t(-v);
    }
    *read = int32_t(n);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t*, int64_t*, HANDLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE) override { return S_OK; }

 private:
  int64_t length_;
  double step_;
};

double MixSeconds(const MixPlan& plan, DiskReader* reader, int32_t workers, int32_t* used) {
  EngineMixer* mixer = nullptr;
  if (FAILED(EngineMixer::Create(&plan, reader, workers, &mixer))) return -1;
  *used = mixer->GetWorkerCount();
  std::vector<float> out(size_t(kBlock) * 2);
  const double start = bench::WallSeconds();
  for (int64_t at = 0; at < kFrames; at += kBlock)
    if (FAILED(mixer->Render(MIXPLAN_MASTER, at, out.data(), kBlock, 2))) break;
  const double seconds = bench::WallSeconds() - start;
  delete mixer;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {32, 128};
  DiskReaderSettings settings;
  DiskReader* reader = nullptr;
  if (FAILED(DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader))) return 1;
  for (int tracks : counts) {
    std::vector<ToneStream*> streams;
    std::vector<Envelope*> envelopes;
    MixPlan plan;
    plan.format = MixPlan_Format(kRate);
    for (int t = 0; t < tracks; ++t) {
      streams.push_back(new ToneStream(kEventFrames * 2, 110.0 + 7 * t));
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
      for (int64_t at = (t % 4) * kRate / 4; at < kFrames; at += kEventFrames - kFadeFrames) {
        MixPlanEvent e = MixPlanEvent_Make(streams.back(), at, kEventFrames);
        e.fadeIn = e.fadeOut = kFadeFrames;
        e.fadeInCurve = 4;
        e.fadeOutCurve = -4;
        track.events.push_back(e);
      }
      plan.tracks.push_back(track);
    }
    for (int32_t workers : {1, 0}) {
      int32_t used = 0;
      const double seconds = MixSeconds(plan, reader, workers, &used);
      std::printf("%4d tracks, %2d worker%s: %7.2f s for %lld s of mix, %7.1f x real time\n", tracks, used,
                  used == 1 ? " " : "s", seconds, (long long)kSeconds, double(kSeconds) / seconds);
      DiskReader_Purge(reader, nullptr);
    }
    for (Envelope* e : envelopes) Envelope_Destroy(e);
    for (ToneStream* s : streams) delete s;
  }
  DiskReader_Destroy(&reader);
  return 0;
}
