// The render of one audio track: each event playing in a chunk is pulled
// through its converter chain into the mix format, scaled by its gain and its
// fades, and summed with the other events (a crossfade is the sum of the
// fading-out and the fading-in event).
//
// Each event's chain is built from what the event tells it (eventchain.h):
// its rate, pitch and stretch, loop, channels, phase and plug-ins.
//
// The events play through the track's two converter chains: an event keeps
// the chain that holds it while its request is unchanged, the other event of
// a pair (a crossfade) keeps its own, and an event new to the track takes the
// other one. They are the track record's own converters when the track lends
// them (the model makes them with the track), else two of the renderer's.
//
// A monitored track adds its live input through its record-monitor chain
// (built on the first render that hears it), inverted with the track's phase.
//
// The sum then runs through the track's effect graph, when it has one. A
// graph that delays the sound (reports a latency) gets its input that many
// frames early, so that what comes out lines up with the timeline: a render
// that starts afresh first runs the graph over the latency's frames from its
// position and drops what comes out of them (the graph's own silence), and
// from then on each chunk's input is read the latency ahead of the chunk.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <vector>

#include "audio/engine/graph/converterchain.h"
#include "audio/engine/graph/converterpool.h"
#include "audio/engine/graph/diskreader.h"
#include "audio/engine/graph/mixplan.h"
#include "audio/engine/graph/trackfx.h"

class TrackRenderer {
 public:
  // `requester`: where the chains' reader stages ask for their blocks (the
  // read-ahead's thread), null for the reader itself. The track's own
  // converters are used unless another renderer has them.
  TrackRenderer(const MixPlanTrack* track, DiskReader* reader, const WAVEFORMATEX& format,
                DiskBlockRequester* requester = nullptr);
  // Tears the chains down: their blocks go back to the reader.
  ~TrackRenderer();
  TrackRenderer(const TrackRenderer&) = delete;
  TrackRenderer& operator=(const TrackRenderer&) = delete;

  // Writes `frames` stereo frames from timeline frame `position` over `out`;
  // `recording` says whether the transport records (monitor mode 2).
  // `scratch` holds as many frames. A render that does not continue the
  // previous one starts both chains afresh (a reposition).
  // `liveAt`: where the chunk's live input is read (a play's count of frames
  // played, which goes on through the loop's wraps); the input then enters
  // the effect graph with the chunk's own frames (the graph's latency delays
  // it, as it delays what it hears while the timeline stands). Negative: at
  // the events' place, the graph's latency ahead.
  HRESULT RenderChunk(ConverterPool* pool, int64_t position, int32_t frames, float* out, float* scratch,
                      bool recording = false, int64_t liveAt = -1);
  // Whether a track with monitoring `m` adds its live input to a render
  // (monitor mode 1 always, mode 2 while the transport records).
  static bool HearsInput(const MixPlanMonitor& m, bool recording) {
    return m.active && (m.mode == MIXPLAN_MONITOR_ALWAYS || (m.mode == MIXPLAN_MONITOR_WHILE_RECORDING && recording));
  }
  // A monitoring pass (the transport stands): only the live input of a
  // monitored track, through its effect graph, over `frames` stereo frames
  // of `out`; `position` is the input's place (the monitoring's own count).
  // S_FALSE and silence when the track hears no input. The next RenderChunk
  // starts its chains afresh.
  HRESULT RenderMonitorChunk(ConverterPool* pool, int64_t position, int32_t frames, float* out);
  // The render stops being heard (another takes the track over): the
  // effect graph's automation hears the stop now, on the caller's thread.
  void StopFx() { fx_.Stop(); }
  // The track plays in a render to a file: its chain's automation is told so.
  void SetRendered(bool rendered) { fx_.SetRendered(rendered); }
  // Whether the chains' pulls wait for disk blocks still loading (the
  // default), or play silence for the rest of a pull whose block is not
  // there yet (live playback between its jumps: the read-ahead has asked for it).
  void SetWaitForDisk(bool wait) { pullFlags_ = wait ? CONVERTER_FLAG_WAITDISK : 0; }
  // The track's two chains (0 and 1), and whether they are the track record's own.
  ConverterChain* Chain(int32_t which) const { return which == 0 || which == 1 ? chains_[which] : nullptr; }
  bool UsesTrackConverters() const { return lent_; }
  // Chain builds so far (a kept chain is not built again).
  int32_t Builds() const { return builds_; }

 private:
  HRESULT MixMonitorInput(ConverterPool* pool, int64_t position, int32_t frames, float* out);
  // The events from timeline frame `position` over `out`, and the live input
  // read from `liveAt` (none when negative).
  HRESULT RenderInput(ConverterPool* pool, int64_t position, int32_t frames, float* out, float* scratch,
                      bool recording, int64_t liveAt);
  // Feeds the graph the latency's frames from `position` (into `out`, as
  // large as `frames`); what it gives back for them is dropped. With
  // `withInput` the live input read at the events' place goes in too.
  HRESULT PrimeFx(ConverterPool* pool, int64_t position, int32_t latency, int32_t frames, float* out, float* scratch,
                  bool recording, bool withInput);
  HRESULT RenderEvent(size_t index, ConverterPool* pool, int64_t from, int32_t frames, float* out, float* scratch);
  // The request of the event's chain; its key is the event's place on the track.
  ConverterRequest RequestOf(size_t index) const;

  const MixPlanTrack* track_;
  DiskReader* reader_;
  WAVEFORMATEX format_;
  ConverterChain* chains_[2] = {};
  ConverterChain* own_[2] = {};        // made when the track lends none
  bool lent_ = false;                  // chains_ are the track record's converters
  int64_t next_ = -1;                  // the frame the last render ended at
  int32_t latency_ = 0;                // of the graph, as the last render compensated it
  uint32_t pullFlags_ = CONVERTER_FLAG_WAITDISK;
  int32_t builds_ = 0;
  ConverterChain* monitor_ = nullptr;  // the live input's chain while monitoring
  TrackFx fx_;
};
