// The elementary stream readers: a reader owns one read buffer
// (readstreambuffer.h), hands out its bytes and, for video, parses the
// MPEG-1 and MPEG-2 video headers to describe the stream and walk its
// pictures (their types and the fields each lasts). Readers count
// references; the last Release deletes the reader and its buffer.
#pragma once

#include <windows.h>

#include <cstdint>

#include "disc/mpeg/readstreambuffer.h"

class CQzMpegBasicReader {
 public:
  virtual HRESULT Read(uint8_t* destination, uint32_t count, uint32_t* delivered) = 0;

 protected:
  virtual ~CQzMpegBasicReader() = default;
};

class CQzMpegStreamReader : public CQzMpegBasicReader {
 public:
  static constexpr uint64_t kNoEnd = ~uint64_t(0);
  // Takes the buffer (released through its SelfDelete when the reader goes).
  CQzMpegStreamReader(CQzMpegReadStreamBuffer* buffer, uint32_t streamId, int32_t subStreamId, uint64_t endLimitBits)
      : streamId_(streamId), subStreamId_(subStreamId), endLimit_(endLimitBits), buffer_(buffer) {}
  // Copies up to `count` bytes from the (byte-aligned) cursor, never past
  // the end limit; MPEG_E_END_OF_DATA when the limit cut the request or
  // nothing came. `delivered` is always written.
  HRESULT Read(uint8_t* destination, uint32_t count, uint32_t* delivered) override;
  ULONG AddRef() { return ULONG(InterlockedIncrement(&references_)); }
  ULONG Release();
  CQzMpegReadStreamBuffer* Buffer() const { return buffer_; }
  uint32_t StreamId() const { return streamId_; }

 protected:
  ~CQzMpegStreamReader() override;

 private:
  uint32_t streamId_;
  int32_t subStreamId_;
  uint64_t endLimit_;
  CQzMpegReadStreamBuffer* buffer_;
  LONG references_ = 1;
};

struct MpegSequenceHeader {
  uint32_t horizontalSize = 0, verticalSize = 0, aspectRatio = 0, frameRateCode = 0, bitRateValue = 0,
           vbvBufferSize = 0;
  bool constrainedParameters = false, loadIntraMatrix = false, loadNonIntraMatrix = false;
  uint8_t intraMatrix[64] = {};
  uint8_t nonIntraMatrix[64] = {};
  uint32_t version = 1;  // 2 once a sequence extension is seen
  uint32_t profileAndLevel = 0;
  bool progressiveSequence = true;
  uint32_t chromaFormat = 1, horizontalExtension = 0, verticalExtension = 0, bitRateExtension = 0,
           vbvBufferExtension = 0;
  bool lowDelay = false;
  uint32_t frameRateExtensionN = 0, frameRateExtensionD = 0;
};
struct MpegDisplayExtension {
  uint32_t videoFormat = 5;
  bool colourDescription = false;
  uint32_t colourPrimaries = 1, transferCharacteristics = 1, matrixCoefficients = 1;
  uint32_t displayHorizontalSize = 0, displayVerticalSize = 0;
};
struct MpegGroupHeader {
  uint32_t timeCode = 0;
  bool closedGop = false, brokenLink = false;
};
struct MpegPictureHeader {
  uint32_t temporalReference = 0, codingType = 0, vbvDelay = 0;
  bool fullPelForward = false, fullPelBackward = false;
  uint32_t forwardFCode = 0, backwardFCode = 0;
};
struct MpegPictureCodingExtension {
  uint32_t fCode[2][2] = {{255, 255}, {255, 255}};
  uint32_t intraDcPrecision = 0, pictureStructure = 0;
  bool topFieldFirst = false, framePredFrameDct = true, concealmentMotionVectors = false, qScaleType = false,
       intraVlcFormat = false, alternateScan = false, repeatFirstField = false, chroma420Type = true,
       progressiveFrame = true, compositeDisplay = false;
  uint32_t vAxis = 0, fieldSequence = 0, subCarrier = 1, burstAmplitude = 0, subCarrierPhase = 0;
};

// What NextPicture found.
struct MpegPictureFound {
  uint64_t position = 0;     // bits: the picture start code's first byte
  uint32_t codingType = 0;   // 1 I, 2 P, 3 B, 4 D
  uint32_t fields = 0;
  uint32_t headerBytes = 0;  // of the headers before it since the call began
};

class CQzMpegVideoStreamReader final : public CQzMpegStreamReader {
 public:
  CQzMpegVideoStreamReader(CQzMpegReadStreamBuffer* buffer, uint32_t streamId, uint64_t endLimitBits)
      : CQzMpegStreamReader(buffer, streamId, -1, endLimitBits) {}

  // Parses the stream's first headers from the cursor; the cursor goes back to 0.
  HRESULT ScanVideoHeaders();
  // Finds and parses the next picture from the cursor. At the end of the
  // data MPEG_E_END_OF_DATA, with the end's bit position in `endPosition`
  // when it is given.
  HRESULT NextPicture(MpegPictureFound* found, uint64_t* endPosition = nullptr);
  // Timing, from the program stream's index when the buffer is a
  // demultiplexing buffer (demuxbuffer.h); on any other buffer LoadTimes
  // does nothing and SeekToFrame fails with E_FAIL. LoadTimes finds the
  // first and last stamped packets and walks the pictures after the last;
  // the buffer then reads from the stream's start again.
  HRESULT LoadTimes();
  // Leaves the cursor on the start code of the last I-picture that decodes
  // no later than frame `frame` (frames count in decoding order) and gives
  // its number; frame 0 and the stream's start when none is found.
  HRESULT SeekToFrame(uint32_t frame, uint32_t* found);
  bool TimesKnown() const { return timesKnown_; }
  int64_t FirstDecodeTime() const { return firstDts_; }
  int64_t FirstPresentationTime() const { return firstPts_; }
  int64_t EndTime() const { return endTime_; }
  // Frames from the first decoded to the end, 0 while the times are not known.
  uint64_t DurationFrames() const;

  double FrameRate() const;
  // 27 MHz ticks of one field.
  uint64_t FieldPeriod() const;
  double PelAspect() const;
  uint32_t Width() const { return sequence_.horizontalExtension << 12 | sequence_.horizontalSize; }
  uint32_t Height() const { return sequence_.verticalExtension << 12 | sequence_.verticalSize; }
  bool IsMpeg2() const { return sequence_.version == 2; }
  uint32_t BitRate() const { return sequence_.bitRateExtension << 18 | sequence_.bitRateValue; }
  const MpegSequenceHeader& Sequence() const { return sequence_; }
  const MpegDisplayExtension& Display() const { return display_; }
  const MpegGroupHeader& Group() const { return group_; }
  const MpegPictureHeader& Picture() const { return picture_; }
  const MpegPictureCodingExtension& CodingExtension() const { return coding_; }

 private:
  HRESULT NextCode(uint32_t* code);
  HRESULT ParseSequenceHeader();
  HRESULT ParseDisplayExtension();
  HRESULT ParseGroupHeader();
  HRESULT ParsePictureHeader();
  HRESULT ParseCodingExtension();
  HRESULT ReadMatrix(uint8_t* matrix);
  uint32_t Fields() const;

  uint32_t state_ = 0;
  uint32_t lastCode_ = 0;
  MpegSequenceHeader sequence_;
  MpegDisplayExtension display_;
  MpegGroupHeader group_;
  MpegPictureHeader picture_;
  MpegPictureCodingExtension coding_;
  int64_t firstDts_ = -1, firstPts_ = -1, endTime_ = -1;
  bool timesKnown_ = false;
};
