/*
 * Gives the model one object through which it reaches the engine; most calls go straight to a free
 * function and hand back its answer. A few do more: SyncTempo also tells the metronome,
 * FlushStream first asks the media stream for its audio interface, and SetRenderMode depends on an
 * engine being current. The object holds no data, so any state lies behind those functions.
 */
#include "audio/audioenginemodelservice.h"

#include "audio/audioengine.h"
#include "audio/engine/engine.h"
#include "audio/engine/enginetransport.h"
#include "audio/engine/metronome.h"
#include "audio/engine/streamrelease.h"
#include "audio/enginehooks.h"
#include "audio/enginemeters.h"
#include "audio/fxtempo.h"
#include "audio/mixdownrouting.h"
#include "audio/mixerhold.h"
#include "kernel/transport/qztransportclock.h"
#include "media/mediarecord.h"

namespace {

class AudioEngineService final : public IModelAudioEngine {
 public:
  HRESULT HoldTrack(QZTRACK* track, int hold) override { return AudioEngineCore_HoldTrack(track, hold); }
  HRESULT CreateTrackStream(QZTRACK* track, AudioEngineStream** stream) override {
    return AudioEngineStreams_CreateTrackStream(track, stream);
  }
  HRESULT ReleaseTrackStream(AudioEngineStream* stream) override {
    return AudioEngineStreams_ReleaseTrackStream(stream);
  }
  HRESULT GetStreamLevels(AudioEngineStream* stream, int selector, int64_t time, float levels[2],
                          int32_t values[2]) override {
    return AudioEngineStreams_GetLevels(stream, selector, time, levels, values);
  }
  HRESULT GetStreamPeaks(AudioEngineStream* stream, int selector, int64_t time, float peaks[2]) override {
    return AudioEngineStreams_GetPeaks(stream, selector, time, peaks);
  }
  HRESULT GetBusLevels(int32_t planBus, int selector, int64_t time, float levels[2], int32_t values[2]) override {
    return AudioEngine_GetBusLevels(planBus, selector, time, levels, values);
  }
  HRESULT RebuildTrackStream(QZPROJECT* project, QZTRACK* track) override {
    return AudioEngineCore_RebuildTrackStream(project, track);
  }
  void OnTrackFxGraph(void* track, CQzAudioGraph* graph, int position) override {
    AudioEngineCore_OnTrackFxGraph(track, graph, position);
  }
  HRESULT CreateReaderConverter(CQzReaderDataConverter** converter) override {
    return AudioEngineCore_CreateReaderConverter(converter);
  }
  void DestroyReaderConverter(CQzReaderDataConverter* converter) override {
    AudioEngineCore_DestroyReaderConverter(converter);
  }
  const AudioProps_EngineHooks& DefaultHooks() override { return AudioEngineCore_DefaultHooks(); }
  const AudioEngine_RenderCallbacks* RenderCallbacks() override { return AudioEngineCore_GetRenderCallbacks(); }
  int32_t MixerGeneration() override { return AudioEngineCore_GetMixerGeneration(); }
  BOOL ReadsEnvelopes() override { return EngineTransport_ReadsEnvelopes() ? TRUE : FALSE; }
  // The tempo host is synced first, on whichever thread calls. Off the GUI thread the metronome
  // gets no notice from here.
  void SyncTempo(const QZTEMPOMAP* map) override {
    FxTempoHost_SyncWithProject(map);
    // The tempo or the meter may have changed: the metronome follows on the GUI thread.
    if (GetCurrentThreadId() == Transport_GetAppGUIThreadID()) Metronome_OnTimeChanged();
  }
  // Null and unsuitable streams both leave audio null but must stay apart: a null stream is passed
  // on as null, while a stream without the audio interface returns early.
  void FlushStream(MediaStream* stream) override {
    // The engine reads a stream through its typed interface; one never opened has no readers to drop.
    IQzReadAudioStream* audio = nullptr;
    // A successful QueryInterface adds a reference, which is given back after the engine has let
    // go of the stream.
    if (stream && stream->typedInterface &&
        FAILED(stream->typedInterface->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio))))
      audio = nullptr;
    if (stream && !audio) return;
    AudioEngine_ReleaseMediaStream(audio);
    if (audio) audio->Release();
  }
  HRESULT SetRenderMode(int32_t render) override {
    CQZAudio5Engine* engine = AudioEngine_Current();
    // With no current engine the answer is S_FALSE, which passes SUCCEEDED; a caller that cares
    // must compare for it.
    return engine ? engine->SetRenderMode(render) : S_FALSE;
  }
};

// Lives as long as the program, so the pointer handed out below is never deleted by its users.
AudioEngineService g_audioEngineModelServiceService;

}  // namespace

IModelAudioEngine* AudioEngine_ModelService() { return &g_audioEngineModelServiceService; }
