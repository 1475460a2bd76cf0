// Our own RIFF chunks of a rendered file's lists, which WAV and AVI have no
// standard chunk for: the command markers ("qzcm", both) and the markers and
// regions with their times ("qzmk", AVI). Little-endian: the item count,
// then per item its position and length in 100-ns units (signed 64-bit),
// for a marker the region flag, the characters of each text (32-bit counts)
// and the UTF-16 texts without terminators. The keyframe markers ("qzkf"):
// the count, the render's frame rate (a double), the positions (signed
// 64-bit). The project link ("qzpl"): the record's version, the count of
// its items, then per item its number (ProjectLinkItem), its byte count and
// its bytes as the side file stores them. Other readers skip the chunks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kQzCommandChunk = 0x6D637A71;  // "qzcm"
constexpr uint32_t kQzMarkerChunk = 0x6B6D7A71;   // "qzmk"
constexpr uint32_t kQzKeyframeChunk = 0x666B7A71;  // "qzkf"
constexpr uint32_t kQzProjectLinkChunk = 0x6C707A71;  // "qzpl"
// Items and text lengths past these are a damaged chunk.
constexpr uint32_t kQzMetaChunkMaxItems = 100000;
constexpr uint32_t kQzMetaChunkMaxChars = 4096;

struct QzStoredMarker {
  int64_t position;
  int64_t length;
  bool region;
  std::wstring name;
};
struct QzStoredCommand {
  int64_t position;
  int64_t length;
  std::wstring command;
  std::wstring parameter;
};

struct QzStoredKeyframes {
  double frameRate = 0;
  std::vector<int64_t> positions;
};

class CQzLinkProjectInfo;

std::vector<uint8_t> QzMetaChunk_PackMarkers(const std::vector<QzStoredMarker>& markers);
std::vector<uint8_t> QzMetaChunk_PackKeyframes(const QzStoredKeyframes& keyframes);
// Empty when the record has no item.
std::vector<uint8_t> QzMetaChunk_PackProjectLink(CQzLinkProjectInfo* info);
std::vector<uint8_t> QzMetaChunk_PackCommands(const std::vector<QzStoredCommand>& commands);
// False (and nothing taken) for a chunk that does not hold together.
bool QzMetaChunk_UnpackMarkers(const uint8_t* data, size_t bytes, std::vector<QzStoredMarker>* markers);
bool QzMetaChunk_UnpackCommands(const uint8_t* data, size_t bytes, std::vector<QzStoredCommand>* commands);
bool QzMetaChunk_UnpackKeyframes(const uint8_t* data, size_t bytes, QzStoredKeyframes* keyframes);
// False (and the record left empty) for a chunk that does not hold together:
// an item twice or of an unknown number, a text without its terminator, a
// renderer of the wrong size, an item past the record's limit.
bool QzMetaChunk_UnpackProjectLink(const uint8_t* data, size_t bytes, CQzLinkProjectInfo* info);
