// The stage base of an event's pull chain: each stage asks the stage before it
// (its source) for the frames it needs, converts them and hands back a buffer
// descriptor.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "audio/engine/graph/converterpool.h"
#include "kernel/audio/qzaudiosamples.h"

// Flags that travel unchanged down a chain.
constexpr uint32_t CONVERTER_FLAG_BACKWARD = 0x1;     // the caller plays backwards
constexpr uint32_t CONVERTER_FLAG_PASSTHROUGH = 0x2;  // the effect stage passes audio through
constexpr uint32_t CONVERTER_FLAG_WAITDISK = 0x4;     // the reader waits for disk reads instead of failing

enum ConverterStageKind : int32_t {
  STAGE_READER,
  STAGE_MULTICHANNEL,
  STAGE_REMAP,
  STAGE_REVERSE,
  STAGE_RESAMPLE,
  STAGE_MONOMAPPER,
  STAGE_RECORDMONITOR,
};

class CQzDataConverterWorker {
 public:
  virtual ~CQzDataConverterWorker() = default;
  // Bytes a pool buffer must hold to pull `frames` frames at `position` through this stage.
  virtual int64_t GetBufferSize(int64_t position, int32_t frames) const;
  // `frames` frames at `position` (this stage's rate, relative to the event's start).
  virtual HRESULT Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                          int32_t* framesOut, ConverterBufferDesc** out) = 0;
  virtual ConverterStageKind GetKind() const = 0;

  WAVEFORMATEX format = {};           // output
  ConverterBufferDesc output = {nullptr, -1, 0};
  CQzDataConverterWorker* source = nullptr;  // not owned; the chain owns every stage

 protected:
  QzSampleType SampleType() const { return QzAudio_GetSampleType(&format); }
};

// A PCM or float format of the type, channels and rate with its block align and byte rate.
WAVEFORMATEX ConverterFormat_Make(QzSampleType type, uint32_t channels, uint32_t rate);
// The format with its block align and byte rate recomputed from its channels, bits and rate (cbSize 0).
WAVEFORMATEX ConverterFormat_Normalised(const WAVEFORMATEX& format);
