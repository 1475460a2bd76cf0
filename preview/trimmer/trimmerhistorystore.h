// The stored form of the trimmer's history in a project file, and the
// model's store service over it (start-up installs it). A record, little-
// endian: its byte count and version (1); the view (cursor, selection length,
// visible start and duration, loop start and length: signed 64-bit; video and
// audio stream: signed 32-bit; first channel and channel count: 16-bit; the
// stream mode: signed 32-bit; the five selections of the selection history,
// cursor and length each signed 64-bit; the ring's read, count, armed and
// write values: signed 32-bit); the flags (32-bit, markers-changed left out);
// the path and the display name, each a 32-bit character count and UTF-16
// characters without terminator.
#pragma once

#include <cstdint>
#include <vector>

#include "model/services/trimmerhistorystore.h"

struct TrimmerHistoryEntry;

std::vector<uint8_t> TrimmerHistory_PackEntry(const TrimmerHistoryEntry& entry);
// False for a record that does not hold together (the entry is then left as it was).
bool TrimmerHistory_UnpackEntry(const uint8_t* data, size_t bytes, TrimmerHistoryEntry* entry);

IModelTrimmerHistoryStore* Trimmer_HistoryStoreService();
