// The MPEG audio stream reader (Layers I to III of the first MPEG audio
// standard): over a program stream's demultiplexing buffer or an elementary
// stream, it finds a stable frame sync, describes the frames and keeps the
// times of the stream's first and last packets. The sampling-rate table is
// the first standard's (the half rates of the later low-rate extension are not read).
#pragma once

#include <cstdint>

#include "disc/mpeg/videostreamreader.h"

struct MpegAudioFrameHeader {
  uint32_t id = 0, layer = 0;  // layer code: 3 Layer I, 2 Layer II, 1 Layer III
  bool protection = false;     // protection_bit: 1 when no CRC follows
  uint32_t bitRateIndex = 0, samplingFrequency = 0;
  bool padding = false, privateBit = false;
  uint32_t mode = 0, modeExtension = 0;
  bool copyright = false, original = false;
  uint32_t emphasis = 0;
  int32_t crc = -1;
};

// Bits a second by layer code and bitrate_index (0 for free format); -1 for an invalid pair.
int32_t Mpeg_AudioBitRate(uint32_t layer, uint32_t bitRateIndex);
// 44,100, 48,000, 32,000 by sampling_frequency code; 0 for code 3.
int32_t Mpeg_AudioSampleRate(uint32_t code);
// Bytes of the frame the header begins: 0 for layer code 0, -1 without a sampling rate.
int32_t Mpeg_AudioFrameBytes(const MpegAudioFrameHeader& header);

class CQzMpegAudioStreamReader final : public CQzMpegStreamReader {
 public:
  static constexpr uint32_t kStableSyncLimit = 9216;
  static constexpr int kStableFrames = 3000;

  CQzMpegAudioStreamReader(CQzMpegReadStreamBuffer* buffer, uint32_t streamId)
      : CQzMpegStreamReader(buffer, streamId, -1, kNoEnd) {}

  // Over a demultiplexing buffer: the first and last packets' times, and
  // the stream from its first stamped packet on; then a stable sync: the
  // cursor on the first frame from which frames follow each other
  // (kStableFrames of them, or to the end of the data).
  HRESULT OpenAudio();
  // The frame header at the cursor, which moves past it (and its CRC).
  HRESULT ParseFrameHeader();
  // The next 0xFF followed by a byte of 0xF0 or more within `limit` bytes;
  // the cursor on the 0xFF. MPEG_E_NOT_FOUND when the limit runs out.
  HRESULT FindSync(uint32_t limit);
  HRESULT FindStableSync(uint32_t limit);

  const MpegAudioFrameHeader& Header() const { return header_; }
  int32_t BitRate() const { return Mpeg_AudioBitRate(header_.layer, header_.bitRateIndex); }
  int32_t SampleRate() const { return Mpeg_AudioSampleRate(header_.samplingFrequency); }
  int64_t FirstDecodeTime() const { return firstDts_; }
  int64_t FirstPresentationTime() const { return firstPts_; }
  int64_t LastDecodeTime() const { return lastDts_; }
  int64_t LastPresentationTime() const { return lastPts_; }

 private:
  MpegAudioFrameHeader header_;
  int64_t firstDts_ = -1, firstPts_ = -1, lastDts_ = -1, lastPts_ = -1;
};
