#include "audio/engine/engine.h"

#include <new>

#include "audio/engine/enginereadersettings.h"
#include "audio/engine/audiomixer.h"
#include "audio/engine/enginetransport.h"
#include "audio/engine/graph/liveloop.h"
#include "audio/engine/mediapreview.h"
#include "audio/engine/signal/outputfold.h"
#include "audio/engine/peakstreamreader.h"
#include "audio/engine/streamrelease.h"
#include "kernel/audio/qzaudiosamples.h"
#include "model/mixer/mixdown.h"

namespace {

constexpr uint32_t kDefaultRate = 48000;
constexpr uint32_t kDefaultBlockFrames = 1024;

// The engine while started, and the host interface it was started with.
struct StartedEngine {
  CQZAudio5Engine* engine;
  CQZTavroInterface* host;
};
StartedEngine g_started = {nullptr, nullptr};

}  // namespace

AudioEngineSettings AudioEngineSettings_Default() {
  AudioEngineSettings s;
  s.reader = EngineReader_Settings();
  s.outputFormat = {WAVE_FORMAT_IEEE_FLOAT, 2, kDefaultRate, kDefaultRate * 8, 8, 32, 0};
  s.blockFrames = kDefaultBlockFrames;
  s.systemOutput = true;
  return s;
}

HRESULT AudioEngine_Create(CQZTavroInterface* host, CQZAudio5Engine** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!host) return E_INVALIDARG;
  auto* engine = new (std::nothrow) CQZAudio5Engine(host);
  if (!engine) return E_OUTOFMEMORY;
  InitializeCriticalSection(&engine->sourceLock_);
  *out = engine;
  return S_OK;
}

CQZAudio5Engine::~CQZAudio5Engine() {
  Teardown();
  DeleteCriticalSection(&sourceLock_);
  host_->Release();
}

LONG CQZAudio5Engine::Release() { return LONG(Drop()); }

HRESULT CQZAudio5Engine::Init(const AudioEngineSettings& settings) {
  if (reader_) return E_UNEXPECTED;
  if (QzAudio_GetSampleType(&settings.outputFormat) != QZSAMPLE_FLOAT32) return E_INVALIDARG;
  settings_ = settings;
  DiskReader* reader = nullptr;
  HRESULT hr = DiskReader_Create(DISKREADER_MODE_PLAYBACK, &settings_.reader, &reader);
  reader_.store(reader);
  if (SUCCEEDED(hr)) hr = ConverterPool_Create(&pool_);
  if (SUCCEEDED(hr)) {
    // The mixer starts with no error of an earlier run pending.
    host_->ClearError();
    hr = AudioMixer_Create(EngineTransport_Services(), &mixer_);
    AudioMixer_SetCurrent(mixer_);
  }
  if (SUCCEEDED(hr)) hr = Metronome_Create(&metronome_);
  if (SUCCEEDED(hr)) {
    if (settings_.systemOutput) {
      hr = QzAudioOutput_OpenWithFallback(&settings_.outputFormat, settings_.blockFrames, &Render, this, &output_,
                                          &systemResult_);
    } else {
      hr = QzAudioOutput_Create(QZAUDIOOUTPUT_SILENT, &output_);
      if (SUCCEEDED(hr)) hr = output_->Open(&settings_.outputFormat, settings_.blockFrames, &Render, this);
    }
  }
  if (FAILED(hr)) Teardown();
  return hr;
}

void CQZAudio5Engine::Teardown() {
  if (output_) {
    output_->Close();
    delete output_;
    output_ = nullptr;
  }
  ConverterPool_Destroy(pool_);
  pool_ = nullptr;
  if (mixer_) {
    // No node message may still be answered with it once it goes.
    if (AudioMixer_Current() == mixer_) AudioMixer_SetCurrent(nullptr);
    Mixer_GetPlaybackGraph()->WaitForPass();
    AudioMixer_Destroy(&mixer_);
  }
  Metronome_Destroy(&metronome_);
  DiskReader* reader = reader_.exchange(nullptr);
  if (reader) {
    // The previews and peak readers hold blocks of it no longer.
    MediaPreview_ReleaseStream(nullptr);
    PeakStreamReader_SwitchDiskReader(reader, nullptr);
  }
  DiskReader_Destroy(&reader);
  renderMode_ = 0;
}

