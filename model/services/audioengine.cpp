#include "model/services/audioengine.h"

#include "kernel/base/qzservice.h"

namespace {
// Both constants are zero-initialised, so every callback and context in them is null and must be
// tested before a call. The quiet engine hands out their addresses, which stay valid because they
// live at namespace scope.
const AudioProps_EngineHooks kNoHooks = {};
const AudioEngine_RenderCallbacks kNoRenderCallbacks = {};

// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietAudioEngine final : IModelAudioEngine {
  HRESULT HoldTrack(QZTRACK*, int) override { return S_FALSE; }
  // S_FALSE passes a SUCCEEDED test, so the null stream is what tells the caller that nothing was
  // made.
  HRESULT CreateTrackStream(QZTRACK*, AudioEngineStream** stream) override {
    if (stream) *stream = nullptr;
    return S_FALSE;
  }
  HRESULT ReleaseTrackStream(AudioEngineStream*) override { return S_FALSE; }
  // The caller's arrays are left untouched here and in the peaks call, so their contents count
  // only when the result is S_OK, not merely a success code.
  HRESULT GetStreamLevels(AudioEngineStream*, int, int64_t, float[2], int32_t[2]) override { return S_FALSE; }
  HRESULT GetStreamPeaks(AudioEngineStream*, int, int64_t, float[2]) override { return S_FALSE; }
  // Unlike the stream readings, this one clears both elements of each array it is given, so a
  // meter that ignores the result shows silence rather than leftover values.
  HRESULT GetBusLevels(int32_t, int, int64_t, float levels[2], int32_t values[2]) override {
    if (levels) levels[0] = levels[1] = 0.0f;
    if (values) values[0] = values[1] = 0;
    return S_FALSE;
  }
  HRESULT RebuildTrackStream(QZPROJECT*, QZTRACK*) override { return S_FALSE; }
  void OnTrackFxGraph(void*, CQzAudioGraph*, int) override {}
  // Clears the out pointer for the same reason as the track stream: the S_FALSE result alone still
  // looks like success.
  HRESULT CreateReaderConverter(CQzReaderDataConverter** converter) override {
    if (converter) *converter = nullptr;
    return S_FALSE;
  }
  void DestroyReaderConverter(CQzReaderDataConverter*) override {}
  const AudioProps_EngineHooks& DefaultHooks() override { return kNoHooks; }
  const AudioEngine_RenderCallbacks* RenderCallbacks() override { return &kNoRenderCallbacks; }
  int32_t MixerGeneration() override { return 0; }
  BOOL ReadsEnvelopes() override { return FALSE; }
  void SyncTempo(const QZTEMPOMAP*) override {}
  void FlushStream(MediaStream*) override {}
  HRESULT SetRenderMode(int32_t) override { return S_FALSE; }
};

// The one holder behind every function below; installing another engine redirects all of them at
// once.
QzService<IModelAudioEngine, QuietAudioEngine> g_engine;
}  // namespace

void ModelServices_SetAudioEngine(IModelAudioEngine* service) { g_engine.Install(service); }
// Gives the installed engine itself, not the quiet one, so the result can be null and needs a test
// before use.
IModelAudioEngine* ModelServices_GetAudioEngine() { return g_engine.Installed(); }

HRESULT AudioEngine_HoldTrack(QZTRACK* track, int hold) { return g_engine->HoldTrack(track, hold); }

HRESULT AudioEngineHost_CreateTrackStream(QZTRACK* track, AudioEngineStream** stream) {
  return g_engine->CreateTrackStream(track, stream);
}

HRESULT AudioEngineHost_ReleaseTrackStream(AudioEngineStream* stream) { return g_engine->ReleaseTrackStream(stream); }

HRESULT AudioEngineHost_GetLevels(AudioEngineStream* stream, int selector, int64_t time, float levels[2],
                                  int32_t values[2]) {
  return g_engine->GetStreamLevels(stream, selector, time, levels, values);
}

HRESULT AudioEngineHost_GetPeaks(AudioEngineStream* stream, int selector, int64_t time, float peaks[2]) {
  return g_engine->GetStreamPeaks(stream, selector, time, peaks);
}

HRESULT AudioEngineHost_GetBusLevels(int32_t planBus, int selector, int64_t time, float levels[2],
                                     int32_t values[2]) {
  // Checked ahead of the service, so missing arrays give E_POINTER with or without an installed
  // engine.
  if (!levels || !values) return E_POINTER;
  return g_engine->GetBusLevels(planBus, selector, time, levels, values);
}

HRESULT AudioEngine_RebuildTrackStream(QZPROJECT* project, QZTRACK* track) {
  return g_engine->RebuildTrackStream(project, track);
}

void AudioEngine_OnTrackFxGraph(void* track, CQzAudioGraph* graph, int position) {
  g_engine->OnTrackFxGraph(track, graph, position);
}

HRESULT ReaderDataConverter_Create(CQzReaderDataConverter** converter) {
  return g_engine->CreateReaderConverter(converter);
}

void ReaderDataConverter_Destroy(CQzReaderDataConverter* converter) {
  // A null converter, as a quiet create leaves it, ends here and never reaches the engine.
  if (!converter) return;
  g_engine->DestroyReaderConverter(converter);
}

const AudioProps_EngineHooks& AudioEngine_DefaultHooks() { return g_engine->DefaultHooks(); }

const AudioEngine_RenderCallbacks* AudioEngine_GetRenderCallbacks() { return g_engine->RenderCallbacks(); }

int32_t AudioMixer_GetGeneration() { return g_engine->MixerGeneration(); }

BOOL AudioEngine_ReadsEnvelopes() { return g_engine->ReadsEnvelopes(); }

void FxTempo_SyncWithProject(const QZTEMPOMAP* map) { g_engine->SyncTempo(map); }

void AudioEngine_FlushStream(MediaStream* stream) { g_engine->FlushStream(stream); }
HRESULT AudioEngine_SetRenderMode(int32_t render) { return g_engine->SetRenderMode(render); }
