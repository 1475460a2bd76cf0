/*
 * Sets a video stream's rotation, alpha type and matte colour, and translates the first two to and
 * from the words of a stored record. The setters write both the live field and the user word,
 * while the functions that give the stored words work from the live fields alone.
 * MediaStream_ApplyUserWords goes the other way, from words to live fields.
 */
#include "media/streamsettings.h"

#include <cstring>

#include "media/mediarecord.h"

namespace {
constexpr int32_t kQuarterTurn = 90;
constexpr int32_t kAlphaLowest = -1, kAlphaHighest = 3;
constexpr int32_t kAlphaBias = 2;  // keeps -1 apart from "not set"
constexpr size_t kMatteBlueOffset = 44, kMatteGreenOffset = 48, kMatteRedOffset = 52, kMatteClearOffset = 56;

float ExtensionFloat(const MediaStream* stream, size_t offset) {
  float value = 0;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&stream->videoExtension) + offset, sizeof(value));
  return value;
}

void SetExtensionFloat(MediaStream* stream, size_t offset, float value) {
  std::memcpy(reinterpret_cast<uint8_t*>(&stream->videoExtension) + offset, &value, sizeof(value));
}
}  // namespace

void MediaStream_SetUserRotation(MediaStream* stream, int32_t degrees) {
  if (!stream) return;
  // The second remainder brings negative angles into 0 to 359, and the next line rounds down to a
  // quarter turn: -90 becomes 270 (word 4), 135 becomes 90 (word 2).
  degrees = ((degrees % 360) + 360) % 360;
  degrees -= degrees % kQuarterTurn;
  stream->rotation = degrees;
  stream->userWords[0] = 1 + degrees / kQuarterTurn;
}

void MediaStream_SetUserAlpha(MediaStream* stream, int32_t alphaType) {
  if (!stream || alphaType < kAlphaLowest || alphaType > kAlphaHighest) return;
  stream->videoExtension.reserved1 = alphaType;
  stream->userWords[1] = alphaType + kAlphaBias;
}

int32_t MediaStream_StoredRotationWord(const MediaStream* stream) {
  // The mask keeps the word within 1 to 4 whatever the rotation holds: 450 is 5 turns, 5 & 3 is 1,
  // so the word is 2.
  return stream ? 1 + ((stream->rotation / kQuarterTurn) & 3) : 0;
}

int32_t MediaStream_StoredAlphaWord(const MediaStream* stream) {
  if (!stream) return 0;
  const int32_t alpha = stream->videoExtension.reserved1;
  // A type out of range is stored as 0, which leaves the alpha type alone when the record is
  // applied.
  return alpha >= kAlphaLowest && alpha <= kAlphaHighest ? alpha + kAlphaBias : 0;
}

int32_t MediaStream_AlphaType(const MediaStream* stream) { return stream ? stream->videoExtension.reserved1 : -1; }

void MediaStream_ApplyUserWords(MediaStream* stream) {
  if (!stream || stream->type != kMediaStreamVideo) return;
  // An unset word 0 gives -1 here and -2 for the alpha type below; both fail their range checks,
  // so the stream keeps what it had.
  const int32_t turns = stream->userWords[0] - 1;
  if (turns >= 0 && turns <= 3) stream->rotation = turns * kQuarterTurn;
  const int32_t alpha = stream->userWords[1] - kAlphaBias;
  if (alpha >= kAlphaLowest && alpha <= kAlphaHighest) stream->videoExtension.reserved1 = alpha;
}

void MediaStream_MatteColour(const MediaStream* stream, float rgba[4]) {
  if (!rgba) return;
  if (!stream) {
    rgba[0] = rgba[1] = rgba[2] = 0;
    rgba[3] = 1;
    return;
  }
  rgba[0] = ExtensionFloat(stream, kMatteRedOffset);
  rgba[1] = ExtensionFloat(stream, kMatteGreenOffset);
  rgba[2] = ExtensionFloat(stream, kMatteBlueOffset);
  rgba[3] = 1.0f - ExtensionFloat(stream, kMatteClearOffset);
}

void MediaStream_SetMatteColour(MediaStream* stream, const float rgba[4]) {
  if (!stream || !rgba) return;
  SetExtensionFloat(stream, kMatteRedOffset, rgba[0]);
  SetExtensionFloat(stream, kMatteGreenOffset, rgba[1]);
  SetExtensionFloat(stream, kMatteBlueOffset, rgba[2]);
  SetExtensionFloat(stream, kMatteClearOffset, 1.0f - rgba[3]);
}
