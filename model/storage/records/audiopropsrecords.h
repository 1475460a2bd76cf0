// Stored forms of the project's audio properties (little-endian): the block
// of project files and undo records, and the block of older project files.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "kernel/vocabulary/results.h"

#pragma pack(push, 1)

// The block after the version and byte-count words; its first word is its own size.
struct AudioPropsForm {
  uint32_t blockSize;          // 2028
  int32_t masterBusMode;       // 1 stereo, 2 surround 5.1
  uint32_t outputChannelCount; // 2 or 6
  int32_t deviceWord;          // the audio driver model
  wchar_t folder[260];         // the driver model's name
  int32_t furtherWords[2];     // MIDI driver type, reserved
  int32_t busCount;
  int32_t fxSendCount;
  int32_t softSynthCount;      // kind 5
  int32_t masterOutputs[3];    // front, centre/LFE, rear
  uint32_t masterWords[7];     // written as 0, not read back
  uint32_t busOutputs[32];
  uint32_t fxSendOutputs[128];
  uint32_t softSynthOutputs[128];
  int32_t masterAssignment;    // the video bus's output port
  uint32_t formatTag;
  int32_t sampleRate;
  uint32_t bitDepth;
  uint32_t routingWord;        // the render option word
  int32_t inputBusCount;       // kind 11
  uint32_t inputBusOutputs[32];
  int32_t inputBusInputPorts[32];
};
static_assert(sizeof(AudioPropsForm) == 2028, "audio properties block is 2,028 bytes");
static_assert(offsetof(AudioPropsForm, busOutputs) == 604 - 8, "bus outputs at payload offset 604");
static_assert(offsetof(AudioPropsForm, masterAssignment) == 1756 - 8, "master assignment at payload offset 1756");
static_assert(offsetof(AudioPropsForm, inputBusOutputs) == 1780 - 8, "input bus words at payload offset 1780");

// The block of older project files, behind a version word 4 and a byte count.
struct OldAudioPropsForm {
  int32_t masterBusMode;
  int32_t deviceWord;
  wchar_t folder[260];
  int32_t furtherWords[2];
  int32_t busCountWithMaster;
  int32_t fxSendCount;
  uint32_t formatTag;          // 0 is read as 1
  int32_t sampleRate;
  uint32_t bitDepth;
};
static_assert(sizeof(OldAudioPropsForm) == 556, "older audio properties block is 556 bytes");

#pragma pack(pop)

constexpr uint32_t kAudioPropsVersion = 4;
constexpr uint32_t kAudioPropsUndoForm = 0x80000000u;  // with the bus records behind the block
constexpr uint32_t kAudioPropsBlockSize = sizeof(AudioPropsForm);
constexpr uint32_t kOldAudioPropsVersion = 4;
constexpr uint32_t kOldBusRecordVersion = 1;
