// A track motion implementation for tests: the test says how a record shows
// its keyframes and what a free does; the window's opening is recorded.
#pragma once

#include "model/services/trackmotion.h"

class FakeTrackMotion final : public IModelTrackMotion {
 public:
  BOOL HasMotion(const void* motion, int /*mask*/) override { return motion != nullptr; }
  void ReleaseTrack(QZTRACK* /*track*/) override {}
  void FreeData(void* motion) override {
    if (onFree) onFree(motion);
  }
  ITrackMotionKeyframes* GetKeyframes(void* motion) override { return keyframesOf ? keyframesOf(motion) : nullptr; }
  HRESULT OpenWindow(QZTRACK* /*track*/, BOOL parentBlock, int64_t /*time*/) override {
    openedParent = parentBlock;
    return openResult;
  }

  ITrackMotionKeyframes* (*keyframesOf)(void* motion) = nullptr;
  void (*onFree)(void* motion) = nullptr;
  BOOL openedParent = -1;
  HRESULT openResult = E_NOTIMPL;
};
