// The format stages of a pull chain: the reader at its head, the multichannel
// adapter, the channel remap, the reverse stage and the mono mapper.
#pragma once

#include "audio/engine/graph/converterworker.h"
#include "audio/engine/graph/diskreader.h"

// Channel modes of events and record inputs.
constexpr uint32_t CHANNELMODE_BOTH = 1000;
constexpr uint32_t CHANNELMODE_RIGHT_ONLY = 1001;
constexpr uint32_t CHANNELMODE_LEFT_ONLY = 1002;
constexpr uint32_t CHANNELMODE_LEFT_MUTED = 1003;
constexpr uint32_t CHANNELMODE_RIGHT_MUTED = 1004;
constexpr uint32_t CHANNELMODE_MONO_MIX = 1005;
constexpr uint32_t CHANNELMODE_SWAPPED = 1006;
// 1 for the modes that yield one channel, else 2.
uint32_t ChannelMode_OutputChannels(uint32_t mode);

// The stream's frames, through the disk reader, in the output sample type;
// silence before the media's start and past its end unless looping. With a
// requester its block requests go through it (the read-ahead's thread),
// else straight to the reader.
class CQzReaderWorker final : public CQzDataConverterWorker {
 public:
  ~CQzReaderWorker() override;
  HRESULT Init(DiskReader* reader, IQzReadAudioStream* stream, uint32_t stamp, int64_t startFrame,
               int32_t loadMode, bool loop, const WAVEFORMATEX* output, uint32_t useBits,
               DiskBlockRequester* requester = nullptr);
  HRESULT Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                  int32_t* framesOut, ConverterBufferDesc** out) override;
  ConverterStageKind GetKind() const override { return STAGE_READER; }

 private:
  HRESULT Fetch(int64_t at, bool wait);
  void Release();

  DiskReader* reader_ = nullptr;
  DiskBlockRequester* requester_ = nullptr;
  IQzReadAudioStream* stream_ = nullptr;
  uint32_t stamp_ = 0;
  int64_t start_ = 0;
  int32_t loadMode_ = 0;
  bool loop_ = false;
  uint32_t useBits_ = 0;
  int64_t length_ = 0;
  QzSampleType streamType_ = QZSAMPLE_NONE;
  uint32_t streamAlign_ = 0;
  QzAudioCopyFunction copy_ = nullptr;
  ReadBuffer* held_ = nullptr;
};

// One or two channels picked from a wider source, or silence (count 0).
class CQzMultiChannelAdapter final : public CQzDataConverterWorker {
 public:
  HRESULT Init(const WAVEFORMATEX* input, const WAVEFORMATEX* output, uint16_t first, uint16_t count);
  HRESULT Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                  int32_t* framesOut, ConverterBufferDesc** out) override;
  ConverterStageKind GetKind() const override { return STAGE_MULTICHANNEL; }
  bool active = false;

 private:
  WAVEFORMATEX input_ = {};
  uint16_t first_ = 0, count_ = 0;
};

class CQzChannelRemapWorker final : public CQzDataConverterWorker {
 public:
  HRESULT Init(const WAVEFORMATEX* input, const WAVEFORMATEX* output, uint32_t mode);
  HRESULT Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                  int32_t* framesOut, ConverterBufferDesc** out) override;
  ConverterStageKind GetKind() const override { return STAGE_REMAP; }
  bool active = false;

 private:
  WAVEFORMATEX input_ = {};
  uint32_t mode_ = CHANNELMODE_BOTH;
};

// The block mirrored about position 0, in reverse order.
class CQzReverseWorker final : public CQzDataConverterWorker {
 public:
  HRESULT Init(const WAVEFORMATEX* format);
  HRESULT Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                  int32_t* framesOut, ConverterBufferDesc** out) override;
  ConverterStageKind GetKind() const override { return STAGE_REVERSE; }
};

// One source channel copied to every output channel.
class CQzMonoMapperWorker final : public CQzDataConverterWorker {
 public:
  HRESULT Init(const WAVEFORMATEX* input, uint32_t channel, uint32_t outputChannels);
  HRESULT Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                  int32_t* framesOut, ConverterBufferDesc** out) override;
  ConverterStageKind GetKind() const override { return STAGE_MONOMAPPER; }

 private:
  WAVEFORMATEX input_ = {};
  uint32_t channel_ = 0;
};
