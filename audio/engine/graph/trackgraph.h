// The tracks' effect graphs around playback: each audio track's graph is
// prepared and started when playback or monitoring starts and halted and
// un-prepared when it ends; a hold on a track takes the track away from the
// mixer (and stops its graph) until the last release. The same start and stop
// steps reset the tracks' meter readings, their reader converters and their
// play positions.
//
// Every graph operation here runs under one engine-wide critical section, so
// that a hold and a start never touch one graph at once. The mixer never takes
// it: the mixer marks a track busy while it renders it (TrackIdleGuard) and
// skips a held track, and a hold waits until the track is idle.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

struct QZPROJECT;
struct QZTRACK;
class CQzMixerTrackGraph;

// How long the graphs' blocks are: 20 ms during a render to a file, else the
// output's latency split over its buffers (the whole latency with 0 buffers).
struct TrackGraphTiming {
  bool renderToFile = false;
  int64_t latency = 0;      // 100-ns
  int32_t bufferCount = 0;
};
// From the engine preferences: the buffer time and the circular-buffer count.
TrackGraphTiming TrackGraphTiming_Playback();
constexpr int64_t TRACKGRAPH_RENDER_BLOCK_TIME = 200000;  // 20 ms in 100-ns units
int64_t TrackGraph_BlockTime(const TrackGraphTiming& timing);
// The output's latency in frames at the rate, to the nearest frame.
int64_t TrackGraph_LatencyFrames(const TrackGraphTiming& timing, uint32_t rate);

// Prepares (start true) or stops one audio track's graph and sets its
// stream's graph-active flag (the track plays) to `start`, with a graph or
// without; the play positions are cleared either way. A graph that fails to prepare is un-prepared again and its code
// returned. Other track types: S_FALSE.
HRESULT TrackGraph_Prepare(QZPROJECT* project, QZTRACK* track, const WAVEFORMATEX* format,
                           const TrackGraphTiming& timing, bool start);
// Every audio track that is not held, stopping at the first failure (the
// tracks after it are left alone). Stopping also stops the graphs of the
// removed tracks kept for undo. A start remembers the format and timing for
// the holds' restarts.
HRESULT TrackGraph_PrepareAll(QZPROJECT* project, const WAVEFORMATEX* format, const TrackGraphTiming& timing,
                              bool start);
// The first hold's stop and the last release's restart (with the format and
// timing of the last start; E_UNEXPECTED before any).
void TrackGraph_Stop(QZPROJECT* project, QZTRACK* track);
HRESULT TrackGraph_ResumeAfterHold(QZPROJECT* project, QZTRACK* track);
// The graph's state callback: stores the state bits on the track's stream and
// marks the project's track flags changed when they differ.
int32_t TrackGraph_StateCallback(CQzMixerTrackGraph* graph, int32_t message, void* track, uint32_t flags);

// Start and stop resets: the meter readings of the tracks that have meter
// clients, the tracks' reader converters (all, or one track's: their cached
// reads are flushed), and the play
// positions of every track that is not held.
void TrackMeters_Reset(QZPROJECT* project);
void TrackReaders_Reset(QZPROJECT* project);
void TrackReaders_ResetOne(QZTRACK* track);
void TrackRender_ResetState(QZPROJECT* project);

// A counted hold (hold 1) or release (hold 0) of a track; the new count (0
// for a release of a track that is not held). The first hold of a track whose
// graph plays waits until no mixer pass touches the track, then stops its
// graph; the last release prepares it again.
LONG TrackHold_Change(QZTRACK* track, int hold);
// Whether the engine leaves the track alone (a hold count above 0).
bool TrackHold_IsHeld(const QZTRACK* track);

// Marks the time engine code works on a track: its stream's busy count is
// raised, and lowered again (setting the track's idle event at 0 when a hold
// waits for it). A track without an engine stream is never waited for.
struct AudioEngineStream;
class TrackIdleGuard {
 public:
  explicit TrackIdleGuard(QZTRACK* track);
  ~TrackIdleGuard();
  TrackIdleGuard(const TrackIdleGuard&) = delete;
  TrackIdleGuard& operator=(const TrackIdleGuard&) = delete;

 private:
  AudioEngineStream* stream_;
  QZTRACK* track_;
};
