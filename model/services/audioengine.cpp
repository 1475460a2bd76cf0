#include "model/services/audioengine.h"

#include <atomic>

namespace {
std::atomic<IModelAudioEngine*> g_engine{nullptr};
const AudioProps_EngineHooks kNoHooks = {};
const AudioEngine_RenderCallbacks kNoRenderCallbacks = {};
}  // namespace

void ModelServices_SetAudioEngine(IModelAudioEngine* service) { g_engine.store(service); }
IModelAudioEngine* ModelServices_GetAudioEngine() { return g_engine.load(); }

HRESULT AudioEngine_HoldTrack(QZTRACK* track, int hold) {
  IModelAudioEngine* engine = g_engine.load();
  return engine ? engine->HoldTrack(track, hold) : S_FALSE;
}

HRESULT AudioEngineHost_CreateTrackStream(QZTRACK* track, AudioEngineStream** stream) {
  IModelAudioEngine* engine = g_engine.load();
  if (engine) return engine->CreateTrackStream(track, stream);
  if (stream) *stream = nullptr;
  return S_FALSE;
}

HRESULT AudioEngineHost_ReleaseTrackStream(AudioEngineStream* stream) {
  IModelAudioEngine* engine = g_engine.load();
  return engine ? engine->ReleaseTrackStream(stream) : S_FALSE;
}

HRESULT AudioEngineHost_GetLevels(AudioEngineStream* stream, int selector, int64_t time, float levels[2],
                                  int32_t values[2]) {
  IModelAudioEngine* engine = g_engine.load();
  return engine ? engine->GetStreamLevels(stream, selector, time, levels, values) : S_FALSE;
}

HRESULT AudioEngineHost_GetPeaks(AudioEngineStream* stream, int selector, int64_t time, float peaks[2]) {
  IModelAudioEngine* engine = g_engine.load();
  return engine ? engine->GetStreamPeaks(stream, selector, time, peaks) : S_FALSE;
}

HRESULT AudioEngine_RebuildTrackStream(QZPROJECT* project, QZTRACK* track) {
  IModelAudioEngine* engine = g_engine.load();
  return engine ? engine->RebuildTrackStream(project, track) : S_FALSE;
}

void AudioEngine_OnTrackFxGraph(void* track, CQzAudioGraph* graph, int position) {
  if (IModelAudioEngine* engine = g_engine.load()) engine->OnTrackFxGraph(track, graph, position);
}

HRESULT ReaderDataConverter_Create(CQzReaderDataConverter** converter) {
  IModelAudioEngine* engine = g_engine.load();
  if (engine) return engine->CreateReaderConverter(converter);
  if (converter) *converter = nullptr;
  return S_FALSE;
}

void ReaderDataConverter_Destroy(CQzReaderDataConverter* converter) {
  if (!converter) return;
  if (IModelAudioEngine* engine = g_engine.load()) engine->DestroyReaderConverter(converter);
}

const AudioProps_EngineHooks& AudioEngine_DefaultHooks() {
  IModelAudioEngine* engine = g_engine.load();
  return engine ? engine->DefaultHooks() : kNoHooks;
}

const AudioEngine_RenderCallbacks* AudioEngine_GetRenderCallbacks() {
  IModelAudioEngine* engine = g_engine.load();
  return engine ? engine->RenderCallbacks() : &kNoRenderCallbacks;
}

int32_t AudioMixer_GetGeneration() {
  IModelAudioEngine* engine = g_engine.load();
  return engine ? engine->MixerGeneration() : 0;
}

BOOL AudioEngine_ReadsEnvelopes() {
  IModelAudioEngine* engine = g_engine.load();
  return engine ? engine->ReadsEnvelopes() : FALSE;
}

void FxTempo_SyncWithProject(const QZTEMPOMAP* map) {
  if (IModelAudioEngine* engine = g_engine.load()) engine->SyncTempo(map);
}

void AudioEngine_FlushStream(MediaStream* stream) {
  if (IModelAudioEngine* engine = g_engine.load()) engine->FlushStream(stream);
}
