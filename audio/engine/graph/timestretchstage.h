// The time-stretch stage of an event's pull chain: the kernel's time
// stretcher over the source's frames, so that an event played at another
// rate keeps its pitch (or, with a resample after it, changes its pitch and
// keeps its length).
#pragma once

#include <vector>

#include "audio/engine/graph/converterworker.h"
#include "kernel/audio/qztimestretch.h"

constexpr ConverterStageKind STAGE_TIMESTRETCH = ConverterStageKind(STAGE_RECORDMONITOR + 3);

// "Timestretch Quality": how far the stretcher may move a piece to fit.
constexpr float TIMESTRETCH_DEFAULT_QUALITY = 0.3f;

class CQzTimeStretchStage final : public CQzDataConverterWorker, private IQzTimeStretchSource {
 public:
  ~CQzTimeStretchStage() override;
  // The stretcher of `type` over `format` (the source's and this stage's
  // output; 32-bit float), `timeFactor` output frames per source frame.
  // E_NOTIMPL for another sample type; the stage then makes silence.
  HRESULT Init(int32_t type, const WAVEFORMATEX* format, double timeFactor, double pitchFactor, double formantFactor,
               bool formant, int32_t mode, float quality);
  int64_t GetBufferSize(int64_t position, int32_t frames) const override;
  HRESULT Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                  int32_t* framesOut, ConverterBufferDesc** out) override;
  ConverterStageKind GetKind() const override { return STAGE_TIMESTRETCH; }
  double TimeFactor() const { return stretcher_ ? stretcher_->GetTimeFactor() : 1.0; }

 private:
  HRESULT ReadInput(int64_t position, int32_t frames, float* out) override;

  IQzTimeStretchWorker* stretcher_ = nullptr;
  bool ready_ = false;
  std::vector<float> made_;
  // The pull in hand, for the stretcher's reads of the source.
  ConverterPool* pool_ = nullptr;
  int32_t passOffset_ = 0;
  uint32_t flags_ = 0;
};
