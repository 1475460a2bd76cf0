// Stored forms of envelope lists, envelopes and their points (little-endian).
#pragma once

#include <cstdint>

#pragma pack(push, 1)

// Header of an envelope list; older files have the first 64 bytes only.
struct EnvelopeListRecord {
  uint32_t size;             // 72 (64 in older files)
  uint32_t zero;
  int64_t ownerStart;
  int64_t ownerLength;
  int32_t displayWords[9];   // display rectangle, view start, view duration, current envelope
  int32_t shownLane;
  int32_t state;             // absent in a 64-byte header
  int32_t finalWord;         // hot envelope; absent in a 64-byte header
};
static_assert(sizeof(EnvelopeListRecord) == 72, "envelope list header is 72 bytes");
constexpr uint32_t kEnvelopeListRecordSize = 72;
constexpr uint32_t kEnvelopeListRecordSizeOld = 64;

// Header of one envelope record; the points follow.
struct EnvelopeRecord {
  uint32_t size;             // 56
  uint32_t flags;
  int32_t typeKey;
  float minimum;
  float maximum;
  float defaultValue;
  int32_t pointCount;
  int32_t paramIndex;        // the six lane words: parameter index,
  int32_t effectSlot;        // effect slot
  uint32_t classId[4];       // and plug-in class id
  uint32_t pointSize;        // 24
};
static_assert(sizeof(EnvelopeRecord) == 56, "envelope record header is 56 bytes");
constexpr uint32_t kEnvelopeRecordSize = 56;

struct EnvelopePointRecord {
  int64_t time;
  float value;
  int32_t curve;
  uint32_t flags;            // only bit 2 is kept
  uint32_t zero;
};
static_assert(sizeof(EnvelopePointRecord) == 24, "envelope point record is 24 bytes");

// Older envelope record: the header holds the first point; further points are 16 bytes.
struct EnvelopeRecordOld {
  uint32_t size;             // 48
  uint32_t flags;
  int32_t typeKey;
  float minimum;
  float maximum;
  float defaultValue;
  int32_t pointCount;
  uint32_t unused;
};
struct EnvelopePointRecordOld {
  int64_t time;
  float value;
  int32_t curve;
};
static_assert(sizeof(EnvelopeRecordOld) + sizeof(EnvelopePointRecordOld) == 48,
              "older envelope record header is 48 bytes");
constexpr uint32_t kEnvelopeRecordSizeOld = 48;

#pragma pack(pop)
