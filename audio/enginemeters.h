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

// The engine posts a reading of a stream (levels, their two values, peaks).
HRESULT AudioEngineHost_PostReading(AudioEngineStream* stream, const float levels[2], const int32_t values[2],
                                    const float peaks[2]);
// Drops a stream's reading (the stream stopped).
HRESULT AudioEngineHost_ClearReading(AudioEngineStream* stream);
// The level query: 0 with a reading, 1 without. The selector and time pass to
// the engine; time -1 asks for the current input.
HRESULT AudioEngineStreams_GetLevels(AudioEngineStream* stream, int selector, int64_t time, float levels[2],
                                  int32_t values[2]);
// The peak query: 0 with a reading, 1 without.
HRESULT AudioEngineStreams_GetPeaks(AudioEngineStream* stream, int selector, int64_t time, float peaks[2]);

// Readings of the recording input devices (0 .. AUDIOENGINE_INPUT_DEVICES - 1).
HRESULT AudioInput_PostReading(int device, const float levels[2], const int32_t values[2], const float peaks[2]);
HRESULT AudioInput_ClearReadings();
HRESULT RecordInput_GetLevels(int device, float levels[2], int32_t values[2]);
HRESULT RecordInput_GetPeaks(int device, float peaks[2]);

// Rebuilds the track's engine stream from its current audio graph.
HRESULT AudioEngineCore_RebuildTrackStream(QZPROJECT* project, QZTRACK* track);
// The engine's callback on a track's FX chain: the graph changed (context: the track).
void AudioEngineCore_OnTrackFxGraph(void* track, CQzAudioGraph* graph, int position);
