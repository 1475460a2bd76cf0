// Level and peak readings of track streams and recording inputs, and the
// engine-side work on a track's FX graph.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZPROJECT;
struct QZTRACK;
struct AudioEngineStream;
class CQzAudioGraph;

constexpr int AUDIOENGINE_INPUT_DEVICES = 64;

// A reading of a stream posted from outside the mix (levels, their two
// values, peaks), under a lock: the level query answers it while the mix has
// no readings of the stream. The mix posts its own without waiting
// (audio/engine/mixing/mixmeters.h).
HRESULT AudioEngineHost_PostReading(AudioEngineStream* stream, const float levels[2], const int32_t values[2],
                                    const float peaks[2]);
// Drops a stream's reading (the stream stopped).
HRESULT AudioEngineHost_ClearReading(AudioEngineStream* stream);
// The level query: 0 with a reading, 1 without. While the mix has readings
// of the stream, the reading is the mix's for the channel pair the selector
// names (speaker mask 0x03 front, 0x0C centre and LFE, 0x30 rear) at
// timeline `time` (100-ns units; -1 the newest), as the meter mode the
// kernel mixer was told asks (peaks, or a VU meter's RMS or mean level; the
// preferences "VU Meter Type" and "RMS VU Meter Mode" while no kernel mixer
// is there); the values are clip flags (lit by the peaks in every mode).
// Otherwise the posted reading answers.
HRESULT AudioEngineStreams_GetLevels(AudioEngineStream* stream, int selector, int64_t time, float levels[2],
                                  int32_t values[2]);
// The peak query: 0 with a reading, 1 without; read as the level query in
// peak mode whatever the meter mode.
HRESULT AudioEngineStreams_GetPeaks(AudioEngineStream* stream, int selector, int64_t time, float peaks[2]);

// The mix's reading of plan bus `bus` (buses, then FX sends; -1 the master
// output) for the pair the selector names at timeline `time`, in the meter
// mode of the level query: 0 with a reading, else 1 with zeros.
HRESULT AudioEngine_GetBusLevels(int32_t bus, int selector, int64_t time, float levels[2], int32_t values[2]);
// The same of what plan bus `bus` takes in: an FX send's input after its
// input fader (its input meter's reading).
HRESULT AudioEngine_GetBusInputLevels(int32_t bus, int selector, int64_t time, float levels[2], int32_t values[2]);
// Where the engine's readings are to be read now. In: the elapsed meter
// interval (100-ns units); out: the transport's play position (100-ns units)
// while it plays, with 0; -1 with 1 while it does not.
HRESULT Engine_RefreshMeters(int64_t* value);

// Readings of the recording input devices (0 .. AUDIOENGINE_INPUT_DEVICES - 1).
HRESULT AudioInput_PostReading(int device, const float levels[2], const int32_t values[2], const float peaks[2]);
HRESULT AudioInput_ClearReadings();
HRESULT RecordInput_GetLevels(int device, float levels[2], int32_t values[2]);
HRESULT RecordInput_GetPeaks(int device, float peaks[2]);

// Rebuilds the track's engine stream from its current audio graph.
HRESULT AudioEngineCore_RebuildTrackStream(QZPROJECT* project, QZTRACK* track);
// The engine's callback on a track's FX chain: the graph changed (context: the track).
void AudioEngineCore_OnTrackFxGraph(void* track, CQzAudioGraph* graph, int position);
