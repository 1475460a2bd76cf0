// The peak builder's reader over one media stream, reading through the
// engine's disk reader so that peak building shares its block cache and file
// access with playback. A read never crosses a disk block: it returns what
// the block holding its first frame has from there on, and the next blocks
// are requested ahead into eight read-ahead slots meanwhile.
#pragma once

#include <windows.h>

#include <cstdint>

#include "audio/engine/graph/diskreader.h"
#include "kernel/audio/qzaudiopeak.h"
#include "kernel/vocabulary/results.h"

struct MediaStream;

constexpr int32_t PEAKREADER_AHEAD_SLOTS = 8;

// The reader over `stream` (referenced) through `reader`; `index` is the
// stream's place among the media's audio streams (-1 when it has one), `path`
// the media's source file. Null when the stream answers no format or length,
// or memory runs out.
CQzAudioPeakStreamReader* PeakStreamReader_Create(DiskReader* reader, IQzReadAudioStream* stream, int32_t index,
                                                  const wchar_t* path);
// The disk reader `old` goes away: every peak reader reading through it lets
// go of its blocks and reads through `replacement` (null: its reads fail).
void PeakStreamReader_SwitchDiskReader(DiskReader* old, DiskReader* replacement);
// The reader of a media stream through the current engine's disk reader;
// null without an engine (the media code then reads the stream itself).
CQzAudioPeakStreamReader* PeakStreamReader_CreateForMedia(MediaStream* stream);