HRESULT CQZAudio5Engine::RestartReader(int32_t mode) {
  if (mode != 0 && mode != 1) return E_INVALIDARG;
  if (!reader_) return E_UNEXPECTED;
  DiskReader* fresh = nullptr;
  const HRESULT hr = DiskReader_Create(mode ? DISKREADER_MODE_RENDER : DISKREADER_MODE_PLAYBACK, &settings_.reader,
                                       &fresh);
  // Without a new reader the old one stays: reads go on in the old mode.
  if (FAILED(hr)) return hr;
  // Whoever got the old reader under a hold is done with it once the
  // exchange has the lock; after it nobody gets the old one.
  AcquireSRWLockExclusive(&readerLock_);
  DiskReader* old = reader_.exchange(fresh);
  renderMode_ = mode;
  PeakStreamReader_SwitchDiskReader(old, fresh);
  ReleaseSRWLockExclusive(&readerLock_);
  // Nothing may hold a block of the old reader once it goes: the render in
  // hand, the previews' chains and the peak readers let go of theirs (each
  // builds or asks again through the new one).
  AudioEngine_ReleaseMediaStream(nullptr);
  DiskReader_Destroy(&old);
  return S_OK;
}

HRESULT CQZAudio5Engine::SetRenderMode(int32_t render) {
  if (render != 0 && render != 1) return E_INVALIDARG;
  if (!reader_) return E_UNEXPECTED;
  if (render == renderMode_) return S_FALSE;
  return RestartReader(render);
}

void CQZAudio5Engine::SetOutputLatency(int64_t latency, int32_t bufferCount) {
  outputBuffers_.store(bufferCount);
  outputLatency_.store(latency < 0 ? 0 : latency);
}

bool CQZAudio5Engine::GetOutputLatency(int64_t* latency, int32_t* bufferCount) const {
  const int64_t reported = outputLatency_.load();
  if (reported < 0) return false;
  if (latency) *latency = reported;
  if (bufferCount) *bufferCount = outputBuffers_.load();
  return true;
}

HRESULT CQZAudio5Engine::StartOutput() { return output_ ? output_->Start() : E_UNEXPECTED; }
HRESULT CQZAudio5Engine::StopOutput() { return output_ ? output_->Stop() : E_UNEXPECTED; }

void CQZAudio5Engine::SetBlockSource(AudioEngineBlockSource source, void* context) {
  EnterCriticalSection(&sourceLock_);
  source_ = source;
  sourceContext_ = context;
  LeaveCriticalSection(&sourceLock_);
}

void CQZAudio5Engine::Render(void* context, void* buffer, uint32_t frames, int64_t position) {
  auto* self = static_cast<CQZAudio5Engine*>(context);
  // Never wait on the output thread: a source being changed gives one block of silence.
  if (TryEnterCriticalSection(&self->sourceLock_)) {
    if (self->source_) {
      self->source_(self->sourceContext_, static_cast<float*>(buffer), frames, position);
      LeaveCriticalSection(&self->sourceLock_);
      return;
    }
    LeaveCriticalSection(&self->sourceLock_);
  }
  QzAudio_FillSilence(buffer, QZSAMPLE_FLOAT32, frames, self->settings_.outputFormat.nChannels);
}

HRESULT AudioEngine_Startup(HWND notifyWindow, const AudioEngineSettings* settings) {
  if (g_started.engine) return E_UNEXPECTED;
  g_started.host = new (std::nothrow) CQZTavroInterface(notifyWindow);
  if (!g_started.host) return E_OUTOFMEMORY;
  CQZAudio5Engine* engine = nullptr;
  HRESULT hr = AudioEngine_Create(g_started.host, &engine);
  if (SUCCEEDED(hr)) hr = engine->Init(settings ? *settings : AudioEngineSettings_Default());
  if (FAILED(hr)) {
    if (engine) engine->Release();
    g_started.host->Release();
    g_started.host = nullptr;
    return hr;
  }
  g_started.engine = engine;
  // The clicks from the preferences or the program's own sounds.
  Metronome_Rebuild();
  // The surround master's outputs of a mixdown fold 5.1 into narrower files this way.
  BusRenderLayout_SetSurroundCallback(reinterpret_cast<void*>(&OutputFold_DownmixCallback));
  return S_OK;
}

void AudioEngine_Shutdown() {
  if (g_started.engine) BusRenderLayout_SetSurroundCallback(nullptr);
  LiveLoop_Set(QZT_NO_LOOP);  // no play outlives the engine
  if (g_started.engine) g_started.engine->Release();
  g_started.engine = nullptr;
  if (g_started.host) g_started.host->Release();
  g_started.host = nullptr;
}

CQZAudio5Engine* AudioEngine_Current() { return g_started.engine; }

BOOL AudioEngine_ReportError(HRESULT hr) {
  if (!g_started.host) return FALSE;
  g_started.host->ReportError(hr);
  return TRUE;
}

HRESULT AudioEngine_GetPendingError() {
  if (!g_started.host || !g_started.host->IsErrorPending()) return S_OK;
  return g_started.host->GetPendingError();
}

LRESULT AudioEngine_OnErrorMessage(WPARAM wParam, LPARAM lParam) {
  return g_started.host ? g_started.host->OnErrorMessage(wParam, lParam) : 0;
}
