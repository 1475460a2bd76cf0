// The keyframe side of a video effect instance as the project model's
// keyframe rows see it: its one row of keyframes, whether the rows hide it,
// and the name and bypass switch shown on its row.
#pragma once

#include "model/core/keyframerowset.h"
#include "model/core/videoeffectchain.h"

class IVideoPluginKeyframes : public IKeyframeRowSet {
 public:
  int RowCount() const override { return 1; }
  virtual bool IsHidden() const = 0;
  // The display name, at most `size` characters with the terminator.
  virtual void GetRowName(wchar_t* buffer, int size) const = 0;
  virtual bool IsRowBypassed() const = 0;
  virtual HRESULT SetRowBypass(bool bypass) = 0;
};

// The keyframe side of an instance, null for an instance without one.
inline IVideoPluginKeyframes* VideoPlugin_GetKeyframes(CVideoPluginInstance* instance) {
  return dynamic_cast<IVideoPluginKeyframes*>(instance);
}
