// The AC-3 stream reader: private stream 1, sub-stream 0x80 | n, or an
// AC-3 elementary stream (plain, byte-swapped, or with a short prefix
// before each frame). It checks the first frame (48 kHz only), walks the
// frames, and over a program stream's demultiplexing buffer knows the
// stream's times and seeks to a sample position.
#pragma once

#include <cstdint>

#include "disc/mpeg/systemheaders.h"
#include "disc/mpeg/videostreamreader.h"

// Bits a second by frmsizecod (0 to 37); 0 beyond the table.
int32_t Mpeg_Ac3BitRate(uint32_t frameSizeCode);

class CQzMpegDolbyAC3AudioStreamReader final : public CQzMpegStreamReader {
 public:
  static constexpr uint32_t kSamplesPerFrame = 1536;
  static constexpr uint32_t kSampleRate = 48000;

  CQzMpegDolbyAC3AudioStreamReader(CQzMpegReadStreamBuffer* buffer, int32_t subStream)
      : CQzMpegStreamReader(buffer, 0x100 | kMpegPrivateStream1, subStream, kNoEnd) {}

  // Checks the frame at the cursor (64 to 640 kbit/s at 48 kHz), takes its
  // channel layout, and sets the cursor to 0. MPEG_E_BAD_SYNTAX otherwise.
  HRESULT ProbeAc3();
  // Passes over the frame at the cursor (64 to 448 kbit/s), keeping its bit rate.
  HRESULT NextFrame();
  // Over a demultiplexing buffer: the first stamped packet's times and the
  // end of the last frame; the buffer then reads from the stream's start.
  HRESULT LoadTimes();
  // The packet that holds `sample`: its first sample in `found`, the buffer
  // moved to it and the cursor on its first frame.
  HRESULT SeekToSample(uint64_t sample, uint64_t* found);
  // Samples from the first presentation time to the end, 0 while the times are not known.
  uint64_t DurationSamples() const;

  uint32_t ChannelMode() const { return acmod_; }
  bool HasLfe() const { return lfeon_; }
  int32_t BitRate() const { return bitRate_; }
  bool TimesKnown() const { return timesKnown_; }
  int64_t FirstPresentationTime() const { return firstPts_; }
  int64_t EndTime() const { return endTime_; }

 private:
  // Reads up to the frame's fscod and frmsizecod; `swapped` for byte-swapped streams.
  HRESULT FrameStart(bool* swapped, uint32_t* frameSizeCode);

  uint32_t acmod_ = 0;
  bool lfeon_ = false;
  int32_t bitRate_ = 0;
  bool timesKnown_ = false;
  int64_t firstPts_ = -1, firstDts_ = -1, endTime_ = -1;
};
