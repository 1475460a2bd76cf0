// Stored forms of events, their sub-records and takes (little-endian).
#pragma once

#include <cstdint>

#pragma pack(push, 1)

// Fades and gain of an event.
struct FadeRecordForm {
  uint32_t size;             // 72
  uint32_t flags;            // only bits 0-2 are stored
  uint32_t second;
  float gain;
  float normalizeGain;
  int32_t curves[4];
  uint32_t reserved;
  int64_t values[4];         // fade-in, fade-out, saved fade-in, saved fade-out
};
static_assert(sizeof(FadeRecordForm) == 72, "fade record form is 72 bytes");
constexpr uint32_t kFadeRecordFormSize = 72;

// Audio settings of an event; sizes 12, 16, 36 are this layout cut short.
struct AudioEventForm {
  uint32_t size;             // 40
  int32_t channelMode;
  uint32_t stretch;
  int32_t valueA;
  int32_t valueB;
  double pitch;
  double second;
  uint32_t graphFlags;       // bit 0: a plug-in graph follows
};
static_assert(sizeof(AudioEventForm) == 40, "audio event form is 40 bytes");
constexpr uint32_t kAudioEventFormSize = 40;

// Older 24-byte audio settings.
struct AudioEventForm24 {
  uint32_t size;             // 24
  int32_t channelMode;
  uint32_t stretch;
  int32_t valueA;
  double pitch;
};
static_assert(sizeof(AudioEventForm24) == 24, "older audio event form is 24 bytes");

// A take as the project file stores it; the name follows.
struct TakeFileForm {
  uint32_t size;             // 42 (56 with version 2, 40 in the oldest files)
  uint32_t version;          // 7
  int32_t streamIndex;
  uint16_t firstChannel;
  uint16_t channelCount;
  int64_t offset;
  int64_t length;
  uint32_t nameBytes;        // terminator included, 0 without a name
  int32_t mediaId;
  uint16_t zero;
};
static_assert(sizeof(TakeFileForm) == 42, "take file form is 42 bytes");
constexpr uint32_t kTakeFileFormSize = 42;
constexpr uint32_t kTakeFileFormVersion = 7;
constexpr uint32_t kTakeFileFormSizeV2 = 56;
constexpr uint32_t kTakeFileFormVersionV2 = 2;
constexpr uint32_t kTakeFileFormSizeOldest = 40;

// A take as undo records store it; the name and the media path follow.
struct TakeUndoForm {
  uint32_t size;             // 44 (48 in older records)
  uint32_t version;          // 0
  int32_t streamIndex;
  uint16_t firstChannel;
  uint16_t channelCount;
  int64_t offset;
  int64_t length;
  uint32_t nameBytes;
  uint32_t pathBytes;        // terminator included, 0 without media
  uint32_t zero;
};
static_assert(sizeof(TakeUndoForm) == 44, "take undo form is 44 bytes");
constexpr uint32_t kTakeUndoFormSize = 44;
constexpr uint32_t kTakeUndoFormSizeOld = 48;

// Event header; older files have the first 80 bytes only.
struct EventHeaderForm {
  uint32_t size;             // 88
  uint32_t flags;
  int32_t type;
  uint32_t zero0;
  int64_t start;
  int64_t length;
  int32_t activeTake;        // -1 when none
  uint32_t nameBytes;
  double rate;
  int64_t snapOffset;
  int32_t skip;              // negative or 2: the reader skips the event
  int32_t persistedWord;
  int64_t identity;
  int32_t groupCount;
  int32_t revision;
  uint32_t metadataItems;    // the metadata items that end the record; absent in an 80-byte header
  uint32_t zero1;
};
static_assert(sizeof(EventHeaderForm) == 88, "event header is 88 bytes");
constexpr uint32_t kEventHeaderSize = 88;
constexpr uint32_t kEventHeaderSizeShort = 80;

// Older 128-byte event header with the fade values inline.
struct EventHeaderForm128 {
  uint32_t size;             // 128
  uint32_t flags;
  int32_t type;
  uint32_t zero0;
  int64_t start;
  int64_t length;
  int32_t activeTake;
  uint32_t nameBytes;
  uint32_t fadeFlags;
  uint32_t fadeSecond;
  float gain;
  float normalizeGain;
  int32_t curves[4];
  int64_t fadeValues[3];
  double rate;
  int64_t snapOffset;
  int32_t skip;
  int32_t persistedWord;
  uint32_t hasIdentity;      // 0: identity and group count are cleared
  uint32_t zero1;
};
static_assert(sizeof(EventHeaderForm128) == 128, "older event header is 128 bytes");
constexpr uint32_t kEventHeaderSize128 = 128;

// Video settings of an event; older records stop at 112 or 120 bytes.
struct VideoEventForm {
  uint32_t size;             // 128
  uint32_t switches;
  double rates[2];
  uint8_t zero[80];
  int32_t persistedWord;
  int32_t listWord;
  uint32_t fadeInCount;      // plug-ins of the fade-in transition chain
  uint32_t fadeOutCount;
  double undersample;
};
static_assert(sizeof(VideoEventForm) == 128, "video event form is 128 bytes");
constexpr uint32_t kVideoEventFormSize = 128;

#pragma pack(pop)
