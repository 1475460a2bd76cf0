// What the model asks of the audio engine: the per-track engine streams and
// their meter readings, the buses' meter readings, holds on a track's stream while its readers or FX
// change, the reader caches, the hooks and render callbacks the kernel mixer
// is given, the engine's pass count and the tempo host of plug-ins. The audio
// engine implements it; start-up installs it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/mixer/qzmixerrender.h"

struct QZPROJECT;
struct QZTRACK;
struct QZTEMPOMAP;
struct MediaStream;
struct AudioEngineStream;  // the engine's per-track stream; the track holds it
class CQzAudioGraph;

// A reader data converter of an audio track: one of the track's two event
// converter chains, made and destroyed by the audio engine (its converter
// chain). A flush lets go of the chain's stages and readers; its next use
// builds them anew.
class CQzReaderDataConverter {
 public:
  virtual ~CQzReaderDataConverter() = default;
  void Flush() {
    ++flushes_;
    Drop();
  }
  int Flushes() const { return flushes_; }

 protected:
  virtual void Drop() = 0;

 private:
  int flushes_ = 0;
};

// The engine's hooks that the audio properties carry for the kernel mixer.
typedef HRESULT (*AudioEngineHookProc)(void* context, void* data);

struct AudioEngineHookPair {
  AudioEngineHookProc proc;
  void* context;
};

// Four callback and context pairs and one callback.
struct AudioProps_EngineHooks {
  AudioEngineHookPair pairs[4];
  AudioEngineHookProc last;
};

// The render callbacks handed to the kernel mixer for a mixdown.
struct AudioEngine_RenderCallbacks {
  QzMixdownCallback render;          // the project's mix of a bus
  QzMixdownCallback surroundRender;  // the surround master's mix
  void* trackChain;                  // the track FX chains' callback
  void (*finished)(void* project);   // a render of the project ended, or the project goes (may be null)
};

struct IModelAudioEngine {
  // A counted hold on the track's engine stream (1 hold, 0 release).
  virtual HRESULT HoldTrack(QZTRACK* track, int hold) = 0;
  virtual HRESULT CreateTrackStream(QZTRACK* track, AudioEngineStream** stream) = 0;
  virtual HRESULT ReleaseTrackStream(AudioEngineStream* stream) = 0;
  // 0 with a reading, 1 without; time -1 asks for the current input.
  virtual HRESULT GetStreamLevels(AudioEngineStream* stream, int selector, int64_t time, float levels[2],
                                  int32_t values[2]) = 0;
  virtual HRESULT GetStreamPeaks(AudioEngineStream* stream, int selector, int64_t time, float peaks[2]) = 0;
  // The mix's reading of a mix plan bus (buses, then FX sends; -1 the master
  // output) for the channel pair the selector names: 0 with a reading, else
  // 1 with zeros. Time as for a stream's levels.
  virtual HRESULT GetBusLevels(int32_t planBus, int selector, int64_t time, float levels[2], int32_t values[2]) = 0;
  // Rebuilds the track's engine stream from its current audio graph.
  virtual HRESULT RebuildTrackStream(QZPROJECT* project, QZTRACK* track) = 0;
  // A track's FX chain graph changed (context: the track).
  virtual void OnTrackFxGraph(void* track, CQzAudioGraph* graph, int position) = 0;
  virtual HRESULT CreateReaderConverter(CQzReaderDataConverter** converter) = 0;
  virtual void DestroyReaderConverter(CQzReaderDataConverter* converter) = 0;
  virtual const AudioProps_EngineHooks& DefaultHooks() = 0;
  virtual const AudioEngine_RenderCallbacks* RenderCallbacks() = 0;
  // The mixer's pass count, advanced once per engine pass.
  virtual int32_t MixerGeneration() = 0;
  // Whether a play, a render or record monitoring holds a plan that reads the
  // project's envelopes (an envelope let go meanwhile is freed later).
  virtual BOOL ReadsEnvelopes() = 0;
  // Reloads the plug-ins' tempo host from a project's tempo map.
  virtual void SyncTempo(const QZTEMPOMAP* map) = 0;
  // Drops every reader the engine holds of the media stream (null: of all
  // streams) and returns once none of them is in use.
  virtual void FlushStream(MediaStream* stream) = 0;
  // A render pass mixes (1) or has ended (0): the engine reads the media in
  // its render mode meanwhile (larger disk blocks, no real-time read-ahead).
  virtual HRESULT SetRenderMode(int32_t render) = 0;

 protected:
  ~IModelAudioEngine() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each.
void ModelServices_SetAudioEngine(IModelAudioEngine* service);
IModelAudioEngine* ModelServices_GetAudioEngine();

HRESULT AudioEngine_HoldTrack(QZTRACK* track, int hold);                                // S_FALSE
HRESULT AudioEngineHost_CreateTrackStream(QZTRACK* track, AudioEngineStream** stream);  // S_FALSE, no stream
HRESULT AudioEngineHost_ReleaseTrackStream(AudioEngineStream* stream);                  // S_FALSE
HRESULT AudioEngineHost_GetLevels(AudioEngineStream* stream, int selector, int64_t time, float levels[2],
                                  int32_t values[2]);  // S_FALSE, no reading
HRESULT AudioEngineHost_GetPeaks(AudioEngineStream* stream, int selector, int64_t time,
                                 float peaks[2]);                          // S_FALSE, no reading
HRESULT AudioEngineHost_GetBusLevels(int32_t planBus, int selector, int64_t time, float levels[2],
                                     int32_t values[2]);                   // S_FALSE, zeros
HRESULT AudioEngine_RebuildTrackStream(QZPROJECT* project, QZTRACK* track);  // S_FALSE
void AudioEngine_OnTrackFxGraph(void* track, CQzAudioGraph* graph, int position);  // nothing
HRESULT ReaderDataConverter_Create(CQzReaderDataConverter** converter);  // S_FALSE, no converter
void ReaderDataConverter_Destroy(CQzReaderDataConverter* converter);     // nothing (there are none)
const AudioProps_EngineHooks& AudioEngine_DefaultHooks();                // no hooks
const AudioEngine_RenderCallbacks* AudioEngine_GetRenderCallbacks();     // no callbacks
int32_t AudioMixer_GetGeneration();                                      // 0
BOOL AudioEngine_ReadsEnvelopes();                                       // FALSE
void FxTempo_SyncWithProject(const QZTEMPOMAP* map);                     // nothing
void AudioEngine_FlushStream(MediaStream* stream);                       // nothing
HRESULT AudioEngine_SetRenderMode(int32_t render);                       // S_FALSE
