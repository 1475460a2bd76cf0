// A peak build's pass over its stream: the frames are read in chunks, one
// read at a time and in order, by two threads (the caller's and one of the
// pass's own) that each find the peaks of the chunk they read while the other
// reads the next. Reading the file and finding its peaks so overlap, and each
// chunk's samples stay in the cache of the processor that read them; with a
// single processor free the pass runs at the pace of one thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "kernel/audio/qzaudiopeak.h"

struct QzPeakChunk {
  int64_t first;         // the chunk's first frame
  int32_t frames;        // frames the stream did not have (a short stream) are silent
  const uint8_t* bytes;  // frames x the block align
};

// Passes frames [0, total) of `reader` (`align` bytes a frame) to `found` in
// chunks of `chunkFrames`, on either thread, each chunk once. `progress` is
// called on the caller's thread with the frames done from the start (every
// chunk before them found) and ends the pass when it answers false. S_OK,
// S_FALSE when `progress` ended it, E_OUTOFMEMORY, or the first failure of a
// read or of `found` (no chunk is read after it).
HRESULT QzPeakChunks_Run(CQzAudioPeakStreamReader* reader, uint32_t align, int64_t total, int32_t chunkFrames,
                         const std::function<HRESULT(const QzPeakChunk&)>& found,
                         const std::function<bool(int64_t)>& progress);
