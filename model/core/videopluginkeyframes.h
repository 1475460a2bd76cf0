// The keyframe side of a video effect instance: its one row of keyframes, its
// name, whether the chain hides it and its bypass switch.
#pragma once

#include "model/core/keyframerowset.h"
#include "model/core/videoeffectchain.h"

class IVideoPluginKeyframes : public IKeyframeRowSet {
 public:
  int RowCount() const override { return 1; }
  virtual bool IsHidden() const = 0;
  // The display name, at most `size` characters with the terminator.
  virtual void GetName(wchar_t* buffer, int size) const = 0;
  virtual bool IsBypassed() const = 0;
  virtual HRESULT SetBypass(bool bypass) = 0;
};

// The keyframe side of an instance, null for an instance without one.
inline IVideoPluginKeyframes* VideoPlugin_GetKeyframes(CVideoPluginInstance* instance) {
  return dynamic_cast<IVideoPluginKeyframes*>(instance);
}
