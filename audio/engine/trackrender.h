// The render of one audio track: each event playing in a chunk is pulled
// through its converter chain into the mix format, scaled by its gain and its
// fades, and summed with the other events (a crossfade is the sum of the
// fading-out and the fading-in event).
//
// A monitored track adds its live input through its record-monitor chain
// (built on the first render that hears it), inverted with the track's phase.
//
// The sum then runs through the track's effect graph, when it has one.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <vector>

#include "audio/engine/converterchain.h"
#include "audio/engine/converterpool.h"
#include "audio/engine/diskreader.h"
#include "audio/engine/mixplan.h"
#include "audio/engine/trackfx.h"

class TrackRenderer {
 public:
  TrackRenderer(const MixPlanTrack* track, DiskReader* reader, const WAVEFORMATEX& format);
  ~TrackRenderer();
  TrackRenderer(const TrackRenderer&) = delete;
  TrackRenderer& operator=(const TrackRenderer&) = delete;

  // Writes `frames` stereo frames from timeline frame `position` over `out`;
  // `recording` says whether the transport records (monitor mode 2).
  // `scratch` holds as many frames. A chain is built when its event first
  // plays and released once the render has passed the event's end; a render
  // that does not continue the previous one rebuilds the chains it uses.
  HRESULT RenderChunk(ConverterPool* pool, int64_t position, int32_t frames, float* out, float* scratch,
                      bool recording = false);
  // The chains alive now (events playing in or right after the last chunk).
  int32_t LiveChains() const;

 private:
  HRESULT MixMonitorInput(ConverterPool* pool, int64_t position, int32_t frames, float* out);
  HRESULT RenderEvent(size_t index, ConverterPool* pool, int64_t from, int32_t frames, float* out, float* scratch);

  const MixPlanTrack* track_;
  DiskReader* reader_;
  WAVEFORMATEX format_;
  std::vector<ConverterChain*> chains_;  // one per event, null while it is not playing
  std::vector<int64_t> nextPull_;        // the chain position its next pull continues from
  ConverterChain* monitor_ = nullptr;    // the live input's chain while monitoring
  TrackFx fx_;
};
