// Our own RIFF chunks of a rendered file's lists, which WAV and AVI have no
// standard chunk for: the command markers ("qzcm", both) and the markers and
// regions with their times ("qzmk", AVI). Little-endian: the item count,
// then per item its position and length in 100-ns units (signed 64-bit),
// for a marker the region flag, the characters of each text (32-bit counts)
// and the UTF-16 texts without terminators. Other readers skip the chunks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kQzCommandChunk = 0x6D637A71;  // "qzcm"
constexpr uint32_t kQzMarkerChunk = 0x6B6D7A71;   // "qzmk"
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

std::vector<uint8_t> QzMetaChunk_PackMarkers(const std::vector<QzStoredMarker>& markers);
std::vector<uint8_t> QzMetaChunk_PackCommands(const std::vector<QzStoredCommand>& commands);
// False (and nothing taken) for a chunk that does not hold together.
bool QzMetaChunk_UnpackMarkers(const uint8_t* data, size_t bytes, std::vector<QzStoredMarker>* markers);
bool QzMetaChunk_UnpackCommands(const uint8_t* data, size_t bytes, std::vector<QzStoredCommand>* commands);
