// Stored forms of tracks and their type settings (little-endian).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Track header; sizes 32 to 52 are this layout cut short.
struct TrackHeaderForm {
  uint32_t size;             // 56
  uint32_t flags;            // bit 0x80 (armed) is never stored
  int32_t height;
  int32_t type;
  uint32_t nameBytes;        // terminator included, 0 for no name
  int32_t colorIndex;
  uint32_t placement;        // 0 at the reader's index, 1 appended
  int32_t id;
  int32_t revision;
  int32_t automationState;
  int32_t automationWriteMode;
  int32_t automationAdjustment;
  uint32_t metadataItems;  // the metadata items that end the record
  uint32_t groupNameBytes;
};
static_assert(sizeof(TrackHeaderForm) == 56, "track header is 56 bytes");
constexpr uint32_t kTrackHeaderSize = 56;
constexpr uint32_t kTrackHeaderSizeOldest = 28;  // no id, revision, automation, metadata or group name
constexpr uint32_t kTrackHeaderSizes[] = {56, 52, 48, 40, 36, 32, 28};

struct CompositingBlockForm {
  int32_t mode;
  float level;
  GUID compositor;
  uint32_t chainCount;
};
static_assert(sizeof(CompositingBlockForm) == 28, "compositing block form is 28 bytes");

// Video track settings.
struct VideoTrackForm {
  uint32_t size;             // 180
  int32_t words[7];          // two unused words, the switch word, colour kind 1
  uint8_t zero0[16];
  int32_t moreWords[8];      // colours of kinds 3 and 4
  uint8_t zero1[16];
  int32_t videoRevision;
  CompositingBlockForm blocks[2];
  int32_t motionWord;
  uint32_t fxCount;
  float compositeLevel;      // automation parameter 21
  float fadeToColor;         // automation parameter 23
  int32_t compositingLevel;
  uint32_t muted;            // automation parameter 19 non-zero
};
static_assert(sizeof(VideoTrackForm) == 180, "video track form is 180 bytes");
static_assert(offsetof(VideoTrackForm, videoRevision) == 96 && offsetof(VideoTrackForm, blocks) == 100 &&
                  offsetof(VideoTrackForm, motionWord) == 156 && offsetof(VideoTrackForm, compositingLevel) == 172,
              "video track form offsets");
constexpr uint32_t kVideoTrackFormSize = 180;
constexpr uint32_t kVideoTrackFormNoLevel = 172;  // this size and shorter derive the compositing level

// Older video settings: the colour area as above, one compositing block and
// three chain counts (track FX, second chain, the block's chain).
struct VideoTrackFormOld {
  uint32_t size;             // 148 or 140
  int32_t colorArea[23];
  int32_t videoRevision;
  int32_t mode;
  float level;
  GUID compositor;
  uint32_t fxCount;
  uint32_t secondCount;
  uint32_t blockCount;
  int32_t tail[3];           // 148 only; 140 keeps one word
};
static_assert(sizeof(VideoTrackFormOld) == 148, "older video track form is 148 bytes");
// The oldest forms (100 to 128 bytes): the colour area, mode, level and
// compositor; the chain counts follow the record.
struct VideoTrackFormOldest {
  uint32_t size;
  int32_t colorArea[23];
  int32_t mode;
  float level;
  int32_t reserved[2];
  GUID compositor;
};
static_assert(sizeof(VideoTrackFormOldest) == 128, "oldest video track form is 128 bytes");

// Audio track settings; sizes 500 to 776 are this layout cut short.
struct AudioTrackForm {
  uint32_t size;  // 784
  int32_t recordInput;
  int32_t outputSelection;
  uint32_t values[4];   // volume and the three parameters, as stored bits
  int32_t inputAnnounce;
  struct {
    uint32_t flags;
    float value;
  } fxSends[32], busSends[26];
  uint32_t zero;
  int32_t recordChannelMode;
  int32_t panType;
  uint32_t monitorPhase;
  int32_t panMode;
  float volumePanFrontBack[3];
  float fxSendLevels[32];
  float busSendLevels[26];
  float surround[2];    // center, smoothness
  uint32_t muted;
  uint32_t pluginCount;
  int32_t recordInputKind;
  int32_t reserved;
};
static_assert(sizeof(AudioTrackForm) == 784, "audio track form is 784 bytes");
static_assert(offsetof(AudioTrackForm, fxSends) == 32 && offsetof(AudioTrackForm, busSends) == 288 &&
                  offsetof(AudioTrackForm, recordChannelMode) == 500 && offsetof(AudioTrackForm, panMode) == 512 &&
                  offsetof(AudioTrackForm, fxSendLevels) == 528 && offsetof(AudioTrackForm, busSendLevels) == 656 &&
                  offsetof(AudioTrackForm, surround) == 760 && offsetof(AudioTrackForm, muted) == 768 &&
                  offsetof(AudioTrackForm, recordInputKind) == 776,
              "audio track form offsets");
constexpr uint32_t kAudioTrackSizes[] = {784, 776, 772, 768, 760, 516, 512, 508, 504, 500};

// Header of one track-motion keyframe block; three keyframe lists follow.
struct TrackMotionForm {
  uint32_t size;             // 36
  uint32_t flags;
  int32_t currentList;
  int32_t compositingMode;
  uint32_t keyframeCounts[3];
  uint32_t reserved[2];
};
static_assert(sizeof(TrackMotionForm) == 36, "track motion form is 36 bytes");

#pragma pack(pop)
