// The coding frames of a Matroska (.mkv, .mka) file's first sound track when
// it is AAC, found by walking its elements, as the record an MP4 file's AAC
// track makes (mp4aac.h): each frame's place in the file, in the order the
// clusters hold them, and the decoder configuration of the track's entry. No priming is
// known (a decoder's first 1024 samples are the track's, as ffmpeg decodes
// it), so a track that names a codec delay, or whose frames are compressed
// or encrypted, is refused. The AAC cursor (mfaaccursor.h) decodes the
// frames through the system's AAC decoder transform at fixed spans, so every
// place of the track decodes the same samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/fileio/systemdecoders/adtsaac.h"
#include "kernel/fileio/systemdecoders/mp4aac.h"

// False when the bytes are no Matroska file, when its first sound track is
// not AAC of an object type ADTS can carry (1 to 4) and channel
// configuration 1 to 7, or when that track's blocks do not hold together.
bool QzMatroska_ParseAacTrack(const QzAdtsReadAt& read, uint64_t size, QzMp4AacTrack* track);
bool QzMatroska_ParseAacTrack(const uint8_t* data, size_t size, QzMp4AacTrack* track);
bool QzMatroska_ReadAacTrack(const wchar_t* path, QzMp4AacTrack* track);
