// The loop-tempo stage: the head of the pull chain of loop media (media whose
// stream carries its beats). It renders the loop at the target tempo through
// the kernel's loop renderer, once or repeating, over the whole media or a
// region of it (a subclip). It keeps no position state: every pull is worked
// out from its position.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "audio/engine/graph/converterworker.h"
#include "kernel/audio/qzlooprender.h"

constexpr ConverterStageKind STAGE_LOOPTEMPO = ConverterStageKind(STAGE_RECORDMONITOR + 2);

class CQzKemaWorker final : public CQzDataConverterWorker {
 public:
  // `format` is the stereo output (W); `loop` (not owned, kept alive by its
  // media) the loop to play; `speed` |source rate x pitch / output rate|;
  // `start` the source frame at the chain's position 0; `regionStart` and
  // `regionLength` (source frames, both 0 for the whole media) a subclip of
  // the loop. S_OK; E_INVALIDARG for a loop or tempo the renderer cannot play
  // (the stage then yields silence).
  HRESULT Init(const WAVEFORMATEX* format, const QzLoopSource* loop, double speed, const QzLoopTempo& tempo,
               bool loopFlag, int64_t start, double factor1, double factor2, int64_t regionStart,
               int64_t regionLength);
  HRESULT Process(ConverterPool* pool, int64_t position, int32_t passOffset, int32_t frames, uint32_t flags,
                  int32_t* framesOut, ConverterBufferDesc** out) override;
  ConverterStageKind GetKind() const override { return STAGE_LOOPTEMPO; }

  // The derived values: output frames of one pass of the loop (or region),
  // the start and the region offset in output frames.
  int32_t LoopLength() const { return loopLength_; }
  int64_t StartOffset() const { return startOffset_; }
  int32_t PositionOffset() const { return positionOffset_; }
  double TargetTempo() const { return targetTempo_; }
  double MediaTempo() const { return mediaTempo_; }

 private:
  void Render(int64_t position, float* destination, int32_t frames, int64_t start) const;

  const QzLoopSource* loop_ = nullptr;
  double speed_ = 1.0;
  QzLoopTempo tempo_ = {};
  bool loopFlag_ = false;
  int64_t start_ = 0;
  int64_t regionStart_ = 0;
  int64_t regionLength_ = 0;
  bool region_ = false;
  double factor1_ = 1.0, factor2_ = 1.0;
  double targetTempo_ = 0;
  double mediaTempo_ = 0;
  int64_t startOffset_ = 0;     // o: the start in output frames
  int32_t positionOffset_ = 0;  // the start after the region's start, in output frames
  double loopLengthExact_ = 0;
  int32_t loopLength_ = 0;      // L
  bool playable_ = false;
};
