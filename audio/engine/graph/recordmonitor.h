// Input monitoring: the recorder copies every block of live input into a small
// ring per input (the record-monitor buffer); a monitored, armed track plays
// it through a converter chain whose head is the record-monitor stage.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "audio/engine/graph/converterchain.h"
#include "audio/engine/graph/converterworker.h"
#include "kernel/audio/qzaudioringbuffer.h"
#include "kernel/base/qzrefcounted.h"

// One live input's ring: the newest two input blocks.
class CQzRecordMonitorBuffer : private QzRefCounted {
 public:
  virtual ~CQzRecordMonitorBuffer();
  LONG AddRef() { return LONG(Add()); }
  LONG Release();

  int32_t inputDevice = -1;
  int32_t inputKind = 0;
  WAVEFORMATEX format = {};
  uint32_t capacity = 0;  // frames: twice the input's frames per block
  QzAudioRingBuffer* ring = nullptr;
  volatile LONG resync = 1;    // the next pull realigns the monitor
  volatile LONG64 offset = 0;  // ring position minus chain position
  volatile LONG fed = 0;       // the transport's clock feeds it (RecordMonitor_FeedInput)
};

HRESULT RecordMonitor_RegisterInput(int32_t inputDevice, int32_t inputKind, const WAVEFORMATEX* format,
                                    uint32_t framesPerBlock);
// Removes the first buffer of the device, whatever its kind. E_INVALIDARG without one.
HRESULT RecordMonitor_UnregisterInput(int32_t inputDevice);
// Keeps the newest capacity frames, then appends the block. S_FALSE, and
// nothing written, for a buffer the clock feeds.
HRESULT RecordMonitor_WriteInput(int32_t inputDevice, int32_t inputKind, const void* data, uint32_t frames);
// The same from the transport's clock (engine monitoring, block by block, in
// step with the mix): from then on the buffer takes its blocks from the clock
// alone, so that no block reaches it twice (the recorder copies what it
// records as well), until RecordMonitor_EndFeeds.
HRESULT RecordMonitor_FeedInput(int32_t inputDevice, int32_t inputKind, const void* data, uint32_t frames);
// Every buffer takes its blocks through RecordMonitor_WriteInput again.
void RecordMonitor_EndFeeds();
// The buffer with a new reference, or null.
CQzRecordMonitorBuffer* RecordMonitor_FindInput(int32_t inputDevice, int32_t inputKind);
// A copy of the buffer's format; false without a buffer.
bool RecordMonitor_GetInputFormat(int32_t inputDevice, int32_t inputKind, WAVEFORMATEX* format);
// Clears every ring and has the next pull of each start at its oldest frame.
void RecordMonitor_ResetAll();
// Buffers registered (for checks).
int32_t RecordMonitor_GetInputCount();

// The chain request of a monitored track: its input and recording channel
// mode (1 left only, 2 right only, 3 mono mix, else both) into float stereo at `rate`.
ConverterRequest RecordMonitor_MakeRequest(int32_t inputDevice, int32_t inputKind, int32_t recordChannelMode,
                                           uint32_t rate, uint32_t resampleQuality);

// The chain head over a record-monitor buffer.
class CQzRecordMonitorWorker final : public CQzDataConverterWorker {
 public:
  ~CQzRecordMonitorWorker() override;
  // E_INVALIDARG without a buffer for the key; E_NOTIMPL when no copy routine
  // joins the two sample types. `output` gets the buffer's channels and rate.
  HRESULT Init(int32_t inputDevice, int32_t inputKind, int64_t startFrame, const WAVEFORMATEX* output);
  HRESULT Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                  int32_t* framesOut, ConverterBufferDesc** out) override;
  ConverterStageKind GetKind() const override { return STAGE_RECORDMONITOR; }

 private:
  CQzRecordMonitorBuffer* buffer_ = nullptr;
  int64_t start_ = 0;
  WAVEFORMATEX bufferFormat_ = {};
  QzAudioCopyFunction copy_ = nullptr;
};
