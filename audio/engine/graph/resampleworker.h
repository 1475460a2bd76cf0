// The resample stage: the kernel resampler over the source's frames, reading
// each source frame once while pulls continue one another, and re-priming the
// filter from the frames before the new position on any other pull.
#pragma once

#include "audio/engine/graph/converterworker.h"
#include "kernel/audio/qzaudioresample.h"

// Project resample qualities and the kernel codes they select.
constexpr uint32_t RESAMPLE_PREVIEW = 0;
constexpr uint32_t RESAMPLE_GOOD = 1;
constexpr uint32_t RESAMPLE_BEST = 2;
int32_t ResampleQuality_KernelCode(uint32_t quality);

class CQzResampleWorker final : public CQzDataConverterWorker {
 public:
  ~CQzResampleWorker() override;
  // `format`: the input; the output rate is trunc(input rate x ratio).
  HRESULT Init(const WAVEFORMATEX* input, double ratio, uint32_t quality);
  int64_t GetBufferSize(int64_t position, int32_t frames) const override;
  HRESULT Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                  int32_t* framesOut, ConverterBufferDesc** out) override;
  ConverterStageKind GetKind() const override { return STAGE_RESAMPLE; }

  // Source frames pulled since Init (for the tests' count of reads).
  int64_t sourceFramesPulled = 0;
  int32_t primes = 0;

 private:
  HRESULT Prime(ConverterPool* pool, int64_t key, uint32_t flags);

  QZRESAMPLE2 resampler_ = nullptr;
  WAVEFORMATEX input_ = {};
  double ratio_ = 1.0;
  int32_t code_ = QZRESAMPLE_QUALITY_GOOD;
  int64_t nextOutput_ = -1;
  int64_t sourcePosition_ = 0;
  bool primed_ = false;
  bool backward_ = false;
};
