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
// The matte (background) colour of an alpha stream as red, green, blue and
// alpha, 0 to 1. The video extension holds blue, green and red at offsets 44,
// 48 and 52 and the colour's transparency (1 - alpha) at 56, so that a stream
// never given a colour has an opaque black one.
void MediaStream_MatteColour(const MediaStream* stream, float rgba[4]);
void MediaStream_SetMatteColour(MediaStream* stream, const float rgba[4]);
// Applies the words of a loaded record; words outside their ranges change nothing.
void MediaStream_ApplyUserWords(MediaStream* stream);
