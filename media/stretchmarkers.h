// Stretch markers of audio media: the beat and transient markers a file's
// loop metadata carries, read into the stretch information that looping and
// time-stretching use, and the loop setup of a stream for a loop type.
//
// The stored form (the loop interface's stretch stream): the 24-byte loop
// information record, a 12-byte header (version, record count, record size)
// and the 32-byte marker records. A stand-in for the kernel loop engine's
// stretch information (`loop_*`), which replaces `StretchInfo` and the
// parameter setup in one place.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "media/loopinfo.h"

struct QZMEDIA;

constexpr uint32_t kStretchStreamVersion = 1;
constexpr uint32_t kStretchRecordBytes = 32;
constexpr int32_t kStretchBeatMarker = 2;
// More records than this are taken for a damaged stream.
constexpr uint32_t kStretchMaxRecords = 1u << 20;

#pragma pack(push, 1)
struct StretchStreamHeader {
  uint32_t version;
  uint32_t count;
  uint32_t recordBytes;
};
// One stored marker.
struct StretchMarkerRecord {
  int32_t kind;      // 2 beat marker, others transients
  int32_t beat;      // beat markers: the beat the position starts
  int64_t position;  // sample frames from the start
  double value;      // transients: their strength
  int64_t reserved;
};
// A beat marker as kept: two 32-bit words.
struct StretchBeatMarker {
  uint32_t beat;
  uint32_t position;
};
#pragma pack(pop)
static_assert(sizeof(StretchStreamHeader) == 12, "stored header");
static_assert(sizeof(StretchMarkerRecord) == 32, "stored record");
static_assert(sizeof(StretchBeatMarker) == 8, "kept entry");

// A transient marker as kept (24 bytes).
struct StretchTransient {
  int64_t position;
  double value;
  int32_t kind;
  int32_t reserved;
};
static_assert(sizeof(StretchTransient) == 24, "kept entry");

struct StretchInfo {
  QzLoopInfo loop;
  std::vector<StretchBeatMarker> beats;
  std::vector<StretchTransient> transients;
};

// Reads a stretch stream. S_OK; QZ_E_STRETCHDAMAGED for a short or
// inconsistent stream (then `info` is unchanged).
HRESULT StretchMarkers_Read(IStream* stream, StretchInfo* info);
// Writes the stored form (the file writers' side and tests).
HRESULT StretchMarkers_Write(const StretchInfo& info, IStream* stream);
// Drops markers at or past `samples` and sorts the rest by position.
void StretchMarkers_Validate(StretchInfo* info, int64_t samples);

// The media's stretch markers from its reader's loop metadata: S_OK read,
// S_FALSE when the media has no audio or the file carries none, or the
// stream's failure.
HRESULT Media_ReadStretchMarkers(QZMEDIA* media, StretchInfo* info);
// Sets up the loop data and stretch information of the media's first audio
// stream for loop type `type`: the file's record, or the default one with
// beats for the length when there is none or its type differs, validated;
// type 0 takes the stretch markers, type 1 is one-shot, type 2 beat-mapped.
HRESULT Media_InitStretchInfo(QZMEDIA* media, int type, MediaLoopData* loop, StretchInfo* info);
