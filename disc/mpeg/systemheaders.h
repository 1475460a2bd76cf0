// The system layer's headers as the program-stream reader sees them: the
// pack header, the system header and the PES packet header, with the
// sub-stream headers a DVD puts at the start of private-stream-1 payloads
// (linear PCM, AC-3, sub-picture). Each reader starts at the header's start
// code; a marker bit, fixed prefix or start code that differs is
// MPEG_E_BAD_SYNTAX, data that runs out the buffer's error. A reader that
// fails leaves the cursor where it stopped. Times are 27 MHz ticks, -1 when
// absent. The multiplexer's writers of these records are not built.
#pragma once

#include <cstdint>

#include "disc/mpeg/readstreambuffer.h"

constexpr uint32_t kMpegPackCode = 0x1BA, kMpegSystemHeaderCode = 0x1BB, kMpegProgramEndCode = 0x1B9;
constexpr uint32_t kMpegPrivateStream1 = 0xBD, kMpegPaddingStream = 0xBE, kMpegPrivateStream2 = 0xBF;
constexpr int64_t kMpegNoTime = -1;

inline bool Mpeg_IsStartCode(uint32_t code) { return code >= 0x100 && code <= 0x1FF; }
// A start code whose low byte is 0xBC or more begins a PES packet.
inline bool Mpeg_IsPesCode(uint32_t code) { return Mpeg_IsStartCode(code) && (code & 0xFF) >= 0xBC; }
// The packets whose payload follows their length at once: the stream map,
// padding, private stream 2, the conditional-access and DSM-CC streams,
// the type E stream and the directory.
inline bool Mpeg_PesHasNoHeader(uint32_t streamId) {
  return streamId == 0xBC || streamId == 0xBE || streamId == 0xBF || streamId == 0xF0 || streamId == 0xF1 ||
         streamId == 0xF2 || streamId == 0xF8 || streamId == 0xFF;
}
inline uint32_t Mpeg_VideoStreamCode(uint32_t n) { return 0x1E0 | (n & 0x0F); }
inline uint32_t Mpeg_AudioStreamCode(uint32_t n) { return 0x1C0 | (n & 0x1F); }
inline int32_t Mpeg_LpcmSubStream(uint32_t n) { return int32_t(0xA0 | (n & 7)); }
inline int32_t Mpeg_Ac3SubStream(uint32_t n) { return int32_t(0x80 | (n & 7)); }

struct MPEG_PACK_HEADER {
  uint64_t startPosition = 0;  // bits
  int64_t clockReference = kMpegNoTime;
  uint32_t muxRate = 1;  // units of 50 bytes a second
};

struct MPEG_SYSTEM_HEADER {
  static constexpr int kMaxStreams = 70;
  uint32_t rateBound = 0, audioBound = 0, videoBound = 0;
  bool fixed = false, constrained = false, audioLock = false, videoLock = false, packetRateRestriction = true;
  struct Entry {
    uint8_t streamId;
    uint8_t boundScale;
    uint16_t sizeBound;
  } streams[kMaxStreams] = {};
  int streamCount = 0;
};

struct MpegLpcmHeader {
  uint32_t frameHeaders = 0, firstAccessUnit = 0;
  bool emphasis = false, mute = false;
  uint32_t frameNumber = 31, quantisation = 0, frequency = 0, channelsLessOne = 1, rangeX = 0, rangeY = 0;
};
struct MpegAc3SubHeader {
  uint32_t frameHeaders = 0, firstAccessUnit = 0;
};

struct MPEG_PES_HEADER {
  uint64_t startPosition = ~uint64_t(0), payloadPosition = ~uint64_t(0);  // bits
  uint32_t payloadLength = 0;                                             // bytes
  uint32_t streamId = 0;
  uint32_t totalLength = 0;  // PES_packet_length + 6
  bool pstdPresent = false;
  uint32_t pstdScale = 0, pstdSize = 0;
  int64_t pts = kMpegNoTime, dts = kMpegNoTime;
  uint32_t scrambling = 0;
  bool priority = false, dataAlignment = false, copyright = false, original = false;
  int64_t escr = kMpegNoTime;
  int64_t esRate = -1;
  int32_t trickModeControl = -1;
  uint32_t fieldId = 0, intraSliceRefresh = 0, frequencyTruncation = 0, repCntrl = 0;
  int32_t additionalCopyInfo = -1;
  bool crcPresent = false;
  int32_t previousCrc = -1;
  bool extensionPresent = false, privateDataPresent = false;
  uint8_t privateData[16] = {};
  bool packFieldPresent = false;
  MPEG_PACK_HEADER packField;
  int32_t sequenceCounter = -1, mpeg1Identifier = -1, originalStuffLength = -1;
  bool extension2Present = false;
  uint32_t extension2Length = 0;
  uint8_t extension2[127] = {};
  uint32_t stuffingBytes = 0;
  // Private stream 1: the sub-stream header's id (-1 when none fits);
  // private stream 2: its first payload byte.
  int32_t subStreamId = 0;
  MpegLpcmHeader lpcm;
  MpegAc3SubHeader ac3;
  // The time a packet is found by: its DTS, else its PTS.
  int64_t DecodeTime() const { return dts != kMpegNoTime ? dts : pts; }
};

// The source bit position just after a packet.
inline uint64_t Mpeg_PacketEnd(const MPEG_PES_HEADER& h) { return h.startPosition + uint64_t(h.totalLength) * 8; }

// `kind` receives 1 for the MPEG-1 form, 2 for the MPEG-2 form.
HRESULT Mpeg_ReadPackHeader(CQzMpegReadStreamBuffer* b, MPEG_PACK_HEADER* pack, uint32_t* kind);
HRESULT Mpeg_ReadSystemHeader(CQzMpegReadStreamBuffer* b, MPEG_SYSTEM_HEADER* system);
// `packKind` receives the kind of a pack header carried in the PES extension.
HRESULT Mpeg_ReadPesHeader(CQzMpegReadStreamBuffer* b, MPEG_PES_HEADER* pes, uint32_t* packKind);
