// Stored form of a mixer bus record (little-endian): a header-size word, the
// header (beginning with the flags word) and a counted tail.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The header as stored after the first word; a version-2 header is the first
// 140 bytes of it.
struct MixerBusHeaderForm {
  uint32_t flags;            // version in bits 0-26, bits 27-30 set, bit 31 undo form
  uint32_t headerSize;       // 200 again
  int32_t kind;
  uint32_t outputAssignment;
  int32_t busNumber;
  double levels[6];          // channel bits 1, 2, 16, 32, 4, 8
  double inputLevels[2];     // channel bits 1, 2
  uint32_t switches[3];      // stored negated
  float panValues[5];
  uint32_t panWords[2];
  uint32_t text1Bytes;       // terminating zero included
  uint32_t text2Bytes;
  uint32_t text3Bytes;
  uint32_t pluginStateCount;
  int32_t fxChainPosition;
  int32_t secondWord;
  int32_t inputPortPair[2];
  uint32_t text4Bytes;
  uint32_t outputAssignmentAgain;
  uint32_t recordWords[9];   // the master's centre/LFE and rear ports, then opaque words
};
static_assert(sizeof(MixerBusHeaderForm) == 200, "bus record header is 200 bytes");
static_assert(offsetof(MixerBusHeaderForm, text1Bytes) == 124, "text lengths after the slot-55 words");
constexpr uint32_t kMixerBusHeaderSize = 200;
constexpr uint32_t kMixerBusHeaderSizeV2 = 140;

// The block of a soft synth's device after its graph-less tail.
struct MixerBusDeviceForm {
  uint32_t size;             // 28
  uint32_t firstWord;
  uint32_t textBytes[3];
  uint32_t words[2];
};
static_assert(sizeof(MixerBusDeviceForm) == 28, "device block is 28 bytes");

// One route entry in a route list stream, behind its u32 size word 32.
struct MixerRouteForm {
  uint32_t size;             // 32
  int32_t routeKind;
  int32_t routeIndex;
  float level;               // applied as a double
  uint32_t preVolume;        // 1 the send taps the channel before its volume fader, 0 after it
  float value;
  uint32_t words[2];
};
static_assert(sizeof(MixerRouteForm) == 32, "route entry is 32 bytes");

#pragma pack(pop)

constexpr uint32_t kMixerBusVersion = 5;
constexpr uint32_t kMixerBusVersionV2 = 2;
constexpr uint32_t kMixerBusVersionMask = 0x07FFFFFFu;
constexpr uint32_t kMixerBusFlagPortPair = 1u << 27;
constexpr uint32_t kMixerBusFlagKept28 = 1u << 28;
constexpr uint32_t kMixerBusFlagRoutes = 1u << 29;
constexpr uint32_t kMixerBusFlagKept30 = 1u << 30;
constexpr uint32_t kMixerBusFlagUndoForm = 1u << 31;
constexpr uint32_t kMixerBusFlagsWritten = 0x78000000u;  // bits 27-30
constexpr uint32_t kMixerRouteEntrySize = 32;
constexpr uint32_t kMixerBusDeviceSize = 28;
// A stored graph whose presence word is this holds a u32 length and a memory image.
constexpr int32_t kMixerGraphPresenceImage = -2;
