// Stored forms of the project record and its video-context records (little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/rounding.h"
#include "framework/appprefs.h"
#include "framework/videoprefs.h"

#pragma pack(push, 1)

struct ProjectRecordHeader {
  uint32_t size;                   // 136
  uint32_t version;
  QZTIMESETTINGS time;
  uint8_t zero48[8];
  uint32_t contextCount;
  uint32_t pathBytes;              // texts: byte lengths with the terminator, 0 for none
  uint32_t recordFolderBytes;      // folder of kind 5
  uint32_t prerenderFolderBytes;   // folder of kind 4
  int64_t eventIdentityCounter;
  int64_t prerenderedCounter;
  uint8_t zero88[8];
  int32_t audioEngineSetting;
  int32_t useCounter;
  uint32_t optionBits;
  uint32_t cdTextBytes;
  int32_t cdFirstTrack;
  int32_t outputFilterSettings[3];
  uint32_t zero128;
  uint32_t metadataItems;          // items of the metadata container that follow
};
static_assert(sizeof(ProjectRecordHeader) == 136, "project record header is 136 bytes");
static_assert(offsetof(ProjectRecordHeader, contextCount) == 56, "layout");
static_assert(offsetof(ProjectRecordHeader, eventIdentityCounter) == 72, "layout");
static_assert(offsetof(ProjectRecordHeader, audioEngineSetting) == 96, "layout");
static_assert(offsetof(ProjectRecordHeader, outputFilterSettings) == 116, "layout");
static_assert(offsetof(ProjectRecordHeader, metadataItems) == 132, "layout");

constexpr uint32_t kProjectRecordVersion = 0x000A0100;
constexpr uint32_t kProjectRecordObsoleteVersion = 0x00020000;
// Header sizes of the current family: the current header cut short.
constexpr uint32_t kProjectHeaderSizes[] = {136, 120, 112, 104, 88};

// Older header of 96 bytes.
struct ProjectRecordHeader96 {
  uint32_t size;
  uint32_t version;
  QZTIMESETTINGS time;
  uint8_t unused48[16];
  uint32_t contextCount;
  uint32_t pathBytes;
  uint32_t recordFolderBytes;
  uint32_t unused76;
  int64_t eventIdentityCounter;
  int64_t prerenderedCounter;
};
static_assert(sizeof(ProjectRecordHeader96) == 96, "older project record header is 96 bytes");

// Oldest header of 80 bytes, without a version.
struct ProjectRecordHeader80 {
  uint32_t size;
  uint32_t unused4;
  QZTIMESETTINGS time;
  uint8_t unused48[16];
  uint32_t hasContext;
  uint32_t pathBytes;
  uint32_t recordFolderBytes;
  uint32_t unused76;
};
static_assert(sizeof(ProjectRecordHeader80) == 80, "oldest project record header is 80 bytes");

struct VideoContextRecord {
  uint32_t size;                   // 704
  int32_t width;
  int32_t height;
  int32_t pixelFormat;
  int32_t renderQuality;           // 1 draft to 4 best (older files hold 3, good)
  int32_t threes[2];               // written as 3, not read
  int32_t idleQuality;
  int32_t three32;                 // written as 3, not read
  int32_t zero36;
  tQZVIDEOEXTENSION format;
  int32_t previewContextIndex;
  int32_t activeContextIndex;
  uint8_t quadKind0[16];
  uint8_t zero128[32];
  float quadKind3[4];
  float quadKind4[4];
  uint8_t quadKind5[16];
  int32_t previewAdjustment;
  int32_t zero212;
  double previewAdjustmentRate;
  int32_t motionBlurValue;
  int32_t zero228;
  double motionBlurAmount;
  int32_t motionBlurType;
  int32_t deinterlaceMethod;
  int32_t zero248;
  int32_t busRowCollapsed;
  int32_t busShowsEffects;
  int32_t busRowHeight;
  int32_t busSwitch;
  int32_t busMuted;
  float fadeToColor;               // video bus automation parameter 23
  float motionBlur;                // parameter 25
  float supersampling;             // parameter 26
  int32_t busShowAutomationControls;
  int32_t automationState;         // 0 off, 1 read, 2 write
  int32_t automationWriteMode;     // 0 touch, 1 latch
  int32_t automationAdjustment;    // 0 level, 1 trim
  int32_t busMute;                 // parameter 19 as 0 or 1
  int32_t rotation;
  int32_t adaptSourceMedia;
  int32_t stereoMode;
  QZSTEREOSETTINGS stereo[kStereoModeCount];
  uint8_t zero496[208];
};
static_assert(sizeof(VideoContextRecord) == 704, "video context record is 704 bytes");
static_assert(offsetof(VideoContextRecord, format) == 40, "layout");
static_assert(offsetof(VideoContextRecord, quadKind3) == 160, "layout");
static_assert(offsetof(VideoContextRecord, previewAdjustmentRate) == 216, "layout");
static_assert(offsetof(VideoContextRecord, busRowHeight) == 260, "layout");
static_assert(offsetof(VideoContextRecord, fadeToColor) == 272, "layout");
static_assert(offsetof(VideoContextRecord, busMute) == 300, "layout");
static_assert(offsetof(VideoContextRecord, stereoMode) == 312, "layout");
static_assert(offsetof(VideoContextRecord, stereo) == 316, "layout");

constexpr uint32_t kVideoContextRecordSize = 704;
// Sizes of the leading part of the record that older writers stored.
constexpr uint32_t kVideoContextRecordSizes[] = {704, 312, 304, 288, 272, 264, 256, 248};
// Below this size the values of kinds 3 and 4 come from the preferences.
constexpr uint32_t kVideoContextRecordWithBusQuads = 264;
// Records above this size carry the video bus automation.
constexpr uint32_t kVideoContextRecordWithoutAutomation = 272;

// The oldest context record, for one context only.
struct VideoContextRecord184 {
  uint32_t size;                   // 184
  int32_t width;
  int32_t height;
  int32_t pixelFormat;
  uint8_t unused16[12];
  int32_t idleQuality;
  tQZVIDEOEXTENSION format;        // at 32
  int32_t previewContextIndex;     // at 96
  int32_t activeContextIndex;      // at 100: also the context it is for
  uint8_t quadKind0[16];           // at 104
  uint8_t unused120[32];
  uint8_t quadKind5[16];           // at 152
  int32_t previewAdjustment;       // at 168
  uint8_t unused172[4];
  double previewAdjustmentRate;    // at 176
};
static_assert(sizeof(VideoContextRecord184) == 184, "oldest video context record is 184 bytes");
static_assert(offsetof(VideoContextRecord184, quadKind5) == 152, "layout");

// One metadata item header; the data follows.
struct MetadataItemHeader {
  uint32_t size;     // 28
  uint32_t version;  // 100
  uint8_t key[16];
  uint32_t dataBytes;
};
static_assert(sizeof(MetadataItemHeader) == 28, "metadata item header is 28 bytes");

#pragma pack(pop)
