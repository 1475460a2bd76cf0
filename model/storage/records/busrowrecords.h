// Stored form of a bus track row record (little-endian), the version-4 form
// that is written; shorter records end after their stored size.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct BusRowRecordForm {
  uint32_t size;            // 572
  uint32_t version;         // 4
  uint32_t flags;           // bit 0 minimised, bit 1 keyframe rows expanded, bit 3 hidden in the mixer
  int32_t rowHeight;
  float volume;             // parameter 1
  float pan;                // 3
  float frontBack;          // 5
  int32_t automationShown;
  float centre;             // 7
  float smoothness;         // 9
  int32_t automationMode;   // 0 off, 1 read, 2 write
  int32_t writeMode;        // 0 touch, 1 latch
  int32_t adjustment;       // 0 level, 1 trim
  int32_t muted;            // parameter 19 not 0.0
  uint32_t renderChannelMask;
  int32_t renderChannelOrder[16];
  float busSendLevels[24];  // parameter 14, buses 0..23
  float busSendPans[24];    // 16
  float fxSendLevels[32];   // 10
  float fxSendPans[32];     // 12
};
static_assert(sizeof(BusRowRecordForm) == 572, "bus row record is 572 bytes");
static_assert(offsetof(BusRowRecordForm, renderChannelOrder) == 60 && offsetof(BusRowRecordForm, busSendLevels) == 124 &&
                  offsetof(BusRowRecordForm, busSendPans) == 220 && offsetof(BusRowRecordForm, fxSendLevels) == 316 &&
                  offsetof(BusRowRecordForm, fxSendPans) == 444,
              "bus row record layout");

// The version-1 record.
struct BusRowRecordFormV1 {
  uint32_t size;     // 16
  uint32_t version;  // 1
  uint32_t flags;    // bit 0 minimised
  int32_t rowHeight;
};
static_assert(sizeof(BusRowRecordFormV1) == 16, "version-1 bus row record is 16 bytes");

#pragma pack(pop)

constexpr uint32_t kBusRowRecordSize = 572;
constexpr uint32_t kBusRowRecordVersion = 4;
constexpr uint32_t kBusRowFlagMinimized = 0x1;
constexpr uint32_t kBusRowFlagKeyframesExpanded = 0x2;
constexpr uint32_t kBusRowFlagHiddenInMixer = 0x8;
