// The settings a user gives a video stream that the stored stream record
// carries in its two free words: the rotation (word 0: 1 + quarter turns
// clockwise, 0 when not set) and the alpha type (word 1: the type + 2, 0 when
// not set). Loading a record puts them back into the stream.
#pragma once

#include <cstdint>

struct MediaStream;

// Turns the stream (0, 90, 180 or 270 degrees) and keeps the turn for the record.
void MediaStream_SetUserRotation(MediaStream* stream, int32_t degrees);
// Sets the stream's alpha type (-1 undefined to 3) and keeps it for the record.
void MediaStream_SetUserAlpha(MediaStream* stream, int32_t alphaType);
// The alpha type of the stream's format (-1 when undefined).
int32_t MediaStream_AlphaType(const MediaStream* stream);
// The words a record stores for the stream's present rotation and alpha type.
int32_t MediaStream_StoredRotationWord(const MediaStream* stream);
int32_t MediaStream_StoredAlphaWord(const MediaStream* stream);
// Applies the words of a loaded record; words outside their ranges change nothing.
void MediaStream_ApplyUserWords(MediaStream* stream);
