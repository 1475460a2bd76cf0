// The coding frames of an ADTS (.aac) stream, found by walking its frame
// headers, as the record an MP4 file's AAC track makes (mp4aac.h): each
// frame's raw data block without its header, the decoder configuration the
// headers carry, no priming (a decoder's first 1024 samples are the
// stream's, as ffmpeg decodes it). The AAC cursor (mfaaccursor.h) decodes
// them through the system's AAC decoder transform at fixed spans, so every
// place of the stream decodes the same samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "kernel/fileio/systemdecoders/mp4aac.h"

// Reads up to `bytes` bytes at `offset` into `out`; answers how many it read.
using QzAdtsReadAt = std::function<size_t(uint64_t offset, uint8_t* out, size_t bytes)>;
using QzAacWalk = std::function<bool(const QzAdtsReadAt& read, uint64_t size)>;
// Runs a walk over bytes in memory, or over a file read through a window of
// `windowBytes` that moves to each read outside it; the walk's answer (false
// when the file does not open). A walk that reads every few bytes wants a
// wide window, one that jumps over most of the file a narrow one.
bool QzAacWalk_Bytes(const uint8_t* data, size_t size, const QzAacWalk& walk);
bool QzAacWalk_File(const wchar_t* path, size_t windowBytes, const QzAacWalk& walk);

// The sampling frequency of an MPEG-4 audio frequency index; 0 for an index
// that names none (13 and 14) or says the frequency follows (15).
uint32_t QzAac_FrequencyOfIndex(uint32_t index);

// Walks the frames from the first (after an ID3 tag, if the stream starts
// with one) to the last that is whole: false when the stream does not start
// with an ADTS frame, when a header changes the object type, sampling
// frequency or channels, or when a frame carries more than one raw data
// block or its channels in a program configuration element (channel
// configuration 0). A header that does not follow its frame ends the walk.
bool QzAdts_ParseAacTrack(const QzAdtsReadAt& read, uint64_t size, QzMp4AacTrack* track);
// The same over bytes in memory.
bool QzAdts_ParseAacTrack(const uint8_t* data, size_t size, QzMp4AacTrack* track);
// The same over a file.
bool QzAdts_ReadAacTrack(const wchar_t* path, QzMp4AacTrack* track);
