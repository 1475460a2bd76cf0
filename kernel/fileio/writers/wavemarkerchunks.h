// The markers and regions of a WAV file as its chunks: a cue point list
// ("cue ") and an associated-data list ("LIST" "adtl") with a label per named
// marker and a labelled text ("ltxt", purpose "rgn ") giving each region its
// length. Positions are turned into sample frames at the file's rate and kept
// inside [0, frames].
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/fileio/writers/writerbase.h"

// Both chunks with their headers, ready to be written one after the other;
// empty without markers. `ids` gives each marker its cue point id (1, 2, ...
// when empty).
std::vector<uint8_t> QzWave_PackMarkerChunks(const std::vector<QzWriterMarker>& markers,
                                             const std::vector<uint32_t>& ids, uint32_t rate, int64_t frames);
// 100-ns units to sample frames, rounded to the nearest.
int64_t QzWave_TimeToFrames(int64_t time, uint32_t rate);
